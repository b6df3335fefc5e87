/*
 * Asks for a range of item codes; two variants then move the codes or empty chosen fields in that
 * range. Each full constructor sets up its own form and passes its boxes and buttons to bindBase,
 * so reading the range, checking it and showing a refusal work alike on all three forms. A refusal
 * shows its message and leaves the dialog open; accept comes last, after any work on the items.
 */
#include "masters/ui/ZMHani2.h"

#include "platform/db/Table.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"

#include "ui_ZMHani2.h"
#include "ui_ZMHani3.h"
#include "ui_ZMHani4.h"

#include <QCheckBox>

namespace {

// The check boxes of 削除項目 with the fields they empty, in the order they are emptied.
const std::pair<const char *, const char *> deletionBoxes[] = {
    {"CMei", "fMei"},       {"CTani", "fTani"},     {"CTan", "fTanka"},     {"CGen", "fGenka"},
    {"CKake1", "fKake1"},   {"CKake2", "fKake2"},   {"CKake3", "fKake3"},   {"CKake4", "fKake4"},
    {"CKake5", "fKake5"},   {"CHinsyu", "fHinsyu"}, {"CHinban", "fHinban"}, {"CColor", "fColor"},
    {"CTiiki", "fTiiki"},   {"CURL", "fURL"},       {"CImage", "fImage"},   {"CExpCD1", "fExpCD1"},
    {"CExpCD2", "fExpCD2"}, {"CRi1", "fRi1"},       {"CRi2", "fRi2"},       {"CHokyu", "fHokyu"},
    {"CTeika", "fTeika"},   {"CHinSu1", "fHinSu1"},
};

} // namespace

TFrmHani2::TFrmHani2(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmHani2)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this, {{"eStrHin", "開始品ｺｰﾄﾞ"}, {"eEndHin", "終了品ｺｰﾄﾞ"}});
    bindBase(ui->eStrHin, ui->eEndHin, ui->Button1, ui->Button2);
}

// For the derived dialogs, which bring their own form. Nothing is bound here, so their
// constructors must call bindBase before the range boxes are read or set.
TFrmHani2::TFrmHani2(QWidget *parent, Derived) : QDialog(parent) { }

TFrmHani2::~TFrmHani2()
{
    ui::releaseForm(this, ui);
}

void TFrmHani2::bindBase(QLineEdit *first, QLineEdit *last, QPushButton *ok, QPushButton *cancel)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    eStrHin = first;
    eEndHin = last;
    Button1 = ok;
    Button2 = cancel;
    // The filters let digits through only, in both boxes, whichever form they belong to.
    ui::CharacterFilter::digits(eStrHin);
    ui::CharacterFilter::digits(eEndHin);
    connect(Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

int TFrmHani2::First() const
{
    // Text that is no number reads as 0, so 0 can also mean an empty box.
    return fmt::toInt(eStrHin->text()).value_or(0);
}

int TFrmHani2::Last() const
{
    return fmt::toInt(eEndHin->text()).value_or(0);
}

void TFrmHani2::SetRange(int first, int last)
{
    eStrHin->setText(QString::number(first));
    eEndHin->setText(QString::number(last));
}

void TFrmHani2::refuse(const hin::Refusal &refusal, QLineEdit *newCode)
{
    ui::alert(ui::Beep::Information, refusal.text,
              refusal.error ? ui::BoxKind::Error : ui::BoxKind::Warning, ui::Buttons::Ok, this);
    // Picks the box that the refusal names. With None, or with New when no new-code box was
    // passed, the result is null and the focus is left alone.
    QLineEdit *focus = refusal.focus == hin::Refusal::First ? eStrHin
        : refusal.focus == hin::Refusal::Last               ? eEndHin
        : refusal.focus == hin::Refusal::New                ? newCode
                                                            : nullptr;
    if (focus)
        focus->setFocus();
}

bool TFrmHani2::RangeCheck()
{
    // The check gets the texts themselves, because First and Last would already have turned an
    // unreadable entry into 0.
    if (const auto refused = hin::CheckCodeRange(ClassCode, eStrHin->text(), eEndHin->text())) {
        refuse(*refused);
        return false;
    }
    return true;
}

void TFrmHani2::Button1Click()
{
    if (RangeCheck())
        accept();
}

TFrmHani3::TFrmHani3(QWidget *parent) : TFrmHani2(parent, Derived {}), ui(new Ui::TFrmHani3)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this,
                    {{"eStrHin", "開始品ｺｰﾄﾞ"}, {"eEndHin", "終了品ｺｰﾄﾞ"}, {"eNewHin", "新ｺｰﾄﾞ"}});
    bindBase(ui->eStrHin, ui->eEndHin, ui->Button1, ui->Button2);
}

TFrmHani3::~TFrmHani3()
{
    ui::releaseForm(this, ui);
}

void TFrmHani3::Button1Click()
{
    // This check takes the new code and the renumber choice as well as the range, so RangeCheck is
    // not called separately.
    if (const auto refused = hin::CheckCodeMove(ClassCode, eStrHin->text(), eEndHin->text(),
                                                ui->eNewHin->text(), ui->cReNum->isChecked())) {
        refuse(*refused, ui->eNewHin);
        return;
    }
    hin::CodeMove move;
    move.first = First();
    move.last = Last();
    move.newCode = fmt::strToInt(ui->eNewHin->text());
    move.renumber = ui->cReNum->isChecked();
    // Lasts until the function returns, and so covers the whole move; it starts after the check,
    // so a refusal is shown with the normal cursor.
    ui::BusyCursor busy;
    // The result is kept in the dialog, where it can still be read after accept has closed it. If
    // the move throws, accept is not reached.
    LastMovedCode = hin::MoveItemCodes(move);
    accept();
}

TFrmHani4::TFrmHani4(Table &items, QWidget *parent)
    : TFrmHani2(parent, Derived {}), ui(new Ui::TFrmHani4), items_(items)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this, {{"eStrHin", "開始品ｺｰﾄﾞ"}, {"eEndHin", "終了品ｺｰﾄﾞ"}});
    bindBase(ui->eStrHin, ui->eEndHin, ui->Button1, ui->Button2);
}

TFrmHani4::~TFrmHani4()
{
    ui::releaseForm(this, ui);
}

QStringList TFrmHani4::ChosenFields() const
{
    QStringList fields;
    for (const auto &[box, field] : deletionBoxes) {
        // The result of findChild is used directly, so each box name in deletionBoxes must be the
        // object name of a check box on this form. The fields come out in the order of that table,
        // not in the order of ticking.
        if (findChild<QCheckBox *>(QString::fromLatin1(box))->isChecked())
            fields.append(QString::fromLatin1(field));
    }
    return fields;
}

void TFrmHani4::Button1Click()
{
    if (!RangeCheck())
        return;
    const int first = fmt::strToInt(eStrHin->text());
    const int last = fmt::strToInt(eEndHin->text());
    // A second table object on the same database, table and session does the lookup, so the cursor
    // of items_ does not move when a code is missing.
    Table all(items_.DatabaseName(), items_.TableName());
    all.SetSessionName(items_.SessionName());
    all.Open();
    // Only the first code has to exist; the last is not looked up. A range of 100 to 999 passes
    // when item 100 is there, even if there is no item 999.
    if (!all.FindKey({first})) {
        refuse({QStringLiteral("\r\n開始品ｺｰﾄﾞが存在しません"), true, hin::Refusal::First});
        return;
    }
    const QStringList fields = ChosenFields();
    // With no box ticked there is nothing to empty; this is shown as a warning, not an error, and
    // moves no focus.
    if (fields.isEmpty()) {
        refuse({QStringLiteral("\r\n削除項目を選択してください"), false, hin::Refusal::None});
        return;
    }
    // Set only after the last refusal, so no message box appears under the busy cursor.
    ui::BusyCursor busy;
    hin::EmptyItemFields(items_, first, last, fields);
    accept();
}
