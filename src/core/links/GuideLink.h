#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QFont;
class QWidget;

// Where the estimate window, the main window and the two guide windows meet. The guides
// (code guide TFrmGid, material guide TFrmGid2) live with the masters, the estimate window
// and the main window above them; none includes another's window class. A guide registers
// itself here while it exists and the other side finds it empty otherwise, and then simply
// does without it.
namespace guide {

// What the main window and the settings dialog need of either guide window.
class GuideWindow {
public:
    virtual ~GuideWindow() = default;
    virtual QWidget *Window() = 0;
    virtual bool IsShown() const = 0;
    virtual void ShowWithoutActivating() = 0;
    virtual void HideGuide() = 0;
    // Font, grid background, text and selected-text colours (an invalid colour keeps the
    // current one); then the code column is fitted, the rows are resized to the font and
    // the list is repainted.
    virtual void ApplyLook(const QFont &font, QColor text, QColor background, QColor selectedText)
        = 0;
    virtual int ColumnCount() = 0; // columns of the material guide's grid
    virtual void SetColumnCount(int) { } // the material guide's stored column count
    // The guide's list, closed while the master folder or the item master in use moves.
    virtual void CloseList() = 0;
    virtual void ReopenList() = 0;
};

// The code guide (TFrmGid) as an estimate window drives it.
class CodeGuideLink : public GuideWindow {
public:
    virtual int ListKind() const = 0; // CodeListKind: 0 customers … 9 groups
    virtual void SetListKind(int kind) = 0;
    virtual void ShowCodeList() = 0; // switch to the list of ListKind(); nothing when shown
    virtual void FocusTiles() = 0; // F1 in a field that has a list
    // When the guide is shown on the list of that kind, its current row becomes the code's.
    virtual void GoToListCode(int /*kind*/, int /*code*/) { }
};

// The material guide (TFrmGid2) as an estimate window drives it.
class MaterialGuideLink : public GuideWindow {
public:
    // 0 the classification list, 1..90 the items of a classification, 1001..90999 an item.
    virtual void GoToCode(int code) = 0;
    // Part-number look-up: the text goes into the search box and the search runs. Returns
    // the item code when exactly one item remains and its part number equals the text
    // ignoring letter case; otherwise 0 and the result stays on view for a pick.
    virtual int LookUpPartNumber(const QString &text) = 0;
    virtual bool ShowsClassList() const = 0;
    virtual void FocusList() = 0; // F1 in the code column
    // F5 in the code column while its code came from the guide: the guide's tile button.
    virtual void ClickTiles() { }
    // Items were added or changed in the item master in use (automatic registration): the
    // guide reads its open item list and class lists again.
    virtual void ItemsChanged() { }
};

// The active estimate window as the guides write into it.
class PickTarget {
public:
    virtual ~PickTarget() = default;
    // A pick in the code guide: the list kind it came from, the code and the name of the
    // picked row. The window writes into the field that list belongs to (header codes for
    // kinds 0, 1, 6 and 9, the texts of the cover or the current line otherwise) and moves
    // the focus on as its fields do. A pick into another column than the list's, or while the
    // user does not stand in that cell (another control active, the grid choosing lines),
    // writes nothing. False when the current line refuses the pick for its code or line kind (a
    // kind or supplier on a level row, a supplier on a tax, subtotal or note line): the guide keeps
    // the focus then.
    virtual bool PutCodePick(int listKind, const QString &code, const QString &name) = 0;
    // A pick in the material guide: the item code goes into the code column of the current
    // line (validated and completed as if typed), then the column-entry handling runs. Only
    // while the user stands in the code cell of a line being entered; elsewhere nothing is
    // written and the answer is false: the guide keeps the focus.
    virtual bool PutItemPick(int itemCode) = 0;
};

namespace detail {
inline CodeGuideLink *code = nullptr;
inline MaterialGuideLink *material = nullptr;
inline PickTarget *target = nullptr;
} // namespace detail

// The one registry of the guide windows: empty while the guide does not exist.
inline CodeGuideLink *codeGuide()
{
    return detail::code;
}
inline void setCodeGuide(CodeGuideLink *link)
{
    detail::code = link;
}
inline MaterialGuideLink *materialGuide()
{
    return detail::material;
}
inline void setMaterialGuide(MaterialGuideLink *link)
{
    detail::material = link;
}
inline PickTarget *pickTarget() // the active estimate window, or empty
{
    return detail::target;
}
inline void setPickTarget(PickTarget *target)
{
    detail::target = target;
}

// The makers of the guide windows, each making its window owned by the given main window
// (and registered above). The guide units install them before the main window is created;
// while a maker is missing its guide is never made and the main window's command that shows
// it stays disabled.
inline std::function<CodeGuideLink *(QWidget *owner)> CodeGuideMaker;
inline std::function<MaterialGuideLink *(QWidget *owner)> MaterialGuideMaker;

} // namespace guide
