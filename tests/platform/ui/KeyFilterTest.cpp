#include "platform/ui/KeyFilter.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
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
