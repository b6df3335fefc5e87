/*
 * Shows a progress window while a report is drawn and turns its button, Enter or Space into a
 * cancel request. Start replaces an earlier window with a new one held in FrmPMsg2; the report's
 * caller then points RunningForm at the form, Poll lets pending input in between pages, and
 * Release deletes the window. Until RunningForm is set, a cancel does nothing.
 */
#include "printing/PrtMsg.h"

#include "platform/print/Printer.h"
#include "platform/ui/FormRelease.h"
#include "printing/ZMQr0.h"
#include "ui_PrtMsg.h"

#include <QApplication>
#include <QKeyEvent>

TFrmPMsg2 *FrmPMsg2 = nullptr;

TFrmPMsg::TFrmPMsg(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmPMsg)
{
    ui->setupUi(this);
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(12);
    setFont(f);
    connect(ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    const print::PrinterSetup &printer = print::currentPrinter();
    ui->LPrt->setText(printer.name + QStringLiteral(" （ﾎﾟｰﾄ ") + print::printerPort(printer.name)
                      + QStringLiteral("）"));
    ShowPageNo(1);
}

TFrmPMsg::~TFrmPMsg()
{
    ui::releaseForm(this, ui);
}

void TFrmPMsg::ShowPageNo(int n)
{
    ui->LMsg1->setText(QStringLiteral("現在 ") + QString::number(n)
                       + QStringLiteral(" ﾍﾟｰｼﾞを処理中です。"));
    // Painted at once, because a drawing loop that does not return to the event loop would leave a
    // queued repaint waiting.
    ui->LMsg1->repaint();
}

void TFrmPMsg::SetReportName(const QString &name)
{
    ui->LName->setText(name);
}

QString TFrmPMsg::PageText() const
{
    return ui->LMsg1->text();
}

QString TFrmPMsg::PrinterText() const
{
    return ui->LPrt->text();
}

void TFrmPMsg::Button1Click()
{
    if (PrintingReport)
        PrintingReport->Tag = 1;
}

TFrmPMsg2::TFrmPMsg2(QWidget *parent) : TFrmPMsg(parent)
{
    installEventFilter(this);
    // The button needs the filter too: key events go to the widget with the focus, which may be
    // the button instead of the window.
    ui->Button1->installEventFilter(this);
}

TFrmPMsg2::~TFrmPMsg2()
{
    // Covers deletion by the owner widget as well as by Release, so that the global does not point
    // at a dead window.
    if (FrmPMsg2 == this)
        FrmPMsg2 = nullptr;
}

TFrmPMsg2 *TFrmPMsg2::Start(const QString &caption, const QString &reportName, QWidget *owner)
{
    Release();
    FrmPMsg2 = new TFrmPMsg2(owner);
    FrmPMsg2->setWindowTitle(caption);
    FrmPMsg2->SetReportName(reportName);
    // Input elsewhere waits while the report runs.
    FrmPMsg2->setWindowModality(Qt::ApplicationModal);
    FrmPMsg2->show();
    FrmPMsg2->repaint();
    return FrmPMsg2;
}

void TFrmPMsg2::Release()
{
    delete FrmPMsg2;
    FrmPMsg2 = nullptr;
}

void TFrmPMsg2::Poll()
{
    QApplication::processEvents();
}

void TFrmPMsg2::Cancel()
{
    if (RunningForm)
        RunningForm->Cancel();
}

void TFrmPMsg2::Button1Click()
{
    Cancel();
    QApplication::processEvents();
}

bool TFrmPMsg2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            Cancel();
            // The key stops here; passed on, Space would also click the focused button and cancel
            // a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
