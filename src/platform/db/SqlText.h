#pragma once

#include <QString>

// Internal to the table layer: a statement text run again and again (a row's SELECT names
// every column). Connections find its prepared statement by the text's number instead of
// hashing the text each time; like texts get like numbers.
class SqlText {
public:
    SqlText() = default;
    explicit SqlText(QString text);
    const QString &text() const { return text_; }
    quint64 id() const { return id_; }
    bool isEmpty() const { return text_.isEmpty(); }

private:
    QString text_;
    quint64 id_ = 0;
};
