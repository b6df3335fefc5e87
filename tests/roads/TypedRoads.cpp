// Typed roads: lines typed into a new estimate and the sample's lines edited by the window's
// commands, keys and buttons. A road is a few steps; each step is recorded on a window of its
// own that has taken the steps before it (replayed unrecorded): the rows it changed, what the
// window shows, what closing the window asks then and whether a backup was written by then.
#include "RoadSections.h"
#include "Roads.h"

#include "app/ZMmain.h"
#include "platform/ui/DbGrid.h"
#include "support/TextTyping.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <functional>

namespace roads {

namespace {

// What the user does in one step, on the estimate's window.
struct Step {
    QString name;
    // Called more than once: for its own record and again in the replay before each later step. It
    // must therefore work from the window it is given and keep nothing from an earlier call.
    std::function<void(QWidget *estimate)> act;
};

// Steps build on one another in the order listed; a step may count on the row, page and edit state
// the one before it left.
struct Road {
    QString name;
    bool sample; // the sample on its 明細 page, else a new estimate
    QList<Step> steps;
    // The steps before it are taken unrecorded: what a road of its own records.
    qsizetype firstRecorded = 0;
};

// ---- What steps are made of ----------------------------------------------------------------

void clickRow(QWidget *estimate, int row)
{
    // Roads count rows from 1 as the user does, while clickCell takes the row index of the grid's
    // model, from 0.
    clickCell(lineGrid(estimate), row - 1, "fGyoNo");
}

// A row of the level clicked: the level's node in the tree, then the row.
void onRow(QWidget *estimate, const QString &level, int row)
{
    // The level has to be shown first, because the row number is meant within the level the grid
    // then lists.
    showLevel(estimate, level);
    clickRow(estimate, row);
}

// The grid is looked up at each key press, so no step holds on to a grid from before a change of
// level.
void key(QWidget *estimate, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    press(lineGrid(estimate), key, modifiers);
}

void type(QWidget *estimate, const char *field, const QString &text)
{
    typeCell(lineGrid(estimate), field, text);
}

// A box of the window (the cover's) clicked into, its text replaced by the text typed.
void typeInto(QWidget *estimate, const char *box, const QString &text)
{
    auto *edit = estimate->findChild<QLineEdit *>(QString::fromLatin1(box));
    if (!edit) {
        // In a road this line tells of a missing box in the record, and the step goes on with
        // whatever follows.
        note(QStringLiteral("no box ") + QString::fromLatin1(box));
        return;
    }
    activate(edit);
    // The click comes before selectAll, as a click would drop the selection and the typed text
    // would then be added to the old one instead of replacing it.
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    testsupport::typeText(edit, text);
    settle();
}

// A command of the window's menus, else of the main window's tool bars.
void command(QWidget *estimate, const char *name)
{
    // The estimate's own command goes first; the main window is asked only when the estimate has
    // none by that name.
    QAction *item = estimateCommand(estimate, name);
    run(item ? item : mainCommand(name));
}

// ---- Running a road ------------------------------------------------------------------------

QWidget *start(const Road &road)
{
    // The sample is opened on page 1 straight away; a new estimate is moved there afterwards, so
    // both kinds of road begin on the 明細 page.
    QWidget *estimate = road.sample ? openSample(1) : newEstimate();
    if (estimate && !road.sample)
        showPage(estimate, 1);
    return estimate;
}

// For each recorded step a fresh window is opened and the earlier steps are replayed on it.
// Recording includes closing the window, so the next step could not go on with the same one. A
// road of five steps thus opens five windows and replays 0, 1, 2, 3 and 4 steps.
void runRoad(const Road &road)
{
    for (qsizetype k = road.firstRecorded; k < road.steps.size(); ++k) {
        // Guarded, since a step can close and delete its window; the pointer then turns null
        // instead of dangling.
        QPointer<QWidget> estimate;
        Rows before;
        {
            // Mutes the opening and the replay only; the block ends before the heading, which has
            // to be recorded.
            Muted muted;
            // Clears backups of the previous round, so that those taken at the end come from this
            // window, its replayed steps included.
            removeBackups();
            estimate = start(road);
            // The window is tested again before each step, as a replayed one may have taken it
            // away.
            for (qsizetype i = 0; estimate && i < k; ++i)
                road.steps[i].act(estimate);
            // Answers prepared in the replay but not used would otherwise be given to a question
            // of the recorded step.
            program().boxes.forgetAnswers();
            program().windows.forgetAnswers();
            if (estimate)
                before = storedRows(keyOf(estimate));
        }
        heading(QStringLiteral("%1 / %2. %3").arg(road.name).arg(k + 1).arg(road.steps[k].name));
        if (!estimate) {
            note(QStringLiteral("no window to take the step"));
            continue;
        }
        // Nothing has yet been typed, so these rows are what a new estimate starts with. They are
        // listed in full once per road, and later steps note only differences.
        if (k == 0 && !road.sample) {
            note(QStringLiteral("the new estimate's rows:"));
            noteRows(before);
        }
        // Taken before the step, while the window is certain to be there to ask.
        const QString key = keyOf(estimate);
        road.steps[k].act(estimate);
        // Lets the step's after-effects finish before the rows and the window are read.
        settle();
        program().boxes.forgetAnswers();
        program().windows.forgetAnswers();
        // Both tests are needed: a deleted window makes the pointer null, while a window that
        // still exists as an object may no longer be among the open estimates.
        if (!estimate || !estimates().contains(estimate.data())) {
            note(QStringLiteral("the window has gone"));
            // Taken here as well, since this path skips the end of the loop where backups are
            // otherwise noted.
            takeBackups();
            continue;
        }
        // Rows and window are noted before closing, for closing asks its own question and ends the
        // window. Backups come last, so that one written during the closing is counted too.
        noteChanges(before, storedRows(key));
        noteShown(estimate);
        closeEstimate(estimate);
        takeBackups();
    }
}

// ---- The roads -----------------------------------------------------------------------------

// The sample's levels as the level tree shows them.
const QString Interior = QStringLiteral("2 内装工事");
const QString Scaffold = QStringLiteral("1 仮設工事");

// The common first step of three roads: it leaves the estimate changed, for the step after it to
// undo, send or end the program with.
Step deleteRow3()
{
    return {QStringLiteral("内装工事 row 3: 編集 > 削除, answered はい"), [](QWidget *e) {
                onRow(e, Interior, 3);
                // The answer is prepared before the command, because the question comes up while
                // the command is still running and nothing could reply to it by then.
                program().boxes.answer(QString(), ui::Answer::Yes);
                command(e, "Delete1");
            }};
}

// Roads of typing into the grid and the cover. In the first, each step starts on the row that the
// previous one's closing Down left current.
QList<Road> lineEntryRoads()
{
    return {
        {QStringLiteral("a new estimate: lines typed"),
         false,
         {{QStringLiteral("a level row at the top: Down, code 1, name 仮設工事, Down"),
           [](QWidget *e) {
               key(e, Qt::Key_Down);
               type(e, "fHinCD", QStringLiteral("1"));
               type(e, "fMei", QStringLiteral("仮設工事"));
               key(e, Qt::Key_Down);
           }},
          {QStringLiteral("its level: the node in the tree"),
           [](QWidget *e) { showLevel(e, QStringLiteral("1 仮設工事")); }},
          {QStringLiteral("an item by its code: 3101, quantity 25, Down"),
           [](QWidget *e) {
               key(e, Qt::Key_Down);
               // Keeps the current row and moves only the column, so the code is typed into fHinCD
               // wherever the cursor stood.
               clickCell(lineGrid(e), lineGrid(e)->currentIndex().row(), "fHinCD");
               type(e, "fHinCD", QStringLiteral("3101"));
               type(e, "fMSu", QStringLiteral("25"));
               key(e, Qt::Key_Down);
           }},
          {QStringLiteral("a line without a code: 既存床撤去処分, 1 at 35000, Down"),
           [](QWidget *e) {
               type(e, "fMei", QStringLiteral("既存床撤去処分"));
               type(e, "fMSu", QStringLiteral("1"));
               type(e, "fMTan", QStringLiteral("35000"));
               key(e, Qt::Key_Down);
           }},
          {QStringLiteral("a set by its code: 1500, 2 sets asked"),
           [](QWidget *e) {
               // Prepared first, as typing the set's code is what brings up the dialog asking for
               // the number of sets; the 2 goes into its eSu box.
               answerDialog("TFrmSetSu", {{"eSu", QStringLiteral("2")}});
               clickCell(lineGrid(e), lineGrid(e)->currentIndex().row(), "fHinCD");
               type(e, "fHinCD", QStringLiteral("1500"));
           }}}},
        {QStringLiteral("the sample: a quantity typed, saved, undone"),
         true,
         {{QStringLiteral("内装工事 row 3: Enter, quantity 100, Down"),
           [](QWidget *e) {
               onRow(e, Interior, 3);
               // Enter takes the row to edit, the quantity is typed, and Down leaves the row.
               key(e, Qt::Key_Return);
               type(e, "fMSu", QStringLiteral("100"));
               key(e, Qt::Key_Down);
           }},
          {QStringLiteral("ﾌｧｲﾙ > 上書き保存"), [](QWidget *e) { command(e, "Save1"); }},
          {QStringLiteral("編集 > 元に戻す"), [](QWidget *e) { command(e, "Undo1"); }}}},
        {QStringLiteral("the sample: the cover's subject typed"),
         true,
         {{QStringLiteral("表紙: 工事名 typed, 明細"),
           [](QWidget *e) {
               showPage(e, 0);
               typeInto(e, "EditKouMei", QStringLiteral("見本邸 外装改修工事"));
               // Back to the 明細 page, so that the cover is left as a user leaves it and the grid
               // is the page shown when the step is recorded.
               showPage(e, 1);
           }}}},
        {QStringLiteral("the sample: the tax rate typed"),
         true,
         {{QStringLiteral("表紙: 消費税率 8, 明細, the recalculation offered answered はい"),
           [](QWidget *e) {
               showPage(e, 0);
               // Waits from before the typing, so it serves whether the question comes when the
               // box changes or when the page does.
               program().boxes.answer(QStringLiteral("再計算"), ui::Answer::Yes);
               typeInto(e, "EditSyoZei", QStringLiteral("8"));
               showPage(e, 1);
           }}}},
    };
}

// Roads of menu commands on the sample. A command that opens dialogs or questions has its answers
// prepared just before it, in the same step; one left over is dropped by runRoad before the next
// step is recorded.
QList<Road> lineCommandRoads()
{
    return {
        {QStringLiteral("the sample: a line deleted, undone, redone"),
         true,
         {deleteRow3(),
          {QStringLiteral("編集 > 元に戻す"), [](QWidget *e) { command(e, "Undo1"); }},
          {QStringLiteral("編集 > 元に戻す again"), [](QWidget *e) { command(e, "Undo1"); }}}},
        {QStringLiteral("the sample: a line deleted and the estimate sent"),
         true,
         {deleteRow3(),
          {QStringLiteral("ﾌｧｲﾙ > 送信, as an attachment: OK, its confirmation Enter"),
           [](QWidget *e) {
               // Two dialogs follow one another here: the first is closed by its Button1, the
               // second by the default answer. Both have to be ready before Send1 runs.
               answerDialog("TFrSelMail", {}, "Button1");
               answerDialog("TFrDummy");
               command(e, "Send1");
           }}}},
        {QStringLiteral("the sample: lines of no quantity deleted"),
         true,
         {{QStringLiteral("内装工事 row 3: Enter, quantity 0, Down"),
           [](QWidget *e) {
               // Gives the road a line of quantity 0, which the next step's command then has to
               // find.
               onRow(e, Interior, 3);
               key(e, Qt::Key_Return);
               type(e, "fMSu", QStringLiteral("0"));
               key(e, Qt::Key_Down);
           }},
          {QStringLiteral("編集 > 数量0の明細行を削除, its dialog answered OK, its question はい"),
           [](QWidget *e) {
               answerDialog("TFrDelMei", {}, "BtOk");
               program().boxes.answer(QString(), ui::Answer::Yes);
               command(e, "M1");
           }}}},
        {QStringLiteral("the sample: a line copied and pasted"),
         true,
         {{QStringLiteral("内装工事 row 3: 編集 > ｺﾋﾟｰ"),
           [](QWidget *e) {
               onRow(e, Interior, 3);
               command(e, "Copy1");
           }},
          {QStringLiteral("仮設工事 row 2: 編集 > 貼り付け, the prompt answered Enter"),
           [](QWidget *e) {
               // The copy was made on this same window by the replay, so the step pastes row 3 of
               // 内装工事 into another level, not back into its own.
               onRow(e, Scaffold, 2);
               answerDialog("TFrmPst");
               command(e, "Paste1");
           }},
          {QStringLiteral("編集 > 元に戻す"), [](QWidget *e) { command(e, "Undo1"); }}}},
        {QStringLiteral("the sample: a line cut"),
         true,
         {{QStringLiteral("内装工事 row 3: 編集 > 切り取り"),
           [](QWidget *e) {
               onRow(e, Interior, 3);
               program().boxes.answer(QString(), ui::Answer::Yes);
               command(e, "Cut1");
           }}}},
        {QStringLiteral("the sample: recalculated"),
         true,
         {{QStringLiteral("見積書 > 再計算, its dialog answered Enter"),
           [](QWidget *e) {
               answerDialog("TFrSai1");
               command(e, "K11");
           }}}},
        {QStringLiteral("the sample: 単価一括変換 of 内装工事"),
         true,
         {{QStringLiteral("内装工事: 見積書 > 範囲処理 > 単価一括変換, 110 %, OK"),
           [](QWidget *e) {
               // The click on row 2 makes 内装工事 the current level, which the command is meant to
               // work on.
               onRow(e, Interior, 2);
               answerDialog("TFrmTan1", {{"Edit3", QStringLiteral("110")}}, "Button2");
               command(e, "MnTanHen");
           }}}},
        {QStringLiteral("the sample: 金額設定 of 内装工事"),
         true,
         {{QStringLiteral("内装工事: 見積書 > 金額設定, 800000 typed, its question はい"),
           [](QWidget *e) {
               onRow(e, Interior, 2);
               // The question and the dialog belong to the same command; the text given ties this
               // answer to the question that holds it.
               program().boxes.answer(QStringLiteral("このまま設定"), ui::Answer::Yes);
               answerDialog("TFrmKin", {{"Edit2", QStringLiteral("800000")}}, "Button1");
               command(e, "MnKin");
           }}}},
    };
}

// 注釈行, 小計行, 消費税行 and 入金行, by the tool button and by the menu, on a row inserted
// before row 3 of 内装工事, on a row appended after its last and on its row 3 taken to edit.
// 入金行 is a bill's: the sample is made one on its cover first (recorded once, as a road of
// its own).
QList<Road> specialLineRoads()
{
    // The button and the menu item are two command names for the same kind of line; the caption
    // only goes into the road's name.
    struct Kind {
        const char *button, *item, *caption;
    };
    static const Kind kinds[] = {{"SpRem", "MnRem", "注釈行"},
                                 {"SpSum", "MnSyou", "小計行"},
                                 {"SpZei", "MnZei", "消費税行"},
                                 {"SpNyu", "MnNyu", "入金行"}};
    // The values index rowNames below, so the two lists have to keep the same order.
    enum Row { Inserted, Appended, Existing };
    static const char *const rowNames[]
        = {"a row inserted before row 3", "a row appended", "row 3"};
    const Step bill {QStringLiteral("表紙: 帳票 2 (請求書), 明細"), [](QWidget *e) {
                         showPage(e, 0);
                         typeInto(e, "EditInsHyoudai", QStringLiteral("2"));
                         showPage(e, 1);
                     }};
    // Starts with the bill road alone; the loops add 4 kinds × 2 ways × 3 rows = 24 more, 25 roads
    // in all.
    QList<Road> roads {{QStringLiteral("the sample made a bill"), true, {bill}}};
    for (const Kind &kind : kinds) {
        for (const bool byButton : {true, false}) {
            for (const Row row : {Inserted, Appended, Existing}) {
                // Points to a literal in the static table, so the pointer captured by the step
                // stays good after this function returns.
                const char *name = byButton ? kind.button : kind.item;
                QList<Step> steps;
                // Compared as a QByteArray for its text; two plain char pointers would be compared
                // by address.
                const bool ofABill = QByteArray(kind.button) == "SpNyu";
                if (ofABill)
                    steps.append(bill);
                steps.append({QStringLiteral("内装工事: the row, the command, Down"),
                              [row, name](QWidget *e) {
                                  if (row == Appended) {
                                      onRow(e, Interior, 1);
                                      // Ctrl+End goes to the last row whatever the level's length,
                                      // and the Down after it steps past the end to the appended
                                      // row.
                                      key(e, Qt::Key_End, Qt::ControlModifier);
                                      key(e, Qt::Key_Down);
                                  } else {
                                      onRow(e, Interior, 3);
                                      // Insert puts a new row before row 3; Enter takes the
                                      // existing row 3 to edit.
                                      key(e, row == Inserted ? Qt::Key_Insert : Qt::Key_Return);
                                  }
                                  command(e, name);
                                  // Leaves the row, so that what the command put into it is
                                  // recorded as finished and not as an open edit.
                                  key(e, Qt::Key_Down);
                              }});
                // For 入金行 the steps are the bill and the command, with recording from index 1: the
                // bill is replayed silently and the heading reads "/ 2.". The other kinds have one
                // step, recorded from 0.
                roads.append({QStringLiteral("the sample%1: %2 by the %3 on %4")
                                  .arg(ofABill ? QStringLiteral(" made a bill") : QString(),
                                       QString::fromUtf8(kind.caption),
                                       byButton ? QStringLiteral("button") : QStringLiteral("menu"),
                                       QString::fromLatin1(rowNames[row])),
                              true, steps, ofABill ? 1 : 0});
            }
        }
    }
    return roads;
}

} // namespace

// Runs the groups in a fixed order, which is also the order of the record; moving a road moves its
// lines and makes the record differ from a kept one.
void recordTypedRoads()
{
    section(QStringLiteral("typed roads"));
    for (const QList<Road> &group : {lineEntryRoads(), lineCommandRoads(), specialLineRoads()}) {
        for (const Road &road : group)
            runRoad(road);
    }
    // Last: 終了 that asks nothing would end the program.
    runRoad({QStringLiteral("the sample: a line deleted and the program ended"),
             true,
             {deleteRow3(),
              {QStringLiteral("ﾌｧｲﾙ > 終了, its question answered ｷｬﾝｾﾙ"), [](QWidget *e) {
                   // The deletion in the first step gives the program something to ask about;
                   // Cancel is to keep it running, so the record can go on after it.
                   program().boxes.answer(QStringLiteral("は変更されています"), ui::Answer::Cancel);
                   command(e, "Exit1");
                   // Notes the outcome either way, so a change in what Cancel does shows as a
                   // differing line.
                   note(program().main->isVisible() ? QStringLiteral("the program runs on")
                                                    : QStringLiteral("the program has ended"));
               }}}});
}

} // namespace roads
