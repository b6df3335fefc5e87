#pragma once

#include "masters/ItemCodeTools.h"

#include <QList>
#include <QStringList>

#include <functional>

// The item clipboard of the item master window (temphin.dat) with cut, copy and paste of whole
// items, and the item undo that replays the logs of the last item action (hinundo1.dat and
// setundo1.dat) and leaves their inverses in their place, so that a second undo redoes.
// They work on the item master in use through components of their own; each is one
// transaction, so an error leaves items, set rows and the former files as they were.
class TFrmDbm;

namespace hin {

// Cut (or copy) of the items of the codes, in code order: each to the clipboard with its
// picture. A cut logs each item (kind '0'), the children of each set item (kind '2') and
// their set rows and memberships (kind 0; the rows of a cut set item once), then deletes the
// items with their set links. A copy empties the logs.
void CutItems(TFrmDbm &dbm, const QList<int> &codes, bool cut);

// Items on the clipboard (0 when it is missing or empty) and their codes.
QList<int> ClipboardCodes();

// The fields a paste can copy, by the check boxes of 複写項目 in their order.
struct PasteField {
    const char *box;
    const char *caption;
    const char *field;
};
extern const PasteField PasteFields[21];

// The checks of the paste dialog on the typed target code: none when it may run.
std::optional<Refusal> CheckPasteTarget(const QString &text);

// The last target code the clipboard needs from target on (spacing kept or one after
// another) and the last code of the target's classification.
std::pair<int, int> PasteReach(int target, bool keepSpacing);

struct PasteOptions {
    int target = 0;
    bool keepSpacing = false;
    QStringList fields; // the fields of the ticked boxes
};
// Pastes the clipboard from the target on, up to the end of its classification; returns the
// last code written (0 when nothing was pasted). An overwritten item is logged (kind '2')
// with the removal of its set rows (kind 0); each added item is logged (kind '1'); a pasted
// set item gets copies of its source's rows (kind 1), read before anything is overwritten.
int PasteItems(TFrmDbm &dbm, const PasteOptions &options);

// The item undo: replays hinundo1.dat (added items deleted, gone items re-created, changed
// ones written back) and setundo1.dat, then their inverses take their places. Nothing when
// the item log is missing.
void UndoItemAction();

} // namespace hin
