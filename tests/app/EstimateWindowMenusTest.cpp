// The estimate window's commands that live in the main window's menus and bars: the level
// tree's toggle, the guides, 表示 ▶ 明細の画像.
#include "app/ZMmain.h"
#include "estimate/EstimateFixture.h"
#include "estimate/WindowKeysFixture.h"

#include "core/links/GuideLink.h"
#include "masters/ui/Image1.h"
#include "masters/ui/ZM50Gid.h"
#include "masters/ui/ZM50Gid2.h"
#include "platform/sys/Jpeg.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTreeWidget>
#include <QWindow>

#include "ui_Image1.h"

// The forms the fixtures use: made for this program only when one of its own files names them.
#include "ui_ZM50Mis.h"

namespace {

using testsupport::whenShown;

using EstimateWindowTest = EstimateFixtureOn<TFrmMain>;

// The main window's tree button and menu item show the level tree of the window activated, so
// one press of the button always changes what the window shows.
TEST_F(EstimateWindowTest, TheTreeToggleFollowsTheActiveWindow)
{
    QAction *button = main->findChild<QAction *>(QStringLiteral("SpTree"));
    QAction *item = main->findChild<QAction *>(QStringLiteral("MnTree"));
    const auto subOf = [this](TFrmMis *window) {
        for (QMdiSubWindow *sub : main->MdiClient()->subWindowList()) {
            if (sub->widget() == window)
                return sub;
        }
        return static_cast<QMdiSubWindow *>(nullptr);
    };
    TFrmMis *first = NewEstimate(*FrmDbm);
    auto *tree = first->findChild<QTreeWidget *>(QStringLiteral("Tree1"));
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(item->isChecked());
    button->trigger();
    EXPECT_TRUE(tree->isHidden());
    EXPECT_FALSE(button->isChecked());

    TFrmMis *second = NewEstimate(*FrmDbm);
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(item->isChecked());
    main->MdiClient()->setActiveSubWindow(subOf(first));
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(item->isChecked());
    button->trigger();
    EXPECT_FALSE(tree->isHidden());
    EXPECT_FALSE(second->findChild<QTreeWidget *>(QStringLiteral("Tree1"))->isHidden());
}

// ---- Guides --------------------------------------------------------------------------------

// Stand-ins for the two guides: shown or hidden, nothing else.
template<class Link>
struct ShownGuide : Link {
    bool shown = true;
    QWidget window;
    QWidget *Window() override { return &window; }
    bool IsShown() const override { return shown; }
    void ShowWithoutActivating() override { shown = true; }
    void HideGuide() override { shown = false; }
    void ApplyLook(const QFont &, QColor, QColor, QColor) override { }
    int ColumnCount() override { return 0; }
    void CloseList() override { }
    void ReopenList() override { }
};
struct ShownCodeGuide : ShownGuide<guide::CodeGuideLink> {
    int ListKind() const override { return 0; }
    void SetListKind(int) override { }
    void ShowCodeList() override { }
    void FocusTiles() override { }
};
struct ShownMaterialGuide : ShownGuide<guide::MaterialGuideLink> {
    void GoToCode(int) override { }
    int LookUpPartNumber(const QString &) override { return 0; }
    bool ShowsClassList() const override { return false; }
    void FocusList() override { }
};

// Turning ｶﾞｲﾄﾞ自動表示 on places the guides as the shown page would: the material summary
// shows neither guide, the cover page no material guide and the code guide where the focused
// box has a list.
TEST_F(EstimateWindowTest, TurningTheGuidesOnPlacesThemForTheShownPage)
{
    TFrmMis *window = NewEstimate(*FrmDbm);
    ShownCodeGuide codes;
    ShownMaterialGuide materials;
    guide::setCodeGuide(&codes);
    guide::setMaterialGuide(&materials);
    QAction *automatic = main->findChild<QAction *>(QStringLiteral("MnAutoG"));
    ASSERT_NE(automatic, nullptr);
    const struct {
        QWidget *page;
        QWidget *focus;
        bool codeShown, materialShown;
    } cases[] = {{window->ui->Tbs4, window->ui->EditMemo, false, false},
                 {window->ui->Tbs1, window->ui->EditMemo, false, false},
                 {window->ui->Tbs1, window->ui->DbSyaCD, true, false}};
    for (const auto &c : cases) {
        if (automatic->isChecked())
            automatic->trigger();
        if (c.page == window->ui->Tbs4) // entering the summary asks for its conditions
            testsupport::whenShown<QDialog>([](QDialog *conditions) { conditions->reject(); });
        window->ui->PgcMis->setCurrentWidget(c.page);
        c.focus->setFocus();
        codes.shown = materials.shown = true;
        automatic->trigger();
        ASSERT_TRUE(automatic->isChecked());
        const std::string where = c.focus->objectName().toStdString();
        EXPECT_EQ(codes.shown, c.codeShown) << where;
        EXPECT_EQ(materials.shown, c.materialShown) << where;
    }
    guide::setCodeGuide(nullptr);
    guide::setMaterialGuide(nullptr);
}

// ---- The estimate window's keys and the main window's menus -----------------------------

using WindowKeysTest = WindowKeysFixture<TFrmMain>;

// 表示 ▶ 明細の画像: the picture dialog of the current line, captioned with its name; a picture
// pasted into it is stored in the line as JPEG data.
TEST_F(WindowKeysTest, LinePictureFromTheViewMenu)
{
    postItem("2");
    window->Document().TblMei.First();
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QApplication::clipboard()->setImage(picture);
    bool shown = false;
    whenShown<TFrImage>([&](TFrImage *d) {
        shown = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("継手"));
        EXPECT_FALSE(d->ui->BtReal->isEnabled());
        EXPECT_FALSE(d->ui->BtDelete->isEnabled());
        d->ui->BtPaste->click();
        EXPECT_TRUE(d->ui->BtOk->isEnabled());
        d->ui->BtOk->click();
    });
    QMenu *view = main->findChild<QMenu *>(QStringLiteral("View1"));
    ASSERT_TRUE(view);
    Q_EMIT view->aboutToShow();
    QAction *image = command("MnImage");
    ASSERT_TRUE(image->isEnabled());
    image->trigger();
    ASSERT_TRUE(shown);
    if (window->Document().TblMei.State() != DataSetState::Browse)
        window->Document().TblMei.Post();
    const QByteArray stored = window->Document().TblMei.FieldByName("fImage").AsBytes();
    EXPECT_TRUE(stored.startsWith("\xff\xd8"));
    EXPECT_EQ(jpeg::decode(stored).size(), QSize(60, 40));
}

// ｵｰﾄﾏｽﾀ, turned on from the window's menu, writes a line's item into the item master once the
// line stands: a line refused for a total that does not fit its level row leaves the item
// master as it was; the same line with figures that fit is stored and writes its price there.
TEST_F(WindowKeysTest, AutoMasterWritesTheItemOnlyOfALineThatStands)
{
    this->levelOneUnderALevelRow(window);
    grid->setFocus();
    ASSERT_TRUE(chooseItem(window, "MnAuto"));
    ASSERT_TRUE(window->Item("MnAuto")->isChecked());
    const auto item = [this] {
        Table items(folders.items, QStringLiteral("Z9HINMEI.DB"));
        items.Open();
        EXPECT_TRUE(items.FindKey({12002}));
        return QStringLiteral("%1 %2").arg(items.FieldByName("fMei").AsString(),
                                           items.FieldByName("fTanka").AsString());
    };
    ASSERT_EQ(item(), QStringLiteral("継手 1500"));

    press(Qt::Key_Return);
    windowAccess(window).SetCodeEntryMode(1);
    type("fHinCD", QStringLiteral("12002"));
    type("fMSu", QStringLiteral("99999"));
    type("fMTan", QStringLiteral("200000000")); // 19,999,800,000,000: more than the level row holds
    dialogs.boxes.clear();
    press(Qt::Key_Down);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].text,
              QStringLiteral("\r\n工事項目 0, 行 1 : 項目 '単価' : 数値が大きすぎます"))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_TRUE(window->LineChanging());
    EXPECT_EQ(item(), QStringLiteral("継手 1500"));

    type("fMSu", QStringLiteral("1"));
    type("fMTan", QStringLiteral("300"));
    postLine();
    EXPECT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(window->Document().TblMei.RecordCount(), 1);
    EXPECT_EQ(item(), QStringLiteral("継手 300"));
}

// ---- Guides and windows ----------------------------------------------------------------------

class GuideWindowsTest : public WindowKeysTest {
protected:
    void SetUp() override
    {
        guide::CodeGuideMaker = CreateCodeGuide;
        InstallMaterialGuideMaker();
        WindowKeysTest::SetUp();
    }
    void TearDown() override
    {
        WindowKeysTest::TearDown();
        guide::CodeGuideMaker = {};
        guide::MaterialGuideMaker = {};
    }
};

// The guides are tool windows of the main window, so a dialog shows above them; by
// default they leave the status bar's prompts and the estimate windows in view.
TEST_F(GuideWindowsTest, GuidesStayBelowDialogsAndBesideTheEstimate)
{
    QList<QWidget *> guides;
    for (guide::GuideWindow *shown : {static_cast<guide::GuideWindow *>(guide::codeGuide()),
                                      static_cast<guide::GuideWindow *>(guide::materialGuide())}) {
        ASSERT_TRUE(shown);
        ASSERT_TRUE(shown->IsShown());
        guides.append(shown->Window());
    }
    auto *status = main->findChild<QStatusBar *>(QStringLiteral("StBar1"));
    const QRect prompts(status->mapToGlobal(QPoint(0, 0)), status->size());
    TFrmMis *second = NewEstimate(*FrmDbm);
    TFrmMis *third = NewEstimate(*FrmDbm);
    for (QWidget *g : guides) {
        SCOPED_TRACE(g->objectName().toStdString());
        EXPECT_TRUE(g->windowFlags() & Qt::Tool);
        EXPECT_FALSE(g->windowFlags() & Qt::WindowStaysOnTopHint);
        ASSERT_TRUE(g->windowHandle());
        EXPECT_EQ(g->windowHandle()->transientParent(), main->windowHandle());
        EXPECT_FALSE(g->frameGeometry().intersects(prompts));
        for (TFrmMis *w : {window, second, third}) {
            const QWidget *sub = w->SubWindow();
            const QRect onScreen(sub->mapToGlobal(QPoint(0, 0)), sub->size());
            EXPECT_FALSE(g->frameGeometry().intersects(onScreen)) << w->windowTitle().toStdString();
        }
    }
    // Every window wholly inside the area.
    const QRect area = main->MdiClient()->viewport()->rect();
    for (TFrmMis *w : {window, second, third})
        EXPECT_TRUE(area.contains(w->SubWindow()->geometry())) << w->windowTitle().toStdString();
    EXPECT_FALSE(main->windowIcon().isNull());
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

// F1 in the code column, Enter on an item of the material guide: the item is in the line
// and the next keys go to the grid again.
TEST_F(GuideWindowsTest, APickFromTheMaterialGuideGivesTheFocusBackToTheGrid)
{
    press(Qt::Key_Return);
    windowAccess(window).SetCodeEntryMode(1);
    grid->SetSelectedField(QStringLiteral("fHinCD"));
    auto *materials = dynamic_cast<TFrmGid2 *>(guide::materialGuide());
    ASSERT_TRUE(materials);
    materials->GoToCode(12);
    press(Qt::Key_F1);
    QWidget *list = QApplication::focusWidget();
    ASSERT_TRUE(list);
    ASSERT_TRUE(materials->isAncestorOf(list));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(lineValue("fHinCD"), QStringLiteral("12002"));
    EXPECT_TRUE(QTest::qWaitFor(
        [materials] {
            QWidget *focus = QApplication::focusWidget();
            return focus && !materials->isAncestorOf(focus);
        },
        3000));
    QWidget *focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == grid || grid->isAncestorOf(focus))
        << (focus ? focus->objectName().toStdString() : "no focus");
}

// F1 alone in a code box of the cover shows the code guide and takes the focus to it. Ctrl+F1
// is the 表示 menu's ｺｰﾄﾞｶﾞｲﾄﾞ 表示, which shows it and leaves the focus in the box; with Shift
// or Alt held it is another key and shows nothing.
TEST_F(GuideWindowsTest, F1AloneShowsTheCodeGuideFromTheCover)
{
    struct Case {
        const char *name;
        Qt::KeyboardModifiers held;
        bool shown;
        bool focusInGuide;
    };
    const Case cases[] = {
        {"F1", Qt::NoModifier, true, true},
        {"Ctrl+F1", Qt::ControlModifier, true, false},
        {"Shift+F1", Qt::ShiftModifier, false, false},
        {"Alt+F1", Qt::AltModifier, false, false},
        {"Ctrl+Shift+F1", Qt::ControlModifier | Qt::ShiftModifier, false, false},
        {"Ctrl+Alt+F1", Qt::ControlModifier | Qt::AltModifier, false, false},
    };
    guide::CodeGuideLink *codes = guide::codeGuide();
    ASSERT_TRUE(codes);
    QAction *menuItem = main->findChild<QAction *>(QStringLiteral("MIGide1"));
    ASSERT_TRUE(menuItem);
    window->ui->PgcMis->setCurrentWidget(window->ui->Tbs1);
    for (const char *box : {"EditTeiCD", "EditTanCD"}) {
        auto *code = window->findChild<QLineEdit *>(QString::fromLatin1(box));
        ASSERT_TRUE(code);
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << box << ' ' << c.name);
            main->activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([code] {
                code->setFocus(Qt::TabFocusReason);
                return QApplication::focusWidget() == code;
            }));
            codes->HideGuide();
            menuItem->setChecked(false);
            QTest::keyClick(code, Qt::Key_F1, c.held);
            EXPECT_EQ(codes->IsShown(), c.shown);
            const auto focusInGuide = [codes] {
                QWidget *focus = QApplication::focusWidget();
                return focus && codes->Window()->isAncestorOf(focus);
            };
            // The guide's window is activated as the system gets to it.
            if (c.focusInGuide)
                EXPECT_TRUE(QTest::qWaitFor(focusInGuide));
            else
                EXPECT_FALSE(focusInGuide());
        }
    }
}

// A customer, a staff member or an own company typed on the cover puts the code guide, when
// it shows that list, on the row typed.
TEST_F(GuideWindowsTest, TheCodeGuideFollowsTheCodesTypedOnTheCover)
{
    for (int code : {1, 2, 3})
        addRow(folders.masters, QStringLiteral("Z8TIS.DB"),
               {{"fTeiCD", code}, {"fTei1", QStringLiteral("得意先%1").arg(code)}});
    auto *codes = dynamic_cast<TFrmGid *>(guide::codeGuide());
    ASSERT_TRUE(codes);
    window->ui->PgcMis->setCurrentWidget(window->ui->Tbs1);
    codes->SetListKind(0);
    codes->ShowCodeList();
    codes->Qry1.Close();
    codes->Qry1.Open();
    codes->Qry1.First();
    // The code as the customer box writes it when it is left.
    window->Document().TblKen.Edit();
    window->Document().TblKen.FieldByName("fTeiCD").SetText(QStringLiteral("3"));
    EXPECT_EQ(codes->Qry1.FieldByName("fTeiCD").AsInteger(), 3);
}

// A customer code typed on the cover and not registered, then Ctrl+Q: いいえ to the save
// question drops the code with the other changes and asks nothing more; はい saves it, and
// いいえ to registering it saves it unregistered. Either way the program ends.
TEST_F(EstimateWindowTest, QuittingWithAnUnregisteredCustomerCodeEnds)
{
    for (const ui::Answer save : {ui::Answer::No, ui::Answer::Yes}) {
        TFrmMis *window = shownNewEstimate();
        const QString path = files + QStringLiteral("得意先%1.zk7").arg(int(save));
        dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {path});
        ASSERT_EQ(windowAccess(window).SaveAs1Click(), TFrmMis::SaveResult::Saved);
        window->ui->PgcMis->setCurrentWidget(window->ui->Tbs1);
        auto *customer = window->findChild<QLineEdit *>(QStringLiteral("EditTeiCD"));
        ASSERT_TRUE(customer);
        customer->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(customer, QStringLiteral("25"));
        dialogs.boxes.clear();
        dialogs.boxAnswers = {save, ui::Answer::No};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!main->isVisible());
        EXPECT_TRUE(windows().isEmpty());
        QStringList asked {QStringLiteral("\r\n'%1' は変更されています。保存しますか？")
                               .arg(QFileInfo(path).completeBaseName())};
        if (save == ui::Answer::Yes)
            asked << QStringLiteral("提出先コードがありません！追加登録しますか？");
        EXPECT_EQ(dialogs.boxTexts(), asked);
        Table customers(folders.masters, QStringLiteral("Z8TIS.DB"));
        customers.Open();
        EXPECT_FALSE(customers.FindKey({25}));

        main->show();
        TFrmMis *saved = OpenEstimate(*FrmDbm, path, EstimateOpenMode::Normal);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->Document().CoverText("fTeiCD"),
                  save == ui::Answer::Yes ? QStringLiteral("25") : QString());
        ASSERT_TRUE(closeWindow(saved));
    }
}

} // namespace
