// The main window's small services: mail, the printer dialog and the shared save dialog's
// file types.
#include "app/ZMmain.h"

#include "platform/mail/Mail.h"
#include "platform/print/Printer.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>
#include <QPointer>

void TFrmMain::SendMapiMail(const QStringList &lines, const QString &subject, MailContent content,
                            const QString &filePath)
{
    mail::Message message;
    message.subject = subject;
    if (content == MailContent::Body)
        message.body = lines;
    else if (content == MailContent::Attachment)
        message.attachment = filePath;
    // No mail program, or one that cannot be started or says it failed, now or when it ends:
    // the mail is not sent.
    const auto failed = [window = QPointer<TFrmMain>(this)] {
        ui::messageDlg(QStringLiteral("MAPIﾛｸﾞｵﾝ ｴﾗｰ"), ui::BoxKind::Error, ui::Buttons::Ok,
                       window);
    };
    bool composed = false;
    if (mail::client().canCompose()) {
        ui::BusyCursor busy;
        composed = mail::client().compose(message, failed);
    }
    if (!composed)
        failed();
}

bool TFrmMain::SendMailto(const QStringList &lines, const QString &subject, MailContent,
                          const QString &)
{
    const auto failed = [window = QPointer<TFrmMain>(this)] {
        ui::showMessage(QStringLiteral("メール送信に失敗しました。"), window);
    };
    bool opened = false;
    {
        ui::BusyCursor busy;
        opened = mail::client().openAddress(mail::mailtoUrl(subject, lines), failed);
    }
    if (!opened)
        failed();
    return opened;
}

bool TFrmMain::SelectPrinter()
{
    return print::choosePrinter(this);
}

QString TFrmMain::FilterExtension(const QString &filter, int index)
{
    const QStringList parts = filter.split(u'|');
    const qsizetype masks = qsizetype(index) * 2 - 1;
    if (index < 1 || masks >= parts.size())
        return {};
    const QString first = parts[masks].split(u';').value(0).trimmed();
    if (!first.startsWith(QStringLiteral("*.")))
        return {};
    const QString extension = first.mid(1);
    if (extension.contains(u'*') || extension.contains(u'?') || extension.size() < 2)
        return {};
    return extension;
}

// A new file type gives the proposed name the type's own extension, so that an export
// never keeps the extension of an estimate file (or of the type chosen before).
void TFrmMain::SaveDlg1TypeChange(ui::FileDialog &dialog)
{
    const QString extension = FilterExtension(dialog.filter, dialog.filterIndex);
    if (extension.isEmpty())
        return;
    dialog.defaultExt = extension.mid(1);
    const QString current = dialog.currentFileName();
    if (current.isEmpty())
        return;
    dialog.setCurrentFileName(QFileInfo(current).completeBaseName() + extension);
}
