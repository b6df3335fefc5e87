#include "tools/ui/GyoSel1.h"

#include "core/FieldNumbers.h"
#include "core/TableCatalog.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"
#include "platform/ui/RangeBoxes.h"
#include "tools/ItemRegistration.h"

#include "ui_GyoSel1.h"

#include <QKeyEvent>

namespace {

const QString LevelRowMessage
    = QStringLiteral("\r\n工事項目及び特殊行の明細は品名ﾏｽﾀに登録できません");

// A number field's text, empty for 0.
QString unlessZero(const Field &field)
{
    return engine::fixedOf(field).isZero() ? QString() : engine::fixedOf(field).toString();
}

} // namespace

TFrmHen1::TFrmHen1(const Window &window, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrmHen1), window_(window)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(
        this, {{"eGyoNo", "品名ﾏｽﾀに登録する明細の行No."}, {"eHinCD", "登録先の品名ﾏｽﾀのｺｰﾄﾞ"}});
    setObjectName(QStringLiteral("FrmHen1"));
    setFixedSize(size());
    for (QLineEdit *box : {ui->eGyoNo, ui->eHinCD}) {
        ui::closeInputMethod(box);
        box->installEventFilter(this);
    }
    connect(ui->eGyoNo, &QLineEdit::editingFinished, this,
            [this] { ui::guarded([this] { eGyoNoExit(); }); });
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    ShowLine();
}

TFrmHen1::~TFrmHen1()
{
    ui::releaseForm(this, ui);
}

bool TFrmHen1::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == ui->eGyoNo || watched == ui->eHinCD) && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!(key->modifiers() & Qt::ControlModifier)
            && !RangeBoxKeyPasses(key->key(), key->text())) {
            ui::beep(ui::Beep::Default);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmHen1::ShowLine()
{
    using engine::fixedOf;
    using engine::intOf;
    Table lines(ZMROINI7.toString(), QStringLiteral("Z9MEISAI.DB"));
    lines.SetSessionName(QStringLiteral("Session0"));
    lines.Open();
    if (!lines.FindKey({window_.key, window_.level, window_.currentLine}))
        return;
    const auto text = [&](const char *name) { return lines.FieldByName(name).AsString(); };
    ui->eGyoNo->setText(QString::number(window_.currentLine));
    ui->eHinCD->setText(text("fHinCD").trimmed());
    ui->EdMei->setText(text("fMei"));
    const int kind = intOf(lines.FieldByName("fHinsyu"));
    ui->EdHsyCD->setText(lines.FieldByName("fHinsyu").IsNull() ? QString() : QString::number(kind));
    Table kinds(ZMROTBL7.toString(), QStringLiteral("Z7HINCD.DB"));
    kinds.SetSessionName(QStringLiteral("Session1"));
    kinds.Open();
    ui->EdHsyMei->setText(kinds.FindKey({kind}) ? kinds.FieldByName("fMei").AsString() : QString());
    ui->EdTani->setText(text("fTani"));
    ui->EdHinban->setText(text("fHinban"));
    ui->EdTan->setText(text("fMTan"));
    ui->EdGen->setText(text("fMGen"));
    ui->EdTeiTan->setText(unlessZero(lines.FieldByName("fTeiTan")));
    QLineEdit *factors[] = {ui->EdKake1, ui->EdKake2, ui->EdKake3, ui->EdKake4, ui->EdKake5};
    for (int n = 1; n <= 5; ++n)
        factors[n - 1]->setText(unlessZero(lines.FieldByName(engine::FactorFields[n])));
    ui->EdHokyu->setText(unlessZero(lines.FieldByName("fHokyu")));
    const int factorClass = intOf(lines.FieldByName("fKake1"));
    if (factorClass >= 1 && factorClass <= 5)
        factors[factorClass - 1]->setText(unlessZero(lines.FieldByName("fKake")));
    ui->EdRi1->setText(text("fRitsu1"));
    ui->EdRi2->setText(text("fRitsu2"));
    ui->EdExp1->setText(text("fExpCD1"));
    ui->EdExp2->setText(text("fExpCD2"));
    ui->EdURL->setText(text("fURL"));
    ui->EdTiiki->setText(text("fTiiki"));
}

void TFrmHen1::eGyoNoExit()
{
    bool ok = false;
    const int line = ui->eGyoNo->text().trimmed().toInt(&ok);
    if (!ok || line < 1 || line > window_.lineCount) {
        ui::alert(ui::Beep::Information, itemreg::LineNumberMessage(window_.lineCount),
                  ui::BoxKind::Warning, ui::Buttons::Ok, this);
        ui->eGyoNo->setText(QString::number(window_.currentLine));
        ui->eGyoNo->setFocus();
        return;
    }
    if (line == window_.currentLine)
        return;
    window_.currentLine = line;
    if (window_.moveTo)
        window_.moveTo(line);
    ShowLine();
    if (!itemreg::IsItemLine(window_.key, window_.level, line)) {
        ui::alert(ui::Beep::Information, LevelRowMessage, ui::BoxKind::Warning, ui::Buttons::Ok,
                  this);
        ui->eGyoNo->setFocus();
    }
}

void TFrmHen1::Button1Click()
{
    itemreg::Result result;
    try {
        const int line = engine::wholeNum(ui->eGyoNo->text());
        const int code = ui->eHinCD->text().trimmed().toInt();
        result = itemreg::RegisterLine(
            window_.key, window_.level, line, window_.lineCount,
            code == 0 && !ui->eHinCD->text().trimmed().isEmpty() ? -1 : code,
            [this](const QString &question) {
                return ui::alert(ui::Beep::Information, question, ui::BoxKind::Confirmation,
                                 ui::Buttons::OkCancel, this)
                    == ui::Answer::Ok;
            });
    } catch (const NumberError &e) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n") + e.message(), ui::BoxKind::Error,
                  ui::Buttons::Ok, this);
        return;
    }
    if (result.refusal) {
        ui::alert(ui::Beep::Information, result.refusal->text, ui::BoxKind::Warning,
                  ui::Buttons::Ok, this);
        (result.refusal->focus == itemreg::Refusal::LineNumber ? ui->eGyoNo : ui->eHinCD)
            ->setFocus();
        return;
    }
    if (result.outcome != itemreg::Outcome::Registered)
        return;
    if (window_.registered)
        window_.registered();
    accept();
}
