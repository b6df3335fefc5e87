// Line entry typed end to end on a real X display: the program's main window with a new
// estimate, every key and click sent by xdotool as a user's would be. Three item lines at the
// top level, a level row with two lines in its sub-level, a subtotal and a tax line; the
// cover's total must equal the sum computed here from what was typed (with the cover's
// rounding rules), and the estimate saved and opened again must hold the same lines and
// totals. Pictures of the line-entry dialogs for a look (ZM_SHOTS=folder).
#include "EstimateWindowAccess.h"
#include "TypedRun.h"

#include "app/ZMmain.h"
#include "core/FieldNumbers.h"
#include "core/LineVocabulary.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/controls/SelKake.h"
#include "core/myLib50.h"
#include "estimate/EstimateRoads.h"
#include "estimate/ZM50Mis.h"
#include "platform/db/Table.h"
#include "platform/ui/DbGrid.h"
#include "tools/ui/SetSu.h"
#include "tools/ui/ZMHani1.h"

#include "ui_SetSu.h"
#include "ui_ZM50Mis.h"
#include "ui_ZMHani1.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>

namespace {

using namespace typed;

// ---- The sum computed apart from the program ------------------------------------------------
// Values in ten-thousandths, as typed; rounding to whole yen and to the quantity's three
// decimals written out here rather than taken from the program's arithmetic.

qint64 parse(const char *text)
{
    return Fixed::parse(QString::fromLatin1(text)).raw();
}

constexpr qint64 Unit = 10000;

// Half away from zero to a multiple of step (ten-thousandths).
qint64 halfUp(qint64 v, qint64 step)
{
    const qint64 magnitude = (v < 0 ? -v : v) + step / 2;
    return (v < 0 ? -1 : 1) * (magnitude / step * step);
}

qint64 truncated(qint64 v, qint64 step)
{
    return v / step * step;
}

struct TypedLine {
    const char *code;
    const char *quantity;
    const char *price;
};

// The amount of a typed line: the quantity kept to three decimals (half up), times the
// price, rounded half up to whole yen (the cover's amount rounding set below).
qint64 amountOf(const TypedLine &l)
{
    const qint64 quantity = halfUp(parse(l.quantity), 10);
    return halfUp(quantity * parse(l.price) / Unit, Unit);
}

// ---- Typing -------------------------------------------------------------------------------

TZMGrid *gridOf(TFrmMis *window)
{
    return window->ui->DBGrd1;
}

int currentRow(TFrmMis *window)
{
    return qMax(gridOf(window)->currentIndex().row(), 0);
}

// Into the code cell of the line being entered, with item codes as the entry mode (a new
// line at the top level starts with level numbers: Home switches, as the prompt says).
void toCodeCell(TFrmMis *window, int mode)
{
    TZMGrid *grid = gridOf(window);
    clickCell(grid, currentRow(window), QStringLiteral("fHinCD"));
    // The mode is read once the click has reached the code column.
    waitFor(
        [grid] { return grid->SelectedField() && grid->SelectedField()->FieldName() == u"fHinCD"; },
        5000, QStringLiteral("the code column"));
    for (int i = 0; i < 2 && windowAccess(window).CodeEntryMode() != mode; ++i) {
        const int before = windowAccess(window).CodeEntryMode();
        key(QStringLiteral("Home"));
        waitFor([window, before] { return windowAccess(window).CodeEntryMode() != before; }, 5000,
                QStringLiteral("Home"));
    }
    check(windowAccess(window).CodeEntryMode() == mode,
          QStringLiteral("code entry mode %1").arg(windowAccess(window).CodeEntryMode()));
}

void typeCell(TFrmMis *window, const char *field, const QString &text)
{
    clickCell(gridOf(window), currentRow(window), QString::fromLatin1(field));
    type(text);
    key(QStringLiteral("Tab"));
}

// An item line typed into the line being entered and posted with Down, which goes on to a
// new line.
void itemLine(TFrmMis *window, const TypedLine &l)
{
    step(QStringLiteral("item %1 × %2 at %3")
             .arg(QString::fromLatin1(l.code), QString::fromLatin1(l.quantity),
                  QString::fromLatin1(l.price)));
    toCodeCell(window, 1);
    type(QString::fromLatin1(l.code));
    key(QStringLiteral("Tab"));
    typeCell(window, "fMSu", QString::fromLatin1(l.quantity));
    typeCell(window, "fMTan", QString::fromLatin1(l.price));
    key(QStringLiteral("Down"));
    waitFor([window] { return window->Document().TblMei.State() == DataSetState::Insert; }, 5000,
            QStringLiteral("a new line after ") + QString::fromLatin1(l.code));
}

Fixed coverTotal(TFrmMis *window)
{
    window->Document().TblKen.Refresh();
    return engine::num(window->Document().TblKen.FieldByName("fKin"));
}

// Every line of the work table in key order: level, row, code, name, quantities, price,
// amount and the chosen factor.
QStringList storedLines(const QString &folder)
{
    QStringList rows;
    Table lines(folder, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    for (lines.First(); !lines.Eof(); lines.Next()) {
        QStringList row;
        for (const char *name : {"fKouNo", "fGyoNo", "fHinCD", "fMei", "fMSu", "fGSu", "fMTan",
                                 "fKin", "fKake1", "fKake"})
            row << lines.FieldByName(name).AsString();
        rows << row.join(u'/');
    }
    return rows;
}

// Fields of one stored line, joined by spaces.
QString storedLine(const QString &folder, const QString &key, int level, int row,
                   std::initializer_list<const char *> fields)
{
    Table lines(folder, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    if (!lines.FindKey({key, level, row}))
        return QStringLiteral("(none)");
    QStringList values;
    for (const char *name : fields)
        values << lines.FieldByName(name).AsString();
    return values.join(u' ');
}

void addItem(Table &items, int code, const char *name, const char *unit,
             std::initializer_list<const char *> factors = {})
{
    items.Append();
    items.FieldByName("fCD").SetAsInteger(code);
    items.FieldByName("fMei").SetAsString(QString::fromUtf8(name));
    items.FieldByName("fTani").SetAsString(QString::fromUtf8(unit));
    int n = 0;
    for (const char *factor : factors)
        items.FieldByName(QStringLiteral("fKake%1").arg(++n))
            .SetAsString(QString::fromLatin1(factor));
    items.Post();
}

} // namespace

int main(int argc, char **argv)
{
    Home home;
    QApplication app(argc, argv);
    Program program(200);
    const InstallFolders &folders = program.folders;
    {
        Table classes(folders.items, QStringLiteral("Z9HIMST.DB"));
        classes.Open();
        classes.Append();
        classes.FieldByName("fCD").SetAsInteger(12);
        classes.FieldByName("fHinsyu").SetAsInteger(100);
        classes.Post();
        Table items(folders.items, QStringLiteral("Z9HINMEI.DB"));
        items.Open();
        // Three productivity factors: with the factor chosen at each entry, its code asks which.
        addItem(items, 12001, "塩ビ管", "ｍ", {"0.25", "0.5", "1.2"});
        addItem(items, 12002, "継手", "個");
        addItem(items, 12003, "接着剤", "缶");
        Table kinds(folders.masters, QStringLiteral("Z7HINCD.DB"));
        kinds.Open();
        kinds.Append();
        kinds.FieldByName("fCD").SetAsInteger(100);
        kinds.FieldByName("fMei").SetAsString(QStringLiteral("配管材"));
        const char *const names[] = {"普通作業員", "配管工", "特殊作業員"};
        for (int n = 1; n <= 3; ++n)
            kinds.FieldByName(QStringLiteral("fKakeMei%1").arg(n))
                .SetAsString(QString::fromUtf8(names[n - 1]));
        kinds.Post();
    }
    KakeKu = 0; // the factor is chosen at each entry

    step(QStringLiteral("a new estimate"));
    TFrmMis *window = NewEstimate(*FrmDbm);
    // The rules the sum below follows: amounts half up, the tax truncated at 10 %, the tax
    // entered as lines. The cover page's own entry is not what this run is about.
    window->Document().TblKen.Edit();
    window->Document().TblKen.FieldByName("fKinHa").SetAsInteger(1);
    window->Document().TblKen.FieldByName("fZSyori").SetAsString(QStringLiteral("2"));
    window->Document().TblKen.FieldByName("fZRitsu").SetAsInteger(10);
    window->Document().TblKen.FieldByName("fZHasu").SetAsInteger(2);
    window->Document().TblKen.Post();
    window->SubWindow()->showMaximized();
    settle(300);

    step(QStringLiteral("the lines page"));
    key(QStringLiteral("F11")); // 明細
    check(window->ui->PgcMis->currentWidget() == window->ui->Tbs2,
          QStringLiteral("the lines page shown"));
    clickCell(gridOf(window), 0, QStringLiteral("fHinCD"));
    key(QStringLiteral("Return")); // the first line
    check(window->LineChanging(), QStringLiteral("the first line in entry"));

    const TypedLine top[]
        = {{"12001", "2.5", "120.5"}, {"12002", "3", "333.5"}, {"12003", "1.2345", "80"}};
    // The first item's code asks for its factor: the second, 配管工.
    whenModal("TFrSelKake", [](QWidget *dialog) {
        answerWithKeys(dialog, QStringLiteral("Down Return"), QStringLiteral("factor-choice"));
    });
    for (const TypedLine &l : top)
        itemLine(window, l);
    check(modalAnswered(), QStringLiteral("the factor asked for"));

    step(QStringLiteral("a level row"));
    toCodeCell(window, 0);
    type(QStringLiteral("1"));
    key(QStringLiteral("Tab"));
    typeCell(window, "fMei", QStringLiteral("Sub works"));
    key(QStringLiteral("Down"));
    waitFor([window] { return window->ui->LKouNo->text() == u"1"; }, 5000,
            QStringLiteral("the window in level 1"));

    step(QStringLiteral("the sub-level's lines"));
    if (!window->LineChanging())
        key(QStringLiteral("Return"));
    const TypedLine sub[] = {{"12002", "4", "250.5"}, {"12003", "10", "80.4"}};
    for (const TypedLine &l : sub)
        itemLine(window, l);
    key(QStringLiteral("Escape")); // the new line left empty
    waitFor([window] { return !window->LineChanging(); }, 5000,
            QStringLiteral("the empty line dropped"));
    key(QStringLiteral("Left")); // one level up
    waitFor([window] { return window->ui->LKouNo->text() == u"0"; }, 5000,
            QStringLiteral("the top level again"));
    check(window->Document().TblMei.RecordCount() == 4,
          QStringLiteral("four lines at the top level: %1")
              .arg(window->Document().TblMei.RecordCount()));

    step(QStringLiteral("a subtotal line"));
    clickCell(gridOf(window), window->Document().TblMei.RecordCount() - 1,
              QStringLiteral("fGyoNo"));
    key(QStringLiteral("Down")); // a new line after the last
    toCodeCell(window, 1);
    type(QStringLiteral("91001"));
    key(QStringLiteral("Tab"));
    // Its quantity cell asks for the rows it covers: rows 1 to 4, as offered.
    QString offered;
    whenModal("TFrmHani1", [&offered](QWidget *dialog) {
        auto *range = static_cast<TFrmHani1 *>(dialog);
        offered = range->ui->Edit1->text() + u'-' + range->ui->Edit2->text();
        range->ui->Button1->setFocus();
        answerWithKeys(dialog, QStringLiteral("space"), QStringLiteral("range-dialog"));
    });
    clickCell(gridOf(window), currentRow(window), QStringLiteral("fMSu"));
    check(modalAnswered(), QStringLiteral("the subtotal asked for its rows"));
    check(offered == u"1-4", QStringLiteral("rows offered: ") + offered);
    key(QStringLiteral("Down"));
    waitFor([window] { return window->Document().TblMei.State() == DataSetState::Insert; }, 5000,
            QStringLiteral("a new line after the subtotal"));

    step(QStringLiteral("a tax line"));
    toCodeCell(window, 1);
    type(QStringLiteral("91002"));
    key(QStringLiteral("Tab"));
    key(QStringLiteral("Down"));
    key(QStringLiteral("Escape"));
    waitFor([window] { return !window->LineChanging(); }, 5000,
            QStringLiteral("the empty line dropped"));

    // The sum from what was typed: the priced lines, the level row carrying its level once,
    // the subtotal counting nothing, the tax truncated to whole yen at 10 % of the rest.
    qint64 items = 0;
    qint64 subLevel = 0;
    for (const TypedLine &l : top)
        items += amountOf(l);
    for (const TypedLine &l : sub)
        subLevel += amountOf(l);
    const qint64 beforeTax = items + subLevel;
    const qint64 tax = truncated(beforeTax / 10, Unit);
    const Fixed expected = Fixed::fromRaw(beforeTax + tax);
    step(QStringLiteral("the cover total"));
    check(coverTotal(window) == expected,
          QStringLiteral("cover total %1 = %2")
              .arg(coverTotal(window).toString(), expected.toString()));
    check(window->Document().TblMei.RecordCount() == 6,
          QStringLiteral("six lines at the top level: %1")
              .arg(window->Document().TblMei.RecordCount()));
    window->Document().TblMei.Last();
    check(engine::num(window->Document().TblMei.FieldByName("fKin")) == Fixed::fromRaw(tax),
          QStringLiteral("the tax line: ")
              + window->Document().TblMei.FieldByName("fKin").AsString());
    const QString factor
        = storedLine(folders.work, window->Key(), 0, 1, {"fKake1", "fKaMei0", "fKake"});
    check(factor == u"2 配管工 0.5", QStringLiteral("the chosen factor: ") + factor);
    check(program.dialogs.boxes.isEmpty(),
          QStringLiteral("no box: ") + program.dialogs.boxTexts().join(u'|'));
    shot(program.main.get(), QStringLiteral("line-entry"));

    // The range dialog with its choice of ranges and the set count, for a look.
    if (!qEnvironmentVariableIsEmpty("ZM_SHOTS")) {
        TFrmHani1 range(4, 6, window);
        range.show();
        settle(300);
        shot(&range, QStringLiteral("range-dialog-choice"));
        range.hide();
        TFrmSetSu sets(window);
        sets.show();
        settle(300);
        shot(&sets, QStringLiteral("set-count"));
    }

    step(QStringLiteral("saved and opened again"));
    // Ctrl+S on an untitled estimate asks for a file name, Ctrl+O for the file to open: the
    // file dialogs are answered by the scripted hook.
    const QString path = folders.estimates + QStringLiteral("typed.zk7");
    program.dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {path});
    key(QStringLiteral("ctrl+s"));
    waitFor([window] { return !window->Document().IsModified(); }, 10000,
            QStringLiteral("the save"));
    check(QFileInfo::exists(path), QStringLiteral("saved as ") + path);
    const QStringList saved = storedLines(folders.work);
    window->SubWindow()->close();
    settle(300);
    check(storedLines(folders.work).isEmpty(),
          QStringLiteral("the closed window's lines are gone"));
    program.dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {path});
    key(QStringLiteral("ctrl+o"));
    TFrmMis *reopened = nullptr;
    waitFor([&reopened, &path] { return (reopened = WindowOfFile(path)) != nullptr; }, 10000,
            QStringLiteral("the estimate opened again"));
    if (reopened) {
        check(coverTotal(reopened) == expected,
              QStringLiteral("reopened cover total ") + coverTotal(reopened).toString());
        const QStringList again = storedLines(folders.work);
        check(again == saved, QStringLiteral("the same lines: ") + again.join(u' '));
        check(program.dialogs.boxes.isEmpty(),
              QStringLiteral("no box: ") + program.dialogs.boxTexts().join(u'|'));
        reopened->Document().ForgetChanges();
    }
    return finish();
}
