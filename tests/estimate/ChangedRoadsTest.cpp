#include "LineFixture.h"

#include "estimate/DelMeisai.h"
#include "estimate/Saikeisan.h"
#include "tools/ui/ZMTanHen.h"
#include "tools/ui/pasteopt.h"

#include "ui_ZMTanHen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

// A step the user takes on an estimate just opened from its file, and whether it changes the
// estimate.
struct Road {
    const char *name;
    bool changes;
    std::function<void(TFrmMis *)> run;
};

class ChangedRoadsTest : public LineFixture {
protected:
    // Level 0: 2 × 1,234; a line of quantity 0; 1 × 500 stored with the amount 400, which a
    // recalculation corrects; the cover's total that of the stored amounts.
    QString savedEstimate()
    {
        TFrmMis *w = NewEstimate(*FrmDbm);
        const auto item = [&](int row, const char *code, const char *quantity, const char *price,
                              const char *amount) {
            line(w, 0, row, code,
                 {{"fMSu", QString::fromLatin1(quantity)},
                  {"fGSu", QString::fromLatin1(quantity)},
                  {"fMTan", QString::fromLatin1(price)},
                  {"fMGen", QStringLiteral("0")},
                  {"fKin", QString::fromLatin1(amount)}});
        };
        item(1, "1001", "2", "1234", "2468");
        item(2, "1002", "0", "100", "0");
        item(3, "1003", "1", "500", "400");
        setCover(w, "fKin", 2868);
        const QString path = files + QStringLiteral("原本.zk7");
        setFile(w, path);
        zmio::SaveEstimateFile(*FrmDbm, path, w->Key(), w->Context().state);
        w->Document().ForgetChanges();
        EXPECT_TRUE(closeWindow(w));
        return path;
    }

    // Opens the menu as the user does (which enables its items), then chooses the item.
    static void choose(TFrmMis *w, const char *menuName, const char *item)
    {
        auto *menu = w->findChild<QMenu *>(QString::fromLatin1(menuName));
        ASSERT_TRUE(menu) << menuName;
        menu->popup(QPoint());
        menu->hide();
        ASSERT_TRUE(w->Item(item)->isEnabled()) << item;
        w->Item(item)->trigger();
    }

    static void onLine(TFrmMis *w, int row) { w->Document().TblMei.FindKey({w->Key(), 0, row}); }

    static void deleteLine(TFrmMis *w, ui::ScriptedDialogs &dialogs, ui::Answer answer)
    {
        onLine(w, 1);
        dialogs.boxAnswers = {answer};
        choose(w, "Edit1", "Delete1");
    }
};

// Every step that stores a change of the estimate's rows, whatever road it takes, marks it
// changed and has it backed up, so closing asks about it; the steps that change nothing
// (or are refused or cancelled) leave it as opened, and closing asks nothing.
TEST_F(ChangedRoadsTest, EveryStoredChangeIsAskedAboutAndBackedUp)
{
    const QString original = savedEstimate();
    main->show(); // the commands act on the focused grid
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    ui::ScriptedDialogs &d = dialogs;
    const Road roads[] = {
        {"typed line", true,
         [](TFrmMis *w) {
             onLine(w, 1);
             w->Document().TblMei.Edit();
             w->Document().TblMei.FieldByName("fMei").SetAsString(QStringLiteral("足場"));
             w->Document().TblMei.Post();
         }},
        {"cover field", true, [](TFrmMis *w) { setCover(w, "fKMei", QStringLiteral("改修工事")); }},
        {"delete", true, [&d](TFrmMis *w) { deleteLine(w, d, ui::Answer::Yes); }},
        {"cut", true,
         [](TFrmMis *w) {
             onLine(w, 1);
             choose(w, "Edit1", "Cut1");
         }},
        {"paste", true,
         [](TFrmMis *w) {
             onLine(w, 1);
             choose(w, "Edit1", "Copy1");
             choose(w, "Edit1", "Paste1");
         }},
        {"zero lines", true,
         [](TFrmMis *w) {
             whenShown<TFrDelMei>(
                 [](TFrDelMei *dialog) { child<QPushButton>(dialog, "BtOk")->click(); });
             choose(w, "Edit1", "M1");
         }},
        // A save gives the undo up: an undo follows the change it takes back.
        {"undo", true,
         [&d](TFrmMis *w) {
             deleteLine(w, d, ui::Answer::Yes);
             choose(w, "Edit1", "Undo1");
         }},
        {"redo", true,
         [&d](TFrmMis *w) {
             deleteLine(w, d, ui::Answer::Yes);
             choose(w, "Edit1", "Undo1");
             choose(w, "Edit1", "Undo1");
         }},
        {"recalculation", true,
         [](TFrmMis *w) {
             whenShown<TFrSai1>(
                 [](TFrSai1 *dialog) { child<QPushButton>(dialog, "Button1")->click(); });
             choose(w, "K1", "K11");
         }},
        {"special line", true,
         [](TFrmMis *w) {
             onLine(w, 3);
             choose(w, "K1", "MnRem");
             w->Document().TblMei.Post();
         }},
        {"tool", true,
         [](TFrmMis *w) {
             whenShown<TFrmTan1>([](TFrmTan1 *dialog) {
                 dialog->ui->Edit4->setText(QStringLiteral("2"));
                 dialog->ui->Button2->click();
             });
             choose(w, "K1", "MnTanHen");
         }},
        {"opened", false, [](TFrmMis *) {}},
        {"save", false, [](TFrmMis *w) { choose(w, "file1", "Save1"); }},
        {"copy", false,
         [](TFrmMis *w) {
             onLine(w, 1);
             choose(w, "Edit1", "Copy1");
         }},
        {"delete answered no", false, [&d](TFrmMis *w) { deleteLine(w, d, ui::Answer::No); }},
        {"recalculation cancelled", false,
         [](TFrmMis *w) {
             whenShown<TFrSai1>(
                 [](TFrSai1 *dialog) { child<QPushButton>(dialog, "Button2")->click(); });
             choose(w, "K1", "K11");
         }},
    };
    int n = 0;
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        const QString name = QStringLiteral("道%1").arg(++n);
        const QString path = files + name + QStringLiteral(".zk7");
        ASSERT_TRUE(QFile::copy(original, path));
        BackupDir = testsupport::freshDir(QStringLiteral("backup")) + u'/';
        dialogs.boxes.clear();
        TFrmMis *w = OpenEstimate(*FrmDbm, path, EstimateOpenMode::Normal);
        ASSERT_NE(w, nullptr);
        showLines(w, 0);
        // The grid has the focus, as the user works in it (the window closed before gives the
        // activation back later).
        QWidget *grid = w->ui->DBGrd1;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QApplication::setActiveWindow(main.get());
            grid->setFocus();
            return grid->hasFocus();
        }));
        ASSERT_FALSE(w->Document().IsModified());
        road.run(w);
        EXPECT_EQ(w->Document().IsModified(), road.changes);

        dialogs.boxes.clear();
        dialogs.boxAnswers = {ui::Answer::No};
        ASSERT_TRUE(closeWindow(w));
        const QString question = QStringLiteral("\r\n'") + name
            + QStringLiteral("' は変更されています。保存しますか？");
        EXPECT_EQ(dialogs.boxTexts(), road.changes ? QStringList {question} : QStringList {});
        EXPECT_EQ(QDir(BackupDir).entryList(QDir::Files | QDir::Hidden).size(),
                  road.changes ? 1 : 0);
        dialogs.boxAnswers.clear();
    }
    BackupDir.clear();
}

} // namespace
