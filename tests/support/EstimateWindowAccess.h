#pragma once

#include "core/FieldNumbers.h"
#include "estimate/ZM50Mis.h"

// The estimate window's own steps (its menu items' work, its handlers, its line-entry state),
// run directly as the window runs them.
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
    void SpTabMeiClick() { w.SpTabMeiClick(); }
    TFrmMis::SaveResult SaveAs1Click() { return w.SaveAs1Click(); }
    void FillSupplierChoice() { w.FillSupplierChoice(); }

    // A tool's run over the lines, as its dialog runs it.
    bool RunLineTool(const TFrmMis::LineTool &tool, bool levelTree)
    {
        return w.RunLineTool(tool, levelTree);
    }

    // Line commands.
    void Edit1Click() { w.Edit1Click(); }
    void K1Click() { w.K1Click(); }
    void PopMn2Popup() { w.PopMn2Popup(); }
    void Undo1Click(bool fromPopUp = false) { w.Undo1Click(fromPopUp); }
    void Cut1Click(bool fromPopUp = false) { w.Cut1Click(fromPopUp); }
    void Copy1Click(bool fromPopUp = false) { w.Copy1Click(fromPopUp); }
    void Paste1Click(bool fromPopUp = false) { w.Paste1Click(fromPopUp); }
    void Delete1Click(bool fromPopUp = false) { w.Delete1Click(fromPopUp); }
    void SelectAll1Click(bool fromPopUp = false) { w.SelectAll1Click(fromPopUp); }
    void M1Click() { w.M1Click(); }
    void DeleteSelectedLines(bool confirm) { w.DeleteSelectedLines(confirm); }

    // Levels, tools, properties, copies.
    void MnLayoutClick() { w.MnLayoutClick(); }
    void MnPrtFlgClick() { w.MnPrtFlgClick(); }
    void A1Click() { w.A1Click(); }
    void AutoRegisterLineItem() { w.AutoRegisterLineItem(); }
    void ExpandSetLine(double sets)
    {
        w.ExpandSetLine(sets,
                        w.Document().SetMembers(engine::lineCode(
                            w.Document().TblMei.FieldByName("fHinCD").AsString())));
    }
    void MnTanClick() { w.MnTanClick(); }
    void MnHani2Click() { w.MnHani2Click(); }
    void MnSelFukuClick() { w.MnSelFukuClick(); }
    void MnCopy2Click() { w.MnCopy2Click(); }
    void MnKuriClick() { w.MnKuriClick(); }

    // The cover's buttons.
    void BtSeiClick() { w.BtSeiClick(); }
    void BtTisClick() { w.BtTisClick(); }
    void BtMisDrvClick() { w.BtMisDrvClick(); }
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
