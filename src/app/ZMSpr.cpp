/*
 * Paints the start-up picture in code and shows it in a frameless dialog that serves both as the
 * splash and as the version box. Whether the dialog is modal tells the two uses apart, so a click
 * closes it only when it runs as the version box. The start-up check is static and needs no
 * window: it tests one condition after another, stops at the first that decides, and answers with
 * a number. The host class at the side turns the caller's requests for messages and questions into
 * dialogs.
 */
#include "app/ZMSpr.h"

#include "core/TableCatalog.h"
#include "platform/db/Session.h"
#include "platform/print/PrinterList.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"
#include "platform/text/Cp932.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRelease.h"
#include "ui_ZMSpr.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

TFrmSpr *FrmSpr = nullptr;

namespace {

// The picture of the splash: a building under construction with a crane, in quiet colours.
QPixmap splashPicture()
{
    // All coordinates below are pixels of this fixed 148 by 250 picture, so another size means
    // redrawing every part. The ground starts at y 220, where the building and the crane's tower
    // stand.
    QPixmap pixmap(148, 250);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 250);
    sky.setColorAt(0, QColor(0x2b, 0x4a, 0x6f));
    sky.setColorAt(1, QColor(0xa9, 0xc4, 0xd9));
    p.fillRect(pixmap.rect(), sky);
    p.fillRect(0, 220, 148, 30, QColor(0x6b, 0x5b, 0x45));

    // The building: finished floors below, the open frame of the next ones above.
    p.fillRect(34, 120, 60, 100, QColor(0xe8, 0xe4, 0xda));
    p.setPen(Qt::NoPen);
    // Six rows (y 128 to 208) of four windows (x 40 to 82). The last window ends at 90 and 217,
    // just inside the block that ends at 94 and 220.
    for (int y = 128; y < 212; y += 16)
        for (int x = 40; x < 88; x += 14)
            p.fillRect(x, y, 8, 9, QColor(0x4d, 0x6f, 0x8c));
    p.setPen(QPen(QColor(0xe8, 0xe4, 0xda), 2));
    for (int x = 34; x <= 94; x += 20)
        p.drawLine(x, 120, x, 84);
    // Two beams, at y 84 and 102; the next would be at 120, the top of the finished floors.
    for (int y = 84; y < 120; y += 18)
        p.drawLine(34, y, 94, y);

    // The crane: tower, jib, counter-jib and the hook line.
    p.setPen(QPen(QColor(0xf2, 0xb1, 0x34), 3));
    p.drawLine(114, 220, 114, 40);
    p.drawLine(20, 44, 136, 44);
    p.drawLine(114, 40, 60, 44);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    p.drawLine(50, 44, 50, 90);
    p.fillRect(45, 90, 10, 6, QColor(0x30, 0x30, 0x30));
    return pixmap;
}

} // namespace

TFrmSpr::TFrmSpr(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui(new Ui::TFrmSpr)
{
    ui->setupUi(this);
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    setPalette(silver);
    // These two edges let the mouse through, so a click on them reaches the widget that lies
    // beneath.
    for (QWidget *edge : {static_cast<QWidget *>(ui->Shape2), static_cast<QWidget *>(ui->Shape3)}) {
        QPalette white = edge->palette();
        white.setColor(QPalette::Window, Qt::white);
        edge->setPalette(white);
        edge->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QPalette outline = ui->Shape1->palette();
    outline.setColor(QPalette::WindowText, Qt::black);
    ui->Shape1->setPalette(outline);
    ui->Image1->setPixmap(splashPicture());
    // The filter brings the clicks on these two child widgets to the dialog, without a class of
    // their own for either.
    ui->Image1->installEventFilter(this);
    ui->Shape1->installEventFilter(this);
}

TFrmSpr::~TFrmSpr()
{
    ui::releaseForm(this, ui);
}

void TFrmSpr::showEvent(QShowEvent *event)
{
    // Subtracting half the dialog's size from the screen's centre gives the top left corner that
    // centres it. Without a screen the position stays as it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

bool TFrmSpr::eventFilter(QObject *watched, QEvent *event)
{
    // The frame reacts to the press and the picture to the release. The event goes on to the base
    // class in both cases.
    if (watched == ui->Shape1 && event->type() == QEvent::MouseButtonPress)
        Shape1MouseDown();
    else if (watched == ui->Image1 && event->type() == QEvent::MouseButtonRelease)
        Image1Click();
    return QDialog::eventFilter(watched, event);
}

// A click closes the version box; the splash shown during start-up stays.
void TFrmSpr::Image1Click()
{
    if (isModal())
        accept();
}

void TFrmSpr::Shape1MouseDown()
{
    if (isModal())
        accept();
}

QString TFrmSpr::NoAliasMessage()
{
    return TFrmDbm::NoAliasMessage();
}

void TSplashStartupHost::ShowError(const QString &text)
{
    ui::messageDlg(text, ui::BoxKind::Error);
}

bool TSplashStartupHost::Confirm(const QString &text)
{
    return ui::messageDlg(text, ui::BoxKind::Confirmation, ui::Buttons::YesNo) == ui::Answer::Yes;
}

void TSplashStartupHost::ShowInformation(const QString &text)
{
    ui::messageDlg(text, ui::BoxKind::Information);
}

QString TFrmSpr::NoConverterMessage()
{
    return QStringLiteral("シフトJIS (CP932) の文字コード変換が見つかりません。\r\n"
                          "システムの文字コード変換モジュールをインストールしてください。");
}

int TFrmSpr::CheckStartup()
{
    // Every file and table text passes through the converter: without it the program would
    // silently write every Japanese character as "?".
    if (!cp932::converterAvailable()) {
        // This test comes first because the later ones read text from files and tables. It shows
        // its box itself, as the printer and alias tests do.
        ui::messageDlg(NoConverterMessage(), ui::BoxKind::Error);
        return 9;
    }
    if (print::printerNames().isEmpty()) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral(
                      "プリンタが見つかりません。プリンタドライバをインストールしてください。"),
                  ui::BoxKind::Error);
        return 4;
    }
    const QString aliasIni = IniFile(AppFolders::iniFilePath())
                                 .readString(QStringLiteral("Path"), QStringLiteral("AliasIni"));
    // A filled AliasIni means the first run is over, so the two alias tests below concern a first
    // run only.
    if (!aliasIni.isEmpty())
        return 0;
    const QString noAlias = NoAliasMessage();
    const Session &defaultSession = Session::Default();
    if (!defaultSession.IsAlias(ZMROINI7.toString())) {
        ui::messageDlg(noAlias, ui::BoxKind::Error);
        return 2;
    }
    if (!defaultSession.IsAlias(ZMROTBL7.toString())) {
        ui::messageDlg(noAlias, ui::BoxKind::Error);
        return 3;
    }
    // No box here: both aliases exist and only the INI entry is missing, which the caller learns
    // from the number.
    return 5;
}
