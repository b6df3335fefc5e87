/*
 * Gives the engine tests a database of their own, a data module running on it and a recorder in
 * place of the windows. SetUp creates the tables in a folder named after the test, then builds dbm
 * on that folder and connects it to host. The writing helpers store rows directly, without the
 * engine, so totals and amounts stay as given until a test calls an engine method. The reading
 * helpers open the table anew and so see what was stored, not what a record being edited holds.
 */
#pragma once

#include "FixedPrinter.h"

#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "platform/db/Db.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

// What the engine asked of the windows.
struct RecordingHost : TFrmDbm::EngineHost {
    void ShowWarning(const QString &text, bool yesButton, bool beep) override
    {
        warnings << text;
        lastYesButton = yesButton;
        lastBeep = beep;
    }
    // The test sets the answer beforehand through factorAnswer; its starting value 0 plays the
    // cancelled dialog.
    int ChooseFactor(const FactorChoice &choice) override
    {
        choices.push_back(choice);
        return factorAnswer;
    }
    void CoverChanged(const QString &key) override { coversChanged << key; }
    void MarkLevelNode(const QString &, int level, int value) override
    {
        marks.emplace_back(level, value);
    }
    QList<int> SummaryLevels(const QString &) override { return summaryLevels; }

    QStringList warnings;
    bool lastYesButton = false;
    bool lastBeep = false;
    std::vector<FactorChoice> choices;
    int factorAnswer = 0;
    QStringList coversChanged;
    std::vector<std::pair<int, int>> marks;
    QList<int> summaryLevels;
};

using FieldValues = std::initializer_list<std::pair<const char *, QVariant>>;

// Every table of the catalog in one fresh folder, the data module's three aliases on it, the
// settings record open as at run time, and helpers that write and read rows directly.
class EngineTest : public ::testing::Test {
protected:
    static constexpr const char *Key = "FrmMis";

    void SetUp() override
    {
        folder = testsupport::freshDir(
            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        for (const CatalogTable &t : tableCatalog()) {
            Database::CreateTable(folder, t.def);
            if (t.fixedRows.isEmpty())
                continue;
            Table table(folder, t.def.fileName);
            table.Open();
            for (const QVariantList &row : t.fixedRows) {
                table.Append();
                for (int i = 0; i < row.size(); ++i) {
                    // A null cell is left alone, so its field keeps what Append gave it.
                    if (!row[i].isNull())
                        table.Fields(i).SetValue(row[i]);
                }
                table.Post();
            }
        }
        // The work folder keeps its write-ahead log as at run time; the connection made while
        // creating the tables goes, so that the data module's alias makes the next one.
        Database::DropUnusedConnections();
        dbm = std::make_unique<TFrmDbm>();
        dbm->PointAtFolders(folder, folder, folder);
        dbm->TblDrv.Open();
        // dbm keeps a plain pointer to host. As host is declared after dbm it would be destroyed
        // first, so dbm has to be gone before the members are; TearDown sees to that.
        dbm->Host = &host;
    }

    void TearDown() override
    {
        // These are globals that outlive the test. The composite tests set TanSyo to 0, for
        // example, and the next test must start from 1.
        GSyori = 1;
        TanSyo = 1;
        // The data module goes first: while its tables are open their connections are in use and
        // would not be dropped.
        dbm.reset();
        Database::DropUnusedConnections();
    }

    // ---- Writing rows

    void addRow(const char *table, FieldValues values)
    {
        Table t(folder, QString::fromLatin1(table));
        t.Open();
        t.Append();
        for (const auto &[name, value] : values)
            t.FieldByName(QString::fromLatin1(name)).SetValue(value);
        t.Post();
    }

    // Changes fields of the row with that primary key.
    void setRow(const char *table, const QVariantList &key, FieldValues values)
    {
        Table t(folder, QString::fromLatin1(table));
        t.Open();
        // A missing row fails the test but ends only this helper; the calling test runs on.
        ASSERT_TRUE(t.FindKey(key)) << table;
        t.Edit();
        for (const auto &[name, value] : values)
            t.FieldByName(QString::fromLatin1(name)).SetValue(value);
        t.Post();
    }

    // A cover with tax rate 10, rounding half up everywhere and price rate 100.
    void cover(FieldValues values = {}, const char *key = Key)
    {
        addRow("Z9KENMEI.DB",
               {{"fMisNo", key},
                {"fKinHa", 1},
                {"fTaniPer", 1},
                {"fZRitsu", 10},
                {"fZHasu", "1"},
                {"fHasu", 1},
                {"fTRitsu", 100},
                {"fNyuKu", 0},
                {"fZSyori", "2"}});
        // Given values go in as a second write, so they override the defaults and a field may
        // appear in both.
        if (values.size() > 0)
            setRow("Z9KENMEI.DB", {key}, values);
    }

    void level(int number, int parent, FieldValues values = {}, const char *key = Key)
    {
        addRow("Z9KBN.DB", {{"fMisNo", key}, {"fKouNo", number}, {"fOKouNo", parent}, {"fFLG", 1}});
        if (values.size() > 0)
            setRow("Z9KBN.DB", {key, number}, values);
    }

    // A line: its code, kind and the fields given.
    void line(int levelNumber, int row, const QString &code, int kind, FieldValues values = {},
              const char *key = Key)
    {
        addRow("Z9MEISAI.DB",
               {{"fMisNo", key},
                {"fKouNo", levelNumber},
                {"fGyoNo", row},
                {"fHinCD", code},
                {"fGyoKu", kind}});
        if (values.size() > 0)
            setRow("Z9MEISAI.DB", {key, levelNumber, row}, values);
    }

    // An item line with amount and cost amount (and its material columns, as posting does).
    void item(int levelNumber, int row, const char *amount, const char *cost = "0",
              FieldValues values = {})
    {
        // The item has an amount but no quantity or price unless values supplies them, which
        // matters once the engine works the amount out anew.
        line(levelNumber, row, QStringLiteral("1001"), 0,
             {{"fKin", amount},
              {"fGen", Fixed::parse(cost).toDouble()},
              {"fZai", Fixed::parse(amount).toDouble()},
              {"fZGen", Fixed::parse(cost).toDouble()},
              {"fHinsyu", 100}});
        if (values.size() > 0)
            setRow("Z9MEISAI.DB", {Key, levelNumber, row}, values);
    }

    // A line standing for a level, with its quantities.
    void levelRow(int levelNumber, int row, int subLevel, const char *quantity = "1",
                  const char *costQuantity = "1")
    {
        // Kind 0 is shared with items. A level row differs by its code, which is the sublevel's
        // number.
        line(levelNumber, row, QString::number(subLevel), 0,
             {{"fMSu", quantity}, {"fGSu", costQuantity}, {"fMei", QStringLiteral("工事")}});
    }

    void sumLine(int levelNumber, int row, LineKind kind, int first, int last)
    {
        // Subtotal and tax lines use fMSu and fGSu for the first and last row covered, not for
        // quantities.
        line(levelNumber, row,
             kind == LineKind::Tax ? QStringLiteral("91002") : QStringLiteral("91001"), int(kind),
             {{"fMSu", QString::number(first)}, {"fGSu", QString::number(last)}});
    }

    // ---- Reading rows

    QVariant value(const char *table, const QVariantList &key, const char *field)
    {
        Table t(folder, QString::fromLatin1(table));
        t.Open();
        // A missing row yields a telling text instead of a null, so it can't pass for a row whose
        // field is empty.
        if (!t.FindKey(key))
            return QStringLiteral("<no row>");
        return t.FieldByName(QString::fromLatin1(field)).Value();
    }

    bool exists(const char *table, const QVariantList &key)
    {
        Table t(folder, QString::fromLatin1(table));
        t.Open();
        return t.FindKey(key);
    }

    // A number field or a number text of a row, as Fixed.
    Fixed number(const char *table, const QVariantList &key, const char *field)
    {
        const QVariant v = value(table, key, field);
        // Null and empty text both count as Fixed(). Other text is parsed as written, while
        // numeric fields pass through double.
        if (v.isNull())
            return Fixed();
        if (v.typeId() == QMetaType::QString)
            return v.toString().isEmpty() ? Fixed() : Fixed::parse(v.toString());
        return Fixed::fromDouble(v.toDouble());
    }
    Fixed lineNumber(int levelNumber, int row, const char *field)
    {
        // Bound to Key; rows of another estimate are read with number().
        return number("Z9MEISAI.DB", {Key, levelNumber, row}, field);
    }
    Fixed levelNumber(int levelNumber, const char *field)
    {
        return number("Z9KBN.DB", {Key, levelNumber}, field);
    }
    Fixed coverNumber(const char *field) { return number("Z9KENMEI.DB", {Key}, field); }

    int rowCount(const char *table, const QVariantList &range = {})
    {
        Table t(folder, QString::fromLatin1(table));
        t.Open();
        // The range is a leading part of the key: {Key, 0} counts one level's rows, {Key} the
        // whole estimate, and an empty list the whole table.
        if (!range.isEmpty())
            t.SetRange(range, range);
        return t.RecordCount();
    }

    QString folder;
    std::unique_ptr<TFrmDbm> dbm;
    RecordingHost host;
};

// Inline so that several test sources can include the header. Expected amounts written as decimal
// text stay clear of double rounding.
inline Fixed F(const char *text)
{
    return Fixed::parse(text);
}
