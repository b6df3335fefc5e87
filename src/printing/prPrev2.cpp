/*
 * Shows the pages of a page file one at a time on a white sheet sized by the paper and the zoom.
 * The navigation slots position pageStream_ and call loadPage, which reads a page into page_ and
 * has renderPage draw it; they then set CurrentPage and call FormShow, which places the sheet and
 * writes the page label. The zoom slots set ZoomPercent and ZoomMode, then call renderPage and
 * FormShow in that order. PageOffsets is not filled here, yet the page count and most navigation
 * depend on it, so the code that opens the dialog has to supply it.
 */
#include "printing/prPrev2.h"

#include "platform/print/Emf.h"
#include "platform/print/PainterCanvas.h"
#include "platform/ui/FormRelease.h"
#include "ui_prPrev2.h"

#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

TFrmPrv2 *FrmPrv2 = nullptr;

namespace {
int roundInt(double v)
{
    return int(std::lround(v));
}
} // namespace

TFrmPrv2::TFrmPrv2(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmPrv2)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowState(windowState() | Qt::WindowMaximized);
    QPalette grey = ui->ScrollBox1->palette();
    grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    ui->ScrollBox1->setPalette(grey);
    ui->ScrollBox1->viewport()->setPalette(grey);
    // The viewport paints the grey and the contents widget paints nothing, so the grey shows
    // around the sheet.
    ui->ScrollBox1->viewport()->setAutoFillBackground(true);
    ui->ScrollContents->setAutoFillBackground(false);
    ui->ScrollBox1->viewport()->installEventFilter(this);
    // FormShow sizes this label to the full zoom, while renderPage may have drawn a smaller
    // picture; scaling the contents closes that gap.
    ui->Image1->setScaledContents(true);
    connect(ui->BtnFit, &QToolButton::clicked, this, &TFrmPrv2::BtnFitClick);
    connect(ui->BtnOrg, &QToolButton::clicked, this, &TFrmPrv2::BtnOrgClick);
    connect(ui->BtnHaba, &QToolButton::clicked, this, &TFrmPrv2::BtnHabaClick);
    connect(ui->BtnNext, &QToolButton::clicked, this, &TFrmPrv2::BtnNextClick);
    connect(ui->BtnPrev, &QToolButton::clicked, this, &TFrmPrv2::BtnPrevClick);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TFrmPrv2::SpeedButton1Click);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &TFrmPrv2::SpeedButton2Click);
    connect(ui->BtnPrt, &QPushButton::clicked, this, [this] { done(mrRetry); });
    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FrmPrv2 = this;
    CurrentPage = 1;
    BtnHabaClick();
}

TFrmPrv2::~TFrmPrv2()
{
    // A preview created later takes the pointer over, so it is cleared only while it still names
    // this dialog.
    if (FrmPrv2 == this)
        FrmPrv2 = nullptr;
    ui::releaseForm(this, ui);
}

void TFrmPrv2::SetPaper(int width100, int height100)
{
    if (width100 > 0 && height100 > 0) {
        PageWidth100 = width100;
        PageHeight100 = height100;
    }
    applyZoomMode();
}

void TFrmPrv2::OpenPages(const QString &fileName)
{
    // The file is closed before its name changes, and the old page is dropped so that it cannot
    // stay on the sheet when the new file does not open.
    pageStream_.close();
    pageStream_.setFileName(fileName);
    page_.clear();
    if (pageStream_.exists() && pageStream_.open(QIODevice::ReadOnly)) {
        pageStream_.seek(0);
        loadPage();
    }
    CurrentPage = 1;
    applyZoomMode();
}

bool TFrmPrv2::loadPage()
{
    if (!pageStream_.isOpen())
        return false;
    // The page file comes from disk: its header is checked and the page's length bounded by
    // the file before anything is read.
    print::EmfHeader header;
    QByteArray page;
    if (!print::readEmfPage(pageStream_, &page, &header))
        return false;
    // The members change only after a complete read, so a failed one leaves the former page on
    // show.
    page_ = page;
    // The bounds of a metafile are inclusive: a right edge of 793 means a page 794 pixels wide.
    pageSize_ = QSize(header.bounds.right + 1, header.bounds.bottom + 1);
    renderPage();
    return true;
}

void TFrmPrv2::renderPage()
{
    if (page_.isEmpty()) {
        shown_ = QImage();
        ui->Image1->clear();
        return;
    }
    // The picture of the page is drawn at most this many pixels a side; the label
    // stretches it to the zoom.
    constexpr double MaxSide = 8192;
    // The smaller of the two factors wins: a page 10000 pixels high at 100 % is drawn at 0.8192,
    // which makes it 8192 pixels high.
    const double zoom
        = std::min(ZoomPercent / 100.0, MaxSide / std::max(pageSize_.width(), pageSize_.height()));
    const QSize size(std::max(1, roundInt(pageSize_.width() * zoom)),
                     std::max(1, roundInt(pageSize_.height() * zoom)));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is copied and turned into a pixmap.
        QPainter painter(&image);
        painter.scale(zoom, zoom);
        print::PainterCanvas canvas(&painter, 96, 96, pageSize_);
        print::playEmf(page_, canvas);
    }
    shown_ = image;
    ui->Image1->setPixmap(QPixmap::fromImage(image));
}

QString TFrmPrv2::PageText() const
{
    return ui->Label1->text();
}

void TFrmPrv2::FormShow()
{
    const double scale = ZoomPercent / 100.0;
    const int w = roundInt(PageWidth100 * scale);
    const int h = roundInt(PageHeight100 * scale);
    if (!page_.isEmpty())
        ui->Image1->setGeometry(0, 0, roundInt(pageSize_.width() * scale),
                                roundInt(pageSize_.height() * scale));
    else
        ui->Image1->setGeometry(0, 0, 0, 0);
    const QSize client = size();
    const int cw = client.width();
    const int ch = client.height();
    const int t = ui->Panel1->height();
    int left = 0;
    int top = 0;
    // Mode 1 centres the sheet with 8 pixels to spare: a window 1000 wide and a sheet 588 wide
    // give (1000 - 596) / 2 = 202. The other modes put a sheet that is too high at the top, where
    // scrolling reaches all of it.
    switch (ZoomMode) {
    case 1:
        left = (cw - (w + 8)) / 2;
        top = (ch - (t + h + 8)) / 2;
        break;
    case 2:
        left = w < cw - 8 ? (cw - (w + 8)) / 2 : 0;
        top = h >= ch - t - 8 ? 0 : (ch - (t + h + 8)) / 2;
        break;
    default:
        left = 30;
        top = h >= ch - t - 8 ? 0 : (ch - (t + h + 8)) / 2;
        break;
    }
    left = std::max(0, left);
    top = std::max(0, top);
    ui->Panel2->setGeometry(left, top, w, h);
    ui->ShBack->setGeometry(left + 2, top + 2, w, h);
    const QSize view = ui->ScrollBox1->viewport()->size();
    // At least as large as the viewport, and otherwise 12 pixels beyond the sheet, which leaves
    // room for ShBack, set off by 2 pixels.
    ui->ScrollContents->resize(std::max(view.width(), left + w + 12),
                               std::max(view.height(), top + h + 12));
    ui->ScrollBox1->horizontalScrollBar()->setValue(0);
    ui->ScrollBox1->verticalScrollBar()->setValue(0);
    ui->Label1->setText(QStringLiteral("ﾍﾟｰｼﾞ: ") + QString::number(CurrentPage)
                        + QStringLiteral("/") + QString::number(PageOffsets.size()));
}

void TFrmPrv2::applyZoomMode()
{
    // Calling the slot of the current mode works the percentage out again from the present window
    // size and redraws.
    switch (ZoomMode) {
    case 1:
        BtnFitClick();
        break;
    case 2:
        BtnOrgClick();
        break;
    default:
        BtnHabaClick();
        break;
    }
}

void TFrmPrv2::BtnFitClick()
{
    const int cw = width();
    const int ch = height();
    const int t = ui->Panel1->height();
    // The width follows from the height left under the panel: in a window 900 high with a panel of
    // 40, 832 * 794 / 1123 gives 588, and 588 / 794 becomes 74 %. A width too large for the window
    // is cut to it, so the whole sheet fits either way.
    int w = PageHeight100 > 0 ? roundInt(double(ch - t - 28) * PageWidth100 / PageHeight100) : 0;
    if (w >= cw - 28)
        w = cw - 28;
    ZoomPercent = std::max(1, roundInt(double(w) / PageWidth100 * 100));
    ZoomMode = 1;
    renderPage();
    FormShow();
}

void TFrmPrv2::BtnOrgClick()
{
    ZoomPercent = 100;
    ZoomMode = 2;
    renderPage();
    FormShow();
}

void TFrmPrv2::BtnHabaClick()
{
    // The 68 pixels cover the left margin of 30 that FormShow uses in mode 3 and some room on the
    // right. A window 1000 wide gives 932 / 794, so 117 %.
    ZoomPercent = std::max(1, roundInt(double(width() - 68) / PageWidth100 * 100));
    ZoomMode = 3;
    renderPage();
    FormShow();
}

void TFrmPrv2::BtnNextClick()
{
    if (CurrentPage >= PageOffsets.size())
        return;
    // There is no seek here: the stream must still stand just behind the page on show, where the
    // last loadPage left it.
    if (loadPage())
        ++CurrentPage;
    FormShow();
}

void TFrmPrv2::BtnPrevClick()
{
    if (CurrentPage <= 1 || !pageStream_.isOpen())
        return;
    // Pages count from 1 and offsets from 0, so going back from page 3 takes entry 1, the start of
    // page 2.
    pageStream_.seek(PageOffsets.value(CurrentPage - 2).toLongLong());
    if (loadPage())
        --CurrentPage;
    FormShow();
}

void TFrmPrv2::SpeedButton1Click()
{
    if (!pageStream_.isOpen())
        return;
    pageStream_.seek(0);
    if (loadPage())
        CurrentPage = 1;
    FormShow();
}

void TFrmPrv2::SpeedButton2Click()
{
    if (!pageStream_.isOpen() || PageOffsets.isEmpty())
        return;
    pageStream_.seek(PageOffsets.last().toLongLong());
    if (loadPage())
        CurrentPage = int(PageOffsets.size());
    FormShow();
}

void TFrmPrv2::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    applyZoomMode();
}

void TFrmPrv2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The size can differ from the one the constructor worked with, so the zoom is fitted again.
    applyZoomMode();
}

bool TFrmPrv2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->ScrollBox1->viewport() && event->type() == QEvent::Wheel) {
        QScrollBar *bar = ui->ScrollBox1->verticalScrollBar();
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        // Turning the wheel towards the user gives a negative delta and moves the view 24 pixels
        // down. Returning true keeps the scroll area from scrolling a second time.
        bar->setValue(std::clamp(bar->value() + (delta < 0 ? 24 : -24), 0, bar->maximum()));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
