// The line clipboard typed end to end on a real X display: the program's main window with an
// estimate of three levels, every click and key sent by xdotool as a user's would be. A
// sub-level's row is copied with its lines, pasted into another level, undone and redone;
// after each step the cover's total must equal the sum computed here from the lines.
#include "EstimateRows.h"
#include "TypedRun.h"

#include "app/ZMmain.h"
#include "core/FieldNumbers.h"
#include "core/LineVocabulary.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/myLib50.h"
#include "estimate/EstimateRoads.h"
#include "estimate/ZM50Mis.h"
#include "platform/db/Table.h"

#include "ui_ZM50Mis.h"

#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

using namespace typed;

// A click on the level's node in the level tree.
void clickLevel(TFrmMis *window, int level)
{
    QTreeWidget *tree = window->ui->Tree1;
    for (QTreeWidgetItemIterator node(tree); *node; ++node) {
        if ((*node)->parent() && (*node)->data(0, Qt::UserRole).toInt() == level) {
            tree->scrollToItem(*node);
            settle(100);
            clickAt(tree->viewport()->mapToGlobal(tree->visualItemRect(*node).center()));
            return;
        }
    }
    check(false, QStringLiteral("no node of level %1").arg(level));
}

// A click on the row-number cell of the grid's row (0 the first line).
void clickRow(TFrmMis *window, int row)
{
    clickCell(window->LineGrid(), row, QStringLiteral("fGyoNo"));
}

Fixed coverTotal(TFrmMis *window)
{
    window->Document().TblKen.Refresh();
    return engine::num(window->Document().TblKen.FieldByName("fKin"));
}

// The reference: every priced line's quantity × price, each level row carrying its level.
Fixed reference(const QString &folder, const QString &key, int level, int depth = 0)
{
    Table lines(folder, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    lines.SetRange({key, level}, {key, level});
    std::vector<std::pair<int, Fixed>> rows;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const int code = engine::lineCode(lines.FieldByName("fHinCD").AsString());
        rows.emplace_back(
            code, engine::num(lines.FieldByName("fMSu")) * engine::num(lines.FieldByName("fMTan")));
    }
    Fixed sum;
    for (const auto &[code, amount] : rows)
        sum += isLevelRowCode(code) && depth < 50 ? reference(folder, key, code, depth + 1)
                                                  : amount;
    return sum;
}

// A line with its quantity, price and name (no cost).
void addLine(const testsupport::EstimateRows &estimateRows, int level, int row, const char *code,
             const char *quantity, const char *price, const char *name)
{
    estimateRows.addLine(level, row, QString::fromLatin1(code),
                         {{"fMSu", QString::fromLatin1(quantity)},
                          {"fGSu", QString::fromLatin1(quantity)},
                          {"fMTan", QString::fromLatin1(price)},
                          {"fMGen", QStringLiteral("0")},
                          {"fMei", QString::fromUtf8(name)}});
}

} // namespace

int main(int argc, char **argv)
{
    Home home;
    QApplication app(argc, argv);
    Program program;
    const InstallFolders &folders = program.folders;
    TFrmDbm &dbm = program.dbm;
    ui::ScriptedDialogs &dialogs = program.dialogs; // the paste prompt is a real dialog

    step(QStringLiteral("an estimate of three levels"));
    TFrmMis *window = NewEstimate(*FrmDbm);
    const QString estimate = window->Key();
    // Level 0: the rows of levels 1 and 2; level 1: an item and the row of level 3; level 3 two
    // items; level 2 one item.
    const testsupport::EstimateRows estimateRows(folders.work, estimate);
    estimateRows.addLevel(1, 0);
    estimateRows.addLevel(2, 0);
    estimateRows.addLevel(3, 1);
    addLine(estimateRows, 0, 1, "1", "1", "0", "A工事");
    addLine(estimateRows, 0, 2, "2", "1", "0", "B工事");
    addLine(estimateRows, 1, 1, "1001", "2", "1000", "材料1");
    addLine(estimateRows, 1, 2, "3", "1", "0", "C工事");
    addLine(estimateRows, 3, 1, "1002", "3", "500", "材料2");
    addLine(estimateRows, 3, 2, "1003", "1", "250", "材料3");
    addLine(estimateRows, 2, 1, "1004", "1", "100", "材料4");
    dbm.RecalcLevel(estimate, 0, 1, 0);
    window->Document().TblKen.Refresh();
    window->Document().TblKbn.Refresh();
    window->SubWindow()->showMaximized();
    settle(300);

    step(QStringLiteral("the lines page"));
    key(QStringLiteral("F11")); // 明細
    window->FillTree();
    settle(300);
    const Fixed before = reference(folders.work, estimate, 0);
    check(coverTotal(window) == before,
          QStringLiteral("start: cover %1 = %2")
              .arg(coverTotal(window).toString(), before.toString()));

    step(QStringLiteral("copy the row of a sub-level"));
    clickLevel(window, 1);
    check(window->ShownLevel() == 1,
          QStringLiteral("level 1 shown: ") + window->ui->LKouNo->text());
    clickRow(window, 1); // the row of C工事
    check(window->CurrentLineNo() == 2,
          QStringLiteral("on the level row: %1").arg(window->CurrentLineNo()));
    key(QStringLiteral("ctrl+c"));
    check(PasteAvailable, QStringLiteral("copied"));

    step(QStringLiteral("paste it into another level"));
    clickLevel(window, 2);
    check(window->ShownLevel() == 2,
          QStringLiteral("level 2 shown: ") + window->ui->LKouNo->text());
    clickRow(window, 0);
    // The last line: the paste prompt asks; Enter takes its default, after the last line.
    whenModal("TFrmPst", [](QWidget *prompt) { answerWithKeys(prompt, QStringLiteral("Return")); });
    key(QStringLiteral("ctrl+v"));
    check(modalAnswered(), QStringLiteral("the paste prompt asked"));
    QStringList names;
    for (window->Document().TblMei.First(); !window->Document().TblMei.Eof();
         window->Document().TblMei.Next())
        names << window->Document().TblMei.FieldByName("fMei").AsString();
    check(names == QStringList({QStringLiteral("材料4"), QStringLiteral("C工事")}),
          QStringLiteral("level 2 after the paste: ") + names.join(u','));
    const Fixed pasted = reference(folders.work, estimate, 0);
    check(pasted == before + Fixed::fromInt(1750),
          QStringLiteral("the reference grew by the sub-level: ") + pasted.toString());
    check(coverTotal(window) == pasted,
          QStringLiteral("pasted: cover %1 = %2")
              .arg(coverTotal(window).toString(), pasted.toString()));

    step(QStringLiteral("undo and redo"));
    clickRow(window, 0);
    key(QStringLiteral("ctrl+z"));
    check(coverTotal(window) == before && reference(folders.work, estimate, 0) == before,
          QStringLiteral("undone: cover %1 = %2")
              .arg(coverTotal(window).toString(), before.toString()));
    check(window->Document().TblMei.RecordCount() == 1,
          QStringLiteral("one line in level 2 again"));
    key(QStringLiteral("ctrl+z"));
    check(coverTotal(window) == pasted && reference(folders.work, estimate, 0) == pasted,
          QStringLiteral("redone: cover %1 = %2")
              .arg(coverTotal(window).toString(), pasted.toString()));
    settle(300);
    check(window->Document().TblMei.RecordCount() == 2 && window->ui->LGyo->text() == u"2",
          QStringLiteral("two lines in level 2 again, shown: %1").arg(window->ui->LGyo->text()));
    check(dialogs.boxes.isEmpty(), QStringLiteral("no box: ") + dialogs.boxTexts().join(u'|'));

    shot(program.main.get(), QStringLiteral("line-commands"));

    window->Document().ForgetChanges();
    return finish();
}
