#pragma once

#include "core/Fixed.h"

#include <QList>
#include <QString>

class Table;
class TFrmDbm;

// What the estimate exports share: the walk over an estimate's levels in use and their lines,
// and the values the chosen cover and line items write.

// One chosen item of the export dialog's lists: the label it is headed with and the field it
// writes (an item without a field writes nothing).
struct ExportItem {
    QString label;
    QString field;
    friend bool operator==(const ExportItem &, const ExportItem &) = default;
};

// What the estimate window shows of its cover, which the exports write instead of the codes.
struct ExportWindowTexts {
    QString submissionDate; // 提出日付: era, year, 年, month, 月, day, 日 as the entries show them
    QString rounding; // 端数 (fHasu)
    QString orderStatus; // 受注区分 (fJyuKu)
    QString taxHandling; // 消費税処理 (fZSyori)
    QString taxRounding; // 消費税端数 (fZHasu)
    QString ownCompany; // 自社名 (fSyaCD)
    QString priceBasis; // 単価区分 (fTanKu)
};

// The cover's amounts the exports write: with tax handling 1 the tax is added to the amount
// (rounded to whole yen by the cover's tax rounding); otherwise the amount includes the stored
// tax.
struct ExportCoverAmounts {
    Fixed net; // 税抜金額 (fKin)
    Fixed tax; // 消費税 (fZei)
    Fixed gross; // 税込金額 (fGenka)
};
ExportCoverAmounts ExportAmountsOf(Table &cover);

// The estimate walk: the data module's cover table on the estimate, its levels in use in their
// order (the renumbered print order when the settings say "0", else by parent level) and the
// line table ranged level by level. The supplier table is opened for the supplier names and
// given back as it was; every table is closed and the level table's order and filter cleared
// when the walk ends, also when an error ends it. The caller has run ClearFlagsByAncestors on
// the estimate first, so that a level below one out of use is out of use too.
class EstimateWalk {
public:
    EstimateWalk(TFrmDbm &dbm, const QString &key);
    ~EstimateWalk();
    EstimateWalk(const EstimateWalk &) = delete;
    EstimateWalk &operator=(const EstimateWalk &) = delete;

    Table &cover() const;
    Table &levels() const;
    Table &lines() const;
    // Moves to the next level in use (the first on the first call) and ranges the lines to it
    // in line-number order; false after the last.
    bool nextLevel();
    // 1 for the first level of the walk, 2 for the next, ...
    int levelNumber() const { return levelNumber_; }
    // The name of a supplier code; empty when there is none.
    QString supplierName(const QString &code) const;
    ExportCoverAmounts coverAmounts() const;

private:
    void release();

    TFrmDbm &dbm_;
    QString key_;
    bool supplierWasOpen_ = false;
    bool started_ = false;
    int levelNumber_ = 0;
};

// The value of a chosen cover item: the field's text, or what the window shows for the coded
// fields, or one of the computed amounts (given as `amountText` makes them).
QString ExportCoverValue(Table &cover, const QString &field, const ExportWindowTexts &texts,
                         const ExportCoverAmounts &amounts, QString (*amountText)(Fixed));

// Whether a line stands for a sub-level (its code, a whole number, is below 1000); a code that
// is no whole number is refused with the system's conversion message.
bool ExportLineIsLevelRow(Table &lines);

// The value of a chosen line item: the supplier's name for fHatMei, "0" for the eight price and
// factor items of a line that stands for a sub-level, else the field's text as the table gives
// it (empty for a null).
QString ExportLineValue(EstimateWalk &walk, const QString &field, bool levelRow);

// A quantity, price or amount text of the tables as a number: an empty text is 0, any other
// text that is no number is refused with the system's message.
Fixed ExportNumberOf(Table &table, const QString &field);
