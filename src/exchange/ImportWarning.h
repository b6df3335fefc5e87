#pragma once

#include <QList>
#include <QString>

namespace exchange {

// The values of one import run that their fields could not take as the file gave them, each
// with where it went and what the field holds instead, told in one warning at the run's end.
class ImportWarning {
public:
    // place: the line or item ("ﾌｧｲﾙ 3 行目", "品名ｺｰﾄﾞ 1001"); kept empty: the field is empty.
    void add(const QString &place, const QString &caption, const QString &read,
             const QString &kept);
    bool isEmpty() const { return entries_.isEmpty(); }
    qsizetype size() const { return entries_.size(); }
    // The warning; empty when every value was kept as it was read.
    QString text() const;

private:
    struct Entry {
        QString place, caption, read, kept;
    };
    QList<Entry> entries_;
};

} // namespace exchange
