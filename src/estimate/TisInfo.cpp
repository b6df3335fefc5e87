/*
 * Edits the customer's postal code, addresses and telephone numbers directly in the cover row. The
 * InfoEdits table drives the dialog: the constructor binds each listed edit to its field,
 * eventFilter shows its prompt in the main window's status bar, and Button1Click and the
 * destructor walk the same list. The edits stay bound until the destructor takes their data source
 * away.
 */
#include "estimate/TisInfo.h"

#include "core/links/MainWindowHost.h"
#include "estimate/ZM50Mis.h"
#include "platform/sys/SettingsStore.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/FormRelease.h"

#include "ui_TisInfo.h"
#include "ui_ZM50Mis.h"

#include <QEvent>
#include <QLabel>

namespace {

// name is the edit's object name in the form and field the cover field it edits; the lookups by
// name are not checked, so an entry needs a matching edit.
struct InfoEdit {
    const char *name;
    const char *field;
    const char *prompt;
};
constexpr InfoEdit InfoEdits[] = {
    {"DbYubin", "fTYubin", "郵便番号　入力（８文字以内）"},
    {"DbAdd1", "fTAdd1", "住所１　入力（３２文字以内）"},
    {"DbAdd2", "fTAdd2", "住所２　入力（３２文字以内）"},
    {"DbTel1", "fTTel1", "電話番号１　入力（１５文字以内）"},
    {"DbTel2", "fTTel2", "電話番号２　入力（１５文字以内）"},
};

} // namespace

TFrTisInfo::TFrTisInfo(TFrmMis *window) : QDialog(window), ui(new Ui::TFrTisInfo)
{
    ui->setupUi(this);
    ui->Button2->hide();
    // The cover page's font; a size other than the design's 9 points scales the dialog.
    const QFont coverFont = window->ui->Tbs1->font();
    QFont font = ui->Panel1->font();
    font.setFamily(coverFont.family());
    ui->Panel1->setFont(font);
    const int size = coverFont.pointSize();
    if (size > 0 && size != 9) {
        // At 12 points the factor is 1.33, so a control at x 30 moves to 40. Nested controls are
        // scaled too, each within its own parent.
        const double factor = size / 9.0;
        for (QWidget *child : findChildren<QWidget *>()) {
            const QRect r = child->geometry();
            child->setGeometry(qRound(r.x() * factor), qRound(r.y() * factor),
                               qRound(r.width() * factor), qRound(r.height() * factor));
        }
        resize(qRound(width() * factor), qRound(height() * factor));
        QFont scaled = this->font();
        scaled.setPointSize(size);
        setFont(scaled);
    }

    ui->LbMei1->setText(window->Document().CoverText("fTei1"));
    ui->LbMei2->setText(window->Document().CoverText("fTei2"));
    for (const InfoEdit &info : InfoEdits) {
        auto *edit = findChild<DBEdit *>(QString::fromLatin1(info.name));
        edit->SetDataSource(&window->Document().DsrKen);
        edit->SetDataField(QString::fromLatin1(info.field));
        edit->installEventFilter(this);
    }
    connect(ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

TFrTisInfo::~TFrTisInfo()
{
    // The edits are unbound before the form is released, so they no longer refer to the cover
    // while they are being destroyed.
    for (const InfoEdit &info : InfoEdits)
        findChild<DBEdit *>(QString::fromLatin1(info.name))->SetDataSource(nullptr);
    ui::releaseForm(this, ui);
}

bool TFrTisInfo::eventFilter(QObject *watched, QEvent *event)
{
    // Without a main window there is no status panel, and the prompt is left out.
    if (event->type() == QEvent::FocusIn && mainWindowHost()) {
        for (const InfoEdit &info : InfoEdits) {
            if (watched->objectName() == QLatin1StringView(info.name))
                mainWindowHost()->StatusPanel(0)->setText(QString::fromUtf8(info.prompt));
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrTisInfo::Button1Click()
{
    // Moving the focus makes the edit that had it store its pending text before the check below.
    ui->Button1->setFocus(Qt::OtherFocusReason);
    for (const InfoEdit &info : InfoEdits) {
        if (findChild<DBEdit *>(QString::fromLatin1(info.name))->hasFocus())
            return; // the edit refused its text
    }
    accept();
}
