/*
 * Collects the settings for a text replacement and applies it to the rows the caller passed in.
 * Button1Click drives it: the boxes are checked, copied into a hin::TextReplacement and handed
 * with the data set and the bookmarks to hin::ReplaceTexts, which also fills the list of cuts
 * shown afterwards. The data set is held by reference and must outlive the dialog, while the
 * bookmark list is the dialog's own.
 */
#include "masters/ui/Replace1.h"

#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"

#include "ui_Replace1.h"

TFrmRpl::TFrmRpl(DataSet &items, QList<Bookmark> rows, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrmRpl), items_(items), rows_(std::move(rows))
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmRpl::~TFrmRpl()
{
    ui::releaseForm(this, ui);
}

void TFrmRpl::Button1Click()
{
    // A refusal returns before anything is written and leaves the dialog open for another try.
    const auto refuse = [this](const QString &text, QWidget *focus) {
        ui::alert(ui::Beep::Information, text, ui::BoxKind::Warning, ui::Buttons::Ok, this);
        focus->setFocus();
    };
    if (!ui->cHinmei->isChecked() && !ui->cHinban->isChecked() && !ui->cTani->isChecked())
        return refuse(QStringLiteral("\r\n置換する項目を選択してください"), ui->eOldMoji);
    if (ui->eOldMoji->text().isEmpty())
        return refuse(QStringLiteral("\r\n置換前の文字を入力してください"), ui->eOldMoji);
    if (ui->eNewMoji->text().isEmpty())
        return refuse(QStringLiteral("\r\n置換後の文字を入力してください"), ui->eNewMoji);
    hin::TextReplacement change;
    change.name = ui->cHinmei->isChecked();
    change.partNumber = ui->cHinban->isChecked();
    change.unit = ui->cTani->isChecked();
    change.oldText = ui->eOldMoji->text();
    change.newText = ui->eNewMoji->text();
    change.caseSensitive = ui->cMoji->isChecked();
    QStringList cuts;
    {
        // The inner block ends the busy cursor before the warning about cut texts waits for the
        // user.
        ui::BusyCursor busy;
        hin::ReplaceTexts(items_, rows_, change, &cuts);
    }
    if (!cuts.isEmpty())
        ui::alert(ui::Beep::Information, hin::ReplacementCutsWarning(cuts), ui::BoxKind::Warning,
                  ui::Buttons::Ok, this);
    accept();
}
