/*
 * Puts an estimate's questions and messages into message boxes with an information beep, while a
 * caught exception goes to the error handler instead. A question counts as agreed only on Yes;
 * every other answer gives false.
 */
#include "estimate/EstimatePromptBoxes.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

bool EstimatePromptBoxes::askRestoreLeftover(const zmio::SaveLeftovers &leftovers)
{
    return ui::alert(ui::Beep::Information, zmio::RestoreLeftoverQuestion(leftovers),
                     ui::BoxKind::Confirmation, ui::Buttons::YesNo)
        == ui::Answer::Yes;
}

void EstimatePromptBoxes::warn(const QString &text, bool yesButton)
{
    ui::alert(ui::Beep::Information, text, ui::BoxKind::Warning,
              yesButton ? ui::Buttons::Yes : ui::Buttons::Ok);
}

void EstimatePromptBoxes::error(const QString &text)
{
    ui::alert(ui::Beep::Information, text, ui::BoxKind::Error);
}

void EstimatePromptBoxes::failed(const std::exception_ptr &error)
{
    ui::ErrorHandler::show(error);
}

bool EstimatePromptBoxes::askOverwriteChanged(const QString &file, const QString &folder)
{
    // The two-string arg() fills %1 and %2 in one pass, so a file name that itself contains "%2"
    // is shown as it is. This box is tied to owner_; the other boxes here pass no owner.
    return ui::alert(ui::Beep::Information,
                     QStringLiteral("\r\nﾌｧｲﾙ %1 は、この画面で開いたか保存した後に、\r\nほかの人"
                                    "またはほかのﾌﾟﾛｸﾞﾗﾑが変更しています。\r\n上書きすると、その"
                                    "変更は失われます。上書きしますか？\r\n\r\nﾌｫﾙﾀﾞ：%2")
                         .arg(file, folder),
                     ui::BoxKind::Confirmation, ui::Buttons::YesNo, owner_)
        == ui::Answer::Yes;
}

bool EstimatePromptBoxes::askChangeTaxRate()
{
    return ui::alert(ui::Beep::Information,
                     QStringLiteral("\r\n消費税率が現在の値と違います。消費税率を変更しますか？"),
                     ui::BoxKind::Confirmation, ui::Buttons::YesNo)
        == ui::Answer::Yes;
}
