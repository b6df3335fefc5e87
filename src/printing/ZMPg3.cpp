/*
 * Takes a code range, a column count and a paper from the user and runs a master list to the
 * printer or the preview. SetListKind has to come before the dialog is shown, because the show
 * handler and the print path both look the kind up in the master-list table. The two output
 * buttons meet in BtnPreClick, which checks the boxes and hands the values to run. run leaves the
 * list form's Tag in the dialog, and a 4 there makes BtnPreClick call itself once more with print
 * on.
 */
#include "printing/ZMPg3.h"

#include "platform/print/Printer.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"
#include "platform/ui/RangeBoxes.h"
#include "printing/MasterLists.h"
#include "printing/PrtMsg.h"
#include "printing/ZMPg1.h"
#include "printing/ZMPg2.h"
#include "ui_ZMPg3.h"

TFrmPg3::TFrmPg3(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmPg3)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this,
                    {{"Edit1", "範囲指定 開始"}, {"Edit2", "範囲指定 終了"}, {"Edit3", "カラム"}});
    setObjectName(QStringLiteral("FrmPg3"));
    (new RangeBoxes(ui->Edit1, ui->Edit2, this))->FilterKeys();
    ui::closeInputMethod(ui->Edit3);
    // The spin button steps the column box, which also takes a typed count.
    connect(ui->UpDown1, &QSpinBox::valueChanged, this,
            [this](int value) { ui->Edit3->setText(QString::number(value)); });
    // textEdited fires for the user's edits and not for setText, so the box and the spin button
    // cannot drive each other in a loop.
    connect(ui->Edit3, &QLineEdit::textEdited, this, [this](const QString &text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (ok && value >= 1 && value <= 9) {
            // Without the blocker the spin button would write its value back while the user types,
            // turning "05" into "5".
            const QSignalBlocker block(ui->UpDown1);
            ui->UpDown1->setValue(value);
        }
    });
    connect(ui->cPName, &QComboBox::activated, this, [this](int i) { cPNameChange(i); });
    connect(ui->BtnPrt, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtnPreClick(true); }); });
    connect(ui->BtnPre, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtnPreClick(false); }); });
    connect(ui->BtnSet, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtnSetClick(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    FillPaperList();
}

TFrmPg3::~TFrmPg3()
{
    ui::releaseForm(this, ui);
}

void TFrmPg3::SetListKind(int kind)
{
    ListKind = qint16(kind);
    const MasterListKind *k = FindMasterListKind(kind);
    // An unknown kind stays stored, but caption and size are left alone and BtnPreClick later
    // returns without output.
    if (!k)
        return;
    setWindowTitle(QString::fromUtf8(k->dialogCaption));
    if (k->b4) {
        ui->GroupBox2->hide();
    } else {
        // The form choice is cut off below the range box.
        ui->RgPaper1->setEnabled(false);
        setFixedHeight(ui->GroupBox1->geometry().bottom() + 8);
    }
}

void TFrmPg3::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (showHandlerAttached_)
        FormShow();
}

void TFrmPg3::FormShow()
{
    if (const MasterListKind *k = FindMasterListKind(ListKind)) {
        ui->Edit1->setMaxLength(k->rangeLength);
        ui->Edit2->setMaxLength(k->rangeLength);
    }
    if (ListKind == 11)
        ui->GroupBox1->setTitle(QStringLiteral("範囲指定（品種）"));
}

void TFrmPg3::FillPaperList()
{
    papers_ = FillPrinterPapers(*ui->LPrtName, *ui->cPName);
}

void TFrmPg3::cPNameChange(int index)
{
    // papers_ runs parallel to the combo box: entry 2 selects papers_[2]. The choice goes to the
    // shared current printer, not into this dialog.
    if (index >= 0 && index < papers_.size())
        print::currentPrinter().pageSize = papers_[index];
}

void TFrmPg3::BtnSetClick()
{
    if (RunPrinterSetUp(*this, showHandlerAttached_))
        FillPaperList();
}

void TFrmPg3::BtnPreClick(bool print)
{
    const MasterListKind *kind = FindMasterListKind(ListKind);
    if (!kind)
        return;
    const std::optional<int> from = RangeBoxValue(*ui->Edit1);
    const std::optional<int> to = RangeBoxValue(*ui->Edit2);
    // Two empty boxes pass as the range 0 to 0, while 5 to 3 is refused.
    if (!from || !to || *to < *from) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n行範囲指定の誤り"),
                  ui::BoxKind::Warning);
        return;
    }
    bool ok = false;
    const int columns = ui->Edit3->text().trimmed().toInt(&ok);
    if (!ok || columns < 1 || columns > 9) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\nｶﾗﾑ数は1～9で指定してください"),
                  ui::BoxKind::Warning);
        ui->Edit3->setFocus();
        return;
    }
    run(*kind, print, *from, *to, columns);
    // run sets Tag to 0 before it starts, so the second round ends here unless its form reports 4
    // again.
    if (Tag == 4)
        BtnPreClick(true);
}

void TFrmPg3::run(const MasterListKind &kind, bool print, int from, int to, int columns)
{
    Tag = 0;
    const QString title = QString::fromUtf8(kind.jobTitle) + QStringLiteral("ﾏｽﾀﾘｽﾄ'");
    const PrintDialogRun frame(*this, showHandlerAttached_, print);
    if (FrmPMsg2)
        FrmPMsg2->SetReportName(title);
    const bool b4 = kind.b4 && ui->RgPaper11->isChecked();
    auto form = std::make_unique<TFrmQrList>(kind, b4, this);
    form->Printer.title = title;
    form->Prepare(from, to, columns);
    if (FrmPMsg2)
        FrmPMsg2->RunningForm = form.get();
    form->Page.FirstPage = form->Printer.fromPage;
    form->Page.LastPage = form->Printer.toPage;
    form->PreviewMode = !print;
    form->Execute();
    Tag = form->Tag;
    // RunningForm is a plain pointer to the form that dies at the end of this method, so it is
    // taken back first.
    if (FrmPMsg2)
        FrmPMsg2->RunningForm = nullptr;
}

void ShowMasterListDialog(int kind, QWidget *parent)
{
    TFrmPg3 dialog(parent);
    dialog.SetListKind(kind);
    dialog.exec();
}
