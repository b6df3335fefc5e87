/*
 * Collects a target code and a choice of fields, then hands both to hin::PasteItems. Button1Click
 * runs the steps in a fixed order: refuse an unusable target, ask when the paste would run past
 * the end of the class, paste, close. Callers read LastPastedCode after the dialog was accepted;
 * cancelling leaves it at 0.
 */
#include "masters/ui/Hpt.h"

#include "core/ZMTbl.h"
#include "masters/ItemClipboard.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"

#include "ui_Hpt.h"

#include <QCheckBox>
#include <QScreen>

TFrmHpt::TFrmHpt(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmHpt)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this, {{"eStrHin", "複写先品ｺｰﾄﾞ"}});
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(size());
    ui::CharacterFilter::digits(ui->eStrHin);
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmHpt::~TFrmHpt()
{
    ui::releaseForm(this, ui);
}

// Text that cannot be read as a number gives 0, so Button1Click checks the raw text before it
// relies on this value.
int TFrmHpt::Target() const
{
    return fmt::toInt(ui->eStrHin->text()).value_or(0);
}

// Boxes are looked up at run time by the object names in hin::PasteFields. Each name there must
// belong to a check box of the form, and renaming one in the form is not noticed by the compiler.
QStringList TFrmHpt::ChosenFields() const
{
    QStringList fields;
    for (const hin::PasteField &f : hin::PasteFields) {
        if (findChild<QCheckBox *>(QString::fromLatin1(f.box))->isChecked())
            fields.append(QString::fromLatin1(f.field));
    }
    return fields;
}

void TFrmHpt::Button1Click()
{
    if (const auto refused = hin::CheckPasteTarget(ui->eStrHin->text())) {
        ui::alert(ui::Beep::Information, refused->text,
                  refused->error ? ui::BoxKind::Error : ui::BoxKind::Warning, ui::Buttons::Ok,
                  this);
        ui->eStrHin->setFocus();
        return;
    }
    const int target = Target();
    const auto [last, classEnd] = hin::PasteReach(target, ui->CGyoSave->isChecked());
    // Reaching the class end exactly is no reason to ask: with a classEnd of 1999, a last code of
    // 1999 goes straight on and 2003 brings up the question. Any answer but OK leaves the dialog
    // open with its input, so another target can be tried.
    if (last > classEnd
        && ui::alert(ui::Beep::Information,
                     QStringLiteral("複写先の品ｺｰﾄﾞが %1 を越えます。"
                                    "全てのﾚｺｰﾄﾞを複写できません。続行しますか？")
                         .arg(classEnd),
                     ui::BoxKind::Warning, ui::Buttons::OkCancel, this)
            != ui::Answer::Ok)
        return;
    ui::BusyCursor busy;
    LastPastedCode = hin::PasteItems(*FrmDbm, {target, ui->CGyoSave->isChecked(), ChosenFields()});
    accept();
}
