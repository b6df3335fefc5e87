#pragma once

#include <QString>

#include <functional>

class DataSet;
class Table;
class TFrmDbm;

// The rules the item master window keeps when items and classifications are posted or
// deleted: the set links of Z9HINSET.DB, the code proposed for an inserted row and the move
// of a classification's items to another classification number. They work on the item
// master in use through the components of the data module handed in and show nothing.
namespace hin {

// The code proposed for a row inserted before item `before`: the code after the item that
// precedes it (the classification's first code when none does, or when that lies in another
// classification while one is chosen), never a code ending in 000; 0 when `before` is no item
// of allItems (the unranged item table) or nothing lies between.
int ProposeInsertCode(Table &allItems, int before, bool classChosen);

// The proposal after an insert at the row of insertBeforeCode (0: the table was empty): none
// for a row appended with the down arrow, before the first possible item 1001 or before the
// first code of a classification.
int InsertProposal(Table &allItems, int insertBeforeCode, bool appendedWithDown, bool classChosen);

// The set rows of set item `from` become those of `to` (fCD and foCD).
void RenumberSetParent(TFrmDbm &dbm, int from, int to);
// The set rows naming child `from` name `to` (fHinCD and foHinCD).
void RenumberSetChild(TFrmDbm &dbm, int from, int to);

// After an item row was posted: keeps Z9HINSET.DB in step with the change of the item's code
// and set flag ("1" set item, "2" child, "" neither). Returns true when the item became a set
// item (the set-item window is to open). The data module's set table is closed afterwards.
bool SetLinksAfterPost(TFrmDbm &dbm, int oldCode, const QString &oldFlag, int newCode,
                       const QString &newFlag);
// After an item row was deleted.
void SetLinksAfterDelete(TFrmDbm &dbm, int oldCode, const QString &oldFlag);

// Moving the items of classification oldClass to newClass (its code was changed): each item
// keeps its last three digits. An item of newClass already holding a target code would be
// replaced: confirmReplace is asked first with the number of such items, and when it answers
// false nothing changes and the answer is false. A replaced item goes with its set links; the
// moved items take theirs along, and the classification's own row takes the new code (and the
// other values of `edited`, the row as its edit holds them, when given). One transaction: an
// error or a kill leaves every table as it was or every table changed, never items under a
// classification that does not exist.
bool MoveClassItems(TFrmDbm &dbm, int oldClass, int newClass,
                    const std::function<bool(int)> &confirmReplace, DataSet *edited = nullptr);

// Deletes every item of the classification with its set links; returns how many went.
int DeleteClassItems(TFrmDbm &dbm, int classCode);

} // namespace hin
