#include "platform/ui/KeyFilter.h"
#include "platform/ui/DbUiSupport.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PasteCheck.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Two boxes of a shown dialog, the first taking digits only.
class KeyFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(first);
        layout->addWidget(second);
        ui::CharacterFilter::digits(first);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        first->setFocus();
    }

    ui::ScriptedDialogs dialogs;
    QDialog dialog;
    QLineEdit *first = new QLineEdit;
    QLineEdit *second = new QLineEdit;
};

TEST_F(KeyFilterTest, TabMovesOnAndOnlyTheNextBoxTakesWhatFollows)
{
    QTest::keyClicks(first, QStringLiteral("4"));
    QTest::keyClick(first, Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1"));
    EXPECT_EQ(first->text(), QStringLiteral("4"));
    EXPECT_EQ(second->text(), QStringLiteral("1"));
    QTest::keyClick(second, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), first);
    EXPECT_TRUE(dialogs.beeps.isEmpty());
}

TEST_F(KeyFilterTest, EditingKeysWorkAndOtherCharactersBeep)
{
    struct Case {
        const char *name;
        QList<Qt::Key> keys; // typed after "123" with the cursor after "1"
        const char *text;
        qsizetype beeps;
    };
    const Case cases[] = {
        {"delete", {Qt::Key_Delete}, "13", 0},
        {"backspace", {Qt::Key_Backspace}, "23", 0},
        {"home and end", {Qt::Key_Home, Qt::Key_5, Qt::Key_End, Qt::Key_6}, "51236", 0},
        {"letter", {Qt::Key_A}, "123", 1},
        {"sign", {Qt::Key_Minus}, "123", 1},
        {"point", {Qt::Key_Period}, "123", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.beeps.clear();
        first->setText(QStringLiteral("123"));
        first->setCursorPosition(1);
        for (Qt::Key key : c.keys)
            QTest::keyClick(first, key);
        EXPECT_EQ(first->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(dialogs.beeps.size(), c.beeps);
    }
}

TEST_F(KeyFilterTest, ARuleOfTheMomentRefusesDigitsToo)
{
    bool chosen = false;
    ui::CharacterFilter::digits(second, [&chosen] { return chosen; });
    second->setFocus();
    QTest::keyClicks(second, QStringLiteral("7"));
    EXPECT_EQ(second->text(), QString());
    EXPECT_EQ(dialogs.beeps.size(), 1);
    chosen = true;
    QTest::keyClicks(second, QStringLiteral("7"));
    EXPECT_EQ(second->text(), QStringLiteral("7"));
    QTest::keyClick(second, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), first);
}

// Enter alone in a grid kept by keepEnterInGrid opens the cell's editor and never presses the
// dialog's default button; with Ctrl, Shift or Alt held it is another key and does neither.
TEST(GridEnterTest, EnterAloneOpensTheCellAndLeavesTheDefaultButton)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *grid = new QTableWidget(2, 2);
    grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("鉄筋")));
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    layout->addWidget(grid);
    layout->addWidget(ok);
    int pressed = 0;
    QObject::connect(ok, &QPushButton::clicked, [&pressed] { ++pressed; });
    ui::keepEnterInGrid(grid);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    grid->setCurrentCell(0, 0);
    grid->setFocus();
    const auto editing = [grid] {
        const auto *editor = grid->findChild<QLineEdit *>();
        return editor && editor->isVisible();
    };
    for (const Qt::KeyboardModifiers held :
         {Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier}) {
        QTest::keyClick(grid, Qt::Key_Return, held);
        EXPECT_FALSE(editing()) << int(held);
    }
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_TRUE(editing());
    EXPECT_EQ(pressed, 0);
    EXPECT_TRUE(dialog.isVisible());
}

} // namespace

namespace {

// A box of three characters and one of 4 bytes, each judging its pastes.
class PasteCheckTest : public KeyFilterTest {
protected:
    void SetUp() override
    {
        KeyFilterTest::SetUp();
        first->setMaxLength(3);
        ui::PasteCheck::install(first, QStringLiteral("開始行"));
        second->setValidator(new dbui::ByteLengthValidator(4, second));
        ui::PasteCheck::install(second, QStringLiteral("単位"));
    }

    // 貼り付け of the box's own context menu, as a right click opens it.
    static void pasteFromMenu(QLineEdit *box)
    {
        bool found = false;
        QTimer::singleShot(0, [&found] {
            QWidget *popup = QApplication::activePopupWidget();
            for (QAction *action : popup ? popup->actions() : QList<QAction *> {}) {
                if (action->objectName() == u"edit-paste") {
                    found = true;
                    action->trigger();
                }
            }
            if (popup)
                popup->close();
        });
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2),
                               box->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(box, &menu);
        EXPECT_TRUE(found);
    }
};

// Every road of a paste is judged whole before it is made (a drop and the middle button's
// selection too, which the offscreen platform does not give): one the box would cut (longer than
// its three characters, wider than its 4 bytes) leaves the box as it was and is said in one box
// naming it; one that fits goes in. Typing the same still stops at the box's room.
TEST_F(PasteCheckTest, APasteTheBoxWouldCutIsRefusedWholeByEveryRoad)
{
    // The paste key, its other key, the box's context menu, a window's 貼り付け command.
    enum class Road { Keys, ShiftInsert, Menu, Command };
    const struct {
        Road road;
        bool second;
        const char *held, *pasted, *kept;
        const char *said; // "" when it goes in
    } cases[] = {
        {Road::Keys, false, "", "1234", "", "\r\n項目 '開始行' : '1234' は 3 文字を超えます。"},
        {Road::Keys, false, "12", "34", "12", "\r\n項目 '開始行' : '1234' は 3 文字を超えます。"},
        {Road::Keys, false, "1", "23", "123", ""},
        {Road::ShiftInsert, false, "", "1234", "",
         "\r\n項目 '開始行' : '1234' は 3 文字を超えます。"},
        {Road::Menu, false, "", "1234", "", "\r\n項目 '開始行' : '1234' は 3 文字を超えます。"},
        {Road::Menu, false, "", "123", "123", ""},
        {Road::Command, false, "12", "34", "12",
         "\r\n項目 '開始行' : '1234' は 3 文字を超えます。"},
        {Road::Command, false, "12", "3", "123", ""},
        {Road::Keys, true, "", "平方米", "",
         "\r\n項目 '単位' : '平方米' は 4 バイトを超えます（全角 2 文字まで）。"},
        {Road::Menu, true, "m", "平方", "m",
         "\r\n項目 '単位' : 'm平方' は 4 バイトを超えます（全角 2 文字まで）。"},
        {Road::Keys, true, "", "平方", "平方", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.held) + " + " + c.pasted + " by " + std::to_string(int(c.road)));
        QLineEdit *box = c.second ? second : first;
        box->setText(QString::fromUtf8(c.held));
        box->setFocus();
        box->end(false);
        QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        dialogs.boxes.clear();
        switch (c.road) {
        case Road::Keys:
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            break;
        case Road::ShiftInsert:
            QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case Road::Menu:
            pasteFromMenu(box);
            break;
        case Road::Command:
            EXPECT_EQ(ui::PasteCheck::paste(box), !*c.said);
            break;
        }
        EXPECT_EQ(box->text(), QString::fromUtf8(c.kept));
        if (*c.said)
            EXPECT_EQ(dialogs.boxTexts(), QStringList {QString::fromUtf8(c.said)});
        else
            EXPECT_TRUE(dialogs.boxTexts().isEmpty());
    }
    // Typed, the box stops at its room.
    first->clear();
    QTest::keyClicks(first, QStringLiteral("1234"));
    EXPECT_EQ(first->text(), QStringLiteral("123"));
    EXPECT_TRUE(dialogs.boxTexts().isEmpty());
}

} // namespace
