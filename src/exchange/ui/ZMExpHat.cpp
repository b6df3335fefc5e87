/*
 * Runs the purchase order's variant of the estimate export dialog. FormCreate fills the inherited
 * lists with the order's items and reads the saved choices; OrderRequest later combines those
 * choices with the summary grid as it stands at that moment. Both 出力 and the mail button write
 * through WriteTextFile or WriteWebPage, and the mail path reuses BtnOkClick for an attachment, or
 * a temporary file whose text becomes the mail's body.
 */
#include "exchange/ui/ZMExpHat.h"

#include "core/ZMTbl.h"
#include "core/links/MainWindowHost.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/SystemErrors.h"
#include "platform/text/Cp932.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

#include "ui_ZMExp.h"

#include <QDir>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryFile>

#include <stdexcept>

TFrmExp2::TFrmExp2(const SummaryExportTarget &target, ui::FileDialog &saveDialog, QWidget *parent)
    : TFrmExp(target.estimate, saveDialog, parent, false), summary_(target)
{
    setObjectName(QStringLiteral("FrmExp2"));
    setWindowTitle(QStringLiteral("発注書ﾃｷｽﾄ出力"));
    ui->rKind3->hide(); // the order has no workbook
    for (QTableWidget *grid : {ui->InGrd1, ui->InGrd2})
        grid->setColumnWidth(0, 90);
    resize(543, height());
    // The base constructor cannot reach this override, because a virtual call during construction
    // stops at the class being built. It is therefore called here, once summary_ and the widgets
    // exist.
    FormCreate();
}

void TFrmExp2::FormCreate()
{
    ChoicesFile = AppFolders::programDir() + QStringLiteral("ExpHat30.dat");
    SetUpLists(OrderLineItems(), OrderCoverItems(), ExportChoices {});
    ui::guarded([this] { LoadOrSaveChoices(true); });
}

bool TFrmExp2::KindOffered(int kind) const
{
    return kind >= 0 && kind <= 2;
}

void TFrmExp2::LoadOrSaveChoices(bool read)
{
    // The order has no mail mode: its choices are always read and written.
    const int mode = MailMode;
    // The base reads MailMode, so it is 0 for the length of the call. Restore puts the old value
    // back even when the base throws: a MailMode of 1 is 0 during the call and 1 again after it.
    MailMode = 0;
    struct Restore {
        int &mode;
        int value;
        ~Restore() { mode = value; }
    } restore {MailMode, mode};
    TFrmExp::LoadOrSaveChoices(read);
}

OrderExportRequest TFrmExp2::OrderRequest() const
{
    const EstimateExportRequest base = Request();
    OrderExportRequest request;
    request.key = base.key;
    request.kind = base.kind;
    request.coverItems = base.coverItems;
    request.lineItems = base.lineItems;
    request.submissionDate = base.windowTexts.submissionDate;
    // Without a grid callback the request keeps its default grid.
    if (summary_.grid)
        request.grid = summary_.grid();
    return request;
}

void TFrmExp2::WriteTextFile(const QString &fileName)
{
    // The web page branch returns before the choices are saved; BtnOkClick saves them itself after
    // a web page.
    if (Kind() == 2) {
        WriteWebPage(fileName);
        return;
    }
    ui::BusyCursor busy;
    WriteOrderExport(*FrmDbm, OrderRequest(), fileName);
    // Reached only when the export did not throw, so a failed write leaves the choices file as it
    // was.
    LoadOrSaveChoices(false);
}

void TFrmExp2::WriteWebPage(const QString &fileName)
{
    ui::BusyCursor busy;
    OrderExportRequest request = OrderRequest();
    request.kind = 2;
    WriteOrderExport(*FrmDbm, request, fileName);
}

void TFrmExp2::BtnOkClick()
{
    const QString fileName = AskFileName(false);
    if (fileName.isEmpty())
        return;
    if (Kind() == 2) {
        WriteWebPage(fileName);
        LoadOrSaveChoices(false);
    } else {
        WriteTextFile(fileName);
    }
    accept();
}

void TFrmExp2::BtnMailClick()
{
    MainWindowHost *main = mainWindowHost();
    if (!main)
        return;
    TFrSelMail select(this);
    select.MailMode = 0;
    if (select.exec() != QDialog::Accepted)
        return;
    const QString subject = target_.subject ? target_.subject() : QString();
    if (select.Attachment()) {
        BtnOkClick();
        // BtnOkClick returns nothing, so the dialog's result tells whether a file was written: a
        // cancelled file dialog returns before accept().
        if (result() == QDialog::Accepted)
            main->SendMapiMail({}, subject, MainWindowHost::MailContent::Attachment,
                               saveDialog_.fileName);
        return;
    }
    QStringList body;
    {
        // The order in a file of its own for the time of the send; it goes however the send
        // ends.
        QTemporaryFile temporary(QDir::tempPath() + QStringLiteral("/ZROXXXXXX.tmp"));
        if (!temporary.open())
            throw std::runtime_error(QStringLiteral("一時ﾌｧｲﾙを作成できません: %1")
                                         .arg(syserr::fileText(temporary))
                                         .toStdString());
        const QString name = temporary.fileName();
        // Closing keeps the file and its name, so the export can write to that path.
        temporary.close();
        WriteTextFile(name);
        QFile written(name);
        if (!written.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("一時ﾌｧｲﾙを読めません: %1")
                                         .arg(syserr::fileText(written))
                                         .toStdString());
        // The text is taken before the block ends, since the temporary file is removed there. The
        // reader is declared after it and so is closed first.
        body = BodyLines(written.readAll());
    }
    main->SendMapiMail(body, subject, MainWindowHost::MailContent::Body, {});
    accept();
}
