#include "printing/DefaultLayouts.h"

#include "platform/sys/FileWrite.h"
#include "platform/text/Cp932.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

#include <cmath>
#include <stdexcept>

static void initLayoutResources()
{
    Q_INIT_RESOURCE(DefaultLayouts);
}

namespace {

constexpr int RecordSize = 225;
const QString ResourceFolder = QStringLiteral(":/layouts/");

// The default layouts earlier installations wrote and a later default replaced: the file
// name and the SHA-256 of the bytes written. (The estimate and the bill printed today's date
// where the submission date belongs, and every layout printed quantities and prices with
// their trailing zeros; then the estimate's and the bill's price and amount columns were
// narrower than a level's total of 13 digits.)
struct SupersededLayout {
    const char16_t *name;
    const char *sha256;
};
constexpr SupersededLayout SupersededLayouts[] = {
    {u"見積書.rp6", "f4af59354ccfcd76e74ab2c6204170e171b770e47d7673d784d5fa918ddef830"},
    {u"請求書.rp6", "b21e11043bd95232649c9f07f8a6b180d5237cb401e5fc158ec1c35c09eb3a93"},
    {u"材料集計表.rp6", "c8a0a121f1ae6f4b71c22e711cc9e590bd93a98b37f0bacca159cd234b56b018"},
    {u"原価明細書.rp6", "fdfc0bf06b7d00631cfb6ac4c5dbc2ae13ddc4171c9e040bb64b55592666a653"},
    {u"品名マスタ一覧.rp6", "33757d1725dc776824fd1139760ae7f3e9f616611c4fb19f308a5cea97eeb83b"},
    {u"発注書.rp6", "4a67b1ec65dea96a2220021b3afe52d00966ee3ae75aad98607b0ef766ee0203"},
    {u"見積書.rp6", "4d427f77ad1d0e6afad313c484ed13a0ded00b02a9b500b0498d5d1a85057d7c"},
    {u"請求書.rp6", "3b6539b520744d3d338d7a901f25ea9675719437c34c337ebd0ce96960017629"},
};

class LayoutRecord {
public:
    explicit LayoutRecord(int kind) : b(RecordSize, '\0') { b[0] = char(kind); }
    void u8(int at, int v) { b[at] = char(v); }
    void i16(int at, int v) { qToLittleEndian<qint16>(qint16(v), b.data() + at); }
    void i32(int at, qint32 v) { qToLittleEndian<qint32>(v, b.data() + at); }
    void text(int at, int width, const QString &s)
    {
        const QByteArray f = cp932::fixedField(s, width);
        std::copy(f.begin(), f.end(), b.begin() + at);
    }
    QByteArray b;
};

int num(const QJsonObject &o, const char *key, int fallback = 0)
{
    return o.value(QLatin1String(key)).toInt(fallback);
}

QString str(const QJsonObject &o, const char *key, const QString &fallback = {})
{
    return o.value(QLatin1String(key)).toString(fallback);
}

bool flag(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toBool(false);
}

int alignOf(const QJsonObject &o)
{
    const QString a = str(o, "align", QStringLiteral("left"));
    return a == QLatin1String("right") ? 1 : a == QLatin1String("center") ? 2 : 0;
}

int styleOf(const QJsonObject &o)
{
    return (flag(o, "bold") ? 1 : 0) | (flag(o, "italic") ? 2 : 0) | (flag(o, "underline") ? 4 : 0);
}

// Pixels at 96 dpi, as ruled grids keep their column lines.
int screenPixels(double tenthMm)
{
    return int(std::lround(tenthMm * 96.0 / 254.0));
}

class Writer {
public:
    explicit Writer(const QJsonObject &d) : d(d), font(str(d, "font", QStringLiteral("ＭＳ 明朝")))
    { }

    QByteArray build()
    {
        settings();
        companyNames();
        const QJsonArray pages = d.value(QLatin1String("header")).toArray();
        for (int i = 0; i < pages.size(); ++i)
            elements(1, i + 1, pages[i].toArray());
        elements(3, 1, d.value(QLatin1String("footer")).toArray());
        table();
        QByteArray out;
        for (const LayoutRecord &r : records)
            out += r.b;
        return out;
    }

private:
    void settings()
    {
        LayoutRecord r(0);
        r.u8(3, str(d, "kind", QStringLiteral("1")).at(0).toLatin1());
        r.i16(4, num(d, "paper", 1));
        const QJsonObject m = d.value(QLatin1String("margin")).toObject();
        r.i16(10, num(m, "left", 150));
        r.i16(12, num(m, "top", 100));
        r.i16(14, num(m, "right", 100));
        r.i16(16, num(m, "bottom", 100));
        const QJsonArray band1 = d.value(QLatin1String("band1")).toArray();
        r.i16(18, band1.at(0).toInt());
        r.i16(20, band1.at(1).toInt(band1.at(0).toInt()));
        const int band4 = num(d, "band4");
        r.u8(34, band4 > 0 ? 1 : 0);
        r.i16(22, band4);
        r.i16(24, band4);
        const int row = num(d, "rowHeight", 75);
        r.i16(26, row);
        r.i16(28, row);
        r.i16(30, num(d, "band3"));
        r.i16(32, num(d, "band3"));
        const QJsonArray rows = d.value(QLatin1String("rows")).toArray();
        r.i16(35, rows.at(0).toInt());
        r.i16(37, rows.at(1).toInt());
        const QJsonObject pageNo = d.value(QLatin1String("pageNo")).toObject();
        r.i16(41, num(pageNo, "from", 1));
        r.i16(43, num(pageNo, "start", 1));
        r.i16(45, num(pageNo, "style", 0));
        r.u8(48, num(d, "unitPriceBlank"));
        r.u8(49, flag(d, "trimDecimals") ? 1 : 0);
        r.u8(50, flag(d, "splitDecimals") ? 1 : 0);
        r.u8(51, flag(d, "blankZeroQuantity") ? 1 : 0);
        r.u8(52, flag(d, "blankZeroPrice") ? 1 : 0);
        r.u8(53, flag(d, "blankZeroAmount") ? 1 : 0);
        const QJsonObject texts = d.value(QLatin1String("texts")).toObject();
        r.text(54, 30, str(texts, "carryForward"));
        r.text(84, 30, str(texts, "levelTotal"));
        r.text(114, 30, str(texts, "broughtForward"));
        r.u8(180, str(d, "titleSource", QStringLiteral("1")).at(0).toLatin1());
        r.text(181, 12, str(d, "titleText"));
        r.u8(193, flag(d, "totalAtLevelEnd") ? 1 : 0);
        const QJsonObject own = d.value(QLatin1String("ownDesign")).toObject();
        r.u8(194, flag(own, "band1") ? 1 : 0);
        r.u8(195, flag(own, "band4") ? 1 : 0);
        r.u8(196, flag(own, "band2") ? 1 : 0);
        r.u8(197, flag(own, "band3") ? 1 : 0);
        r.u8(198, num(d, "dateForm", 0));
        r.text(199, 1, str(d, "dateSeparator", QStringLiteral("/")));
        records.append(r);
    }

    void companyNames()
    {
        const QString mark = str(d, "repeatMark");
        if (mark.isEmpty())
            return;
        LayoutRecord r(1);
        r.text(193, 32, mark);
        records.append(r);
    }

    void label(int band, int page, const QJsonObject &e)
    {
        LayoutRecord r(6);
        r.u8(1, band);
        r.u8(2, page);
        r.i16(3, num(e, "x"));
        r.i16(5, num(e, "y"));
        r.i16(7, num(e, "w"));
        r.i16(9, num(e, "h"));
        r.text(11, 128, str(e, "text"));
        r.u8(139, alignOf(e));
        r.text(140, 32, str(e, "font", font));
        r.i32(172, num(e, "size", 10));
        r.u8(176, styleOf(e));
        r.i16(177, ++z);
        records.append(r);
    }

    void item(int band, int page, const QJsonObject &e)
    {
        LayoutRecord r(7);
        r.u8(1, band);
        r.u8(4, page);
        r.i16(7, num(e, "x"));
        r.i16(13, num(e, "y"));
        r.i16(19, num(e, "w"));
        r.i16(25, num(e, "h"));
        r.i16(31, num(e, "item"));
        r.u8(37, alignOf(e));
        r.text(40, 32, str(e, "font", font));
        r.i32(136, num(e, "size", 10));
        r.u8(148, styleOf(e));
        r.i16(151, ++z);
        r.u8(157, flag(e, "auto") ? 1 : 0);
        r.u8(160, flag(e, "yen") ? 1 : 0);
        r.u8(163, flag(e, "comma") ? 1 : 0);
        r.u8(169, flag(e, "wrap") ? 1 : 0);
        r.i16(190, num(e, "suffix"));
        records.append(r);
    }

    void shape(int band, int page, const QJsonObject &e)
    {
        static const QStringList kinds
            = {QStringLiteral("box"),   QStringLiteral("ellipse"), QStringLiteral("vline"),
               QStringLiteral("hline"), QStringLiteral("hlines"),  QStringLiteral("vlines")};
        const int kind = int(kinds.indexOf(str(e, "shape")));
        if (kind < 0)
            throw std::invalid_argument("unknown shape " + str(e, "shape").toStdString());
        LayoutRecord r(4);
        r.u8(1, band);
        r.u8(8, page);
        r.i16(15, num(e, "x"));
        r.i16(29, num(e, "y"));
        r.i16(43, num(e, "w"));
        r.i16(57, num(e, "h"));
        r.i32(71, num(e, "fill", 0xFFFFFF));
        r.u8(99, e.contains(QLatin1String("fill")) ? 0 : 1);
        r.i32(106, 0);
        r.u8(134, 0);
        r.u8(141, num(e, "pen", 1));
        r.u8(148, kind);
        r.i16(155, ++z);
        records.append(r);
    }

    // A ruled grid; columns are the widths of the columns, in 0.1 mm.
    void grid(int band, int page, int x, int y, int w, int h, int rows, const QList<int> &widths,
              int outer, int fill)
    {
        LayoutRecord r(8);
        r.u8(1, band);
        r.u8(3, page);
        r.i16(5, x);
        r.i16(9, y);
        r.i16(13, w);
        r.i16(17, h);
        r.i32(21, fill < 0 ? 0xFFFFFF : fill);
        r.u8(29, fill < 0 ? 1 : 0);
        for (int at : {39, 43, 47, 51})
            r.u8(at, outer);
        r.u8(55, 1);
        r.u8(59, 1);
        r.u8(63, int(widths.size()));
        r.u8(65, rows);
        r.i16(67, ++z);
        double sum = 0;
        for (int c = 0; c + 1 < widths.size(); ++c) {
            sum += widths[c];
            r.i16(71 + 2 * c, screenPixels(sum));
        }
        records.append(r);
    }

    void elements(int band, int page, const QJsonArray &list)
    {
        for (const QJsonValue &v : list) {
            const QJsonObject e = v.toObject();
            if (e.contains(QLatin1String("text")))
                label(band, page, e);
            else if (e.contains(QLatin1String("item")))
                item(band, page, e);
            else if (e.contains(QLatin1String("shape")))
                shape(band, page, e);
            else
                throw std::invalid_argument("unknown layout element");
        }
    }

    // Column captions (band 4), the detail row (band 2) with its ruled grid on the page,
    // and the footer row (band 3).
    void table()
    {
        const QJsonObject t = d.value(QLatin1String("table")).toObject();
        const QJsonArray columns = t.value(QLatin1String("columns")).toArray();
        if (columns.isEmpty())
            return;
        const int row = num(d, "rowHeight", 75);
        const int band4 = num(d, "band4");
        const int band3 = num(d, "band3");
        const QJsonArray rows = d.value(QLatin1String("rows")).toArray();
        const int size = num(t, "size", 10);
        const int shade = num(t, "shade", 0xEEEEEE);
        QList<int> widths;
        QList<int> lefts;
        int x = 0;
        for (const QJsonValue &v : columns) {
            lefts.append(x);
            widths.append(num(v.toObject(), "width"));
            x += widths.last();
        }
        const int total = x;
        const int pad = 15;
        if (band4 > 0)
            grid(4, 1, 0, 0, total, band4, 1, widths, 2, shade);
        for (int i = 0; i < columns.size(); ++i) {
            const QJsonObject c = columns[i].toObject();
            if (band4 > 0 && !str(c, "caption").isEmpty()) {
                QJsonObject cap {{"text", str(c, "caption")},
                                 {"x", lefts[i]},
                                 {"y", (band4 - 45) / 2},
                                 {"w", widths[i]},
                                 {"h", 45},
                                 {"size", num(t, "captionSize", size)},
                                 {"align", "center"}};
                label(4, 1, cap);
            }
            if (c.contains(QLatin1String("item"))) {
                QJsonObject it = c;
                it.insert(QStringLiteral("x"), lefts[i] + pad);
                it.insert(QStringLiteral("y"), (row - 42) / 2);
                it.insert(QStringLiteral("w"), widths[i] - 2 * pad);
                it.insert(QStringLiteral("h"), 42);
                if (!it.contains(QLatin1String("size")))
                    it.insert(QStringLiteral("size"), size);
                item(2, 1, it);
            }
        }
        // An estimate layout rules its rows with one grid on the page; the other reports
        // draw their row band with each row.
        if (str(d, "kind", QStringLiteral("1")) == QLatin1String("1")) {
            for (int p = 0; p < rows.size() && p < 2; ++p) {
                const int n = rows.at(p).toInt();
                if (n > 0
                    && (p == 0 || flag(d.value(QLatin1String("ownDesign")).toObject(), "band2")))
                    grid(2, p + 1, 0, 0, total, n * row, n, widths, 2, -1);
            }
        } else {
            grid(2, 1, 0, 0, total, row, 1, widths, 1, -1);
        }
        const QJsonArray footer = t.value(QLatin1String("footer")).toArray();
        if (band3 > 0 && !footer.isEmpty()) {
            const int h = std::min(band3, row);
            grid(3, 1, 0, 0, total, h, 1, widths, 2, -1);
            for (const QJsonValue &v : footer) {
                QJsonObject it = v.toObject();
                const int c = num(it, "column");
                int span = 0;
                for (int k = c; k < c + num(it, "span", 1) && k < widths.size(); ++k)
                    span += widths[k];
                it.insert(QStringLiteral("x"), lefts.value(c) + pad);
                it.insert(QStringLiteral("y"), (h - 42) / 2);
                it.insert(QStringLiteral("w"), span - 2 * pad);
                it.insert(QStringLiteral("h"), 42);
                if (!it.contains(QLatin1String("size")))
                    it.insert(QStringLiteral("size"), size);
                if (it.contains(QLatin1String("text")))
                    label(3, 1, it);
                else
                    item(3, 1, it);
            }
        }
    }

    QJsonObject d;
    QString font;
    QList<LayoutRecord> records;
    int z = 0;
};

} // namespace

QStringList DefaultLayoutNames()
{
    initLayoutResources();
    QStringList names;
    for (const QString &f :
         QDir(ResourceFolder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        const QJsonObject d = DefaultLayoutDescription(f);
        names.append(str(d, "file"));
    }
    return names;
}

QJsonObject DefaultLayoutDescription(const QString &fileName)
{
    initLayoutResources();
    QString resource = ResourceFolder + fileName;
    if (!fileName.endsWith(QStringLiteral(".json"))) {
        // Looked up by the layout's file name.
        for (const QString &f :
             QDir(ResourceFolder).entryList({QStringLiteral("*.json")}, QDir::Files)) {
            const QJsonObject d = DefaultLayoutDescription(f);
            if (str(d, "file") == fileName)
                return d;
        }
        return {};
    }
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QByteArray BuildLayoutFile(const QJsonObject &description)
{
    return Writer(description).build();
}

QStringList WriteMissingDefaultLayouts(const QString &folder)
{
    QStringList written;
    for (const QString &name : DefaultLayoutNames()) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo::exists(path))
            continue;
        filewrite::replaceFile(path, BuildLayoutFile(DefaultLayoutDescription(name)));
        written.append(name);
    }
    return written;
}

QStringList ReplaceSupersededDefaultLayouts(const QString &folder)
{
    QStringList replaced;
    for (const SupersededLayout &old : SupersededLayouts) {
        const QString name = QString::fromUtf16(old.name);
        const QString path = QDir(folder).filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray hash = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
        f.close();
        if (hash.toHex() != QByteArrayView(old.sha256))
            continue;
        filewrite::replaceFile(path, BuildLayoutFile(DefaultLayoutDescription(name)));
        replaced.append(name);
    }
    return replaced;
}
