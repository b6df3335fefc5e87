/*
 * Drives a count dialog through its button handler and through typed keys, while ScriptedDialogs
 * records the boxes and beeps for the checks.
 */
#include "tools/ui/SetSu.h"

#include "platform/ui/Dialogs.h"

#include "ui_SetSu.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(SetCountDialogTest, TakesANumberWithDecimalsAndRefusesAnEmptyBox)
{
    ui::ScriptedDialogs dialogs;
    TFrmSetSu dialog;
    dialog.ui->eSu->setText(QStringLiteral("2.5"));
    dialog.Button2Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    TFrmSetSu empty;
    empty.Button2Click();
    EXPECT_NE(empty.result(), QDialog::Accepted);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("\r\n'")));
}

TEST(SetCountDialogTest, TheBoxTakesDigitsAndOnePoint)
{
    ui::ScriptedDialogs dialogs;
    TFrmSetSu dialog;
    // The letter and the second point are each dropped with a beep, so "1a.2.5" leaves 1.25 and
    // two beeps.
    QTest::keyClicks(dialog.ui->eSu, QStringLiteral("1a.2.5"));
    EXPECT_EQ(dialog.ui->eSu->text(), QStringLiteral("1.25"));
    EXPECT_EQ(dialogs.beeps.size(), 2);
}

} // namespace
