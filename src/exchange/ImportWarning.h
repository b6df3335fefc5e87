#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class Field;

namespace exchange {

// The values of one import run that their fields could not take as the file gave them, each
// with where it went and what the field holds instead, told in one warning at the run's end.
class ImportWarning {
public:
    enum class Decimals {
        Entry, // a figure is rounded to the decimals a typed one is
        Stored, // to those the field keeps (a file of the program's own stored values)
        NumericBox, // to the numeric box's three, where the field keeps as many (the line import)
    };
    // The value read for the field brought into the field's declared rule (dbdomain::bring):
    // kept when it fits, rounded, a text cut to the width, else the field's default (0 for a
    // number); a change is noted under place ("ﾌｧｲﾙ 3 行目", "品名ｺｰﾄﾞ 1001").
    QVariant bring(const Field &field, const QVariant &value, const QString &place,
                   Decimals decimals = Decimals::Entry);
    // A value read as no figure at all for a number field (NaN, INF, a word): its 0, noted.
    QString noFigure(const Field &field, const QString &read, const QString &place);
    // A value the road replaced by what it gives in its place, said as `note` under place.
    void replaced(const QString &place, const QString &note) { entries_ << Entry {place, note}; }
    bool isEmpty() const { return entries_.isEmpty(); }
    qsizetype size() const { return entries_.size(); }
    // The warning; empty when every value was kept as it was read.
    QString text() const;

private:
    struct Entry {
        QString place, note;
    };
    QList<Entry> entries_;
};

} // namespace exchange
