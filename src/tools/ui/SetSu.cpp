#include "tools/ui/SetSu.h"

#include "core/Fixed.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"

#include "ui_SetSu.h"

#include <QKeyEvent>

std::function<bool(TFrmSetSu &)> TFrmSetSu::ModalHook;

TFrmSetSu::TFrmSetSu(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmSetSu)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmSetSu"));
    setFixedSize(240, 80);
    ui::closeInputMethod(ui->eSu);
    ui->eSu->installEventFilter(this);
    connect(ui->Button2, &QPushButton::clicked, this, &TFrmSetSu::Button2Click);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmSetSu::~TFrmSetSu()
{
    ui::releaseForm(this, ui);
}

// Digits and one point; other characters beep and are dropped.
bool TFrmSetSu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->eSu && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (text.size() == 1 && text[0].isPrint()) {
            const QChar c = text[0];
            const bool digit = c >= u'0' && c <= u'9';
            const bool point = c == u'.' && !ui->eSu->text().contains(u'.');
            if (!digit && !point) {
                ui::beep(ui::Beep::Default);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmSetSu::Button2Click()
{
    try {
        Fixed::parse(ui->eSu->text().trimmed());
    } catch (const NumberError &e) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n") + e.message(), ui::BoxKind::Error,
                  ui::Buttons::Ok, this);
        return;
    }
    accept();
}

bool TFrmSetSu::run()
{
    if (ModalHook)
        return ModalHook(*this);
    return exec() == QDialog::Accepted;
}
