/*
 * Gives the item tests a data module on an installation of their own, helpers that add classes,
 * items and set rows, and readers for checking the result. The readers open a new table component
 * on each call, so they show what was posted and leave the cursors of the code under test alone.
 */
#pragma once

#include "core/DataModuleFixture.h"
#include "platform/db/DbError.h"

#include <QStringList>

#include <utility>
#include <vector>

// A fresh installation with the data module on it and the default item master in use; rows
// are added through components of the test's own.
class ItemTablesFixture : public DataModuleFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the data module is built on the installation it
        // prepares.
        DataModuleFixture::SetUp();
        setUpEarlierRun();
        dbm = dataModuleOnInstallation();
        dbm->TblDrv.Open();
    }

    void TearDown() override
    {
        // The module goes before the base fixture takes down what it was built on.
        dbm.reset();
        DataModuleFixture::TearDown();
    }

    void addClass(int code, int kind, const QString &name = {})
    {
        addRow(folders.items, QStringLiteral("Z9HIMST.DB"),
               {{"fCD", code},
                {"fHinsyu", kind},
                {"fMei", name.isEmpty() ? QStringLiteral("分類%1").arg(code) : name}});
    }

    void addItem(int code, const QVariantMap &more = {})
    {
        QVariantMap values {{"fCD", code}, {"fMei", QStringLiteral("品%1").arg(code)}};
        // The extra values are laid over the defaults, so a test can replace the name too.
        for (auto it = more.begin(); it != more.end(); ++it)
            values.insert(it.key(), it.value());
        addRow(folders.items, QStringLiteral("Z9HINMEI.DB"), values);
    }

    void addSetRow(int parent, int row, int child, double quantity = 1)
    {
        // The second pair of codes starts out equal to the first.
        addRow(folders.items, QStringLiteral("Z9HINSET.DB"),
               {{"fCD", parent},
                {"fGyo", row},
                {"fHinCD", child},
                {"fbai", quantity},
                {"foCD", parent},
                {"foHinCD", child},
                {"fKu1", 0}});
    }

    // The set rows as (set, row, child), in key order.
    std::vector<std::tuple<int, int, int>> setRows() const
    {
        Table t(folders.items, QStringLiteral("Z9HINSET.DB"));
        t.Open();
        std::vector<std::tuple<int, int, int>> rows;
        for (t.First(); !t.Eof(); t.Next())
            rows.emplace_back(t.FieldByName("fCD").AsInteger(), t.FieldByName("fGyo").AsInteger(),
                              t.FieldByName("fHinCD").AsInteger());
        return rows;
    }

    QString setFlag(int code) const { return itemField(code, "fSetFlg").toString(); }

    QVariant itemField(int code, const char *field) const
    {
        Table t(folders.items, QStringLiteral("Z9HINMEI.DB"));
        t.Open();
        if (!t.FindKey({code}))
            return QStringLiteral("<none>");
        return t.FieldByName(field).Value();
    }

    QList<int> itemCodes() const
    {
        Table t(folders.items, QStringLiteral("Z9HINMEI.DB"));
        t.Open();
        QList<int> codes;
        for (t.First(); !t.Eof(); t.Next())
            codes.append(t.FieldByName("fCD").AsInteger());
        return codes;
    }

    std::unique_ptr<TFrmDbm> dbm;
};
