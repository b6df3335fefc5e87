#pragma once

#include <QString>

// Where the estimate window and the two guide windows meet. The guides (code guide TFrmGid,
// material guide TFrmGid2) live with the masters, the estimate window above them; neither
// includes the other's window class. Each side registers itself here while it exists and
// the other side finds it empty otherwise, and then simply does without it.
namespace guide {

// The code guide (TFrmGid) as an estimate window drives it.
class CodeGuideLink {
public:
    virtual ~CodeGuideLink() = default;
    virtual int ListKind() const = 0; // CodeListKind: 0 customers … 9 groups
    virtual void SetListKind(int kind) = 0;
    virtual void ShowCodeList() = 0; // switch to the list of ListKind(); nothing when shown
    virtual bool IsShown() const = 0;
    virtual void ShowWithoutActivating() = 0;
    virtual void HideGuide() = 0;
    virtual void FocusTiles() = 0; // F1 in a field that has a list
};

// The material guide (TFrmGid2) as an estimate window drives it.
class MaterialGuideLink {
public:
    virtual ~MaterialGuideLink() = default;
    // 0 the classification list, 1..90 the items of a classification, 1001..90999 an item.
    virtual void GoToCode(int code) = 0;
    // Part-number look-up: the text goes into the search box and the search runs. Returns
    // the item code when exactly one item remains and its part number equals the text
    // ignoring letter case; otherwise 0 and the result stays on view for a pick.
    virtual int LookUpPartNumber(const QString &text) = 0;
    virtual bool ShowsClassList() const = 0;
    virtual bool IsShown() const = 0;
    virtual void ShowWithoutActivating() = 0;
    virtual void HideGuide() = 0;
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
    // the focus on as its fields do. A pick into another column than the list's writes
    // nothing. False when the current line refuses the pick for its code or line kind (a kind
    // or supplier on a level row, a supplier on a tax, subtotal or note line): the guide keeps
    // the focus then.
    virtual bool PutCodePick(int listKind, const QString &code, const QString &name) = 0;
    // A pick in the material guide: the item code goes into the code column of the current
    // line (validated and completed as if typed), then the column-entry handling runs.
    virtual void PutItemPick(int itemCode) = 0;
};

CodeGuideLink *codeGuide();
void setCodeGuide(CodeGuideLink *link);
MaterialGuideLink *materialGuide();
void setMaterialGuide(MaterialGuideLink *link);
PickTarget *pickTarget(); // the active estimate window, or empty
void setPickTarget(PickTarget *target);

} // namespace guide
