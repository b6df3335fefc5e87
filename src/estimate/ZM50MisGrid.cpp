// The line grid of the estimate window: its two states (choosing lines, editing one line),
// the keys, what entering a column does (skipped columns, prompts, the guides), the cell
// colours of line kinds, the moves between levels and what the guides write into a line.
#include "estimate/ZM50Mis.h"

#include "estimate/MisEdit.h"
#include "estimate/ZM50MisLines.h"

#include "core/FieldNumbers.h"
#include "core/LineVocabulary.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/controls/ZMGrid.h"
#include "core/controls/myLib50Ui.h"
#include "core/links/MainWindowHost.h"
#include "core/myLib50.h"
#include "platform/db/DbError.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/StoredColor.h"
#include "tools/ui/ZMHani1.h"

#include "ui_ZM50Mis.h"
#include "ui_ZMHani1.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

namespace {

// The virtual-key code the line state remembers of a key.
int virtualKey(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        break;
    }
    // Qt numbers F1 to F12 consecutively, so the distance from F1 is added to 112: F5 gives 112 +
    // 4 = 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return 112 + (key - Qt::Key_F1);
    // Character keys have their own code in the low 16 bits, so the A key gives 65. Qt's named
    // keys carry a high bit that is cut off here, which is why the ones the grid cares about are
    // listed above with their codes.
    return key & 0xffff;
}

// A value of a master row by its code "fCD"; a closed master is opened for the look-up only.
QVariant lookUp(Table &master, int code, const char *result)
{
    // A master that is already open stays open. Closing it here would pull it away from whoever
    // opened it.
    if (master.Active())
        return master.Lookup(QStringLiteral("fCD"), {code}, QString::fromLatin1(result));
    master.Open();
    // The value is taken out before the table is closed again, so the caller gets a result that no
    // longer depends on the open table.
    const QVariant value
        = master.Lookup(QStringLiteral("fCD"), {code}, QString::fromLatin1(result));
    master.Close();
    return value;
}

bool named(const Field *field, const char *name)
{
    // A null field answers false, so callers can pass SelectedField() without checking it first.
    // Case is ignored because field names appear here both in mixed case and in capitals.
    return field && field->FieldName().compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0;
}

// The columns a level row does not have.
bool levelRowLacks(const QString &upper)
{
    // The name must arrive in capitals, since the list and the two prefixes are compared exactly.
    // The prefixes take in the numbered columns, such as FMKAKE1 to FMKAKE5 and FKAMEI0 to
    // FKAMEI5, without listing them.
    static const QStringList lacking {
        QStringLiteral("FMTAN"),   QStringLiteral("FMGEN"),   QStringLiteral("FKAKE"),
        QStringLiteral("FHINBAN"), QStringLiteral("FHINSYU"), QStringLiteral("FHATCD"),
        QStringLiteral("FHATMEI"), QStringLiteral("FRITSU1"), QStringLiteral("FRITSU2"),
        QStringLiteral("FHOKYU"),  QStringLiteral("FMASTAN"), QStringLiteral("FMASGEN"),
        QStringLiteral("FTEITAN")};
    return lacking.contains(upper) || upper.startsWith(u"FMKAKE") || upper.startsWith(u"FKAMEI");
}

// The prompt, the code guide's list (-1: hidden) and whether the column always shows its
// cell editor.
struct ColumnPrompt {
    const char *field;
    int prompt;
    int guide;
    bool editor;
};
// Names stand in capitals because promptOf compares them exactly. The code column fHinCD is not
// here, as enterCodeColumn chooses its prompt by the kind of code being typed. A column without an
// entry keeps the prompt shown before it, and the code guide is hidden.
constexpr ColumnPrompt ColumnPrompts[] = {
    {"FHINSYU", 36, 5, false},  {"FHINBAN", 35, -1, true},  {"FMEI", 28, 3, true},
    {"FMSU", 29, -1, false},    {"FGSU", 30, -1, false},    {"FTANI", 31, 4, true},
    {"FKAKE", 34, -1, false},   {"FMTAN", 32, -1, false},   {"FMASTAN", 56, -1, false},
    {"FMGEN", 33, -1, false},   {"FMASGEN", 57, -1, false}, {"FMKAKE1", 58, -1, false},
    {"FMKAKE2", 58, -1, false}, {"FMKAKE3", 58, -1, false}, {"FMKAKE4", 58, -1, false},
    {"FMKAKE5", 58, -1, false}, {"FBIKOU", 37, 8, true},    {"FRITSU1", 43, -1, false},
    {"FRITSU2", 43, -1, false}, {"FHATCD", 42, 7, false},   {"FHATMEI", 48, -1, false},
    {"FURL", 46, -1, true},     {"FIMAGE", 47, -1, false},  {"FDATE", 52, -1, false},
    {"FTIIKI", 53, -1, true},   {"FHOKYU", 54, -1, false},  {"FBIKOU2", 55, 8, true},
    {"FKAMEI0", 59, -1, true},  {"FKAMEI1", 59, -1, true},  {"FKAMEI2", 59, -1, true},
    {"FKAMEI3", 59, -1, true},  {"FKAMEI4", 59, -1, true},  {"FKAMEI5", 59, -1, true},
    {"FEXPCD1", 62, -1, true},  {"FEXPCD2", 63, -1, true},  {"FTEITAN", 65, -1, false},
};

const ColumnPrompt *promptOf(const QString &upper)
{
    // The pointer returned points into the constant table, so it stays valid for the whole run.
    // Callers must expect null for a column that has no entry.
    for (const ColumnPrompt &p : ColumnPrompts) {
        if (upper == QLatin1StringView(p.field))
            return &p;
    }
    return nullptr;
}

// The main window's own commands live as long as it does: each is looked for once (the grid
// asks at every move), and again only when the main window or the command is gone.
QAction *cachedMainCommand(MainWindowHost *main, const char *name)
{
    // QPointer turns null by itself when its object is destroyed, so a command that has gone is
    // noticed and never used through a stale pointer.
    static QPointer<QWidget> owner;
    static QHash<QByteArray, QPointer<QAction>> found;
    if (!main)
        return nullptr;
    // Commands belong to one main window. When another window takes its place, the whole cache is
    // dropped before the new owner is remembered.
    if (owner != main->Window()) {
        found.clear();
        owner = main->Window();
    }
    // The subscript creates an empty entry for a new name, so one test covers both a name not
    // asked for yet and a command since destroyed. If the window has no such command the entry
    // stays null and the next call looks again.
    QPointer<QAction> &command = found[QByteArray(name)];
    if (!command)
        command = main->Command(QString::fromLatin1(name));
    return command;
}

// Quantities, prices and amounts are kept as text: in whatever layout, they stand right as the
// numbers of the other columns do.
void alignNumberColumns(DBGrid &grid)
{
    static const QStringList numbers {QStringLiteral("fMSu"),  QStringLiteral("fGSu"),
                                      QStringLiteral("fMTan"), QStringLiteral("fMGen"),
                                      QStringLiteral("fKin"),  QStringLiteral("fTeiTan")};
    DBGridColumns &columns = grid.Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        // A column that already has an alignment keeps it, so a choice made in the layout wins.
        // This also makes it harmless to run the function again after each layout change.
        if (!columns[i].Alignment()
            && numbers.contains(columns[i].FieldName(), Qt::CaseInsensitive))
            columns[i].SetAlignment(Qt::AlignRight);
    }
}

} // namespace

// ---- Binding -------------------------------------------------------------------------------

void TFrmMis::BindGridHandlers()
{
    TZMGrid *grid = ui->DBGrd1;
    grid->SetReadOnly(false);
    // A changed layout can bring in columns that have no alignment yet, so the alignment is
    // applied again after each change as well as once now.
    if (auto *model = qobject_cast<DBGridModel *>(grid->model()))
        connect(model, &DBGridModel::columnLayoutChanged, this,
                [grid] { alignNumberColumns(*grid); });
    alignNumberColumns(*grid);
    // The key is passed by reference: DBGrd1KeyDown sets it to 0 when it has dealt with the key
    // itself, and leaves it as it is when the grid should go on with it.
    grid->OnKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) {
        ui::guarded([&] { DBGrd1KeyDown(key, modifiers); });
    };
    connect(grid, &DBGrid::colEnter, this, [this] { ui::guarded([this] { DBGrd1ColEnter(); }); });
    connect(grid, &DBGrid::colExit, this, [this] { DBGrd1ColExit(); });
    connect(grid, &DBGrid::entered, this, [this] { ui::guarded([this] { DBGrd1Enter(); }); });
    connect(grid, &DBGrid::exited, this, [this] { ui::guarded([this] { DBGrd1Exit(); }); });
    connect(grid, &QAbstractItemView::doubleClicked, this,
            [this] { ui::guarded([this] { DBGrd1DblClick(); }); });
    // The cell's style is built in layers, and a later layer overrides an earlier one: marked
    // rows, then the colours of the line kind, then the background of the line being edited, then
    // the level row's colours. The early returns leave the remaining layers out.
    grid->OnDrawColumnCell = [this](const DBGridColumn &column, int, const DBGridDrawState &state,
                                    DBGridCellStyle &style) {
        const Field *field = column.field();
        const DataSetState editState = TblMei.State();
        // The focused cell belongs to the line in edit, so its line number is remembered while it
        // is drawn. The other cells of that line compare their own number with it further down, as
        // they are not focused themselves.
        if (state.focused && (editState == DataSetState::Edit || editState == DataSetState::Insert))
            editingLineNo_ = line("fGyoNo").AsInteger();
        if (!gridEditingMode_ && state.selected && (ui->DBGrd1->Options() & DBGrid::MultiSelect)
            && ui->DBGrd1->SelectedRows().Count() > 0) {
            style.background = Qt::black;
            style.foreground = Qt::white;
            return;
        }
        // The focused or selected cell and the line number column keep the grid's own look. The
        // colours come from TblDrv, so nothing is coloured while that table is closed.
        if (state.focused || state.selected || named(field, "fGyoNo") || !dbm().TblDrv.Active())
            return;
        Table &drv = dbm().TblDrv;
        // Each of the three settings is applied on its own and a null one is passed over. A kind
        // that defines nothing but a text colour therefore keeps the background and weight set so
        // far.
        auto paint = [&](int kind) {
            const Field *colour = drv.FindField(QStringLiteral("fMCol%1").arg(kind));
            if (colour && !colour->IsNull())
                style.foreground = ColorFromRef(quint32(colour->AsInteger()));
            const Field *bold = drv.FindField(QStringLiteral("fMBold%1").arg(kind));
            if (bold && !bold->IsNull())
                style.bold = bold->AsBoolean();
            const Field *back = drv.FindField(QStringLiteral("fMBCol%1").arg(kind));
            if (back && !back->IsNull())
                style.background = ColorFromRef(quint32(back->AsInteger()));
        };
        // Kind 0 has no colour set of its own, so the numbered fields are read from 1 upwards.
        const int kind = line("fGyoKu").AsInteger();
        if (kind > 0)
            paint(kind);
        // While a level code is being entered (mode 0) the line in edit takes the background of
        // set 8, the set of level rows, even before its code says that it is one.
        if (codeEntryMode_ == 0 && editState != DataSetState::Browse
            && line("fGyoNo").AsInteger() == editingLineNo_) {
            const Field *back = drv.FindField(QStringLiteral("fMBCol8"));
            if (back && !back->IsNull())
                style.background = ColorFromRef(quint32(back->AsInteger()));
        }
        // Painted last, so a level row's set 8 wins over whatever colours its line kind has given.
        const int code = lineCodeValue();
        if (code >= 1 && code <= LastLevelCode)
            paint(8);
    };
    // Keeps the inserting flag in step with the table. The line number display relies on it to
    // shift the numbers of the lines after a new one.
    connect(&DsrMei, &DataSource::stateChange, this, [this] {
        if (lines_)
            lines_->inserting = TblMei.State() == DataSetState::Insert;
    });

    // The tree shows the level chosen; while a line is changed the choice is refused.
    disconnect(ui->Tree1, &QTreeWidget::itemClicked, this, nullptr);
    connect(ui->Tree1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *previous) {
                // treeGuard is set wherever the code itself moves the tree's current item, so that
                // such a move is not taken for the user's choice of a level.
                if (lines_->treeGuard || !current)
                    return;
                if (!Tree1Changing()) {
                    // Going back to the previous item changes the current item once more. Without
                    // the guard that would come back into this handler, ask again and show the
                    // message a second time.
                    QScopedValueRollback guard(lines_->treeGuard, true);
                    ui->Tree1->setCurrentItem(previous);
                    return;
                }
                ui::guarded([&] { Tree1Change(current); });
            });
    // Pressing the item that is already current changes nothing in the tree, so the refusal above
    // does not run. The focus is sent back to the line being changed here instead.
    connect(ui->Tree1, &QTreeWidget::itemPressed, this, [this] {
        if (LineChanging())
            ui->DBGrd1->setFocus();
    });
    BindItem("MnUeKai", [this] { MnUeKaiClick(); });
    BindItem("MnSitaKai", [this] { MnSitaKaiClick(); });
    connect(ui->PgcMis, &QTabWidget::currentChanged, this, [this](int) {
        ui::guarded([this] {
            if (ui->PgcMis->currentWidget() != ui->Tbs2) {
                // Leaving the lines page posts the line being changed.
                if (LineChanging())
                    TblMei.Post();
                // The flush follows the post, so the line just changed is already in the table
                // when it runs.
                document_->FlushBackup();
                return;
            }
            // Entering the lines page.
            UndoAvailable = false;
            ui->DBGrd1->SelectedRows().Clear();
            // An empty level number means that no level has been shown yet, so the page starts at
            // the top level, 0.
            if (ui->LKouNo->text().isEmpty())
                ShowLevel(0);
            if (ui->LKouNo->text() == u"0")
                ui->LKouName->setText(coverText("fKMei"));
            ShowFieldPrompt(38);
            QTreeWidget *tree = ui->Tree1;
            // A tree without a current item gets its root. The guard keeps this from being handled
            // as a choice of level, as the level has already been settled above.
            if (!tree->currentItem() && tree->topLevelItemCount() > 0) {
                QScopedValueRollback guard(lines_->treeGuard, true);
                tree->setCurrentItem(tree->topLevelItem(0));
            }
            if (QTreeWidgetItem *root
                = tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr) {
                // The root is named after the cover's fKMei, or after fMisNo2 if that is empty.
                // With both empty it keeps the text it has.
                if (!coverText("fKMei").isEmpty())
                    root->setText(0, coverText("fKMei"));
                else if (!coverText("fMisNo2").isEmpty())
                    root->setText(0, coverText("fMisNo2"));
            }
            // The keys typed next go to the lines, wherever on the page the focus would land
            // otherwise (a new estimate's grid never had it).
            if (FrmMis == this || isAncestorOf(QApplication::focusWidget()))
                ui->DBGrd1->setFocus(Qt::OtherFocusReason);
        });
    });
}

// The display rules of the line fields.
void TFrmMis::BindLineDisplay()
{
    // A level without lines still shows number 1, the number its first line will get.
    line("fGyoNo").OnGetText = [this](Field &f, QString &text, bool) {
        if (TblMei.IsEmpty() && !lines_->inserting) {
            text = QStringLiteral("1");
            return;
        }
        const int row = f.AsInteger();
        if (lines_->inserting) {
            if (TblMei.State() == DataSetState::Insert)
                text = QString::number(nextInsertLine_);
            else
                text = QString::number(row < nextInsertLine_ ? row : row + 1);
            return;
        }
        text = QString::number(row);
    };
    auto quantity = [this](bool estimate) {
        return [this, estimate](Field &f, QString &text, bool displayText) {
            // On tax and subtotal lines the two quantity fields hold the first and last line of
            // the range summed. With 3 in fMSu and 7 in fGSu, the fMSu column shows 3～7行 and the
            // fGSu column stays blank, since its number is already part of that text.
            const int kind = line("fGyoKu").AsInteger();
            if (kind == int(LineKind::Tax) || kind == int(LineKind::Subtotal)) {
                text = estimate
                    ? QString::number(engine::wholeNum(f.AsString())) + QStringLiteral("～")
                        + QString::number(engine::wholeNum(line("fGSu").AsString()))
                        + QStringLiteral("行")
                    : QString();
                return;
            }
            // For editing, the text goes out as it is stored, without separators and with a zero
            // still visible. The rules below apply to the display alone.
            text = f.AsString();
            if (!displayText)
                return;
            // Zero and empty both show as a blank cell. The stored value is not changed by this.
            if (text == u"0" || text.isEmpty()) {
                text.clear();
                return;
            }
            text = fmt::formatFloat(u"#,##0.###", engine::textNum(text).toDouble());
        };
    };
    line("fMSu").OnGetText = quantity(true);
    line("fGSu").OnGetText = quantity(false);
    // On a line of kind PriceText the unit price and the amount show the texts of fTanStr and
    // fKinStr, and the other two columns stay blank. This holds for editing too, because the kind
    // is tested before displayText.
    for (const char *name : {"fMTan", "fMGen", "fKin", "fTeiTan"}) {
        const QString which = QString::fromLatin1(name).toUpper();
        line(name).OnGetText = [this, which](Field &f, QString &text, bool displayText) {
            if (line("fGyoKu").AsInteger() == int(LineKind::PriceText)) {
                text = which == u"FMTAN" ? line("fTanStr").AsString()
                    : which == u"FKIN"   ? line("fKinStr").AsString()
                                         : QString();
                return;
            }
            text = f.AsString();
            if (!displayText)
                return;
            // A null counts as zero here, and zero is shown as a blank cell.
            const Fixed value = f.IsNull() ? Fixed() : engine::num(f);
            text = value.isZero() ? QString() : fmt::formatFloat(u"#,##0.#", value.toDouble());
        };
    }
    for (const char *name : {"fMasTan", "fMasGen", "fMKake1", "fMKake4", "fMKake5"}) {
        line(name).OnGetText = [this](Field &f, QString &text, bool displayText) {
            // Level rows and tax lines show blanks in these columns, but just for display: the
            // editor still receives whatever value is stored.
            const int code = lineCodeValue();
            if (displayText
                && ((code >= 1 && code <= LastLevelCode)
                    || line("fGyoKu").AsInteger() == int(LineKind::Tax))) {
                text.clear();
                return;
            }
            if (f.IsNull()) {
                text.clear();
                return;
            }
            // The format is read each time the text is asked for, so the formats set at the end of
            // this method take effect although they are assigned after this handler.
            text = displayText && !f.DisplayFormat().isEmpty()
                ? fmt::formatFloat(f.DisplayFormat(), f.AsFloat())
                : f.AsString();
        };
    }
    line("fImage").OnGetText = [](Field &f, QString &text, bool) {
        // A picture is shown as a mark in its cell. An empty picture counts as none, the same as a
        // null.
        text = f.IsNull() || f.AsBytes().isEmpty() ? QString() : QStringLiteral("○");
    };
    // The supplier's name and, on composite lines, the kind's composite code and formulas.
    if (Field *supplier = TblMei.FindField("fHatMei")) {
        supplier->OnGetText = [this](Field &, QString &text, bool) {
            // Code 0 stands for no supplier and gives a blank without touching the master. Any
            // other code is looked up afresh each time, so the name shown is the one the master
            // has now.
            const int code = engine::intOf(line("fHatCD"));
            text = code != 0 ? lookUp(dbm().TblHat, code, "fMei").toString() : QString();
        };
    }
    // The way to a formula has three steps: the line's fHinsyu finds the fFTanCD of its kind in
    // TblHsy, and that code finds the formula in TblFuk. A line that is not composite yields an
    // invalid value, which the handlers below turn into a blank.
    const auto compositeCode = [this]() -> QVariant {
        if (line("fGyoKu").AsInteger() != int(LineKind::Composite))
            return {};
        return lookUp(dbm().TblHsy, engine::intOf(line("fHinsyu")), "fFTanCD");
    };
    if (Field *code = TblMei.FindField("fFTanCD")) {
        code->OnGetText = [compositeCode](Field &, QString &text, bool) {
            const QVariant value = compositeCode();
            text = value.isNull() ? QString() : value.toString();
        };
    }
    for (const char *name : {"fFSiki1", "fFSiki2"}) {
        if (Field *formula = TblMei.FindField(name)) {
            // The seventh character of the name is its digit, so fFSiki1 reads fSiki1 of the
            // master and fFSiki2 reads fSiki2. A name of another length added to the loop would
            // break this test.
            const char *source = name[6] == '1' ? "fSiki1" : "fSiki2";
            formula->OnGetText = [this, compositeCode, source](Field &, QString &text, bool) {
                const QVariant code = compositeCode();
                text = code.isNull()
                    ? QString()
                    : CompositeFormulaInWords(lookUp(dbm().TblFuk, code.toInt(), source).toString(),
                                              line("fKake1").AsInteger());
            };
        }
    }
    // The formats of fMasTan, fMasGen, fMKake1, fMKake4 and fMKake5 are used by the text handler
    // set above, which reads them back from the field.
    static const std::pair<const char *, const char *> formats[] = {{"fKake", "0.0000;;#.####"},
                                                                    {"fMasTan", ",0.#;;#"},
                                                                    {"fMasGen", ",0.#;;#"},
                                                                    {"fMKake1", "0.0000;;#.####"},
                                                                    {"fMKake2", "0.0000;;#.####"},
                                                                    {"fMKake3", "0.0000;;#.####"},
                                                                    {"fMKake4", "0.0000;;#.####"},
                                                                    {"fMKake5", "0.0000;;#.####"},
                                                                    {"fRitsu1", "#"},
                                                                    {"fRitsu2", "#"},
                                                                    {"fHatCD", "#"},
                                                                    {"fSouTan", ",#.#"},
                                                                    {"fSouKin", ",#"},
                                                                    {"fTeiKin", "#,###"},
                                                                    {"fBuKin", "0.0000;;#"},
                                                                    {"fBuGen", "0.0000;;#"},
                                                                    {"fHinSu", ",0.###;;#"},
                                                                    {"fGen", "#,###"}};
    for (const auto &[name, format] : formats)
        line(name).SetDisplayFormat(QString::fromLatin1(format));
    for (const char *name :
         {"fZai", "fZGen", "fRoumu", "fRGen", "fKeihi", "fKGen", "fEKei", "fEGen", "fEKei1",
          "fEGen1", "fEKei2", "fEGen2", "fEKei3", "fEGen3", "fEKei4", "fEGen4"})
        line(name).SetDisplayFormat(QStringLiteral("#,###"));
}

// ---- States --------------------------------------------------------------------------------

void TFrmMis::SetGridEditing(bool editing)
{
    // The two states exclude each other: choosing lines selects whole rows and allows several,
    // editing a line opens single cells. The flag is already changed when the options are set.
    gridEditingMode_ = editing;
    // The option set is built from nothing, so an AlwaysShowEditor left on by a column is dropped
    // whenever the state is set.
    DBGrid::OptionSet options = DBGrid::Titles | DBGrid::ColumnResize | DBGrid::ColLines
        | DBGrid::RowLines | DBGrid::Tabs | DBGrid::CancelOnExit;
    options |= editing ? DBGrid::OptionSet(DBGrid::Editing)
                       : DBGrid::OptionSet(DBGrid::RowSelect | DBGrid::MultiSelect);
    // Setting the options is skipped when nothing changes, as this is called at the start of every
    // line edit.
    if (ui->DBGrd1->Options() != options)
        ui->DBGrd1->SetOptions(options);
}

// The line in edit state for the code column: the current one, a new one appended or one
// inserted before the current line.
void TFrmMis::beginLineEdit(bool append, bool insert)
{
    // If both arguments are true, append wins. The caller must have set nextInsertLine_ before a
    // new line begins, because the number display reads it while the table is inserting.
    SetGridEditing(true);
    if (append)
        TblMei.Append();
    else if (insert)
        TblMei.Insert();
    else
        TblMei.Edit();
}

bool TFrmMis::guidesFollow() const
{
    // Without a main window or without the command the answer is false, so the guides are then
    // left where they are.
    const QAction *follow = cachedMainCommand(host(), "MnAutoG");
    return follow && follow->isChecked();
}

void TFrmMis::hideGuides(bool material, bool code)
{
    // While the guides do not follow, nothing is hidden: a guide the user has opened stays open as
    // the columns change.
    if (!guidesFollow())
        return;
    if (guide::MaterialGuideLink *g = guide::materialGuide(); g && material)
        g->HideGuide();
    if (guide::CodeGuideLink *g = guide::codeGuide(); g && code)
        g->HideGuide();
}

// The guides follow again: the shown page places them as entering its control would.
void TFrmMis::AutoGuideTurnedOn()
{
    QWidget *page = ui->PgcMis->currentWidget();
    if (page == ui->Tbs1) {
        // Entering the focused control again lets the cover's own handler decide about the guides.
        // The material guide is hidden afterwards in any case.
        if (QWidget *focused = focusWidget())
            CoverControlEnter(focused);
        hideGuides(true, false);
    } else if (page == ui->Tbs2) {
        DBGrd1ColEnter();
    } else {
        hideGuides(true, true);
    }
}

void TFrmMis::showCodeGuide(int list)
{
    guide::CodeGuideLink *g = guide::codeGuide();
    if (!g)
        return;
    // The list is chosen even if the guide is hidden, so that F1 later opens it at the list that
    // suits the column.
    g->SetListKind(list);
    // The list is filled when it can be seen or is about to be. A hidden guide that does not
    // follow is left unfilled, and the F1 key fills it when it opens the guide.
    if (g->IsShown() || guidesFollow())
        g->ShowCodeList();
    if (guidesFollow())
        g->ShowWithoutActivating();
}

void TFrmMis::enableCommand(const char *name, bool enabled)
{
    // With no main window the look-up gives null, so host() is used here only when there is one.
    if (QAction *command = cachedMainCommand(host(), name))
        host()->SetCommandEnabled(command, enabled);
}

void TFrmMis::enableBar(int bar, bool enabled)
{
    MainWindowHost *main = host();
    if (!main)
        return;
    if (QToolBar *tools = main->ToolBar(bar)) {
        // Separators and commands without an object name are passed over. barEnabled must pass
        // over the same ones, since DBGrd1ColEnter compares its answer with the state it wants
        // before it switches a bar.
        for (QAction *command : tools->actions()) {
            if (!command->isSeparator() && !command->objectName().isEmpty())
                main->SetCommandEnabled(command, enabled);
        }
    }
}

// A bar is on while any of its commands is: the first button of a bar may have no work yet.
bool TFrmMis::barEnabled(int bar) const
{
    QToolBar *tools = host() ? host()->ToolBar(bar) : nullptr;
    if (!tools)
        return false;
    const QList<QAction *> commands = tools->actions();
    return std::any_of(commands.begin(), commands.end(), [](const QAction *command) {
        return !command->isSeparator() && !command->objectName().isEmpty() && command->isEnabled();
    });
}

// ---- Keys ----------------------------------------------------------------------------------

void TFrmMis::DBGrd1KeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    // The keypad's arrows and Enter carry a modifier of their own. Removed here, it lets them
    // count as plain keys in the tests below.
    modifiers &= ~Qt::KeypadModifier;
    // skipOn reads this to know the way the user is going, and DBGrd1ColEnter reads it to tell a
    // move up or down from one sideways.
    lastKey_ = qint16(virtualKey(key));
    shiftHeld_ = modifiers == Qt::ShiftModifier;
    TZMGrid *grid = ui->DBGrd1;
    // A key names its command alone: with Ctrl, Shift or Alt it is another key (Ctrl+Home,
    // Shift+Insert), which the grid or its cell editor handles as its own.
    const bool plain = modifiers == Qt::NoModifier;
    const bool controlOnly = modifiers == Qt::ControlModifier;
    // 上の階層へ and 下の階層へ by their keys, also when the menu's enabling of the moment
    // left their items off.
    if (controlOnly && (key == Qt::Key_U || key == Qt::Key_D)) {
        if (key == Qt::Key_U)
            MnUeKaiClick();
        else
            MnSitaKaiClick();
        key = 0;
        return;
    }

    if (!gridEditingMode_) {
        const int count = TblMei.RecordCount();
        // On a level without lines there is nothing to insert before, so Insert acts as Enter. The
        // remembered key is changed as well, so that both tell the same story.
        if (key == Qt::Key_Insert && plain && count == 0) {
            key = Qt::Key_Return;
            lastKey_ = 13;
        }
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!plain)
                return;
            if (TblMei.IsEmpty())
                nextInsertLine_ = 1;
            beginLineEdit(false, false);
            grid->SetSelectedField(QStringLiteral("fHinCD"));
            // Called directly, so the work of entering the column is done even if the code column
            // was already the selected one. The other places that begin a line do the same.
            DBGrd1ColEnter();
            key = 0;
            return;
        case Qt::Key_Down:
            if (!plain)
                return;
            // A single line without a code is still an unfinished first line, so Down does not
            // start another after it.
            if (count == 1 && line("fHinCD").AsString().isEmpty()) {
                key = 0;
                return;
            }
            if (count == 0 || line("fGyoNo").AsInteger() == count) {
                key = 0;
                // A full level takes no new line: the grid goes on choosing lines.
                if (!document_->LevelTakesLines(1))
                    return;
                nextInsertLine_ = qint16(count + 1);
                beginLineEdit(true, false);
                grid->SetSelectedField(QStringLiteral("fHinCD"));
                DBGrd1ColEnter();
            }
            return;
        case Qt::Key_Insert:
            if (!plain)
                return;
            key = 0;
            if (!document_->LevelTakesLines(1))
                return;
            nextInsertLine_ = qint16(line("fGyoNo").AsInteger());
            beginLineEdit(false, true);
            grid->SetSelectedField(QStringLiteral("fHinCD"));
            DBGrd1ColEnter();
            return;
        case Qt::Key_Right:
            if (!plain)
                return;
            // Left and Right walk through the levels in this state, as whole rows are selected and
            // there is no cell to move to. The key is used up even when the move is not possible.
            MnSitaKaiClick();
            key = 0;
            return;
        case Qt::Key_Left:
            if (!plain)
                return;
            MnUeKaiClick();
            key = 0;
            return;
        case Qt::Key_Delete:
            // The grid never deletes a line by itself (the level's numbering and totals would
            // be left behind): the line commands delete the chosen lines.
            if (controlOnly) {
                key = 0;
                DeleteSelectedLines(true);
            }
            return;
        default:
            return;
        }
    }

    const Field *field = grid->SelectedField();
    const bool browsing = TblMei.State() == DataSetState::Browse;
    // A key with a modifier enters the switch as 0 and so reaches the default branch. Ctrl+Home,
    // for example, does not switch the kind of code.
    switch (plain ? key : 0) {
    case Qt::Key_Insert:
        // Insert goes through to the grid only in table input with no line being changed. The
        // number of the new line is set beforehand, because the insertion itself is not started
        // here.
        if (!TableInput() || !browsing)
            key = 0;
        else
            nextInsertLine_ = qint16(line("fGyoNo").AsInteger());
        return;
    case Qt::Key_Home:
    case Qt::Key_F8:
        // In the code column Home and F8 switch the kind of code to be typed. In any other column
        // the key keeps its usual meaning.
        if (named(field, "fHinCD")) {
            toggleCodeEntryMode();
            key = 0;
            grid->Invalidate();
        }
        return;
    case Qt::Key_F5:
        if (named(field, "fHinCD") && codeEntryMode_ == 2) {
            if (guide::MaterialGuideLink *g = guide::materialGuide())
                g->ClickTiles();
        }
        return;
    case Qt::Key_F1:
        if (named(field, "fHinCD")) {
            // The guide is shown first if need be and then given the focus, so one key press leads
            // from the cell into its list. The key is used up even if there is no guide.
            if (guide::MaterialGuideLink *g = guide::materialGuide()) {
                if (!g->IsShown())
                    g->ShowWithoutActivating();
                g->FocusList();
            }
            key = 0;
        } else if (named(field, "fMei") || named(field, "fTani") || named(field, "fHinsyu")
                   || named(field, "fHatCD") || named(field, "fBikou") || named(field, "fBikou2")) {
            if (guide::CodeGuideLink *g = guide::codeGuide()) {
                g->ShowCodeList();
                if (!g->IsShown())
                    g->ShowWithoutActivating();
                g->FocusTiles();
            }
            key = 0;
        }
        return;
    case Qt::Key_Down:
        // On the last line Down may lead the grid to a new line, so its number is set in advance:
        // with five lines it is 6. While a line is being inserted nextInsertLine_ is already in
        // use and is left alone.
        if (TblMei.State() != DataSetState::Insert
            && line("fGyoNo").AsInteger() == TblMei.RecordCount())
            nextInsertLine_ = qint16(TblMei.RecordCount() + 1);
        return;
    default:
        break;
    }
    if (controlOnly && key == Qt::Key_Delete) {
        // The key is cleared before the test, so while a line is being changed Ctrl+Delete does
        // nothing and does not reach the grid either.
        key = 0;
        if (TableInput() && browsing)
            DeleteSelectedLines(true);
        return;
    }

    // Key filter of the numeric columns: printable characters other than those a number or
    // an expression has are refused with the plain beep.
    if (key >= 0x20 && key <= 0x7e && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        // Arrows, Backspace and the other named keys have codes above the printable range and so
        // pass this filter, as do combinations with Ctrl or Alt. In fKake a digit or a point is
        // accepted but a minus is refused, while the quantities accept a minus because they may
        // hold an expression.
        const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;
        bool accepted = true;
        if (named(field, "fMSu") || named(field, "fGSu"))
            accepted = digit || QStringView(u"()*+-./").contains(QChar(key));
        else if (named(field, "fKake"))
            accepted = digit || key == Qt::Key_Period;
        else if (named(field, "fHinsyu"))
            accepted = digit;
        if (!accepted) {
            ui::beep(ui::Beep::Default);
            key = 0;
        }
    }
}

void TFrmMis::toggleCodeEntryMode()
{
    // The value 999 stands for no column waiting. A cell still waiting for correction is let go,
    // as the code that was refused is about to be typed anew.
    pendingErrorColumn_ = 999;
    // The code of the other kind is typed into an empty cell; the line's code changes only
    // once one is typed: a line left without typing keeps the code it has.
    if (LineChanging()) {
        if (QLineEdit *editor = ui->DBGrd1->InplaceEditor())
            editor->clear();
    }
    // Mode 1 goes to mode 0 (a level code), and both other modes go to mode 1. From an item line
    // in mode 2 it therefore takes two presses to reach mode 0.
    if (codeEntryMode_ == 1) {
        codeEntryMode_ = 0;
        ShowFieldPrompt(24);
        hideGuides(true, false);
    } else {
        guide::MaterialGuideLink *g = guide::materialGuide();
        if (g)
            g->GoToCode(0);
        codeEntryMode_ = 1;
        ShowFieldPrompt(26);
        if (g && guidesFollow())
            g->ShowWithoutActivating();
    }
}

// ---- Column entry --------------------------------------------------------------------------

bool TFrmMis::skipColumn(int column)
{
    const DBGridColumns &columns = ui->DBGrd1->Columns();
    // An index outside the grid answers false, which means that there is nothing to skip.
    if (column < 0 || column >= columns.Count())
        return false;
    const DBGridColumn &c = columns[column];
    const Field *f = c.field();
    // A column is no place to type in if it has no field, is read-only itself or by its field, or
    // has a field that is not plain data.
    if (!f || c.ReadOnly() || f->ReadOnly() || f->Kind() != FieldKind::Data)
        return true;
    const QString upper = f->FieldName().toUpper();
    if (upper == u"FGYONO")
        return true;
    // This follows the kind of code being entered, not the stored code, so a new line meant as a
    // level row skips these columns as well. In table input the cells stay reachable.
    if (codeEntryMode_ == 0 && !TableInput() && levelRowLacks(upper))
        return true;
    const int kind = lineKind();
    if (!TableInput()) {
        // Tax and subtotal lines leave five columns to enter: code, name, fMSu, which opens the
        // range dialog, and the two remarks.
        if ((kind == int(LineKind::Tax) || kind == int(LineKind::Subtotal))
            && !QStringList {QStringLiteral("FHINCD"), QStringLiteral("FMEI"),
                             QStringLiteral("FMSU"), QStringLiteral("FBIKOU"),
                             QStringLiteral("FBIKOU2")}
                    .contains(upper))
            return true;
        if (kind == int(LineKind::PriceText) && (upper == u"FMGEN" || upper == u"FTEITAN"))
            return true;
    }
    // The amount column is entered only on a PriceText line, where it shows a text. This rule also
    // holds in table input.
    return upper == u"FKIN" && kind != int(LineKind::PriceText);
}

// Moves on from a skipped column the way the user was going: leftwards after Left, else to
// the right.
void TFrmMis::skipOn(int column)
{
    TZMGrid *grid = ui->DBGrd1;
    // Left is remembered as 37. In the first column there is nothing further left, so the search
    // turns to the right even after Left.
    const int step = lastKey_ == 37 && column > 0 ? -1 : 1;
    // If every column that way is hidden or skipped, the selection stays where it is. The loop is
    // bounded by the grid's ends and cannot run round in a circle.
    for (int c = column + step; c >= 0 && c < grid->Columns().Count(); c += step) {
        if (grid->isColumnHidden(c) || skipColumn(c))
            continue;
        grid->SetSelectedIndex(c);
        return;
    }
}

void TFrmMis::DBGrd1ColEnter()
{
    TZMGrid *grid = ui->DBGrd1;
    const int column = grid->SelectedIndex();
    const bool lines = TblMei.Active() && !TblMei.IsEmpty();
    // Choosing lines needs no column work: the sort bar follows whether there are lines, the bars
    // for prices and sums go off and the guides are hidden. Each bar is asked for its state first,
    // so that nothing is switched without need at every move.
    if (!gridEditingMode_ && !TableInput()) {
        QAction *sort = cachedMainCommand(host(), "SpSort");
        if (sort && !sort->isEnabled() && lines)
            enableBar(3, true);
        else if (sort && sort->isEnabled() && !lines)
            enableBar(3, false);
        if (barEnabled(4))
            enableBar(4, false);
        if (QAction *sum = cachedMainCommand(host(), "SpSum"); sum && sum->isEnabled())
            enableBar(5, false);
        enableCommand("SpUekai", shownLevel() > 0);
        hideGuides(true, true);
        ShowFieldPrompt(38);
        return;
    }
    // A column with a refused entry holds the user: entering any other column sends the selection
    // back to it. Arriving there clears the mark, and after that the columns can be left freely
    // again.
    if (pendingErrorColumn_ != 999) {
        if (column == pendingErrorColumn_)
            pendingErrorColumn_ = 999;
        else
            grid->SetSelectedIndex(pendingErrorColumn_);
        return;
    }
    // Works like the mark above, but with 0 for none, so column 0 cannot be asked for this way.
    // The refused entry is tested first and wins if both are set.
    if (returnColumn_ >= 1) {
        if (column == returnColumn_)
            returnColumn_ = 0;
        else
            grid->SetSelectedIndex(returnColumn_);
        return;
    }
    const Field *field = grid->SelectedField();
    if (!field)
        return;
    // skipOn selects another column, so nothing may be set up for this one.
    if (skipColumn(column)) {
        skipOn(column);
        return;
    }
    const QString upper = field->FieldName().toUpper();
    const int kind = lineKind();
    // The price tools on the price and cost columns of a priced item line, the factor
    // switch on the factor column.
    const bool prices = (upper == u"FMTAN" || upper == u"FMGEN") && kind != int(LineKind::Tax)
        && kind != int(LineKind::Subtotal) && lineCodeValue() > 999;
    // Prices are offered for codes above 999 only, since lower codes are level rows, and not on
    // tax or subtotal lines. Code 1000 in fMTan switches them on, code 999 does not.
    EnableItem("MnTan", prices);
    if (prices)
        Item("MnTMoji")->setChecked(kind == int(LineKind::PriceText));
    if (barEnabled(4) != prices)
        enableBar(4, prices);
    EnableItem("MnKake", upper == u"FKAKE");
    enableCommand("SBKake1", upper == u"FKAKE");
    if (!TableInput()) {
        if (QAction *sort = cachedMainCommand(host(), "SpSort"); sort && sort->isEnabled())
            enableBar(3, false);
        enableCommand("SpSitakai", false);
        enableCommand("SpUekai", false);
    }
    enableCommand("SpPEdit", false);
    if (upper != u"FHINCD") {
        for (const char *name : {"SpSum", "SpZei", "SpRem", "SpNyu"})
            enableCommand(name, false);
        if (upper == u"FMSU" && (kind == int(LineKind::Tax) || kind == int(LineKind::Subtotal))) {
            // When the user is just passing through the lines with Up or Down, the range dialog
            // stays closed. Otherwise each tax or subtotal line on the way would open it.
            if (lastKey_ == 38 || lastKey_ == 40)
                return;
            RunSumRangeDialog();
        }
        const ColumnPrompt *prompt = promptOf(upper);
        if (prompt) {
            ShowFieldPrompt(quint8(prompt->prompt));
            if (prompt->guide >= 0)
                showCodeGuide(prompt->guide);
            else
                hideGuides(false, true);
        } else {
            hideGuides(false, true);
        }
        hideGuides(true, false);
        // The editor is kept open for columns that ask for it. DBGrd1ColExit takes the option off
        // again, so it does not carry over to the next column.
        if (prompt && prompt->editor)
            grid->SetOptions(grid->Options() | DBGrid::AlwaysShowEditor);
        return;
    }
    // These commands work in the code column only, and the branch above switches them off
    // elsewhere. A sum needs lines, the tax line needs tax mode 2 on the cover, and SpNyu needs
    // fPHyo to be 2 and fNyuKu to be 0 or empty.
    enableCommand("SpSum", lines);
    enableCommand("SpZei", CoverTaxMode() == 2);
    enableCommand("SpRem", true);
    enableCommand("SpNyu", coverText("fPHyo") == u"2" && coverText("fNyuKu").toInt() == 0);
    enterCodeColumn();
}

void TFrmMis::enterCodeColumn()
{
    int code = 0;
    const DataSetState state = TblMei.State();
    if (state == DataSetState::Edit) {
        code = lineCodeValue();
        // An existing code decides the mode by itself: a level code gives mode 0, anything above
        // LastLevelCode gives mode 2. Whatever mode the previous line left behind does not matter
        // then.
        if (code >= 1)
            codeEntryMode_ = code > LastLevelCode ? 2 : 0;
    }
    // Without a code the mode is chosen here. At the top level an empty line starts in mode 0 if
    // the cover's fYusen is 1. In the other cases mode 0 becomes 1, while 1 and 2 are carried over
    // from the line before.
    if (state == DataSetState::Insert || code == 0) {
        if (shownLevel() == 0 && line("fHinCD").AsString().isEmpty())
            codeEntryMode_ = coverText("fYusen") == u"1" ? 0
                : codeEntryMode_ == 0                    ? 1
                                                         : codeEntryMode_;
        else if (codeEntryMode_ == 0)
            codeEntryMode_ = 1;
    }
    guide::MaterialGuideLink *material = guide::materialGuide();
    switch (codeEntryMode_) {
    case 0:
        ShowFieldPrompt(24);
        break;
    case 1:
        ShowFieldPrompt(26);
        // A guide already showing its class list is left as it is, so entering the column again
        // does not send it back to the start.
        if (material && !material->ShowsClassList())
            material->GoToCode(0);
        break;
    default:
        ShowFieldPrompt(27);
        break;
    }
    // Level codes are not in the material guide, so mode 0 hides it and the other modes show it
    // without taking the focus from the cell. The code guide serves other columns and is hidden
    // here.
    if (guidesFollow()) {
        if (material) {
            if (codeEntryMode_ == 0)
                material->HideGuide();
            else if (!material->IsShown())
                material->ShowWithoutActivating();
        }
        if (guide::CodeGuideLink *g = guide::codeGuide())
            g->HideGuide();
    }
}

void TFrmMis::DBGrd1ColExit()
{
    // Takes back what DBGrd1ColEnter switched on for columns that keep their editor open. The
    // options are set only if the flag is there.
    TZMGrid *grid = ui->DBGrd1;
    if (grid->Options() & DBGrid::AlwaysShowEditor)
        grid->SetOptions(grid->Options() & ~DBGrid::OptionSet(DBGrid::AlwaysShowEditor));
}

void TFrmMis::DBGrd1Enter()
{
    // Switches on again what DBGrd1Exit switched off when the focus left the grid. While a line is
    // edited, the full column entry does this instead.
    if (!gridEditingMode_) {
        const bool lines = TblMei.Active() && !TblMei.IsEmpty();
        if (QAction *sort = cachedMainCommand(host(), "SpSort");
            sort && !sort->isEnabled() && lines)
            enableBar(3, true);
        // Before the first level is shown there is nowhere to move to, so the two level commands
        // are left as they are.
        if (!ui->LKouNo->text().isEmpty()) {
            enableCommand("SpUekai", shownLevel() > 0);
            if (lines) {
                const int code = lineCodeValue();
                enableCommand("SpSitakai", code < 1000);
            }
        }
        return;
    }
    DBGrd1ColEnter();
}

void TFrmMis::DBGrd1Exit()
{
    for (int bar : {3, 4, 5})
        enableBar(bar, false);
    enableCommand("SpUekai", false);
    enableCommand("SpSitakai", false);
    // With a line still being changed the flush is put off. Leaving the lines page posts that line
    // and flushes then.
    if (!LineChanging())
        document_->FlushBackup();
}

void TFrmMis::DBGrd1DblClick()
{
    if (gridEditingMode_)
        return;
    // A double click runs the same path as Enter, including the remembered key, so both begin a
    // line in the same way. The key is a local variable because the handler clears it.
    int key = Qt::Key_Return;
    DBGrd1KeyDown(key, Qt::NoModifier);
}

// ---- Levels --------------------------------------------------------------------------------

void TFrmMis::refillTree(int level)
{
    // Filling the tree moves its current item. The guard keeps these moves from being handled as
    // choices, and enterTreeLevel then shows the level itself.
    QScopedValueRollback guard(lines_->treeGuard, true);
    FillTree();
    enterTreeLevel(level);
}

void TFrmMis::enterTreeLevel(int level)
{
    QTreeWidget *tree = ui->Tree1;
    QTreeWidgetItem *found = tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
    if (level != 0) {
        QTreeWidgetItemIterator node(tree);
        found = nullptr;
        for (; *node; ++node) {
            // Level 0 is the root. Any other level is looked for among nodes that have a parent,
            // so the root cannot be taken for one of them.
            if ((*node)->parent() && (*node)->data(0, Qt::UserRole).toInt() == level) {
                found = *node;
                break;
            }
        }
    }
    if (!found)
        return;
    if (found->parent())
        found->parent()->setExpanded(true);
    if (tree->currentItem() == found) {
        if (!lines_->treeGuard && shownLevel() != level)
            ShowLevel(level);
        return;
    }
    tree->setCurrentItem(found);
    // With the guard set, moving the current item does not reach Tree1Change, so the level is
    // shown here. Without it the tree's own signal has already done so.
    if (lines_->treeGuard && shownLevel() != level)
        ShowLevel(level);
}

bool TFrmMis::Tree1Changing()
{
    // True allows the move. Otherwise the message is shown and the focus returns to the grid, and
    // the caller puts the tree back on its old item.
    if (!LineChanging())
        return true;
    ui::alert(ui::Beep::Information, QStringLiteral("\r\n明細編集中は工事項目の移動はできません"),
              ui::BoxKind::Warning, ui::Buttons::Ok, this);
    ui->DBGrd1->setFocus();
    return false;
}

void TFrmMis::Tree1Change(QTreeWidgetItem *node)
{
    ui::BusyCursor busy;
    // A node without a parent is the root and means level 0. The others carry their level number
    // in their user data.
    const int level = node->parent() ? node->data(0, Qt::UserRole).toInt() : 0;
    if (ui->LKouNo->text() != QString::number(level)) {
        ShowLevel(level);
        enableCommand("SpUekai", level > 0);
    }
    ui->PgcMis->setCurrentWidget(ui->Tbs2);
}

void TFrmMis::MnUeKaiClick()
{
    if (LineChanging() || ui->LKouNo->text() == u"0" || ui->LKouNo->text().isEmpty())
        return;
    // Kept before the move, because shownLevel() changes with it and the number is needed
    // afterwards to find the row the user came from.
    const int left = shownLevel();
    QTreeWidgetItem *node = ui->Tree1->currentItem();
    if (node && node->parent()) {
        ui->Tree1->setCurrentItem(node->parent());
    } else {
        // No tree node for the level: its parent from the level record.
        engine::CursorKeeper keep(TblKbn);
        // If the level has no record, its parent is taken to be the top level, 0.
        const int parent
            = TblKbn.FindKey({Key(), left}) ? TblKbn.FieldByName("fOKouNo").AsInteger() : 0;
        ShowLevel(parent);
    }
    // Puts the cursor in the parent level on the line whose fSHin is the level just left, so going
    // down again returns to the same place.
    TblMei.Locate(QStringLiteral("fMisNo;fSHin"), {Key(), left}, LocateCaseInsensitive);
}

void TFrmMis::MnSitaKaiClick()
{
    if (LineChanging() || TblMei.IsEmpty())
        return;
    const int code = lineCodeValue();
    if (code < 1 || code > LastLevelCode)
        return;
    QTreeWidgetItem *node = ui->Tree1->currentItem();
    bool shown = false;
    if (node) {
        for (int i = 0; i < node->childCount(); ++i) {
            // A node's text begins with its code in the first three characters, so a text starting
            // with 12 and a space is compared as 12. The form of these texts and this test must
            // change together.
            if (node->child(i)->text(0).left(3).trimmed() == QString::number(code)) {
                ui->Tree1->setCurrentItem(node->child(i));
                shown = true;
                break;
            }
        }
    }
    if (!shown)
        ShowLevel(code);
    // A level that already has lines is shown for choosing. With 0 in LGyo the code goes straight
    // on to editing its first line, so the user can type at once.
    if (ui->LGyo->text() != u"0") {
        ShowFieldPrompt(38);
        return;
    }
    nextInsertLine_ = 1;
    beginLineEdit(false, false);
    ui->DBGrd1->SetSelectedField(QStringLiteral("fHinCD"));
    DBGrd1ColEnter();
}

// ---- Sum-line range ------------------------------------------------------------------------

void TFrmMis::RunSumRangeDialog()
{
    const bool inserting = TblMei.State() == DataSetState::Insert;
    // A line being inserted is not in the record count yet, so it is added: with seven stored
    // lines the dialog allows up to 8.
    const int count = TblMei.RecordCount() + (inserting ? 1 : 0);
    TFrmHani1 dialog(inserting ? nextInsertLine_ : line("fGyoNo").AsInteger(), count, this);
    dialog.SetMaxLine(count);
    dialog.ui->Edit1->setText(line("fMSu").AsString());
    dialog.ui->Edit2->setText(line("fGSu").AsString());
    // Leaving the dialog without accepting changes nothing, as the line is written and put into
    // edit state only after this.
    if (!dialog.run())
        return;
    const int first = engine::wholeNum(dialog.ui->Edit1->text());
    const int last = engine::wholeNum(dialog.ui->Edit2->text());
    // In table input the line may still be in browse state, and it must be in edit state before
    // its fields are set.
    if (TblMei.State() == DataSetState::Browse)
        TblMei.Edit();
    line("fMSu").SetAsString(QString::number(first));
    line("fGSu").SetAsString(QString::number(last));
    // Row 0 stands for a line that is being inserted and has no stored number yet. The calculation
    // is handed the range just entered and the table whose line is to be filled.
    const int row = TblMei.State() == DataSetState::Insert ? 0 : line("fGyoNo").AsInteger();
    if (lineKind() == int(LineKind::Tax))
        dbm().CalcTaxLine(Key(), shownLevel(), row, first, last, TblMei);
    else
        dbm().CalcSubtotalLine(Key(), shownLevel(), row, first, last, TblMei);
}

// ---- What the guides write -----------------------------------------------------------------

namespace {

// A guide writes into the line only where the user stands in the field's cell: the line grid
// (or its cell editor) is the window's active control, it edits lines rather than choosing
// them, and its selected column is the field's.
bool standsInCell(const QWidget &window, const DBGrid &grid, bool editing, const char *field)
{
    // The window remembers its own focused widget even while another window is active. That is
    // what makes this work when the user is clicking in a guide.
    const QWidget *active = window.window()->focusWidget();
    return editing && active && (active == &grid || grid.isAncestorOf(active))
        && named(grid.SelectedField(), field);
}

} // namespace

bool TFrmMis::PutItemPick(int itemCode)
{
    // False tells the guide that the pick was not taken, because the lines page is not shown or
    // the user is not in the code column.
    if (ui->PgcMis->currentWidget() != ui->Tbs2 || !TblMei.Active()
        || !standsInCell(*this, *ui->DBGrd1, GridEditing(), "fHinCD"))
        return false;
    ui::guarded([&] {
        TZMGrid *grid = ui->DBGrd1;
        // The cell editor is closed before the field is set, so the text half typed in it does not
        // stand against the code picked.
        grid->SetEditorMode(false);
        if (!LineChanging()) {
            if (TblMei.IsEmpty())
                nextInsertLine_ = 1;
            beginLineEdit(false, false);
        }
        // A picked item is never a level code, so mode 0 is left before the code goes through the
        // same routine as typed text. DBGrd1ColEnter afterwards sets the mode by the code the line
        // now has.
        if (codeEntryMode_ == 0)
            codeEntryMode_ = 1;
        TblMeifHinCDSetText(line("fHinCD"), QString::number(itemCode));
        grid->Invalidate();
        DBGrd1ColEnter();
    });
    // The next keys go on with the line, wherever the pick came from.
    ui->DBGrd1->setFocus(Qt::OtherFocusReason);
    return true;
}

// The cover page takes the header lists; the lines page the lists of the line's columns, each
// only into its own column. A kind or supplier has no place on a level row (codes 1 to 999),
// nor a supplier on a tax, subtotal or note line: such a pick is refused and the guide keeps
// the focus.
bool TFrmMis::PutCodePick(int listKind, const QString &code, const QString &name)
{
    if (ui->PgcMis->currentWidget() == ui->Tbs1) {
        ui::guarded([&] { PutCoverCodePick(listKind, code, name); });
        return true;
    }
    // True here means only that there is no refusal. A pick that has no place on the page is
    // dropped without a message.
    if (ui->PgcMis->currentWidget() != ui->Tbs2 || !TblMei.Active())
        return true;
    TZMGrid *grid = ui->DBGrd1;
    const Field *selected = grid->SelectedField();
    const char *target = nullptr;
    switch (listKind) {
    case 3:
        target = "fMei";
        break;
    case 4:
        target = "fTani";
        break;
    case 5:
        target = "fHinsyu";
        break;
    case 7:
        target = "fHatCD";
        break;
    case 8:
        // Both remark columns use list 8, so the selected column decides. If it is neither of
        // them, the target is fBikou and the cell test below turns the pick away.
        target = named(selected, "fBikou2") ? "fBikou2" : "fBikou";
        break;
    default:
        return true;
    }
    if (!standsInCell(*this, *grid, GridEditing(), target))
        return true;
    if (listKind == 5 || listKind == 7) {
        // A line without a code yet counts as an item line, so the kind or the supplier can be
        // picked before the code.
        const bool itemLine
            = line("fHinCD").AsString().trimmed().isEmpty() || lineCodeValue() >= 1000;
        const int kind = lineKind();
        // The range test relies on the kinds from Tax to Note standing next to each other in the
        // enumeration. A kind added between them would be refused a supplier as well.
        const bool sumOrNote = kind >= int(LineKind::Tax) && kind <= int(LineKind::Note);
        if (!itemLine || (listKind == 7 && sumOrNote))
            return false;
    }
    ui::guarded([&] {
        grid->SetEditorMode(false);
        if (!LineChanging())
            beginLineEdit(false, false);
        // Names go into the name, unit and remark columns, codes into the kind and supplier
        // columns. The first three cases use the same routines as typed text, so whatever depends
        // on those fields follows in the same way.
        switch (listKind) {
        case 3:
            TblMeifMeiSetText(line("fMei"), name);
            break;
        case 5:
            TblMeifHinsyuSetText(line("fHinsyu"), code);
            break;
        case 7:
            TblMeifHatCDSetText(line("fHatCD"), code);
            break;
        default: // units and line remarks are plain texts
            line(target).SetAsString(name);
            if (listKind == 4)
                warnPercentUnit();
            break;
        }
        grid->Invalidate();
    });
    return true;
}
