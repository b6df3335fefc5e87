// The estimate window's tools over the lines of its shown level: the bulk conversions, sort
// and merge, supplier entry, the calculators and registering a line as an item.
#include "estimate/ZM50Mis.h"

#include "core/FieldNumbers.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/links/GuideLink.h"
#include "core/myLib50.h"
#include "exchange/ui/ZMInpMei.h"
#include "files/Zmio7.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/ErrorHandler.h"
#include "tools/LineTools.h"
#include "tools/ui/GyoSel1.h"
#include "tools/ui/HatEdit.h"
#include "tools/ui/ZMHani1.h"
#include "tools/ui/ZMKei.h"
#include "tools/ui/ZMSort1.h"
#include "tools/ui/ZMTanHen.h"

#include "ui_ZM50Mis.h"
#include "ui_ZMHani1.h"
#include "ui_ZMKei1.h"
#include "ui_ZMSort1.h"
#include "ui_ZMTanHen.h"

#include <QTreeWidget>

namespace {

// The caption of a menu item less its last seven characters ("(&T)..."): the dialog's title.
QString titleOf(const QAction *item)
{
    const QString text = item->text();
    // A caption shorter than seven characters gives an empty title. Without the max the count
    // would be negative, and left() would then return the whole caption.
    return text.left(std::max<qsizetype>(0, text.size() - 7));
}

// The column a calculator writes its result into: the one selected when its command was
// chosen (the grid may select another as the dialogs take the focus and give it back).
QString calcColumn;

// Empty when no cell is selected; PutCalcResult then writes nothing.
QString selectedColumn(const DBGrid &grid)
{
    const Field *cell = grid.SelectedField();
    return cell ? cell->FieldName() : QString();
}

void selectLevelNode(QTreeWidget *tree, int level)
{
    for (QTreeWidgetItemIterator node(tree); *node; ++node) {
        // Top-level nodes are passed over even if their number matches; only nodes below them are
        // taken as levels.
        if ((*node)->parent() && (*node)->data(0, Qt::UserRole).toInt() == level) {
            // Selecting the node must not set off the tree's own handlers, since RunLineTool shows
            // the level itself right after.
            const QSignalBlocker quiet(tree);
            tree->setCurrentItem(*node);
            (*node)->setExpanded(true);
            return;
        }
    }
}

} // namespace

// The common road of the tools that change lines: the document runs the tool, then the grid, and
// the tree if asked, are brought up to date. Returns false when the document reports no change,
// and the level is then not shown again.
bool TFrmMis::RunLineTool(const LineTool &tool, bool levelTree)
{
    ui::BusyCursor busy;
    // Level and line are read before the tool runs, as its work may move the table's cursor.
    const int level = ShownLevel();
    const int row = CurrentLineNo();
    // The grid shows the level once, as it stands at the end, also after an error.
    const EstimateDocument::Quiet quiet(*document_);
    const bool changed = document_->RunTool(tool);
    // The selection consists of bookmarks to rows that the tool may have moved or removed, so it
    // is dropped even if nothing changed.
    ui->DBGrd1->SelectedRows().Clear();
    if (!changed)
        return false;
    if (levelTree) {
        FillTree();
        selectLevelNode(ui->Tree1, level);
    }
    ShowLevel(level);
    if (row > 0)
        TblMei.FindKey({Key(), level, row});
    return true;
}

// The smallest and the largest line of the grid's selected rows (0, 0 without any).
std::pair<int, int> TFrmMis::SelectedLineRange()
{
    const QList<Bookmark> rows = ui->DBGrd1->SelectedRows().Items();
    int first = 999;
    int last = 1;
    if (rows.isEmpty() || !TblMei.Active())
        return {0, 0};
    // Going to each bookmark moves the table's cursor, and without this the grid would follow it.
    // Callers that need the current line read it before calling.
    const EstimateDocument::Quiet quiet(*document_);
    for (const Bookmark &row : rows) {
        TblMei.GotoBookmark(row);
        const int line = TblMei.FieldByName("fGyoNo").AsInteger();
        first = std::min(first, line);
        last = std::max(last, line);
    }
    return {first, last};
}

// ---- Bulk conversions ------------------------------------------------------------------------

void TFrmMis::MnTanHenClick(QAction *item)
{
    // Shared by MnTanHen and MnGenHen, which differ here only in the title; what is converted
    // comes from the dialog's Conversion(). The cover's rate is handed over as text.
    TFrmTan1 dialog(TblKen.FieldByName("fTRitsu").AsString(), this);
    dialog.setWindowTitle(titleOf(item));
    // Level, range and conversion are read when the tool runs, not when the dialog opens, so they
    // are as the user last set them.
    RunConversionDialog(dialog, [this, &dialog](const linetools::BeforeChange &snapshot) {
        linetools::ConvertPrices(dbm(), Key(), ShownLevel(), dialog.Range(), dialog.Conversion(),
                                 snapshot);
    });
}

void TFrmMis::MnSuHenClick()
{
    TFrmTan2 dialog(this);
    RunConversionDialog(dialog, [this, &dialog](const linetools::BeforeChange &snapshot) {
        linetools::ConvertQuantities(dbm(), Key(), ShownLevel(), dialog.Range(),
                                     dialog.Conversion(), snapshot);
    });
}

void TFrmMis::MnMSuHenClick(QAction *item)
{
    // Serves MnMSuHen and MnGSuHen with the same work as MnSuHenClick, but with another dialog and
    // the title of the chosen command.
    TFrmTan3 dialog(this);
    dialog.setWindowTitle(titleOf(item));
    RunConversionDialog(dialog, [this, &dialog](const linetools::BeforeChange &snapshot) {
        linetools::ConvertQuantities(dbm(), Key(), ShownLevel(), dialog.Range(),
                                     dialog.Conversion(), snapshot);
    });
}

void TFrmMis::MnKakeHenClick()
{
    TFrmTan4 dialog(this);
    RunConversionDialog(dialog, [this, &dialog](const linetools::BeforeChange &snapshot) {
        linetools::ConvertFactors(dbm(), Key(), ShownLevel(), dialog.Range(), dialog.Percent,
                                  dialog.Rounding(), snapshot);
    });
}

// Prepares a conversion dialog and lets it run its tool while it is open. The result of exec is
// not looked at, because the work is done in OnRun: closing the dialog takes nothing back.
void TFrmMis::RunConversionDialog(TFrmTan &dialog, const LineTool &tool)
{
    if (!TblMei.Active())
        return;
    dialog.SetLineCount(TblMei.RecordCount());
    // A first line of 0 means no rows are selected, and the dialog then keeps its own range.
    if (const auto [first, last] = SelectedLineRange(); first > 0)
        dialog.SetSelection(first, last);
    // The tool is captured by reference, often to a temporary of the caller. That holds only
    // because exec blocks until the dialog closes; a dialog shown without blocking would need a
    // copy.
    dialog.OnRun = [this, &tool](TFrmTan &) { RunLineTool(tool, false); };
    dialog.exec();
}

// ---- Sort and merge --------------------------------------------------------------------------

void TFrmMis::SMnSort1Click()
{
    if (!TblMei.Active() || TblMei.IsEmpty())
        return;
    const int lines = TblMei.RecordCount();
    // Read before SelectedLineRange, which moves the table's cursor through the selected rows.
    const int current = CurrentLineNo();
    TFrmHani1 range(current, lines, this);
    range.SetMaxLine(lines);
    if (const auto [first, last] = SelectedLineRange(); first > 0) {
        range.ui->Edit1->setText(QString::number(first));
        range.ui->Edit2->setText(QString::number(last));
    }
    if (!range.run())
        return;
    TFrmSort1 dialog(current, lines, this);
    dialog.SetRange(range.ui->Edit1->text(), range.ui->Edit2->text());
    // Sorting and merging can change which line stands where, so this is the one tool here that
    // also has the level tree rebuilt.
    dialog.OnRun = [this](TFrmSort1 &sort) {
        RunLineTool(
            [this, &sort](const linetools::BeforeChange &snapshot) {
                linetools::SortLines(dbm(), Key(), ShownLevel(), sort.Range(), sort.Merge(),
                                     snapshot);
            },
            true);
    };
    dialog.exec();
}

// ---- Supplier --------------------------------------------------------------------------------

void TFrmMis::MnEdHatClick()
{
    if (!TblMei.Active())
        return;
    // Only the line count is passed on: unlike in the conversions, the grid's selected rows do not
    // preset the range.
    TFrEdHat dialog(TblMei.RecordCount(), this);
    dialog.OnRun = [this](TFrEdHat &entry) {
        RunLineTool(
            [this, &entry](const linetools::BeforeChange &snapshot) {
                linetools::ApplySupplier(Key(), ShownLevel(), entry.Range(), entry.Supplier(),
                                         entry.IntoLevels(), snapshot);
            },
            false);
    };
    dialog.exec();
}

// ---- Calculators -----------------------------------------------------------------------------

CalcTarget TFrmMis::CalcTargetOfLevel()
{
    // Collects what the calculators need to know of the level. It must be called before anything
    // moves the table's cursor, since the current line comes from there.
    CalcTarget target;
    target.key = Key();
    target.level = ShownLevel();
    target.rounding = engine::intOf(TblKen.FieldByName("fHasu"), 1);
    const bool inserting = TblMei.State() == DataSetState::Insert;
    // A line being inserted is not among the records until it is posted, so it is counted in: with
    // 5 posted lines and one being inserted the count is 6, and the current line is the number it
    // will take.
    target.lineCount = TblMei.RecordCount() + (inserting ? 1 : 0);
    target.currentLine = inserting ? nextInsertLine_ : CurrentLineNo();
    return target;
}

void TFrmMis::PutCalcResult(double result)
{
    // The column is used up by the first call, so a later result cannot land in a column chosen
    // for an earlier command.
    const QString column = std::exchange(calcColumn, QString());
    Field *cell = column.isEmpty() ? nullptr : TblMei.FindField(column);
    if (!cell)
        return;
    // A line already being edited or inserted takes the figure into its pending change. Otherwise
    // an edit is begun, and it is left open for the user to post or cancel.
    if (TblMei.State() == DataSetState::Browse)
        TblMei.Edit();
    // The calculators round by the cover's price rounding, and so does the cell.
    putCommandFigure(*cell, Fixed::fromDouble(result),
                     engine::intOf(TblKen.FieldByName("fHasu"), 1));
}

void TFrmMis::MnHaniPClick()
{
    const QString column = selectedColumn(*ui->DBGrd1);
    // Taken before SelectedLineRange moves the cursor, so that the current line is the one the
    // user was on.
    const CalcTarget target = CalcTargetOfLevel();
    TFrmHani1 range(target.currentLine, target.lineCount, this);
    if (const auto [first, last] = SelectedLineRange(); first > 0) {
        range.ui->Edit1->setText(QString::number(first));
        range.ui->Edit2->setText(QString::number(last));
    }
    if (!range.run())
        return;
    TFrmKei1 dialog(target, this);
    dialog.SetRange(range.ui->Edit1->text(), range.ui->Edit2->text());
    dialog.RangeKind = range.RangeKind();
    // Needs the range and its kind, so both are set first; the sum is then ready when the dialog
    // appears.
    dialog.SumRange();
    if (dialog.exec() != QDialog::Accepted)
        return;
    calcColumn = column;
    PutCalcResult(dialog.CalcResult);
}

void TFrmMis::MnKeiClick()
{
    const QString column = selectedColumn(*ui->DBGrd1);
    std::array<QString, 4> names;
    // Without an open TblDrv the four names stay empty and the calculator still works.
    for (int i = 0; i < 4; ++i)
        names[i] = dbm().TblDrv.Active()
            ? dbm().TblDrv.FieldByName(QStringLiteral("fBunMei%1").arg(i + 1)).AsString()
            : QString();
    TFrmKei2 dialog(CalcTargetOfLevel(), names, this);
    dialog.SumOtherLines();
    if (dialog.exec() != QDialog::Accepted)
        return;
    calcColumn = column;
    PutCalcResult(dialog.CalcResult);
}

void TFrmMis::MnRoumClick()
{
    const QString column = selectedColumn(*ui->DBGrd1);
    std::array<Fixed, 5> prices;
    for (int i = 0; i < 5; ++i)
        prices[i] = engine::fixedOf(TblKen.FieldByName(QStringLiteral("fRoumu%1").arg(i + 1)));
    TFrmRoum1 dialog(CalcTargetOfLevel(), prices, this);
    dialog.SumLabourFactors();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The labour price goes with the column filled: fMTan has it stored in fRouTan, any other
    // column in fRouGen.
    const bool price = column == QLatin1StringView("fMTan");
    calcColumn = column;
    PutCalcResult(dialog.CalcResult);
    // With no column selected PutCalcResult returns without starting an edit, and a field cannot
    // be set while the table is only browsing.
    if (TblMei.State() != DataSetState::Browse)
        engine::put(TblMei.FieldByName(price ? "fRouTan" : "fRouGen"), dialog.LabourPrice());
}

void TFrmMis::MnKinPClick(QAction *item)
{
    const QString column = selectedColumn(*ui->DBGrd1);
    // Stays empty when the level has no lines; the calculator then opens without values to start
    // from.
    TFrmKei3::LineValues line;
    if (TblMei.Active() && !TblMei.IsEmpty()) {
        // As the columns show them: a price-text line's price is its text, its cost none.
        line.price = TblMei.FieldByName("fMTan").Text();
        line.cost = TblMei.FieldByName("fMGen").Text();
        line.listPrice = fmt::formatScaled(u"#,##0.####",
                                           engine::fixedOf(TblMei.FieldByName("fTeiTan")).raw());
        for (int n = 1; n <= 5; ++n) {
            // FactorFields is read from index 1 to 5 while the dialog's list starts at 0. An unset
            // factor is passed as an empty text so that it is not taken for an entered 0.
            const Field &factor = TblMei.FieldByName(engine::FactorFields[n]);
            line.factors[n - 1] = factor.IsNull() ? QString() : factor.AsString();
        }
    }
    TFrmKei3 dialog(engine::intOf(TblKen.FieldByName("fHasu"), 1), line, this);
    // Five commands share this dialog, and the object name of the chosen one tells it how to set
    // itself up.
    dialog.SetupFor(item->objectName());
    if (dialog.exec() != QDialog::Accepted)
        return;
    calcColumn = column;
    PutCalcResult(dialog.CalcResult);
}

// ---- 品登録 ----------------------------------------------------------------------------------

void TFrmMis::MnTouClick()
{
    if (!TblMei.Active() || TblMei.IsEmpty())
        return;
    TFrmHen1::Window window;
    window.key = Key();
    window.level = ShownLevel();
    window.lineCount = TblMei.RecordCount();
    window.currentLine = CurrentLineNo();
    // Lets the dialog step through the level's lines. The line number is used as the record
    // position, so it counts within the lines now in the table.
    window.moveTo = [this](int line) { TblMei.SetRecNo(line); };
    window.registered = [] {
        // The material guide may not exist; if it does, it is told that the items have changed.
        if (guide::MaterialGuideLink *materials = guide::materialGuide())
            materials->ItemsChanged();
    };
    TFrmHen1 dialog(window, this);
    dialog.exec();
}

void TFrmMis::ConnectToolCommands()
{
    const auto bind
        = [this](const char *name, std::function<void()> work) { BindItem(name, std::move(work)); };
    bind("SMnSort1", [this] { SMnSort1Click(); });
    bind("MnTanHen", [this] { MnTanHenClick(Item("MnTanHen")); });
    bind("MnGenHen", [this] { MnTanHenClick(Item("MnGenHen")); });
    bind("MnSuHen", [this] { MnSuHenClick(); });
    bind("MnMSuHen", [this] { MnMSuHenClick(Item("MnMSuHen")); });
    bind("MnGSuHen", [this] { MnMSuHenClick(Item("MnGSuHen")); });
    bind("MnKakeHen", [this] { MnKakeHenClick(); });
    bind("MnEdHat", [this] { MnEdHatClick(); });
    bind("MnRoum", [this] { MnRoumClick(); });
    bind("MnKei", [this] { MnKeiClick(); });
    bind("MnHaniP", [this] { MnHaniPClick(); });
    // Capturing the bare pointer is sound because the names are string literals, which live as
    // long as the program. Strings built at run time would have to be copied into the lambda.
    for (const char *name : {"MnKinP", "MnTanP", "MnGenP", "MnTeiP", "MnKakeP"})
        bind(name, [this, name] { MnKinPClick(Item(name)); });
    bind("MnTou", [this] { MnTouClick(); });
}

// ---- Estimate-line import --------------------------------------------------------------------

void TFrmMis::MnInpMeiClick()
{
    TFrInpMei dialog(Key(), ShownLevel(), this);
    // The imported lines go in through RunLineTool, so the grid's refresh and the return to the
    // current line work as for the other tools.
    dialog.RunLines = [this](const TFrInpMei::LineWork &work) { RunLineTool(work, false); };
    // Called before exec, as though its button had been pressed, so this step comes ahead of the
    // dialog itself.
    ui::guarded([&dialog] { dialog.BtFile1Click(); });
    if (dialog.exec() == QDialog::Accepted)
        ShowLevel(ShownLevel());
}
