#pragma once

// The change of one material-summary row back into the estimate's lines: the name, unit
// price and cost of every line the row stands for.

#include "core/Fixed.h"

#include <QString>
#include <QStringList>

class TFrmDbm;

namespace summary {

struct ItemChange {
    int code = 0; // fHinCD
    int kind = 0; // fHinsyu: lines entered under another kind are not the row's
    Fixed oldPrice, oldCost; // the row's; lines at other prices are other rows
    Fixed newPrice, newCost;
    QString oldName, newName; // fMei is written only when the name changed
    bool lumpSum = false; // a lump-sum row stands for its lines at every price
    QStringList levels; // the summary's chosen levels; empty: every level
};

// Rewrites fMTan, fMGen (and fMei) of the estimate's lines that the row stands for, price-text
// lines excepted; their amounts are left to the recalculation that follows. One transaction;
// returns how many lines were written.
int ChangeSummaryItem(TFrmDbm &dbm, const QString &key, const ItemChange &change);

} // namespace summary
