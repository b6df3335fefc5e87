/*
 * Prints a master table as a paged list from the constant form data: the constructor turns the
 * label definitions into printable labels, Prepare selects the records, and Execute lays out and
 * draws the pages. Prepare must have returned true before Execute does anything, since it leaves
 * rows_ on the first record of the range and Execute reads on from there. The drawing methods
 * share the current record, the current Column, the page Geometry and Tag, which stops the run as
 * soon as it is not 0. Positions are kept in 0.1 mm and become pixels only when the resolution of
 * the output is known.
 */
#include "printing/MasterLists.h"

#include "core/FieldNumbers.h"
#include "platform/db/Field.h"
#include "platform/print/ScaledCanvas.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/Dialogs.h"
#include "printing/PrtMsg.h"
#include "printing/ZMQRLabel.h"
#include "printing/ZMSys.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Margin = 100; // top, left and bottom, 0.1 mm
constexpr int ColumnGapTenthMm = 50;

QString utf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Only names the table; opening is left to Prepare for the list itself and to the first lookup for
// the others, so a list without lookups never opens them.
void bind(Table &table, const char *session, const char *alias, const char *tableName)
{
    table.SetSessionName(QString::fromLatin1(session));
    table.SetDatabaseName(QString::fromLatin1(alias));
    table.SetTableName(QString::fromLatin1(tableName));
}

using engine::intOf;

QString roundingName(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("四捨五入");
    case 2:
        return QStringLiteral("切り捨て");
    case 3:
        return QStringLiteral("切り上げ");
    default:
        return {};
    }
}

// The numbers count from 1, hence the minus one in the index; the range test has to come first, as
// 0 or 5 would read outside the array.
QString rangeName(int kind)
{
    static const char16_t *const names[] = {u"1.ｺｰﾄﾞ", u"2.材料", u"3.経費", u"4.労務費"};
    return kind >= 1 && kind <= 4 ? QString::fromUtf16(names[kind - 1]) : QString();
}

QString recalcName(int kind)
{
    static const char16_t *const names[] = {u"1.再計算しない", u"2.再計算する", u"3.自動計算"};
    return kind >= 1 && kind <= 3 ? QString::fromUtf16(names[kind - 1]) : QString();
}

} // namespace

// Rounds to whole 96-dpi pixels first, so a position lands on the same grid as the band heights.
// 0.5 mm is 1.89 pixels, becomes 2, and comes back as 5.29 tenths of a millimetre.
double DesignTenthMm(double millimetres)
{
    return DesignPixelsToTenthMm(int(std::lround(millimetres * 96.0 / 25.4)));
}

double DesignPixelsToTenthMm(int pixels)
{
    return pixels * 254.0 / 96.0;
}

// Counts the rows Execute's loop will print, without running it. The loop needs y + rowHeight to
// stay below rowLimit, so a row that would end exactly on the limit does not count.
int ListGeometry::rowsPerColumn() const
{
    const int room = rowLimit - rowsTop - rowHeight;
    if (rowHeight <= 0 || room <= 0)
        return 0;
    // Division rounded up. With rowsTop 100, rowHeight 50 and rowLimit 300 the room is 150 and
    // (150 - 1) / 50 + 1 = 3: rows start at 100, 150 and 200, and one at 250 would end on the
    // limit.
    return (room - 1) / rowHeight + 1;
}

// Turns the form's measures into pixels of one output. Execute calls it twice, for the printer
// before the run starts and for the canvas really used, so the resolution must belong to the same
// canvas as the page size.
ListGeometry ListPageGeometry(const ListForm &form, int pageWidth, int pageHeight, int dpiX,
                              int dpiY, int columns)
{
    // Guards the division below against a column count of 0.
    const int count = std::max(1, columns);
    ListGeometry g;
    g.left = TenthMmToPixelsX(dpiX, Margin);
    g.right = pageWidth - TenthMmToPixelsX(dpiX, form.rightMargin);
    g.columnGap = TenthMmToPixelsX(dpiX, ColumnGapTenthMm);
    // The gaps lie only between columns, one fewer than there are columns. A4 with margins of 10
    // mm and two columns gives (210 - 20 - 5) / 2 = 92.5 mm; pixels lost in the division stay free
    // at the right.
    g.columnWidth = (pageWidth - TenthMmToPixelsX(dpiX, Margin + form.rightMargin)
                     - (count - 1) * g.columnGap)
        / count;
    g.rowHeight = TenthMmToPixelsY(dpiY, DesignPixelsToTenthMm(form.rowHeight));
    // Margin, title and heading are added before the conversion, so the sum is rounded once and
    // not three times.
    g.rowsTop = TenthMmToPixelsY(dpiY,
                                 Margin + DesignPixelsToTenthMm(form.titleHeight)
                                     + DesignPixelsToTenthMm(form.headingHeight));
    g.rowLimit = pageHeight - TenthMmToPixelsY(dpiY, Margin);
    return g;
}

// The factor by which a landscape form must shrink to fit the paper's width; A4 forms are not
// scaled.
double ListPageScale(const ListForm &form, int pageWidth, int dpiX)
{
    if (!form.b4 || dpiX <= 0 || form.designWidth <= 0)
        return 1;
    // The page width in 0.1 mm over the design width. Landscape A4 gives 2970 / 3540, about 0.84;
    // wider paper would give more than 1 and is held at 1, so a form is not enlarged.
    return std::min(1.0, pageWidth * 254.0 / dpiX / form.designWidth);
}

// With a whole range of 9999, the range 0 to 9999 and 12 records give "[範囲指定：全件  件数：12]", and 10
// to 50 gives "[範囲指定：10 ～ 50  件数：12]".
QString ListConditionText(int from, int to, int wholeRange, int count)
{
    QString text = from != 0 || to != wholeRange ? QStringLiteral("[範囲指定：")
            + QString::number(from) + QStringLiteral(" ～ ") + QString::number(to)
                                                 : QStringLiteral("[範囲指定：全件");
    return text + QStringLiteral("  件数：") + QString::number(count) + u']';
}

// ---- The list form ------------------------------------------------------------------------------

TFrmQrList::TFrmQrList(const MasterListKind &kind, bool b4, QObject *parent)
    : TFrmQr0(parent), Kind(kind), Form(b4 && kind.b4 ? *kind.b4 : *kind.a4)
{
    // Drops the leading T of the class name, so TFrmQrTis becomes FrmQrTis.
    setObjectName(QString::fromLatin1(Form.className).mid(1));
    Page.LeftMargin = Page.TopMargin = Page.BottomMargin = Margin;
    Page.RightMargin = Form.rightMargin;
    // The landscape form prints across the paper the printer is set to (B4 where the user
    // chose it); the orientation stays with this job.
    if (Form.b4)
        Printer.orientation = QPageLayout::Landscape;
    bind(rows_, Kind.session, Kind.alias, Kind.table);
    bind(groups_, "Session1", "ZMROTBL7", "Z8GRP.DB");
    bind(formulas_, "Session1", "ZMROTBL7", "Z9FUK.DB");
    bind(items_, "Session2", "ZMROHIN7", "Z9HINMEI.DB");
    makeLabels();
}

TFrmQrList::~TFrmQrList()
{
    releaseTables();
}

// Runs at the end of Execute and again from the destructor, which covers a form that was prepared
// but never printed. The lookup tables may not have been opened by then.
void TFrmQrList::releaseTables()
{
    for (Table *t : {&rows_, &groups_, &formulas_, &items_})
        t->Close();
}

void TFrmQrList::makeLabels()
{
    // The order has to match the band constants, since the band number is the index both here and
    // in bands_.
    const std::span<const ListLabel> defs[] = {Form.title, Form.heading, Form.row};
    for (int band = TitleBand; band <= RowBand; ++band) {
        for (const ListLabel &def : defs[band]) {
            auto label = std::make_unique<TZMQRLabel>();
            label->Name = QString::fromLatin1(def.name);
            label->Left = DesignTenthMm(def.left);
            label->Top = DesignTenthMm(def.top);
            label->Width = def.width > 0 ? DesignTenthMm(def.width) : 0;
            // A height given in the definition wins. Otherwise title and heading labels get 4.2
            // mm, and row labels 4.0 mm unless they have a fixed width on a landscape form.
            const double height = def.height > 0 ? def.height
                : band != RowBand                ? 4.2
                : Form.b4 && def.width > 0       ? 4.2
                                                 : 4.0;
            label->Height = DesignTenthMm(height);
            label->Alignment = def.right ? 1 : 0;
            // Right-aligned labels hold numbers (codes, rates, multipliers), which are never
            // cut: they keep their right edge and take the width of their text.
            label->ZMuto = def.width <= 0 || def.right;
            label->WordWrap = true;
            label->Transparent = true;
            label->Font.Name = QStringLiteral("ＭＳ Ｐゴシック");
            label->Font.Size = 11;
            label->Font.Style = band == TitleBand && &def == &defs[band].front() ? 1 : 0;
            if (def.value == ListValue::Caption)
                label->Caption = utf8(def.source);
            else if (def.value == ListValue::KindCaption)
                label->Caption = utf8(band == TitleBand ? Kind.title : Kind.nameHeading);
            else
                label->Caption = QString();
            bands_[band].labels.push_back(std::move(label));
            // labels and defs grow together, so the same index gives a label and its definition;
            // fillRow, Prepare and Execute rely on that. The stored pointer stays valid because
            // the definitions are constants.
            bands_[band].defs.push_back(&def);
        }
    }
}

TZMQRLabel *TFrmQrList::Label(const QString &name) const
{
    for (const BandLabels &band : bands_) {
        for (const auto &label : band.labels) {
            if (label->Name == name)
                return label.get();
        }
    }
    return nullptr;
}

// Selects the range and leaves rows_ open on its first record. An end of 0 means the whole table
// and is replaced in the caller's variable too. With no record in the range it closes the table
// and returns false.
bool TFrmQrList::Prepare(int &from, int &to, int columns)
{
    const int whole = MasterListWholeRange(Kind.kind);
    if (to == 0)
        to = whole;
    rows_.Open();
    rows_.SetRange({from}, {to});
    rows_.First();
    if (rows_.Eof()) {
        rows_.Close();
        return false;
    }
    if (Kind.kind == 15) {
        // The set list counts the set items of the range, not their child rows.
        Table sets;
        bind(sets, "Session2", "ZMROHIN7", "Z9HINMEI.DB");
        sets.SetFilter(QStringLiteral("fSetFlg = '1'"));
        sets.SetFiltered(true);
        sets.Open();
        sets.SetRange({from}, {to});
        RecordCount = sets.RecordCount();
    } else {
        RecordCount = rows_.RecordCount();
    }
    // The condition text can be set only now, when the end of the range and the record count are
    // known; it stays the same on every page.
    for (const BandLabels &band : bands_) {
        for (size_t i = 0; i < band.labels.size(); ++i) {
            if (band.defs[i]->value == ListValue::Condition)
                band.labels[i]->Caption = ListConditionText(from, to, whole, RecordCount);
        }
    }
    Columns = std::clamp(columns, 1, 9);
    prepared_ = true;
    return true;
}

// ---- Values
// ---------------------------------------------------------------------------------------

QString TFrmQrList::lookup(Table &table, const QVariant &code, const char *field)
{
    if (!table.Active())
        table.Open();
    return table.FindKey({code}) ? table.FieldByName(field).AsString() : QString();
}

QString TFrmQrList::valueOf(const ListLabel &def, bool setLine)
{
    const bool setForm = Kind.kind == 15;
    // On the set list exactly one of the two groups prints: the set's line keeps the set code and
    // name, a child's line everything else. Returning early also saves the lookups for labels that
    // stay blank.
    const bool setLabel = def.value == ListValue::SetCode || def.value == ListValue::SetName;
    if (setForm && setLine != setLabel)
        return {};
    switch (def.value) {
    case ListValue::Field:
    case ListValue::SetCode:
        return rows_.FieldByName(def.source).AsString();
    case ListValue::KindCode:
        return rows_.FieldByName(Kind.codeField).AsString();
    case ListValue::KindName:
        return rows_.FieldByName(Kind.nameField).AsString();
    case ListValue::RoundingName:
        return roundingName(intOf(rows_.FieldByName(def.source)));
    case ListValue::RangeName:
        return rangeName(intOf(rows_.FieldByName(def.source)));
    case ListValue::RecalcName:
        return recalcName(intOf(rows_.FieldByName(def.source)));
    case ListValue::GroupName: {
        // Code 0 stands for no group and is not looked up. The formula below differs: only a null
        // or blank field means none there, and a 0 is looked up.
        const int group = intOf(rows_.FieldByName(def.source));
        return group == 0 ? QString() : lookup(groups_, group, "fMei");
    }
    case ListValue::FormulaName: {
        Field &f = rows_.FieldByName(def.source);
        return f.IsNull() || f.AsString().trimmed().isEmpty() ? QString()
                                                              : lookup(formulas_, intOf(f), "fMei");
    }
    case ListValue::SetName:
    case ListValue::ChildName:
        return lookup(items_, intOf(rows_.FieldByName(def.source)), "fMei");
    case ListValue::Multiplier: {
        // A child taking the master's quantity (区分 1) prints that quantity.
        if (intOf(rows_.FieldByName("fKu1")) == 1) {
            if (!items_.Active())
                items_.Open();
            // If the item is missing, control falls through to the row's own multiplier. If it
            // exists but has no quantity, the label stays empty.
            if (items_.FindKey({intOf(rows_.FieldByName("fHinCD"))})) {
                Field &quantity = items_.FieldByName("fHinSu1");
                return quantity.IsNull() ? QString() : fmt::floatToStr(quantity.AsFloat());
            }
        }
        Field &f = rows_.FieldByName(def.source);
        return f.IsNull() ? QString() : fmt::floatToStr(f.AsFloat());
    }
    default:
        return {};
    }
}

// Sets every label anew, including those that come out empty, so no text of the previous row
// remains.
void TFrmQrList::fillRow(bool setLine)
{
    BandLabels &row = bands_[RowBand];
    for (size_t i = 0; i < row.labels.size(); ++i)
        row.labels[i]->Caption = valueOf(*row.defs[i], setLine);
}

// ---- Drawing
// --------------------------------------------------------------------------------------

bool TFrmQrList::drawing() const
{
    return OutCanvas && !OutsidePrintRange() && Tag == 0;
}

void TFrmQrList::DrawBandControls(int band, int y)
{
    if (!drawing())
        return;
    // A landscape form has one column, so its labels start from the left margin; on the others
    // they start from the left edge of the current Column, which the caller must have set.
    const int x = Form.b4 ? Geometry.left : Geometry.columnLeft(Column);
    for (const auto &label : bands_[band].labels) {
        if (Tag == 1)
            break;
        if (!label->Caption.isEmpty())
            DrawLabel(*this, *OutCanvas, *label, 1, y, x);
    }
}

// The line is given the full width between the margins. Inside a column of an A4 form the clip
// area set by Execute cuts it to that column, while the rules of the page header run across all
// columns.
void TFrmQrList::drawRule(int y, bool scaled)
{
    if (!drawing())
        return;
    OutCanvas->setPen(print::Pen {});
    if (scaled)
        ScalePenWidth(*this, *OutCanvas, false);
    OutCanvas->line(Geometry.left - PhysOffsetX, y - PhysOffsetY, Geometry.right - PhysOffsetX,
                    y - PhysOffsetY);
}

void TFrmQrList::DrawPageHeader(int y)
{
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    for (size_t i = 0; i < bands_[TitleBand].labels.size(); ++i) {
        const ListValue v = bands_[TitleBand].defs[i]->value;
        if (v == ListValue::Date)
            bands_[TitleBand].labels[i]->Caption = date;
        else if (v == ListValue::Page)
            bands_[TitleBand].labels[i]->Caption = QStringLiteral("P.") + QString::number(PageNo);
    }
    // The title labels are placed from the column's left edge, so the first column must be current
    // or the title would move to the right.
    Column = 1;
    DrawBandControls(TitleBand, y);
    const double titleBottom = Margin + DesignPixelsToTenthMm(Form.titleHeight);
    const int headingTop = TenthMmToPixelsY(DpiY, titleBottom);
    drawRule(headingTop, true);
    drawRule(Geometry.rowsTop, true);
    if (Form.b4) {
        DrawBandControls(HeadingBand, headingTop);
        return;
    }
    // The headings stand over every column, also over columns the records leave empty.
    if (drawing()) {
        // Uses the member Column as its counter because DrawBandControls takes its position from
        // it. The clip keeps wide headings out of the next column and has to be removed
        // afterwards.
        for (Column = 1; Column <= Columns && drawing(); ++Column) {
            const int left = Geometry.columnLeft(Column) - PhysOffsetX;
            OutCanvas->setClip({left, headingTop - PhysOffsetY, left + Geometry.columnWidth,
                                Geometry.rowLimit - PhysOffsetY});
            DrawBandControls(HeadingBand, headingTop);
        }
        OutCanvas->clearClip();
    }
    Column = 1;
}

// Prints one line and returns whether the record is finished. For a set with two children the
// calls print the set's line (false, the record stays), the first child (true) and the second
// child (true): three lines from two records.
bool TFrmQrList::DrawDetailRow(int y)
{
    // A set's first record is printed twice: as the set's line, then as its first child.
    bool setLine = false;
    if (Kind.kind == 15) {
        const int set = rows_.FieldByName("fCD").AsInteger();
        // lastSet_ outlives columns and pages, so a set that continues on the next page does not
        // get its line again. Being empty at first, it also makes a set with code 0 count as new.
        // The records of one set must follow each other.
        setLine = !lastSet_ || *lastSet_ != set;
        lastSet_ = set;
    }
    fillRow(setLine);
    DrawBandControls(RowBand, y);
    drawRule(y + Geometry.rowHeight, false);
    return !setLine;
}

void TFrmQrList::DrawBandRule(int y)
{
    drawRule(y, true);
}

void TFrmQrList::NextPage()
{
    NewPage();
}

// ---- The run
// --------------------------------------------------------------------------------------

void TFrmQrList::Execute()
{
    if (!prepared_)
        return;
    // Closes the tables on every way out below, whether the run ends, is cancelled or never
    // starts.
    struct Release {
        TFrmQrList &form;
        ~Release() { form.releaseTables(); }
    } release {*this};
    const int columns = Form.b4 ? 1 : Columns;
    // A page too short for one row would be laid out again and again without a record.
    print::Canvas &printer = PrinterCanvas();
    // The test uses the printer with the scale its page would get, before BeginRun, so that the
    // message appears without a run having been started.
    const double scale = ListPageScale(Form, printer.pageSize().width(), printer.dpiX());
    if (ListPageGeometry(Form, printer.pageSize().width(), printer.pageSize().height(),
                         int(printer.dpiX() * scale), int(printer.dpiY() * scale), columns)
            .rowsPerColumn()
        < 1) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("\r\n用紙に明細行が収まらないため印刷できません。"),
                  ui::BoxKind::Warning);
        return;
    }
    if (!BeginRun(Printer.title))
        return;
    // The landscape form on paper narrower than B4 is drawn at a lower resolution, which makes
    // the whole page smaller, the preview's as the printer's.
    if (const double s = ListPageScale(Form, PageWidth, DpiX); s < 1 && OutCanvas) {
        scaled_ = std::make_unique<print::ScaledCanvas>(*OutCanvas, s);
        OutCanvas = scaled_.get();
        DpiX = OutCanvas->dpiX();
        DpiY = OutCanvas->dpiY();
    }
    Geometry = ListPageGeometry(Form, PageWidth, PageHeight, DpiX, DpiY, columns);
    // The canvas of the run may differ from the printer tested above. Here a run has already
    // begun, so it is cancelled and ended before leaving.
    if (Geometry.rowsPerColumn() < 1) {
        Cancel();
        EndRun();
        return;
    }
    // The date and page keep their distance from the paper's right edge.
    if (!Form.b4) {
        // In 0.1 mm, the unit of Left: paper 215.9 mm wide gives 59, narrower paper a negative
        // value that moves the labels to the left.
        const double shift = double(PageWidth) / DpiX * 254.0 - Form.designWidth;
        for (size_t i = 0; i < bands_[TitleBand].labels.size(); ++i) {
            const ListValue v = bands_[TitleBand].defs[i]->value;
            if (v == ListValue::Date || v == ListValue::Page)
                bands_[TitleBand].labels[i]->Left += shift;
        }
    }
    lastSet_.reset();
    const int top = TenthMmToPixelsY(DpiY, Margin);
    while (!rows_.Eof() && Tag == 0) {
        Poll();
        if (Tag != 0 || PastLastPage())
            break;
        // The first page is drawn straight after BeginRun; only later pages are started here.
        if (PageNo > 1)
            StartPage();
        DrawPageHeader(top);
        for (Column = 1; !rows_.Eof() && Column <= columns && Tag == 0; ++Column) {
            const bool clipped = drawing() && !Form.b4;
            if (clipped) {
                const int left = Geometry.columnLeft(Column) - PhysOffsetX;
                OutCanvas->setClip({left, Geometry.rowsTop - PhysOffsetY,
                                    left + Geometry.columnWidth, Geometry.rowLimit - PhysOffsetY});
            }
            int y = Geometry.rowsTop;
            // The same strict test as in rowsPerColumn, whose result of at least 1 means that each
            // page takes a line. Even a page holding only a set's line gets on, as the next call
            // prints the child and moves to the next record.
            while (!rows_.Eof() && y + Geometry.rowHeight < Geometry.rowLimit && Tag == 0) {
                if (PreviewMode || Form.b4)
                    Poll();
                if (Tag != 0)
                    break;
                if (DrawDetailRow(y))
                    rows_.Next();
                y += Geometry.rowHeight;
            }
            // y is now the bottom of the last row, so this rule covers that row's thin one with a
            // pen of scaled width. It is drawn before the clip is removed and so stays within its
            // column.
            if (Tag == 0)
                DrawBandRule(y);
            if (clipped && OutCanvas)
                OutCanvas->clearClip();
        }
        if (Tag != 0)
            break;
        ++PageNo;
        ++PageCounter;
    }
    EndRun();
}
