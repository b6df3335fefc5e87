/*
 * Tests three services of the data module: deleting all rows of an estimate, closing the tables of
 * a session and finding the folder of an alias. Each test gets its own TFrmDbm with sessions on
 * the fixture's folders. The deletion tests write rows with addRow, call the module and read the
 * files back through separate Table objects or rowCount, so the result does not rest on the
 * module's own components.
 */
#include "DataModuleFixture.h"

#include "core/ZMGlobals.h"
#include "support/CaseNames.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

// A data module whose sessions point at the installed folders, without the start-up.
class ZMTblTest : public DataModuleFixture {
protected:
    void SetUp() override
    {
        // The base class goes first because the module is built on what it prepares.
        DataModuleFixture::SetUp();
        dbm = dataModuleOnInstallation();
    }

    void TearDown() override
    {
        // Releases the module before the base class tears down the installation it works on.
        dbm.reset();
        DataModuleFixture::TearDown();
    }

    std::unique_ptr<TFrmDbm> dbm;
};

// ---- DeleteEstimateRows ------------------------------------------------------------------

// Rows of one estimate in every work table; counts[table in capitals][key] gets their number.
using RowCounts = QMap<QString, QMap<QString, int>>;
// Writes one cover, two levels, the given lines and memo pages, and three grid rows for the key.
// Lines are numbered from 1 and alternate between levels: of five lines, 1, 3 and 5 go to level 1,
// and 2 and 4 to level 0.
void addEstimate(const QString &work, const QString &key, int lines, const QList<int> &memoPages,
                 RowCounts *counts = nullptr)
{
    DataModuleFixture::addRow(work, QStringLiteral("Z9KENMEI.DB"), {{"fMisNo", key}});
    for (int level = 0; level < 2; ++level)
        DataModuleFixture::addRow(work, QStringLiteral("Z9KBN.DB"),
                                  {{"fMisNo", key}, {"fKouNo", level}});
    for (int line = 1; line <= lines; ++line)
        DataModuleFixture::addRow(work, QStringLiteral("Z9MEISAI.DB"),
                                  {{"fMisNo", key}, {"fKouNo", line % 2}, {"fGyoNo", line}});
    for (int page : memoPages)
        DataModuleFixture::addRow(work, QStringLiteral("Z9memo.db"),
                                  {{"fMisNo", key}, {"fPage", page}});
    for (int column = 1; column <= 3; ++column)
        DataModuleFixture::addRow(work, QStringLiteral("Z7Grid.DB"),
                                  {{"fMisNo", key}, {"fPHyo", 1}, {"fNo", column}});
    if (counts) {
        (*counts)[QStringLiteral("Z9KENMEI.DB")][key] = 1;
        (*counts)[QStringLiteral("Z9KBN.DB")][key] = 2;
        (*counts)[QStringLiteral("Z9MEISAI.DB")][key] = lines;
        // No entry of zero is made: the test counts only keys it meets in the table, and a map
        // with an extra key would not be equal.
        if (!memoPages.isEmpty())
            (*counts)[QStringLiteral("Z9MEMO.DB")][key] = int(memoPages.size());
        (*counts)[QStringLiteral("Z7GRID.DB")][key] = 3;
    }
}

class DeleteEstimateRowsTest : public ZMTblTest,
                               public ::testing::WithParamInterface<const char *> { };

// Keys whose names sort around one another; "FrmMis_1" has memo pages but no page 0.
TEST_P(DeleteEstimateRowsTest, DeletesEveryRowOfTheKeyAndNoOther)
{
    // Starts as the full contents; the deleted key is then taken out. For "FrmMis_zzz", which has
    // no rows, nothing is taken out and every row must survive.
    RowCounts expected;
    addEstimate(folders.work, QStringLiteral("FrmMis"), 5, {0, 1, 2}, &expected);
    addEstimate(folders.work, QStringLiteral("FrmMis_1"), 4, {1, 2}, &expected);
    addEstimate(folders.work, QStringLiteral("FrmMis_10"), 3, {0}, &expected);
    addEstimate(folders.work, QStringLiteral("FrmMis_2"), 2, {}, &expected);
    const QString key = QString::fromLatin1(GetParam());
    for (auto &byKey : expected)
        byKey.remove(key);

    dbm->DeleteEstimateRows(key);

    for (const CatalogTable *work : workTables()) {
        const QString name = work->def.fileName;
        Table t(folders.work, name);
        t.Open();
        // Counts rows by key over the whole table, so a lost row of a neighbouring key such as
        // "FrmMis_10" shows up just like one left behind.
        QMap<QString, int> rowsByKey;
        for (t.First(); !t.Eof(); t.Next())
            ++rowsByKey[t.FieldByName(QStringLiteral("fMisNo")).AsString()];
        EXPECT_EQ(rowsByKey, expected.value(name.toUpper())) << name.toStdString();
    }
    // The deletion must not leave these two tables open.
    EXPECT_FALSE(dbm->TblMei.Active());
    EXPECT_FALSE(dbm->TblMem.Active());
}

// The keys include one that is a prefix of the others, one without memo page 0, one without memo
// pages and one without any rows.
INSTANTIATE_TEST_SUITE_P(Keys, DeleteEstimateRowsTest,
                         ::testing::Values("FrmMis", "FrmMis_1", "FrmMis_2", "FrmMis_zzz"),
                         [](const auto &info) {
                             const auto &p = info.param;
                             return testsupport::caseName(p);
                         });

TEST_F(ZMTblTest, DeleteEstimateRowsIgnoresARangeLeftOnTheLines)
{
    addEstimate(folders.work, QStringLiteral("FrmMis"), 4, {0});
    addEstimate(folders.work, QStringLiteral("zzz"), 4, {0});
    dbm->TblMei.Open();
    // Restricts TblMei to the lines of "FrmMis". A deletion that kept this range would find no
    // lines of "zzz" and leave them behind.
    dbm->TblMei.SetRange({QStringLiteral("FrmMis")}, {QStringLiteral("FrmMis")});

    dbm->DeleteEstimateRows(QStringLiteral("zzz"));

    // Eight lines were written, four for each key, so four must remain.
    EXPECT_EQ(rowCount(folders.work, QStringLiteral("Z9MEISAI.DB")), 4);
    EXPECT_EQ(rowCount(folders.work, QStringLiteral("Z9KENMEI.DB")), 1);
}

// ---- CloseSessionTables ------------------------------------------------------------------

std::vector<std::pair<QString, Table *>> componentsOf(TFrmDbm &m)
{
    // Pairs each component with its name, in the order in which the expected lists below are
    // written. The pointers are valid only as long as the module.
    return {{"TblKen", &m.TblKen},   {"TblMei", &m.TblMei},   {"TblMei4", &m.TblMei4},
            {"TblKbn", &m.TblKbn},   {"TblMem", &m.TblMem},   {"TblGrd", &m.TblGrd},
            {"TblWKen", &m.TblWKen}, {"TblWMei", &m.TblWMei}, {"TblWKbn", &m.TblWKbn},
            {"TblDrv", &m.TblDrv},   {"TblHik", &m.TblHik},   {"TblTis", &m.TblTis},
            {"TblGrp", &m.TblGrp},   {"TblTnt", &m.TblTnt},   {"TblBco", &m.TblBco},
            {"TblMbc", &m.TblMbc},   {"TblTan", &m.TblTan},   {"TblKom", &m.TblKom},
            {"TblFuk", &m.TblFuk},   {"TblKis", &m.TblKis},   {"TblHsy", &m.TblHsy},
            {"TblJMe", &m.TblJMe},   {"TblPrh", &m.TblPrh},   {"TblHat", &m.TblHat},
            {"TblSya", &m.TblSya},   {"TblHme", &m.TblHme},   {"TblHin", &m.TblHin},
            {"TblHin2", &m.TblHin2}, {"TblSet", &m.TblSet}};
}

struct CloseCase {
    int session;
    // Names in the order of componentsOf, since the lists are compared element by element.
    QStringList closed;
};

void PrintTo(const CloseCase &c, std::ostream *os)
{
    *os << "Session" << c.session;
}

class CloseSessionTablesTest : public ZMTblTest,
                               public ::testing::WithParamInterface<CloseCase> { };

TEST_P(CloseSessionTablesTest, ClosesExactlyTheTablesOfTheSession)
{
    const CloseCase c = GetParam();
    // Everything is opened first, so a table found closed afterwards was closed by the call.
    for (auto &[name, table] : componentsOf(*dbm))
        table->Open();

    dbm->CloseSessionTables(c.session);

    QStringList closed;
    for (auto &[name, table] : componentsOf(*dbm)) {
        if (!table->Active())
            closed.append(name);
    }
    EXPECT_EQ(closed, c.closed);
}

// Sessions 0, 1 and 2 account for 11, 14 and 4 tables, together all 29 components. Numbers 3 and 4
// must close none of them.
INSTANTIATE_TEST_SUITE_P(
    Sessions, CloseSessionTablesTest,
    ::testing::Values(CloseCase {0,
                                 {"TblKen", "TblMei", "TblMei4", "TblKbn", "TblMem", "TblGrd",
                                  "TblWKen", "TblWMei", "TblWKbn", "TblDrv", "TblHik"}},
                      CloseCase {1,
                                 {"TblTis", "TblGrp", "TblTnt", "TblBco", "TblMbc", "TblTan",
                                  "TblKom", "TblFuk", "TblKis", "TblHsy", "TblJMe", "TblPrh",
                                  "TblHat", "TblSya"}},
                      CloseCase {2, {"TblHme", "TblHin", "TblHin2", "TblSet"}}, CloseCase {3, {}},
                      CloseCase {4, {}}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName("Session", p.session);
    });

// ---- AliasDir ----------------------------------------------------------------------------

TEST_F(ZMTblTest, AliasDirTakesEachAliasFromItsOwnSession)
{
    // Session0 knows the code-master alias too, on another folder.
    pointSession(dbm->Session0, ZMROTBL7, folders.estimates);
    // The folder is registered without its last character, yet the full folders.items is expected
    // below, so AliasDir has to complete the path.
    pointSession(dbm->Session2, ZMROHIN7, folders.items.chopped(1));
    dbm->Session3.AddStandardAlias(QStringLiteral("ZMROHIN4A"), folders.masters,
                                   QStringLiteral("PARADOX"));

    EXPECT_EQ(AliasDir(ZMROINI7.toString()), folders.work);
    // The answer must come from the session to which the alias belongs, not from Session0, which
    // was searched for ZMROINI7 just before and holds another folder for this name.
    EXPECT_EQ(AliasDir(ZMROTBL7.toString()), folders.masters);
    EXPECT_EQ(AliasDir(ZMROHIN7.toString()), folders.items);
    // Although Session3 knows this alias, the result is empty, the same as for a name that no
    // session knows.
    EXPECT_EQ(AliasDir(QStringLiteral("ZMROHIN4A")), QString());
    EXPECT_EQ(AliasDir(QStringLiteral("NOALIAS")), QString());

    // Clears only the global pointer that AliasDir depends on; dbm still owns the module. Without
    // a module the answer is an empty string.
    FrmDbm = nullptr;
    EXPECT_EQ(AliasDir(ZMROINI7.toString()), QString());
}

} // namespace
