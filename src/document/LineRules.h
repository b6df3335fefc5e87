#pragma once

#include "core/LineVocabulary.h"

#include <QString>

class DataSet;

// Rules of the line being entered (the current row of the lines table), whatever shows it.

// The cost quantity fGSu takes the estimate quantity fMSu just entered, unless its column is
// shown and holds a figure of the user's own.
void FollowEstimateQuantity(DataSet &line, bool costQuantityShown);

// A line about to be stored: under the estimate's key and the level, every empty number 0
// (the figures kept as text too), and fSHin the number its code fHinCD stands for.
void CompleteLineForStore(DataSet &line, const QString &key, int level);

// The factor number fKake1 (1 to 5) puts that factor of the line into fKake; any other number
// leaves fKake as it is.
void TakeNumberedFactor(DataSet &line);

// A price-text line shows a text in place of its unit price (fTanStr) or amount (fKinStr);
// its prices are 0, its tax-included price too, and its amounts follow from them. The text
// holds no more than the column's 12 bytes.
bool PriceTextFits(const QString &text);
void PutPriceText(DataSet &line, bool unitPrice, const QString &text);

// The line becomes a line of the kind; one that stops being a price-text line drops its texts,
// which would otherwise stay stored on the ordinary line it now is.
void PutLineKind(DataSet &line, LineKind kind);
