// The estimate window's keys, switches and guides typed end to end on a real X display: the
// program's main window with both guides shown, every key and click sent by xdotool. A
// dialog opens above the guides; Tab goes through the list filter's boxes; 上の階層へ and
// 下の階層へ work after the menu was opened; 表形式で入力 and 歩掛切換 switch from the main
// window's buttons; 明細詳細 opens after a cell was edited. Pictures of the screen for a look
// (ZM_SHOTS=folder).
#include "TypedRun.h"

#include "app/ZMmain.h"
#include "core/ZMTbl.h"
#include "core/controls/ZMGrid.h"
#include "core/links/GuideLink.h"
#include "estimate/EstimateRoads.h"
#include "estimate/ZM50Mis.h"
#include "files/ui/DirSel3.h"
#include "files/ui/DirSelB.h"
#include "masters/ui/ZM50Gid.h"
#include "masters/ui/ZM50Gid2.h"
#include "platform/db/Table.h"

#include "ui_ZM50Mis.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProcess>
#include <QToolBar>

namespace {

using namespace typed;

// The whole screen, guides and dialogs as they stack, when ZM_SHOTS names a folder.
void screen(const QString &name)
{
    // Unset or empty, the function returns before the wait and the capture, so an ordinary run
    // loses no time to pictures.
    const QString folder = qEnvironmentVariable("ZM_SHOTS");
    if (folder.isEmpty())
        return;
    settle(200);
    // import grabs the root window, so the picture holds the real stacking order, which grabbing a
    // single widget would not show. execute waits for import to end, so no later key can change
    // the screen under it; the exit code is not looked at, and a missing tool costs only the
    // picture.
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"),
                       folder + u'/' + name + QStringLiteral(".png")});
}

// Writes through a Table of its own, not through a window's, so a window already open has to read
// its rows again afterwards. The map hands the fields over in the order of their names, not in the
// order the caller lists them.
void addRow(const QString &folder, const char *table, const QVariantMap &values)
{
    Table t(folder, QString::fromLatin1(table));
    t.Open();
    t.Append();
    for (auto it = values.begin(); it != values.end(); ++it)
        t.FieldByName(it.key()).SetValue(it.value());
    t.Post();
}

// A click on the main window's tool button of that command.
void clickButton(TFrmMain &main, const char *name)
{
    // The first action with the object name wins; the bars are searched from 1 to 5 and the search
    // ends there, whether its button can be clicked or not.
    for (int bar = 1; bar <= 5; ++bar) {
        QToolBar *tools = main.ToolBar(bar);
        for (QAction *action : tools->actions()) {
            if (action->objectName() != QLatin1StringView(name))
                continue;
            // widgetForAction gives null when the bar has made no widget for the action, hence the
            // second test of button before the click. The point is mapped to the screen because
            // the click is made on the display, not sent to the widget.
            QWidget *button = tools->widgetForAction(action);
            check(button && button->isVisible() && action->isEnabled(),
                  QStringLiteral("button %1 there and enabled").arg(QString::fromLatin1(name)));
            if (button)
                clickAt(button->mapToGlobal(button->rect().center()));
            return;
        }
    }
    check(false, QStringLiteral("no button ") + QString::fromLatin1(name));
}

} // namespace

// The steps share one window and one set of tables, and each starts from what the last one left:
// the line written for the levels step is the one edited, opened in the properties and given a
// factor. A step therefore ends with Escape and a wait until no line is being changed.
int main(int argc, char **argv)
{
    // Declared first and so destroyed last, after the application and the program.
    Home home;
    QApplication app(argc, argv);
    // Both makers are in place before the program and its first estimate exist; the first step
    // needs codeGuide() and materialGuide() to give windows that are shown.
    guide::CodeGuideMaker = CreateCodeGuide;
    InstallMaterialGuideMaker();
    Program program(200);
    const InstallFolders &folders = program.folders;
    TFrmMain &main = *program.main;
    // The codes of the three rows fit together: 12 is 12002 without its last three digits, and its
    // fHinsyu 100 is the fCD of the Z7HINCD row, which names two factors, 普通 and 高所. The factor
    // step at the end picks the second of them.
    addRow(folders.items, "Z9HIMST.DB", {{"fCD", 12}, {"fHinsyu", 100}});
    addRow(folders.items, "Z9HINMEI.DB",
           {{"fCD", 12002},
            {"fMei", QStringLiteral("継手")},
            {"fTani", QStringLiteral("個")},
            {"fTanka", 1500},
            {"fKake1", 1.0},
            {"fKake2", 1.5}});
    addRow(folders.masters, "Z7HINCD.DB",
           {{"fCD", 100},
            {"fMei", QStringLiteral("配管")},
            {"fKakeMei1", QStringLiteral("普通")},
            {"fKakeMei2", QStringLiteral("高所")}});

    step(QStringLiteral("a new estimate with both guides"));
    TFrmMis *window = NewEstimate(*FrmDbm);
    settle(500);
    guide::GuideWindow *guides[] = {guide::codeGuide(), guide::materialGuide()};
    for (guide::GuideWindow *g : guides)
        check(g && g->IsShown(), QStringLiteral("a guide shows"));
    // Both rectangles are in screen coordinates, since the guides are windows of their own and can
    // only be compared with the main window's parts there.
    const QRect status(main.statusBar()->mapToGlobal(QPoint(0, 0)), main.statusBar()->size());
    const QRect estimate(window->SubWindow()->mapToGlobal(QPoint(0, 0)),
                         window->SubWindow()->size());
    for (guide::GuideWindow *g : guides) {
        if (!g)
            continue;
        // frameGeometry counts the window manager's frame too, so a title bar alone reaching over
        // the prompts already fails the check.
        const QRect frame = g->Window()->frameGeometry();
        check(!frame.intersects(status) && !frame.intersects(estimate),
              QStringLiteral("the guide keeps off the prompts and the estimate window"));
    }
    screen(QStringLiteral("1-guides"));

    step(QStringLiteral("a dialog above both guides"));
    // Has to be set up before the trigger: a modal dialog runs an event loop of its own, and the
    // lines after trigger() wait until it is closed. The answer must therefore close it.
    whenModal("TFrmDrv", [](QWidget *dialog) {
        screen(QStringLiteral("2-dialog-over-guides"));
        answerWithKeys(dialog, QStringLiteral("Escape"));
    });
    main.findChild<QAction *>(QStringLiteral("MnDrv"))->trigger();
    check(modalAnswered(), QStringLiteral("the settings dialog showed and closed"));

    step(QStringLiteral("Tab through the list filter"));
    {
        // The filter is given the list and declared after it, so it is destroyed first, while the
        // list still exists.
        TFrmHyo3 list(*FrmDbm);
        TFrmSibo filter(*FrmDbm, &list);
        whenModal("TFrmSibo", [](QWidget *dialog) {
            const auto box = [dialog](const char *name) {
                return dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
            };
            // The focus is set once; from there only the typed Tabs move it. Were the year box to
            // move on by itself after 2025, the first Tab would land in eStrDD and the 4 would end
            // up there, which the check on all three boxes catches.
            box("eStrYY")->setFocus();
            answerWithKeys(dialog, QStringLiteral("2 0 2 5 Tab 4 Tab 1"));
            settle(300);
            check(box("eStrYY")->text() == u"2025" && box("eStrMM")->text() == u"4"
                      && box("eStrDD")->text() == u"1",
                  QStringLiteral("the boxes took 2025, 4, 1: %1 %2 %3")
                      .arg(box("eStrYY")->text(), box("eStrMM")->text(), box("eStrDD")->text()));
            screen(QStringLiteral("3-list-filter"));
            // Ends the dialog, without which exec() below would not return.
            answerWithKeys(dialog, QStringLiteral("Escape"));
        });
        filter.exec();
        check(modalAnswered(), QStringLiteral("the list filter showed"));
    }

    step(QStringLiteral("levels up and down after the menu"));
    const QString estimateKey = window->Key();
    // Level 1 under level 0. The line on level 0 that stands for it carries the level's number, 1,
    // in fHinCD; it is the line picked before ctrl+d, so that there is a level to go down to.
    addRow(folders.work, "Z9KBN.DB",
           {{"fMisNo", estimateKey}, {"fKouNo", 1}, {"fOKouNo", 0}, {"fFLG", 1}});
    addRow(folders.work, "Z9MEISAI.DB",
           {{"fMisNo", estimateKey},
            {"fKouNo", 0},
            {"fGyoNo", 1},
            {"fHinCD", QStringLiteral("1")},
            {"fGyoKu", 0},
            {"fMei", QStringLiteral("配管工事")}});
    addRow(folders.work, "Z9MEISAI.DB",
           {{"fMisNo", estimateKey},
            {"fKouNo", 1},
            {"fGyoNo", 1},
            {"fHinCD", QStringLiteral("12002")},
            {"fGyoKu", 0},
            {"fMei", QStringLiteral("継手")},
            {"fTani", QStringLiteral("個")},
            {"fMSu", QStringLiteral("1")},
            {"fGSu", QStringLiteral("1")},
            {"fMTan", QStringLiteral("1500")},
            {"fMKake1", 1.0},
            {"fMKake2", 1.5}});
    main.activateWindow();
    key(QStringLiteral("F11")); // 明細
    // The level and its lines were written behind the window's back, so the tree and the shown
    // level are read anew.
    window->FillTree();
    window->ShowLevel(0);
    settle(300);
    clickCell(window->LineGrid(), 0, QStringLiteral("fGyoNo"));
    // Of the two Escapes that follow, the first closes the open menu and the second leaves the
    // menu bar. Nothing is clicked before ctrl+d, so the shortcut has to work with the focus as
    // the menu left it.
    key(QStringLiteral("alt+m"));
    settle(300);
    screen(QStringLiteral("4-estimate-menu"));
    key(QStringLiteral("Escape"));
    key(QStringLiteral("Escape"));
    key(QStringLiteral("ctrl+d"));
    check(window->ShownLevel() == 1,
          QStringLiteral("下の階層へ: level %1").arg(window->ShownLevel()));
    key(QStringLiteral("ctrl+u"));
    check(window->ShownLevel() == 0,
          QStringLiteral("上の階層へ: level %1").arg(window->ShownLevel()));

    step(QStringLiteral("a cell edited"));
    key(QStringLiteral("ctrl+d"));
    check(window->ShownLevel() == 1, QStringLiteral("level 1 again"));
    clickCell(window->LineGrid(), 0, QStringLiteral("fGyoNo"));
    key(QStringLiteral("Return"));
    check(window->LineChanging(), QStringLiteral("Enter edits the line"));
    clickCell(window->LineGrid(), 0, QStringLiteral("fMSu"));
    type(QStringLiteral("4"));
    key(QStringLiteral("Tab"));
    // Level 1 has a single line, so Down moves past the end: the edited line is posted and a new
    // one begun, which shows as the Insert state.
    key(QStringLiteral("Down"));
    waitFor([window] { return window->Document().TblMei.State() == DataSetState::Insert; }, 5000,
            QStringLiteral("a new line"));
    // Gives up the new empty line only; the posted quantity has to stay.
    key(QStringLiteral("Escape"));
    waitFor([window] { return !window->LineChanging(); }, 5000,
            QStringLiteral("the line given up"));
    // Back to the edited line, whose quantity was 1 before the 4 was typed.
    window->Document().TblMei.First();
    check(window->Document().TblMei.FieldByName("fMSu").AsString() == u"4",
          QStringLiteral("the quantity posted: ")
              + window->Document().TblMei.FieldByName("fMSu").AsString());

    step(QStringLiteral("明細詳細 after the edit"));
    whenModal("TFrMeiEd1", [](QWidget *dialog) {
        screen(QStringLiteral("5-line-properties"));
        answerWithKeys(dialog, QStringLiteral("Escape"));
    });
    clickButton(main, "SpPEdit");
    check(modalAnswered(), QStringLiteral("明細ﾌﾟﾛﾊﾟﾃｨ showed"));
    key(QStringLiteral("Escape")); // the line the properties opened is given up
    waitFor([window] { return !window->LineChanging(); }, 5000, QStringLiteral("browsing"));

    step(QStringLiteral("表形式で入力 on and off"));
    // The same button switches both ways; the click on it in the last step turns table input off
    // again.
    clickButton(main, "SpDEdit");
    check(window->TableInput() && window->GridEditing(),
          QStringLiteral("table input on, the grid edits"));
    screen(QStringLiteral("6-table-input"));
    key(QStringLiteral("Escape"));
    waitFor([window] { return !window->LineChanging(); }, 5000, QStringLiteral("browsing"));

    step(QStringLiteral("歩掛切換 on the factor column"));
    // The column clicked is fKake, but the choice is stored in fKake1.
    clickCell(window->LineGrid(), 0, QStringLiteral("fKake"));
    whenModal("TFrSelKake", [](QWidget *dialog) {
        screen(QStringLiteral("7-factor-choice"));
        answerWithKeys(dialog, QStringLiteral("Down Return"));
    });
    clickButton(main, "SBKake1");
    check(modalAnswered(), QStringLiteral("the factor choice showed"));
    // The field takes the number of the chosen factor, not its value: Down goes from the first to
    // the second, so 2 is expected and not 1.5.
    check(window->Document().TblMei.FieldByName("fKake1").AsInteger() == 2,
          QStringLiteral("factor 2 chosen: ")
              + window->Document().TblMei.FieldByName("fKake1").AsString());
    key(QStringLiteral("Escape"));
    clickButton(main, "SpDEdit");
    check(!window->TableInput(), QStringLiteral("table input off"));

    // Looked at once, at the end, so a message box put up in any step fails the run, with its text
    // in the report.
    check(program.dialogs.boxes.isEmpty(),
          QStringLiteral("no box: ") + program.dialogs.boxTexts().join(u'|'));
    window->Document().ForgetChanges();
    return finish();
}
