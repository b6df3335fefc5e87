#pragma once

#include "core/Fixed.h"
#include "platform/db/Table.h"

#include <QString>
#include <QVariantMap>

#include <stdexcept>
#include <utility>

namespace testsupport {

// Writes the rows of one estimate straight into the work tables of a folder: its cover, its
// levels and its item lines, each with the fields the reports and exports read and the values
// given on top.
class EstimateRows {
public:
    EstimateRows(QString folder, QString key) : folder_(std::move(folder)), key_(std::move(key)) { }

    void addCover(const QVariantMap &values) const
    {
        QVariantMap v {{"fMisNo", key_}};
        v.insert(values);
        add(QStringLiteral("Z9KENMEI.DB"), v);
    }

    void setCover(const QVariantMap &values) const
    {
        Table t(folder_, QStringLiteral("Z9KENMEI.DB"));
        t.Open();
        if (!t.FindKey({key_}))
            throw std::runtime_error("no cover");
        t.Edit();
        for (auto it = values.begin(); it != values.end(); ++it)
            t.FieldByName(it.key()).SetValue(it.value());
        t.Post();
    }

    // A level in use, printed, with print header 0 and layout 0.
    void addLevel(int level, int parent, const QVariantMap &values = {}) const
    {
        QVariantMap v {{"fMisNo", key_}, {"fKouNo", level}, {"fOKouNo", parent}, {"fFLG", 1},
                       {"fPNo", 0},      {"fPrtFlg", 0},    {"fLayout", 0}};
        v.insert(values);
        add(QStringLiteral("Z9KBN.DB"), v);
    }

    // A line of the given code, with the values given on top of its key.
    void addLine(int level, int row, const QString &code, const QVariantMap &values = {}) const
    {
        QVariantMap v {
            {"fMisNo", key_}, {"fKouNo", level}, {"fGyoNo", row}, {"fHinCD", code}, {"fGyoKu", 0}};
        v.insert(values);
        add(QStringLiteral("Z9MEISAI.DB"), v);
    }

    // An item line of code 1001 in 個: quantity × price = amount.
    void addItemLine(int level, int row, const QString &name, const QString &quantity,
                     const QString &price, const QVariantMap &values = {}) const
    {
        const Fixed amount = Fixed::parse(quantity) * Fixed::parse(price);
        QVariantMap v {{"fMei", name},     {"fMSu", quantity},
                       {"fGSu", quantity}, {"fTani", QStringLiteral("個")},
                       {"fMTan", price},   {"fKin", amount.toString()},
                       {"fTeiKin", 0}};
        v.insert(values);
        addLine(level, row, QStringLiteral("1001"), v);
    }

private:
    void add(const QString &table, const QVariantMap &values) const
    {
        Table t(folder_, table);
        t.Open();
        t.Append();
        for (auto it = values.begin(); it != values.end(); ++it)
            t.FieldByName(it.key()).SetValue(it.value());
        t.Post();
    }

    QString folder_;
    QString key_;
};

} // namespace testsupport
