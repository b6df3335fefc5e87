#pragma once

#include "core/FieldNumbers.h"
#include "estimate/ZM50Mis.h"

// What no command of the estimate window gives directly (its line-entry state, the checks and
// displays it runs by itself, 名前を付けて保存 past its file dialog, ｵｰﾄﾏｽﾀ's write of one
// line, a tool's run and a set's expansion with what their dialogs hand them), reached
// directly. Its commands are given as a user gives them (WindowCommands.h).
struct EstimateWindowAccess {
    TFrmMis &w;

    // Line-entry state.
    int CodeEntryMode() const { return w.CodeEntryMode(); }
    void SetCodeEntryMode(int mode) { w.SetCodeEntryMode(mode); }
    int NextInsertLine() const { return w.NextInsertLine(); }
    void SetNextInsertLine(int line) { w.SetNextInsertLine(line); }
    int ReturnColumn() const { return w.ReturnColumn(); }
    void SetReturnColumn(int column) { w.SetReturnColumn(column); }
    void SetPendingErrorColumn(int column) { w.SetPendingErrorColumn(column); }
    quint8 PercentUnitRule() { return w.PercentUnitRule(); }
    void SetGridEditing(bool editing) { w.SetGridEditing(editing); }
    void DBGrd1ColEnter() { w.DBGrd1ColEnter(); }

    // Display and saving.
    bool CheckTotals() { return w.CheckTotals(); }
    void ShowTaxIncludedTotal(int taxMode) { w.ShowTaxIncludedTotal(taxMode); }
    TFrmMis::SaveResult SaveAs1Click() { return w.SaveAs1Click(); }
    void FillSupplierChoice() { w.FillSupplierChoice(); }

    // A tool's run over the lines, as its dialog runs it.
    bool RunLineTool(const TFrmMis::LineTool &tool, bool levelTree)
    {
        return w.RunLineTool(tool, levelTree);
    }

    // Levels, tools, properties, copies.
    void AutoRegisterLineItem() { w.AutoRegisterLineItem(); }
    void ExpandSetLine(double sets)
    {
        w.ExpandSetLine(sets,
                        w.Document().SetMembers(engine::lineCode(
                            w.Document().TblMei.FieldByName("fHinCD").AsString())));
    }
};

inline EstimateWindowAccess windowAccess(TFrmMis &window)
{
    return {window};
}

inline EstimateWindowAccess windowAccess(TFrmMis *window)
{
    return {*window};
}

// A smart pointer or QPointer to the window.
template<class Pointer>
auto windowAccess(const Pointer &window) -> decltype(windowAccess(&*window))
{
    return windowAccess(&*window);
}
