#include "platform/ui/RangeBoxes.h"
#include "tools/ui/ZMHani1.h"

#include "platform/ui/Dialogs.h"

#include "ui_ZMHani1.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct RangeCase {
    const char *first;
    const char *last;
    const char *box; // "" when the range is taken
};

// OK takes a range of the level's lines (an end of 999 or more meaning the last line) and
// refuses anything else with its box, the dialog staying open.
TEST(RangeDialogTest, OkTakesOnlyARangeOfTheLevelsLines)
{
    const RangeCase cases[] = {
        {"1", "5", ""},
        {"2", "999", ""},
        {"0", "3", "行に 0 は指定できません。"},
        {"1", "6", "指定範囲が明細の最大行を超えています。"},
        {"4", "2", "開始行が終了行より大きい。"},
        {"x", "2", "'x' は数値ではありません"},
    };
    for (const RangeCase &c : cases) {
        SCOPED_TRACE(c.first + std::string("-") + c.last);
        ui::ScriptedDialogs dialogs;
        TFrmHani1 dialog(3, 5);
        dialog.SetMaxLine(5);
        dialog.ui->Edit1->setText(QString::fromLatin1(c.first));
        dialog.ui->Edit2->setText(QString::fromLatin1(c.last));
        dialog.Button1Click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, !*c.box);
        EXPECT_EQ(dialogs.boxTexts().join(u'|'), QString::fromUtf8(c.box));
        EXPECT_TRUE(dialog.ui->Rg1->isHidden());
    }
}

TEST(RangeDialogTest, TheRangeChoiceFillsTheBoxes)
{
    TFrmHani1 dialog(7, 12);
    dialog.SetRangeKind(1);
    EXPECT_EQ(dialog.ui->Edit2->text(), QStringLiteral("6"));
    EXPECT_FALSE(dialog.ui->Edit1->isEnabled());
    dialog.SetRangeKind(2);
    EXPECT_EQ(dialog.ui->Edit2->text(), QStringLiteral("999"));

    // Every line above the first line is none: 1..0 is refused.
    ui::ScriptedDialogs dialogs;
    TFrmHani1 first(1, 12);
    first.SetRangeKind(1);
    first.Button1Click();
    EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("行に 0 は指定できません。")});
    EXPECT_NE(first.result(), QDialog::Accepted);
}

// The range boxes of the line commands' dialogs take digits and the keys that edit or leave
// a box; any other key is dropped. Every line fills 1 to 999 and locks the boxes.
TEST(RangeDialogTest, RangeBoxesTakeDigitsAndChooseEveryLine)
{
    QWidget dialog;
    auto *start = new QLineEdit(&dialog);
    auto *end = new QLineEdit(&dialog);
    auto *boxes = new RangeBoxes(start, end, &dialog);
    boxes->FilterKeys();
    QTest::keyClicks(start, QStringLiteral("1a-2 ."));
    QTest::keyClicks(end, QStringLiteral("3x4"));
    QTest::keyClick(end, Qt::Key_Backspace);
    EXPECT_EQ(start->text(), QStringLiteral("12"));
    EXPECT_EQ(end->text(), QStringLiteral("3"));

    boxes->SelectAll(true);
    EXPECT_EQ(start->text() + u'-' + end->text(), QStringLiteral("1-999"));
    EXPECT_FALSE(start->isEnabled() || end->isEnabled());
    boxes->SelectAll(false);
    EXPECT_EQ(start->text() + u'-' + end->text(), QStringLiteral("1-999"));
    EXPECT_TRUE(start->isEnabled() && end->isEnabled());
}

} // namespace
