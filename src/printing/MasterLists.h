#pragma once

#include "platform/db/Table.h"
#include "printing/ZMQr0.h"

#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

class TZMQRLabel;
namespace print {
class ScaledCanvas;
}

// The fixed master lists (マスターリスト): the code masters, the formula masters and parts of
// the item master printed as plain lists, without a layout file. Each list form is a title
// band (title, range condition, date, page), a ruled band of column headings and one ruled
// band per record; on A4 the records may run in 1 to 9 columns side by side. The twelve forms
// are data (MasterListLayouts.cpp): band heights and labels; one engine draws them all.

// What a label of a list shows.
enum class ListValue {
    Caption, // its fixed text
    KindCaption, // the generic list: the kind's title, or its name heading
    KindCode, // the generic list: the kind's code field
    KindName, // the generic list: the kind's name field
    Field, // the text of the record's field
    Condition, // the range condition and the record count
    Date, // today
    Page, // the page number
    RoundingName, // 1 四捨五入, 2 切り捨て, 3 切り上げ of the field
    GroupName, // the customer group of the field (not 0) in Z8GRP.DB
    RangeName, // the range kind of a calculated item
    RecalcName, // the recalculation kind of a calculated item
    FormulaName, // the composite formula of the field in Z9FUK.DB
    SetCode, // set line: the set code
    SetName, // set line: the set item's name
    ChildName, // child line: the child item's name
    Multiplier, // child line: the multiplier, or the child's quantity for fKu1 1
};

// A label: position and size in millimetres from the band's corner (width 0: the width
// follows the text; height 0: 4.2 in the title and heading bands, 4.0 in the row band, 4.2
// for fixed widths of the B4 forms' rows), right-aligned or left.
struct ListLabel {
    const char *name;
    ListValue value;
    const char *source; // the caption (UTF-8) or the field name
    double left, top, width;
    bool right = false;
    double height = 0;
};

// One of the twelve forms.
struct ListForm {
    const char *className;
    bool b4; // landscape, one column, every field
    int rightMargin; // 0.1 mm
    int designWidth; // 0.1 mm: the paper the date and page were placed for
    // Band heights in pixels of the 96-dpi screen the forms were designed on.
    int titleHeight, headingHeight, rowHeight;
    std::span<const ListLabel> title, heading, row;
};

// A list kind of the 帳票 menu (5 … 19) and what the print dialog and the list take of it.
struct MasterListKind {
    int kind;
    const char *menuCaption;
    const char *dialogCaption;
    const char *jobTitle; // first part; "ﾏｽﾀﾘｽﾄ'" follows
    int rangeLength; // characters of the range boxes
    const ListForm *a4;
    const ListForm *b4; // null: A4 only
    const char *session;
    const char *alias;
    const char *table;
    const char *keyField; // the range is on this field, the first of the key
    // The generic code list: the title, the code and name fields and the name heading.
    const char *title = nullptr;
    const char *codeField = nullptr;
    const char *nameField = nullptr;
    const char *nameHeading = nullptr;
};

// The kind, or null for a number outside 5 … 19.
const MasterListKind *FindMasterListKind(int kind);
// The range's upper bound when the to-box is empty: 9999, for the set list 99999.
int MasterListWholeRange(int kind);

// A label's measure in 0.1 mm: millimetres to whole design pixels at 96 dpi.
double DesignTenthMm(double millimetres);
double DesignPixelsToTenthMm(int pixels);

// Where the rows of a list go on a page, in device pixels.
struct ListGeometry {
    int left = 0; // the left margin
    int right = 0; // the page width less the right margin
    int columnGap = 0;
    int columnWidth = 0;
    int rowHeight = 0;
    int rowsTop = 0; // below the title and the headings
    int rowLimit = 0; // the page height less the bottom margin; a row ends above it
    int columnLeft(int column) const { return left + (column - 1) * (columnWidth + columnGap); }
    // The rows that fit one column.
    int rowsPerColumn() const;
};
ListGeometry ListPageGeometry(const ListForm &form, int pageWidth, int pageHeight, int dpiX,
                              int dpiY, int columns);
// The size at which a landscape form prints on paper narrower than it was designed for (the
// printer has no B4): the whole form, scaled to the paper's width in its proportions; 1 where
// it fits, and for the A4 forms.
double ListPageScale(const ListForm &form, int pageWidth, int dpiX);

// The range condition of the title: "[範囲指定：全件" for the whole table (0 to
// wholeRange), else "[範囲指定：" from " ～ " to; then "  件数：" count "]".
QString ListConditionText(int from, int to, int wholeRange, int count);

// A list form at run time: the form's labels, the records of the kind's table over the code
// range, and the page loop. Created, prepared and run once by the print dialog.
class TFrmQrList : public TFrmQr0 {
    Q_OBJECT
public:
    TFrmQrList(const MasterListKind &kind, bool b4, QObject *parent = nullptr);
    ~TFrmQrList() override;

    const MasterListKind &Kind;
    const ListForm &Form;
    int Columns = 1;
    int Column = 1;
    ListGeometry Geometry;

    // Opens the kind's table over from..to (`to` 0 becomes the whole range, in the caller's
    // variable too), fills the condition and keeps the column count. False, with nothing
    // prepared, when the range holds no record.
    bool Prepare(int &from, int &to, int columns);
    // Lays out and draws every page to the printer or the preview; leaves Tag 0 (done), 1
    // (cancelled) or 4 (print asked for from the preview). A page too short for one row is
    // refused with a message.
    void Execute();

    void DrawPageHeader(int y);
    // Draws the current record's row at y; returns whether the record is done (the set list
    // draws a set's first record twice: its set line, then its child line).
    bool DrawDetailRow(int y);
    void DrawBandRule(int y);
    // Draws the labels of one band at y in the current column.
    void DrawBandControls(int band, int y);
    void NextPage();

    // The label of that name, or null.
    TZMQRLabel *Label(const QString &name) const;
    // The record count the condition shows.
    int RecordCount = 0;

    enum Band { TitleBand, HeadingBand, RowBand };

private:
    struct BandLabels {
        std::vector<std::unique_ptr<TZMQRLabel>> labels;
        std::vector<const ListLabel *> defs;
    };
    void makeLabels();
    void fillRow(bool setLine);
    QString valueOf(const ListLabel &def, bool setLine);
    // The field of the row whose key is code, blank when there is none.
    QString lookup(Table &table, const QVariant &code, const char *field);
    void drawRule(int y, bool scaled);
    bool drawing() const;
    void releaseTables();

    BandLabels bands_[3];
    Table rows_;
    Table groups_, formulas_, items_;
    bool prepared_ = false;
    std::unique_ptr<print::ScaledCanvas> scaled_; // the page drawn smaller, see ListPageScale
    std::optional<int> lastSet_; // the set code of the row before, for the whole run
};
