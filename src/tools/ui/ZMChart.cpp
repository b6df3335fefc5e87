/*
 * Turns the rows and totals of a material summary into chart data and shows it in a dialog as a
 * pie and a single split bar. BuildChartData does the arithmetic and the label texts without
 * touching a widget; the TFrmChr constructor builds both charts from its result and connects the
 * buttons. The toggle handlers work on the live pie chart and read the present state back from it,
 * so no separate flags have to be kept in step. Copying and printing both go through ChartImage,
 * so they reproduce the pie as it is currently toggled, without the bar.
 */
#include "tools/ui/ZMChart.h"

#include "platform/print/Canvas.h"
#include "platform/print/Printer.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"

#include "ui_ZMChart.h"

#include <QBarSet>
#include <QClipboard>
#include <QGraphicsLayout>
#include <QGuiApplication>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

namespace summary {

namespace {

// The text is read as a double and cut toward zero: "1234.9" gives 1234 and "-1.5" gives -1. Empty
// text, or text with separators such as "1,234", does not convert and counts as 0.
qint64 wholeOf(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? qint64(value) : 0;
}

} // namespace

// Both amount lists are flat with three cells per entry, the amount being the first, hence the 3 *
// index lookups. value() yields an empty string past the end, so a short list reads as missing
// amounts instead of failing.
ChartData BuildChartData(const std::vector<QStringList> &rows, const QStringList &subtotals,
                         const QStringList &totals, const CategorySettings &settings)
{
    ChartData data;
    int n = 0;
    for (const QStringList &row : rows) {
        const QString code = row.value(Code);
        // This test has to come before the one below: 9900 is itself a multiple of 100 and would
        // otherwise become a slice.
        if (code == u"9900")
            break;
        bool ok = false;
        const int number = code.toInt(&ok);
        // A major-kind heading has a numeric code divisible by 100 and neither quantity nor price:
        // 1200 can pass, 1210 is skipped.
        if (code.isEmpty() || !row.value(Quantity).isEmpty() || !row.value(Price).isEmpty() || !ok
            || number % 100 != 0)
            continue;
        // n counts the headings accepted so far, not the rows, so the third heading reads
        // subtotals cell 6. The subtotals must therefore be in the same order as the headings.
        data.slices.append({row.value(Name), wholeOf(subtotals.value(3 * n))});
        ++n;
    }
    static const char *const fixedLabels[] = {"", "労務費", "諸経費", "", "", "", "", "その他"};
    // Category 0 is the material, already split into the slices above, so it gets no slice of its
    // own here. Categories 3 to 6 take free class names 1 to 4 from the settings.
    for (int c = 1; c <= 7; ++c) {
        const QString amount = totals.value(3 * c);
        // Emptiness decides, not the value: a category whose cell is "0" still gets a slice.
        if (amount.isEmpty())
            continue;
        const QString label
            = c >= 3 && c <= 6 ? FreeClassName(settings, c - 2) : QString::fromUtf8(fixedLabels[c]);
        data.slices.append({label, wholeOf(amount)});
    }
    // Unlike the slice loop this one starts at 0, because the total includes the material. Amounts
    // are cut to whole numbers before they are added.
    for (int c = 0; c <= 7; ++c) {
        if (!totals.value(3 * c).isEmpty())
            data.total += wholeOf(totals.value(3 * c));
    }
    data.material = wholeOf(totals.value(0));
    // A summary whose amounts are all 0 has no shares to show.
    const double share = data.total != 0 ? double(data.material) / double(data.total) * 100.0 : 0;
    const QString materialShare
        = data.total != 0 ? fmt::formatFloat(u"#.#", share) : QStringLiteral("0");
    // The complement is taken from the unrounded share: material 2 of a total of 3 gives 66.67 and
    // 33.33 before formatting.
    const QString expenseShare
        = data.total != 0 ? fmt::formatFloat(u"#.#", 100.0 - share) : QStringLiteral("0");
    data.materialLabel = QStringLiteral("材料費　") + materialShare + u'%';
    data.expenseLabel = QStringLiteral("経費　") + expenseShare + u'%';
    return data;
}

} // namespace summary

namespace {

// A chart view makes a chart of its own and only lets go of it when given another.
void replaceChart(QChartView *view, QChart *chart)
{
    // Fetched before setChart(), since afterwards the view returns the new chart and the old one
    // could no longer be reached for deletion.
    QChart *made = view->chart();
    view->setChart(chart);
    delete made;
}

} // namespace

TFrmChr::TFrmChr(const summary::ChartData &data, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrmChr)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    QFont font(QStringLiteral("ＭＳ Ｐ明朝"));
    font.setPixelSize(12);
    QFont titleFont = font;
    titleFont.setPixelSize(16);

    auto *pie = new QChart;
    pie->setTitle(QStringLiteral("金額集計グラフ"));
    pie->setTitleFont(titleFont);
    pie->setTitleBrush(QBrush(Qt::blue));
    pie->legend()->setFont(font);
    pie->legend()->setAlignment(Qt::AlignLeft);
    pie->setDropShadowEnabled(true);
    Series1 = new QPieSeries;
    Series1->setObjectName(QStringLiteral("Series1"));
    for (const auto &[label, value] : data.slices) {
        QPieSlice *slice = Series1->append(label, double(value));
        slice->setLabelFont(font);
    }
    // Slices and legend show the share before the label.
    for (QPieSlice *slice : Series1->slices()) {
        // percentage() is a fraction of the sum of the slices, 0.25 for 25 %, so the labels can be
        // completed only once the last slice has been appended.
        const QString share
            = fmt::formatFloat(u"##0.#", slice->percentage() * 100.0) + QStringLiteral(" %");
        slice->setLabel(share + u' ' + slice->label());
        slice->setLabelVisible(true);
    }
    pie->addSeries(Series1);
    replaceChart(ui->Chart1, pie);
    ui->Chart1->setRenderHint(QPainter::Antialiasing);

    auto *bar = new QChart;
    bar->setMargins(QMargins(0, 0, 0, 0));
    bar->layout()->setContentsMargins(0, 0, 0, 0);
    Bars = new QHorizontalStackedBarSeries;
    auto *material = new QBarSet(data.materialLabel);
    material->setObjectName(QStringLiteral("Series2"));
    material->setColor(Qt::red);
    *material << double(data.material);
    // The expenses are what the material leaves of the total, so the two parts together end
    // exactly where the axis does.
    auto *expenses = new QBarSet(data.expenseLabel);
    expenses->setObjectName(QStringLiteral("Series3"));
    expenses->setColor(QColor(0, 128, 0));
    *expenses << double(data.total - data.material);
    Bars->append(material);
    Bars->append(expenses);
    Bars->setBarWidth(1.0);
    bar->addSeries(Bars);
    auto *axis = new QValueAxis;
    // The upper end is at least 1, which keeps the axis from collapsing to an empty range when the
    // total is 0.
    axis->setRange(0, double(std::max<qint64>(data.total, 1)));
    axis->setVisible(false);
    bar->addAxis(axis, Qt::AlignBottom);
    Bars->attachAxis(axis);
    // The two parts are named with their shares beside the bar.
    QFont small = font;
    small.setPixelSize(11);
    bar->legend()->setVisible(true);
    bar->legend()->setAlignment(Qt::AlignTop); // side by side, above the bar
    bar->legend()->setFont(small);
    bar->legend()->setContentsMargins(0, 0, 0, 0);
    replaceChart(ui->Chart2, bar);

    connect(ui->b3D, &QToolButton::clicked, this, [this] { b3DClick(); });
    connect(ui->bTitle, &QToolButton::clicked, this, [this] { bTitleClick(); });
    connect(ui->Button1, &QToolButton::clicked, this, [this] { Button1Click(); });
    connect(ui->bLegend, &QToolButton::clicked, this, [this] { bLegendClick(); });
    connect(ui->bMark, &QToolButton::clicked, this, [this] { bMarkClick(); });
    // bPrintClick passes on exceptions from the print job, and these must not escape into Qt's
    // event loop.
    connect(ui->bPrint, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { bPrintClick(); }); });
    connect(ui->bCopy, &QToolButton::clicked, this, [this] { bCopyClick(); });
    connect(ui->bClose, &QToolButton::clicked, this, &QDialog::reject);
}

TFrmChr::~TFrmChr()
{
    ui::releaseForm(this, ui);
}

// The drop shadow stands for the 3D look. As with the other toggles, the button caption names what
// the next click will do.
void TFrmChr::b3DClick()
{
    QChart *chart = ui->Chart1->chart();
    const bool on = !chart->isDropShadowEnabled();
    chart->setDropShadowEnabled(on);
    ui->b3D->setText(on ? QStringLiteral("2D(&D)") : QStringLiteral("3D(&D)"));
}

void TFrmChr::bTitleClick()
{
    QChart *chart = ui->Chart1->chart();
    // The title text itself is the state: an empty title means hidden, so showing it again has to
    // supply the text anew.
    const bool shown = chart->title().isEmpty();
    chart->setTitle(shown ? QStringLiteral("金額集計グラフ") : QString());
    ui->bTitle->setText(shown ? QStringLiteral("ﾀｲﾄﾙ無し(&T)") : QStringLiteral("ﾀｲﾄﾙ有り(&T)"));
}

void TFrmChr::Button1Click()
{
    QLegend *legend = ui->Chart1->chart()->legend();
    static const Qt::Alignment order[]
        = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignTop, Qt::AlignBottom};
    int at = 0;
    for (int i = 0; i < 4; ++i) {
        if (legend->alignment() == order[i])
            at = i;
    }
    // The modulo leads from the bottom (3) back to the left (0). An alignment not in the list
    // leaves at on 0, so the next side is the right.
    legend->setAlignment(order[(at + 1) % 4]);
}

void TFrmChr::bLegendClick()
{
    QLegend *legend = ui->Chart1->chart()->legend();
    const bool shown = !legend->isVisible();
    legend->setVisible(shown);
    ui->bLegend->setText(shown ? QStringLiteral("凡例無し(&H)") : QStringLiteral("凡例有り(&H)"));
}

void TFrmChr::bMarkClick()
{
    const QList<QPieSlice *> slices = Series1->slices();
    // The first slice speaks for the others, as their labels are switched together.
    const bool shown = slices.isEmpty() || !slices.first()->isLabelVisible();
    Series1->setLabelsVisible(shown);
    ui->bMark->setText(shown ? QStringLiteral("ﾏｰｶｰ無し(&M)") : QStringLiteral("ﾏｰｶｰ有り(&M)"));
}

QImage TFrmChr::ChartImage() const
{
    QImage image(ui->Chart1->size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before the view is drawn over it.
    image.fill(Qt::white);
    QPainter painter(&image);
    ui->Chart1->render(&painter);
    return image;
}

void TFrmChr::bCopyClick()
{
    QGuiApplication::clipboard()->setImage(ChartImage());
}

void TFrmChr::bPrintClick()
{
    // The picture is taken while the window is still visible; the next step hides it.
    const QImage image = ChartImage();
    hide();
    // The destructor brings the window back on each way out: printer choice cancelled, job not
    // begun, exception, or success.
    struct ShowAgain {
        TFrmChr *window;
        ~ShowAgain() { window->show(); }
    } again {this};
    print::resetPageRange();
    if (!print::choosePrinter(this))
        return;
    print::PrinterSetup setup = print::currentPrinter();
    setup.title = ui->Chart1->objectName();
    print::PrintJob job(setup);
    if (!job.begin())
        return;
    try {
        const QSize page = job.physicalPageSize();
        // Scaled into the whole page, keeping the chart's proportions.
        const QSize fitted = image.size().scaled(page, Qt::KeepAspectRatio);
        // The edges are inclusive, hence the - 1: a 400 x 300 image on a 2000 x 3000 page is
        // fitted to 2000 x 1500, giving right 1999 and bottom 1499.
        print::Rect rect;
        rect.left = 0;
        rect.top = 0;
        rect.right = fitted.width() - 1;
        rect.bottom = fitted.height() - 1;
        job.canvas()->image(rect, image);
        job.end();
    } catch (...) {
        // A job that has begun must be ended or aborted, so a failure while drawing aborts it
        // before the exception travels on.
        job.abort();
        throw;
    }
}
