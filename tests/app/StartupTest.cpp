/*
 * Runs the data module's start-up preparation on tables, settings and an INI file in the test's
 * own folders, then checks the stop code, the message boxes and what is left on disk. One
 * parameterised test walks a table of situations: it fills the work tables, lets the situation
 * change the surroundings, starts up and compares. The later tests follow single paths more
 * closely, among them the first run, the handover of an item-master folder and a missing work
 * folder. Everything has to be arranged before DataModuleCreate() runs, because that call does all
 * the work and leaves its result in Tag.
 */
#include "app/ZMSpr.h"
#include "core/DataModuleFixture.h"
#include "core/ZMGlobals.h"
#include "platform/db/DbError.h"
#include "platform/print/PrinterList.h"
#include "platform/text/Cp932.h"
#include "platform/ui/Dialogs.h"

#include <QDir>

#include <functional>

namespace {

// The tests compare box texts as whole strings, so the \r\n breaks count as much as the words.
const QString noHinDir = QStringLiteral("品名マスタパスの初期値が見つかりません。\r\nアップデートを"
                                        "行う場合はザムリオを管理者として実行してください。");
const QString noAlias = QStringLiteral("ザムリオのエリアスが見つかりません。\r\nアップデートを行う"
                                       "場合はザムリオを管理者としで実行してください。");
const QString noPrinter
    = QStringLiteral("プリンタが見つかりません。プリンタドライバをインストールしてください。");
const QString noConverter
    = QStringLiteral("シフトJIS (CP932) の文字コード変換が見つかりません。\r\n"
                     "システムの文字コード変換モジュールをインストールしてく"
                     "ださい。");
// Ends in a line break because a folder may follow: ItemMasterFolderMissing expects the path after
// it, ItemMasterNotListed expects this text alone.
const QString noItemMaster = QStringLiteral(
    "品名マスタが見つかりません。品名マスタ管理で品名マスタのパスを確認してください。\r\n");

// The start-up sequence as the program runs it: the splash's checks, a printer, and every box
// answered.
class StartupTest : public DataModuleFixture {
public:
    // One printer is present by default, so a start gets past the printer check unless a test
    // replaces the list.
    print::FakePrinters printers {{print::pdfPrinterName()}};
    ui::ScriptedDialogs dialogs;
    TSplashStartupHost host;

    // Undoes withoutConverter(). The converter name is set through a free function, not a member
    // of the fixture, so it would otherwise carry over into the next test of the same process.
    void TearDown() override
    {
        cp932::setConverterNameForTest({});
        DataModuleFixture::TearDown();
    }

    // Rows of an earlier run in every work table and in a clipboard table.
    void addEarlierRows() const
    {
        // Each table in workTables() needs a row here. A stopped start is recognised by its rows
        // still being there, so a table left empty would look as if it had been cleared.
        addRow(folders.work, QStringLiteral("Z9KENMEI.DB"), {{"fMisNo", "FrmMis"}});
        addRow(folders.work, QStringLiteral("Z9KBN.DB"), {{"fMisNo", "FrmMis"}, {"fKouNo", 0}});
        addRow(folders.work, QStringLiteral("Z9MEISAI.DB"),
               {{"fMisNo", "FrmMis"}, {"fKouNo", 0}, {"fGyoNo", 1}});
        addRow(folders.work, QStringLiteral("Z9memo.db"), {{"fMisNo", "FrmMis"}, {"fPage", 1}});
        addRow(folders.work, QStringLiteral("Z7Grid.DB"),
               {{"fMisNo", "FrmMis"}, {"fPHyo", 1}, {"fNo", 1}});
        // The clipboard table. Its row must survive in every situation, which shows a clearing
        // that reaches too far.
        addRow(folders.work, QStringLiteral("Z9WMEI.DB"),
               {{"fMisNo", "FrmMis"}, {"fKouNo", 0}, {"fGyoNo", 1}});
    }

    // Runs the start-up preparation; what the module's sessions saw is checked inside.
    int startUp(const std::function<void(TFrmDbm &)> &check = {})
    {
        TFrmDbm dbm;
        FrmDbm = &dbm;
        dbm.DataModuleCreate(host);
        // Runs while the module still exists; its sessions and open tables are gone once this
        // method returns.
        if (check)
            check(dbm);
        // The module is a local object, so the global pointer is cleared before it dangles.
        FrmDbm = nullptr;
        return dbm.Tag;
    }

    // Gives one string per row as code|name|folder, for instance "1|ﾃﾞﾌｫﾙﾄ|" followed by the items
    // folder; an empty table gives an empty list.
    QStringList hinkRows() const
    {
        QStringList rows;
        Table hink(folders.work, QStringLiteral("Z9hink.DB"));
        hink.Open();
        for (hink.First(); !hink.Eof(); hink.Next()) {
            rows.append(hink.FieldByName(QStringLiteral("fCD")).AsString() + u'|'
                        + hink.FieldByName(QStringLiteral("fMei")).AsString() + u'|'
                        + hink.FieldByName(QStringLiteral("fPath")).AsString());
        }
        return rows;
    }

    int itemMasterInUse() const
    {
        Table drv(folders.work, QStringLiteral("Z9drv.DB"));
        drv.Open();
        return drv.FieldByName(QStringLiteral("fHikCD")).AsInteger();
    }
};

// ---- The start-up situations: stop code, messages, and what was prepared ------------------

struct Situation {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char *name;
    void (*arrange)(StartupTest &);
    bool printer;
    int stopCode;
    // The expected texts in the order the boxes appear; an empty list means that no box may
    // appear.
    QStringList boxes;
    bool prepared; // work tables emptied, backup folder made
    bool iniNamesFolders; // afterwards, by an earlier run or this first one
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Situation. Without it a failure would print the parameter as raw bytes.
void PrintTo(const Situation &s, std::ostream *os)
{
    *os << s.name;
}

// Adds the parameter through WithParamInterface because the fixture already descends from
// testing::Test; TestWithParam would bring in a second copy of that base.
class StartupSituationTest : public StartupTest,
                             public ::testing::WithParamInterface<Situation> { };

TEST_P(StartupSituationTest, EndsWithItsStopCode)
{
    const Situation s = GetParam();
    addEarlierRows();
    s.arrange(*this);
    // Declared outside the if so that the empty printer list stays in force until the test ends,
    // not just to the end of that statement.
    std::optional<print::FakePrinters> noPrinters;
    if (!s.printer)
        noPrinters.emplace(QStringList {});
    // A global that an earlier start may have filled; cleared, it can only show what this start
    // sets.
    BackupDir.clear();

    EXPECT_EQ(startUp(), s.stopCode);

    EXPECT_EQ(dialogs.boxTexts(), s.boxes);
    EXPECT_EQ(dialogs.beeps.contains(ui::Beep::Information), !s.printer);
    // Checks both directions: a prepared start leaves 0 rows in each work table, a stopped one
    // leaves the earlier rows in place.
    for (const CatalogTable *work : workTables())
        EXPECT_EQ(rowCount(folders.work, work->def.fileName) == 0, s.prepared)
            << work->def.fileName.toStdString();
    EXPECT_EQ(rowCount(folders.work, QStringLiteral("Z9WMEI.DB")), 1);
    EXPECT_EQ(QDir(folders.work + QStringLiteral("BACKUP")).exists(), s.prepared);
    EXPECT_EQ(BackupDir, s.prepared ? folders.work + QStringLiteral("BACKUP/") : QString());
    // Separate from prepared: with no printer on a later run nothing is prepared, yet the INI
    // still names the folders from the run before.
    EXPECT_EQ(iniValue("AliasIni"), s.iniNamesFolders ? folders.work : QString());
    EXPECT_EQ(iniValue("AliasTbl"), s.iniNamesFolders ? folders.masters : QString());
}

// The arrangements: what the user has before the start.
void laterRun(StartupTest &t)
{
    t.setUpEarlierRun();
}
// Adds nothing, because the fixture's own state already counts as a first run.
void firstRun(StartupTest &) { }
void withoutHinDir(StartupTest &)
{
    SettingsStore().deleteValue(QStringLiteral("HinDir"));
}
void withEmptyHinDir(StartupTest &)
{
    // The setting exists but is empty, and the expected outcome is the same as for a deleted one:
    // stop code 7 and noHinDir.
    SettingsStore().writeString(QStringLiteral("HinDir"), {});
}
void withoutZMROINI7(StartupTest &)
{
    Session::Default().DeleteAlias(ZMROINI7.toString());
}
void withoutZMROTBL7(StartupTest &)
{
    Session::Default().DeleteAlias(ZMROTBL7.toString());
}
void withAnAliasWithoutFolder(StartupTest &)
{
    // The alias stays defined with an empty path. The box is the same as for a missing alias, but
    // the stop code is 7 instead of 3.
    Session::Default().ModifyAlias(ZMROTBL7.toString(), {{QStringLiteral("PATH"), QString()}});
}
void itemMasterGone(StartupTest &t)
{
    t.setUpEarlierRun(QStringLiteral("/nonexistent/zmro-items/"));
}
void withoutConverter(StartupTest &t)
{
    t.setUpEarlierRun();
    cp932::setConverterNameForTest("ZMRO-NO-SUCH-CODE-PAGE");
}
void itemMasterNotListed(StartupTest &t)
{
    t.setUpEarlierRun();
    // Number 5 has no row in the item-master list, so there is no folder for the message to name;
    // the start still goes on with code 0.
    t.setItemMasterInUse(5);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(DataModuleCreate, StartupSituationTest, ::testing::Values(
    //         name                                arrange                   printer code boxes      prepared ini
    Situation {"LaterRun",                         laterRun,                 true,  0, {},          true,  true},
    Situation {"FirstRun",                         firstRun,                 true,  0, {},          true,  true},
    Situation {"FirstRunWithoutHinDir",            withoutHinDir,            true,  7, {noHinDir},  false, false},
    Situation {"FirstRunWithEmptyHinDir",          withEmptyHinDir,          true,  7, {noHinDir},  false, false},
    Situation {"FirstRunWithoutZMROINI7",          withoutZMROINI7,          true,  2, {noAlias},   false, false},
    Situation {"FirstRunWithoutZMROTBL7",          withoutZMROTBL7,          true,  3, {noAlias},   false, false},
    Situation {"FirstRunWithAnAliasWithoutFolder", withAnAliasWithoutFolder, true,  7, {noAlias},   false, false},
    // The printer check comes first: the missing alias is never looked at.
    Situation {"NoPrinter",                        withoutZMROINI7,          false, 4, {noPrinter}, false, false},
    Situation {"NoPrinterOnALaterRun",             laterRun,                 false, 4, {noPrinter}, false, true},
    Situation {"NoCp932Converter",                 withoutConverter,         true,  9, {noConverter}, false, true},
    Situation {"ItemMasterFolderMissing",          itemMasterGone,           true,  0,
               {noItemMaster + QStringLiteral("/nonexistent/zmro-items/")},                     true,  true},
    Situation {"ItemMasterNotListed",              itemMasterNotListed,      true,  0, {noItemMaster}, true, true}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

// ---- The first run takes the installation over -------------------------------------------

TEST_F(StartupTest, FirstRunTakesOverTheInstalledFoldersAndItemMaster)
{
    // Removes one setting to show that the takeover skips what is absent; the key check below
    // would also catch an empty entry.
    SettingsStore().deleteValue(QStringLiteral("RepDir"));

    EXPECT_EQ(startUp([&](TFrmDbm &dbm) {
                  EXPECT_EQ(AliasDir(ZMROINI7.toString()), folders.work);
                  EXPECT_EQ(AliasDir(ZMROTBL7.toString()), folders.masters);
                  EXPECT_EQ(AliasDir(ZMROHIN7.toString()), folders.items);
                  EXPECT_EQ(dbm.Session0.NetFileDir(), folders.work);
                  EXPECT_EQ(dbm.Session2.NetFileDir(), folders.items);
                  // The same alias name leads elsewhere in this session: the masters folder here,
                  // the items folder in the default session above.
                  EXPECT_EQ(dbm.Session3.AliasPath(ZMROHIN7.toString()), folders.masters);
                  EXPECT_TRUE(dbm.TblDrv.Active());
                  EXPECT_TRUE(dbm.TblHsy.Active());
              }),
              0);

    EXPECT_EQ(iniValue("DatDir"), folders.estimates);
    EXPECT_EQ(iniValue("HbkDir"), folders.itemBackup);
    EXPECT_FALSE(IniFile(AppFolders::iniFilePath())
                     .valueExists(QStringLiteral("Path"), QStringLiteral("RepDir")));
    EXPECT_EQ(hinkRows(), QStringList {QStringLiteral("1|ﾃﾞﾌｫﾙﾄ|") + folders.items});
    EXPECT_EQ(itemMasterInUse(), 1);

    // The second start is a later run and leaves the item-master list alone.
    addRow(folders.work, QStringLiteral("Z9hink.DB"),
           {{"fCD", 2}, {"fMei", QStringLiteral("別")}, {"fPath", folders.masters}});
    EXPECT_EQ(startUp(), 0);
    // The row taken over by the first run plus the one just added: 1 + 1 = 2. Rebuilding the list
    // would have dropped the second.
    EXPECT_EQ(hinkRows().size(), 2);
    EXPECT_TRUE(dialogs.boxTexts().isEmpty());
}

TEST_F(StartupTest, AliasHinIsHandedOverOnce)
{
    setUpEarlierRun();
    addRow(folders.work, QStringLiteral("Z9hink.DB"),
           {{"fCD", 2}, {"fMei", QStringLiteral("別")}, {"fPath", folders.masters}});
    const QString other = testsupport::freshDir(QStringLiteral("other-items")) + u'/';
    IniFile(AppFolders::iniFilePath())
        .writeString(QStringLiteral("Path"), QStringLiteral("AliasHin"), other);

    EXPECT_EQ(startUp([&](TFrmDbm &) { EXPECT_EQ(AliasDir(ZMROHIN7.toString()), other); }), 0);
    // The handover replaces the whole list: row 2 is gone and number 1 now carries the folder from
    // AliasHin.
    EXPECT_EQ(hinkRows(), QStringList {QStringLiteral("1|ﾃﾞﾌｫﾙﾄ|") + other});
    EXPECT_EQ(itemMasterInUse(), 1);
    // Removing the key is what makes the handover happen once; left in place, it would wipe the
    // list again at the next start.
    EXPECT_FALSE(IniFile(AppFolders::iniFilePath())
                     .valueExists(QStringLiteral("Path"), QStringLiteral("AliasHin")));

    addRow(folders.work, QStringLiteral("Z9hink.DB"),
           {{"fCD", 2}, {"fMei", QStringLiteral("別")}, {"fPath", folders.items}});
    EXPECT_EQ(startUp(), 0);
    // With the key gone, the re-added row 2 stays beside row 1.
    EXPECT_EQ(hinkRows().size(), 2);
}

TEST_F(StartupTest, AnExistingBackupFolderKeepsItsFilesAndIsHiddenOnce)
{
    setUpEarlierRun();
    const QString backup = folders.work + QStringLiteral("BACKUP/");
    QDir().mkpath(backup);
    QFile kept(backup + QStringLiteral("~=見積.zk7"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("x");
    kept.close();

    // Started twice on purpose: the second start meets a folder that is already listed as hidden.
    EXPECT_EQ(startUp(), 0);
    EXPECT_EQ(startUp(), 0);
    EXPECT_EQ(BackupDir, backup);
    EXPECT_TRUE(QFile::exists(kept.fileName()));
    QFile hidden(folders.work + QStringLiteral(".hidden"));
    ASSERT_TRUE(hidden.open(QIODevice::ReadOnly));
    // The whole file is compared, so a second entry, "BACKUP\nBACKUP\n", would fail.
    EXPECT_EQ(hidden.readAll(), "BACKUP\n");
}

// A work folder the INI names but that is gone is offered the repair; declined, the program
// ends naming the folder and nothing is made.
TEST_F(StartupTest, AMissingWorkFolderIsOfferedTheRepair)
{
    setUpEarlierRun();
    const QString gone = testsupport::homeDir() + QStringLiteral("/gone/zmro-work/");
    IniFile(AppFolders::iniFilePath())
        .writeFolder(QStringLiteral("Path"), QStringLiteral("AliasIni"), gone);
    // Used up in order: No declines the repair, Ok closes the box that then names the folder.
    dialogs.boxAnswers = {ui::Answer::No, ui::Answer::Ok};
    TFrmDbm dbm;
    dbm.DataModuleCreate(host);
    EXPECT_EQ(dbm.Tag, 7);
    // An ASSERT, because the lines below index both boxes.
    ASSERT_EQ(dialogs.boxes.size(), 2);
    // Only the beginning is compared, as the offer may go on after the folder name.
    EXPECT_TRUE(
        dialogs.boxes[0].text.startsWith(QStringLiteral("作業ﾌｫﾙﾀﾞが見つかりません。\r\n") + gone));
    EXPECT_EQ(dialogs.boxes[1].text,
              QStringLiteral("作業ﾌｫﾙﾀﾞのテーブルが見つかりません。\r\n") + gone);
    EXPECT_FALSE(QFileInfo::exists(gone));
}

} // namespace
