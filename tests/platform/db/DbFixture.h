/*
 * Gives each database test its own folder, session and line table, and removes the session and its
 * idle connections afterwards. Tests fill the table with addLines, open components from lines() on
 * it and read them back with walk. The components reach the folder through the alias, so they
 * depend on the session that SetUp creates.
 */
#pragma once

#include "platform/db/Db.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

// A fresh folder behind alias WORK of session "TestSession", with a small line table laid
// out like the estimate lines (key fMisNo;fKouNo;fGyoNo and secondary indexes).
class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::freshDir(
            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        session = std::make_unique<Session>(QStringLiteral("TestSession"));
        QMap<QString, QString> params {{QStringLiteral("PATH"), folder},
                                       {QStringLiteral("JOURNAL"), QStringLiteral("WAL")}};
        session->AddAlias(QStringLiteral("WORK"), params);
        // The table is created straight in the folder, without the alias, and must exist before a
        // component from lines() is opened.
        Database::CreateTable(folder, linesDef());
    }

    void TearDown() override
    {
        // The session is destroyed first, so that the connections are dropped when the fixture no
        // longer holds one.
        session.reset();
        Database::DropUnusedConnections();
    }

    // The order of the fields matters to tests that address them by position: the three key fields
    // are 0 to 2, and fields added to a component start at 10.
    static TableDef linesDef()
    {
        TableDef def;
        def.fileName = QStringLiteral("Z9MEISAI.DB");
        def.fields = {
            {QStringLiteral("fMisNo"), FieldType::String, 12, false},
            {QStringLiteral("fKouNo"), FieldType::Short, 0, false},
            {QStringLiteral("fGyoNo"), FieldType::Short, 0, false},
            {QStringLiteral("fHinCD"), FieldType::String, 16, false},
            {QStringLiteral("fGyoKu"), FieldType::Short, 0, false},
            {QStringLiteral("fMei"), FieldType::String, 20, false},
            {QStringLiteral("fKin"), FieldType::String, 15, false},
            {QStringLiteral("fGen"), FieldType::Float, 0, false},
            {QStringLiteral("fZai"), FieldType::Float, 0, false},
            {QStringLiteral("fImage"), FieldType::Blob, 0, false},
        };
        IndexDef primary;
        primary.primary = true;
        primary.fields
            = {QStringLiteral("fMisNo"), QStringLiteral("fKouNo"), QStringLiteral("fGyoNo")};
        IndexDef ix2;
        ix2.name = QStringLiteral("MeiIX2");
        ix2.fields = {QStringLiteral("fMisNo"), QStringLiteral("fHinCD")};
        IndexDef ix5;
        ix5.name = QStringLiteral("MeiIX5");
        ix5.fields = {QStringLiteral("fMisNo"), QStringLiteral("fMei")};
        // Names that differ just in the case of their ASCII letters count as equal in this index.
        ix5.caseInsensitive = true;
        def.indexes = {primary, ix2, ix5};
        return def;
    }

    // Opens a component on the lines table of alias WORK.
    std::unique_ptr<Table> lines(const QString &index = {})
    {
        // The file name is spelled in lower case although the table was created in upper case, so
        // opening it relies on names matching regardless of case. The component is returned
        // closed, which lets a test add fields or handlers before Open.
        auto t
            = std::make_unique<Table>(QStringLiteral("WORK"), QStringLiteral("z9meisai.db"), index);
        t->SetSessionName(QStringLiteral("TestSession"));
        return t;
    }

    // Appends lines (key, level, row, code, name).
    void addLines(const QList<std::tuple<const char *, int, int, const char *, const char *>> &rows)
    {
        // A component of its own does the writing, so one that a test already has open does not
        // see the new rows before its Refresh.
        auto t = lines();
        t->Open();
        for (const auto &[key, level, row, code, name] : rows) {
            t->Append();
            t->FieldByName(QStringLiteral("fMisNo")).SetAsString(QString::fromUtf8(key));
            t->FieldByName(QStringLiteral("fKouNo")).SetAsInteger(level);
            t->FieldByName(QStringLiteral("fGyoNo")).SetAsInteger(row);
            t->FieldByName(QStringLiteral("fHinCD")).SetAsString(QString::fromUtf8(code));
            t->FieldByName(QStringLiteral("fMei")).SetAsString(QString::fromUtf8(name));
            t->Post();
        }
    }

    // The walk of a component: one text per record, fields joined by "/".
    static QStringList walk(DataSet &ds, const QStringList &fields)
    {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList values;
            for (const QString &f : fields)
                values << ds.FieldByName(f).AsString();
            out << values.join(QLatin1Char('/'));
        }
        return out;
    }

    QString folder;
    std::unique_ptr<Session> session;
};
