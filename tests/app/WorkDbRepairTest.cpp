#include "core/WorkDbRepair.h"
#include "app/ZMSpr.h"
#include "core/DataModuleFixture.h"
#include "core/ZMGlobals.h"
#include "platform/print/PrinterList.h"
#include "platform/ui/Dialogs.h"
#include "support/ChildCase.h"

#include <QDir>

#include <csignal>
#include <cstdio>

#include <sqlite3.h>

namespace {

// The start-up sequence as the program runs it, on an earlier run's folders.
class WorkDbRepairTest : public DataModuleFixture {
public:
    print::FakePrinters printers {{print::pdfPrinterName()}};
    ui::ScriptedDialogs dialogs;
    TSplashStartupHost host;

    void SetUp() override
    {
        DataModuleFixture::SetUp();
        setUpEarlierRun();
        addRow(folders.work, QStringLiteral("Z9hink.DB"),
               {{"fCD", 2}, {"fMei", QStringLiteral("別の品名")}, {"fPath", folders.masters}});
        setItemMasterInUse(2);
        {
            Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
            lines.Open();
            Transaction tx(lines);
            for (int row = 1; row <= 300; ++row) {
                lines.Append();
                lines.FieldByName("fMisNo").SetAsString(QStringLiteral("FrmMis"));
                lines.FieldByName("fGyoNo").SetAsInteger(row);
                lines.FieldByName("fMei").SetAsString(QStringLiteral("配管工事 %1").arg(row));
                lines.Post();
            }
            tx.Commit();
        }
        Database::DropUnusedConnections();
        file = folders.work + Database::FileName();
    }

    // One start of the program; what it opened is closed again, as at the end of a process.
    int startUp()
    {
        int tag = 0;
        {
            TFrmDbm dbm;
            FrmDbm = &dbm;
            dbm.DataModuleCreate(host);
            FrmDbm = nullptr;
            tag = dbm.Tag;
        }
        Database::DropUnusedConnections();
        return tag;
    }

    // Overwrites the first page of the line table with noise.
    void damageTheLines() const
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM "
                           "sqlite_master WHERE name = 'Z9meisai.DB'",
                           -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        const qint64 page = sqlite3_column_int64(st, 0), size = sqlite3_column_int64(st, 1);
        sqlite3_finalize(st);
        sqlite3_close(db);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek((page - 1) * size);
        f.write(QByteArray(int(size), '\x5a'));
    }

    // Overwrites the pages of a table with noise.
    void damageTable(const QString &table) const
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM "
                           "sqlite_master WHERE name = ?1 COLLATE NOCASE",
                           -1, &st, nullptr);
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << name.constData();
        const qint64 page = sqlite3_column_int64(st, 0), size = sqlite3_column_int64(st, 1);
        sqlite3_finalize(st);
        sqlite3_close(db);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek((page - 1) * size);
        f.write(QByteArray(int(size), '\x5a'));
    }

    QStringList keptFiles() const
    {
        return QDir(folders.work).entryList({QStringLiteral("*-damaged-*")}, QDir::Files);
    }

    QStringList hinkRows() const
    {
        QStringList rows;
        Table hink(folders.work, QStringLiteral("Z9hink.DB"));
        hink.Open();
        for (hink.First(); !hink.Eof(); hink.Next())
            rows << hink.FieldByName(QStringLiteral("fCD")).AsString() + u'|'
                    + hink.FieldByName(QStringLiteral("fMei")).AsString();
        return rows;
    }

    void addUnits() const
    {
        for (const auto &[code, unit] : {std::pair {1, "m"}, {2, "本"}, {3, "ｍ２"}})
            addRow(folders.work, QStringLiteral("TaniTbl.db"),
                   {{"fCD", code}, {"fTan", QString::fromUtf8(unit)}});
        Database::DropUnusedConnections();
    }

    QStringList units() const
    {
        QStringList rows;
        Table t(folders.work, QStringLiteral("TaniTbl.db"));
        t.Open();
        for (t.First(); !t.Eof(); t.Next())
            rows << t.FieldByName("fCD").AsString() + u'|' + t.FieldByName("fTan").AsString();
        return rows;
    }

    int itemMasterInUse() const
    {
        Table drv(folders.work, QStringLiteral("Z9drv.DB"));
        drv.Open();
        EXPECT_EQ(drv.RecordCount(), 1);
        return drv.FieldByName(QStringLiteral("fHikCD")).AsInteger();
    }

    QString file;
};

// A damaged page of the line table: the start-up offers the repair, keeps the damaged file
// as it was, takes the settings record and the item-master list over and starts.
TEST_F(WorkDbRepairTest, ADamagedPageIsRepairedKeepingTheSettings)
{
    damageTheLines();
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    const QByteArray before = damaged.readAll();
    damaged.close();
    ASSERT_TRUE(CheckWorkDatabase(folders.work).has_value());

    dialogs.boxAnswers = {ui::Answer::Yes, ui::Answer::Ok};
    EXPECT_EQ(startUp(), 0);

    ASSERT_EQ(dialogs.boxes.size(), 2);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(
        QStringLiteral("作業ﾌｫﾙﾀﾞのデータベースファイルが壊れています。\r\n") + file
        + QStringLiteral("\r\n(データベースの内容が壊れています。)")))
        << dialogs.boxes[0].text.toStdString();
    ASSERT_EQ(keptFiles().size(), 1);
    const QString kept = folders.work + keptFiles().constFirst();
    EXPECT_TRUE(dialogs.boxes[1].text.startsWith(
        QStringLiteral("作業ﾌｫﾙﾀﾞを修復しました。\r\n壊れたファイル: ") + kept))
        << dialogs.boxes[1].text.toStdString();
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), before);

    EXPECT_FALSE(CheckWorkDatabase(folders.work).has_value());
    EXPECT_EQ(itemMasterInUse(), 2);
    EXPECT_EQ(hinkRows(), (QStringList {"1|ﾃﾞﾌｫﾙﾄ", "2|別の品名"}));
    for (const CatalogTable *table : tablesOfAlias(ZMROINI7))
        EXPECT_TRUE(Database::TableExists(folders.work, table->def.fileName))
            << table->def.fileName.toStdString();
    EXPECT_EQ(rowCount(folders.work, QStringLiteral("Z9MEISAI.DB")), 0);
    EXPECT_EQ(BackupDir, folders.work + QStringLiteral("BACKUP/"));

    // The next start finds a sound file and asks nothing.
    dialogs.boxes.clear();
    EXPECT_EQ(startUp(), 0);
    EXPECT_TRUE(dialogs.boxes.isEmpty());
}

// The price-book units are the user's own table: a damaged page elsewhere keeps them all, and
// the report names each table the user keeps with what it took over; when their own page is
// the damaged one, the report says so and how to put them back, and the rest is taken over.
struct CarryCase {
    const char *damaged;
    QStringList units; // as the new work database holds them
    const char *unitsLine; // of the report
    const char *listLine;
};

void PrintTo(const CarryCase &c, std::ostream *os)
{
    *os << c.damaged;
}

class WorkDbRepairCarries : public WorkDbRepairTest,
                            public ::testing::WithParamInterface<CarryCase> { };

TEST_P(WorkDbRepairCarries, TheUsersTablesAsFarAsTheyRead)
{
    const CarryCase c = GetParam();
    addUnits();
    damageTable(QString::fromLatin1(c.damaged));

    dialogs.boxAnswers = {ui::Answer::Yes, ui::Answer::Ok};
    EXPECT_EQ(startUp(), 0);
    EXPECT_EQ(units(), c.units);
    EXPECT_EQ(itemMasterInUse(), 2);
    EXPECT_FALSE(CheckWorkDatabase(folders.work).has_value());

    ASSERT_EQ(dialogs.boxes.size(), 2) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("建設物価単位")));
    const QStringList report = dialogs.boxes[1].text.split(QStringLiteral("\r\n"));
    ASSERT_GE(report.size(), 5) << dialogs.boxes[1].text.toStdString();
    EXPECT_EQ(report[2], QStringLiteral("設定を引き継ぎました。"));
    EXPECT_EQ(report[3], QString::fromUtf8(c.listLine));
    EXPECT_EQ(report[4], QString::fromUtf8(c.unitsLine));
}

INSTANTIATE_TEST_SUITE_P(
    DamagedPages, WorkDbRepairCarries,
    ::testing::Values(
        CarryCase {"Z9meisai.DB",
                   {"1|m", "2|本", "3|ｍ２"},
                   "建設物価単位: 3 件を引き継ぎました。",
                   "品名マスタの一覧: 2 件を引き継ぎました。"},
        CarryCase {"Z7Grid.DB",
                   {"1|m", "2|本", "3|ｍ２"},
                   "建設物価単位: 3 件を引き継ぎました。",
                   "品名マスタの一覧: 2 件を引き継ぎました。"},
        CarryCase {"TaniTbl.db",
                   {},
                   "建設物価単位を読み取れませんでした。建設物価単位設定で登録し直してください。",
                   "品名マスタの一覧: 2 件を引き継ぎました。"}));

// The start that repairs, ended for good at each step of the repair or while its report is
// shown: the next start finishes a repair whose new file was complete (with the report the
// user had not read) and otherwise offers it again, and either way ends with the user's
// settings, units and item-master list (the master in use listed again when the list was the
// damaged page), the damaged file kept as it was and nothing else left.
const char *const kKillIniVar = "ZM_REPAIR_KILL_INI"; // the INI file of the start
const char *const kKillStepVar = "ZM_REPAIR_KILL_STEP"; // a WorkDbRepairStep, -1 the report
constexpr int kAtTheReport = -1;

TEST(WorkDbRepairKillChild, DISABLED_Repairs)
{
    QDir().mkpath(QFileInfo(AppFolders::iniFilePath()).path());
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable(kKillIniVar), AppFolders::iniFilePath()));
    const int step = qEnvironmentVariableIntValue(kKillStepVar);
    WorkDbRepairStepReached = [step](WorkDbRepairStep reached) {
        if (int(reached) == step)
            std::raise(SIGKILL);
    };
    struct Agreeing : TFrmDbm::StartupHost {
        int step = 0;
        int CheckStartup() override { return 0; }
        void ShowError(const QString &text) override { std::printf("%s\n", qPrintable(text)); }
        bool Confirm(const QString &) override { return true; }
        void ShowInformation(const QString &text) override
        {
            if (step == kAtTheReport)
                std::raise(SIGKILL);
            std::printf("%s\n", qPrintable(text));
        }
    } host;
    host.step = step;
    TFrmDbm dbm;
    FrmDbm = &dbm;
    dbm.DataModuleCreate(host);
    FrmDbm = nullptr;
    std::printf("not killed\n");
}

struct KillCase {
    const char *name;
    const char *damaged; // the table whose page is overwritten
    int step; // a WorkDbRepairStep, or kAtTheReport
};

void PrintTo(const KillCase &c, std::ostream *os)
{
    *os << c.name;
}

class WorkDbRepairKilled : public WorkDbRepairTest,
                           public ::testing::WithParamInterface<KillCase> { };

TEST_P(WorkDbRepairKilled, TheNextStartEndsWithTheUsersTables)
{
    const KillCase c = GetParam();
    const bool listLost = QByteArrayView(c.damaged) == "Z9hink.DB";
    addUnits();
    EXPECT_EQ(startUp(), 0); // the start before, with the master in use
    damageTable(QString::fromLatin1(c.damaged));
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    const QByteArray before = damaged.readAll();
    damaged.close();

    const auto child = testsupport::startChildCase(
        QStringLiteral("WorkDbRepairKillChild.DISABLED_Repairs"),
        {{QString::fromLatin1(kKillIniVar), AppFolders::iniFilePath()},
         {QString::fromLatin1(kKillStepVar), QString::number(c.step)}});
    ASSERT_TRUE(child->waitForFinished(60000));
    ASSERT_EQ(child->exitStatus(), QProcess::CrashExit)
        << child->readAllStandardOutput().toStdString()
        << child->readAllStandardError().toStdString();

    // Killed before its note: offered again; after it and before the user read the report:
    // finished, and the report shown; once read, nothing is left to do.
    const bool offered = c.step >= 0 && c.step < int(WorkDbRepairStep::Noted);
    const bool told = c.step != int(WorkDbRepairStep::Done);
    dialogs.boxAnswers = {ui::Answer::Yes, ui::Answer::Ok};
    if (!offered)
        dialogs.boxAnswers.removeFirst();
    EXPECT_EQ(startUp(), 0);
    ASSERT_EQ(dialogs.boxes.size(), int(offered) + int(told))
        << dialogs.boxTexts().join(u'|').toStdString();
    if (told) {
        const QString report = dialogs.boxes.last().text;
        EXPECT_TRUE(report.startsWith(
            (offered ? QString() : QStringLiteral("前回の起動で途中になった修復を終えました。\r\n"))
            + QStringLiteral("作業ﾌｫﾙﾀﾞを修復しました。")))
            << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("建設物価単位: 3 件を引き継ぎました。")))
            << report.toStdString();
        EXPECT_EQ(report.endsWith(QStringLiteral("品名マスタの一覧に 別の品名 を登録しました。\r\n")
                                  + folders.masters),
                  listLost)
            << report.toStdString();
    }

    EXPECT_EQ(itemMasterInUse(), 2);
    const QStringList listed
        = listLost ? QStringList {"2|別の品名"} : QStringList {"1|ﾃﾞﾌｫﾙﾄ", "2|別の品名"};
    EXPECT_EQ(hinkRows(), listed);
    EXPECT_EQ(units(), (QStringList {"1|m", "2|本", "3|ｍ２"}));
    EXPECT_FALSE(CheckWorkDatabase(folders.work).has_value());
    ASSERT_EQ(keptFiles().size(), 1) << keptFiles().join(u' ').toStdString();
    QFile kept(folders.work + keptFiles().constFirst());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
    // Nothing of what the repair built beside the work database stays.
    EXPECT_EQ(QDir(folders.work).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList {"BACKUP"});

    dialogs.boxes.clear();
    EXPECT_EQ(startUp(), 0);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
}

// A damaged page of the lines at every step; a damaged item-master list before its master is
// listed again and at the last steps.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, WorkDbRepairKilled,
    ::testing::Values(KillCase {"Lines_Copied", "Z9meisai.DB", int(WorkDbRepairStep::Copied)},
                      KillCase {"Lines_Built", "Z9meisai.DB", int(WorkDbRepairStep::Built)},
                      KillCase {"Lines_Noted", "Z9meisai.DB", int(WorkDbRepairStep::Noted)},
                      KillCase {"Lines_Kept", "Z9meisai.DB", int(WorkDbRepairStep::Kept)},
                      KillCase {"Lines_Replaced", "Z9meisai.DB", int(WorkDbRepairStep::Replaced)},
                      KillCase {"Lines_Report", "Z9meisai.DB", kAtTheReport},
                      KillCase {"Lines_Done", "Z9meisai.DB", int(WorkDbRepairStep::Done)},
                      KillCase {"List_Built", "Z9hink.DB", int(WorkDbRepairStep::Built)},
                      KillCase {"List_Replaced", "Z9hink.DB", int(WorkDbRepairStep::Replaced)},
                      KillCase {"List_Report", "Z9hink.DB", kAtTheReport},
                      KillCase {"List_Done", "Z9hink.DB", int(WorkDbRepairStep::Done)}),
    [](const auto &info) { return std::string(info.param.name); });

// A zero-length file has nothing to take over: the settings record of a new installation.
TEST_F(WorkDbRepairTest, AZeroLengthFileGetsTheTablesOfANewInstallation)
{
    QFile::resize(file, 0);
    dialogs.boxAnswers = {ui::Answer::Yes, ui::Answer::Yes, ui::Answer::Ok};
    EXPECT_EQ(startUp(), 0);

    ASSERT_EQ(dialogs.boxes.size(), 3) << dialogs.boxTexts().join(u'|').toStdString();
    // No start of this program kept the master in use: the installed one is offered.
    EXPECT_EQ(dialogs.boxes[1].text, ItemMasterChoiceQuestion(folders.items));
    EXPECT_EQ(dialogs.boxes[1].buttons, ui::Buttons::YesNo);
    EXPECT_TRUE(dialogs.boxes[2].text.contains(
        QStringLiteral("設定を読み取れなかったため、初期値に戻しました。")));
    // The repair ends with an item master: the installed default listed again and in use.
    EXPECT_TRUE(dialogs.boxes[2].text.endsWith(
        QStringLiteral("品名マスタの一覧に ﾃﾞﾌｫﾙﾄ を登録しました。\r\n") + folders.items));
    EXPECT_EQ(keptFiles().size(), 1);
    EXPECT_EQ(itemMasterInUse(), 1);
    EXPECT_EQ(hinkRows(), QStringList {"1|ﾃﾞﾌｫﾙﾄ"});
    EXPECT_FALSE(CheckWorkDatabase(folders.work).has_value());

    dialogs.boxes.clear();
    EXPECT_EQ(startUp(), 0);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
}

// Declining every folder offered lists none: the report and the start say where to list the
// one the user worked with.
TEST_F(WorkDbRepairTest, WithoutAKeptMasterDecliningTheFolderListsNone)
{
    QFile::resize(file, 0);
    dialogs.boxAnswers = {ui::Answer::Yes, ui::Answer::No, ui::Answer::Ok, ui::Answer::Ok};
    EXPECT_EQ(startUp(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 4) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(dialogs.boxes[1].text, ItemMasterChoiceQuestion(folders.items));
    EXPECT_TRUE(dialogs.boxes[2].text.endsWith(QStringLiteral("\r\n") + NoItemMasterListedReport()))
        << dialogs.boxes[2].text.toStdString();
    EXPECT_TRUE(dialogs.boxes[3].text.startsWith(QStringLiteral("品名マスタが見つかりません。")));
    EXPECT_EQ(hinkRows(), QStringList());
}

// The master in use (here 2, not the installed one) is kept by every start outside the work
// database: however the list was lost, the repair lists it again under its code and name and
// keeps it in use, without asking.
struct LostListCase {
    const char *name;
    enum Loss { ListPage, ZeroLength, DeletedFile } loss;
};

class WorkDbRepairLostList : public WorkDbRepairTest,
                             public ::testing::WithParamInterface<LostListCase> { };

TEST_P(WorkDbRepairLostList, TheMasterInUseIsListedAgain)
{
    EXPECT_EQ(startUp(), 0); // the start before, with the master in use
    ASSERT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    switch (GetParam().loss) {
    case LostListCase::ListPage:
        damageTable(QStringLiteral("Z9hink.DB"));
        break;
    case LostListCase::ZeroLength:
        QFile::resize(file, 0);
        break;
    case LostListCase::DeletedFile:
        ASSERT_TRUE(QFile::remove(file));
        break;
    }
    dialogs.boxAnswers = {ui::Answer::Yes, ui::Answer::Ok};
    EXPECT_EQ(startUp(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 2) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_TRUE(dialogs.boxes[1].text.endsWith(
        QStringLiteral("品名マスタの一覧に 別の品名 を登録しました。\r\n") + folders.masters))
        << dialogs.boxes[1].text.toStdString();
    EXPECT_EQ(hinkRows(), QStringList {"2|別の品名"});
    EXPECT_EQ(itemMasterInUse(), 2);

    dialogs.boxes.clear();
    EXPECT_EQ(startUp(), 0);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Losses, WorkDbRepairLostList,
                         ::testing::Values(LostListCase {"ListPage", LostListCase::ListPage},
                                           LostListCase {"ZeroLength", LostListCase::ZeroLength},
                                           LostListCase {"DeletedFile", LostListCase::DeletedFile}),
                         [](const auto &info) { return std::string(info.param.name); });

// A start cut short after it created missing tables and before it listed the master in use
// left an empty list: every start lists the master the INI file keeps again, and says so.
TEST_F(WorkDbRepairTest, AnEmptyListGetsTheKeptMasterAtTheNextStart)
{
    EXPECT_EQ(startUp(), 0); // the start before, with the master in use
    Database::EmptyTable(folders.work, QStringLiteral("Z9hink.DB"));
    Database::DropUnusedConnections();
    dialogs.boxAnswers = {ui::Answer::Ok};
    EXPECT_EQ(startUp(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(dialogs.boxes[0].text,
              QStringLiteral("品名マスタの一覧に 別の品名 を登録しました。\r\n") + folders.masters);
    EXPECT_EQ(hinkRows(), QStringList {"2|別の品名"});
    EXPECT_EQ(itemMasterInUse(), 2);
    dialogs.boxes.clear();
    EXPECT_EQ(startUp(), 0);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
}

// A damaged page of the settings record: the list is taken over, the settings are not, and
// the master in use becomes the first one listed; the next start is clean.
TEST_F(WorkDbRepairTest, ADamagedSettingsPageEndsWithAnItemMasterInUse)
{
    damageTable(QStringLiteral("Z9drv.DB"));
    dialogs.boxAnswers = {ui::Answer::Yes, ui::Answer::Ok};
    EXPECT_EQ(startUp(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 2) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(hinkRows(), (QStringList {"1|ﾃﾞﾌｫﾙﾄ", "2|別の品名"}));
    EXPECT_EQ(itemMasterInUse(), 1);
    dialogs.boxes.clear();
    EXPECT_EQ(startUp(), 0);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
}

// A work database or a whole work folder deleted: the repair is offered and recreates what is
// missing from the catalog, with the installed item master listed.
TEST_F(WorkDbRepairTest, ADeletedWorkDatabaseOrFolderIsOfferedTheRepair)
{
    for (const bool wholeFolder : {false, true}) {
        if (wholeFolder)
            ASSERT_TRUE(QDir(folders.work).removeRecursively());
        else
            ASSERT_TRUE(QFile::remove(file));
        // The start after the first repair kept the master in use: the second one lists it
        // without asking.
        const bool kept = wholeFolder;
        dialogs.boxes.clear();
        if (kept)
            dialogs.boxAnswers = {ui::Answer::Yes, ui::Answer::Ok};
        else
            dialogs.boxAnswers = {ui::Answer::Yes, ui::Answer::Yes, ui::Answer::Ok};
        EXPECT_EQ(startUp(), 0) << wholeFolder;
        ASSERT_EQ(dialogs.boxes.size(), kept ? 2 : 3)
            << dialogs.boxTexts().join(u'|').toStdString();
        EXPECT_TRUE(dialogs.boxes[0].text.startsWith(
            wholeFolder
                ? QStringLiteral("作業ﾌｫﾙﾀﾞが見つかりません。\r\n") + folders.work
                : QStringLiteral("作業ﾌｫﾙﾀﾞのデータベースファイルが見つかりません。\r\n") + file))
            << dialogs.boxes[0].text.toStdString();
        EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("作業ﾌｫﾙﾀﾞを修復しますか？")));
        EXPECT_TRUE(
            dialogs.boxes.last().text.startsWith(QStringLiteral("作業ﾌｫﾙﾀﾞを修復しました。")));
        for (const CatalogTable *table : tablesOfAlias(ZMROINI7))
            EXPECT_TRUE(Database::TableExists(folders.work, table->def.fileName));
        EXPECT_EQ(hinkRows(), QStringList {"1|ﾃﾞﾌｫﾙﾄ"});
        EXPECT_EQ(itemMasterInUse(), 1);
        dialogs.boxes.clear();
        EXPECT_EQ(startUp(), 0);
        EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    }
}

// A damaged item-master database is reported at start-up with its folder and the way out; the
// start goes on, so that another master can be chosen.
TEST_F(WorkDbRepairTest, ADamagedItemMasterIsReportedAtStartUp)
{
    setItemMasterInUse(1);
    QFile f(folders.items + Database::FileName());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.resize(0);
    f.write(QByteArray(8192, 'x'));
    f.close();
    EXPECT_EQ(startUp(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(
        QStringLiteral("品名マスタのデータベースファイルを開けません。\r\nﾌｫﾙﾀﾞ: ")
        + folders.items))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ")));
}

// An INI file of garbage looks like a first run: it is kept under a dated name, the user is
// shown a message, the folders come from the installation again and the item-master list stays.
TEST_F(WorkDbRepairTest, AGarbageIniIsKeptAsideAndTheListStays)
{
    const QString ini = AppFolders::iniFilePath();
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x89PNG\r\n\x1a\n\0\0garbage", 18));
    }
    dialogs.boxAnswers = {ui::Answer::Ok};
    EXPECT_EQ(startUp(), 0);
    const QStringList kept
        = QDir(QFileInfo(ini).path()).entryList({QStringLiteral("*-damaged-*.ini")});
    ASSERT_EQ(kept.size(), 1);
    ASSERT_GE(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(
        QStringLiteral("設定ファイルを読み取れませんでした。\r\n") + ini))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_TRUE(dialogs.boxes[0].text.contains(kept.first()));
    EXPECT_EQ(hinkRows(), (QStringList {"1|ﾃﾞﾌｫﾙﾄ", "2|別の品名"}));
    EXPECT_EQ(itemMasterInUse(), 2);
    EXPECT_EQ(iniValue("AliasIni"), folders.work);
}

// A start cut short right after it kept a garbage INI aside (here: at its box) leaves a file the
// next start cannot read either, not a first run: the list and the master in use stay.
TEST_F(WorkDbRepairTest, AStartCutShortAfterKeepingAGarbageIniKeepsTheList)
{
    const QString ini = AppFolders::iniFilePath();
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x89PNG\r\n\x1a\n\0\0garbage", 18));
    }
    struct CutShort : TFrmDbm::StartupHost {
        int CheckStartup() override { return TFrmSpr::CheckStartup(); }
        void ShowError(const QString &) override { throw std::runtime_error("cut short"); }
        bool Confirm(const QString &) override { return false; }
        void ShowInformation(const QString &) override { }
    } cutShort;
    {
        TFrmDbm dbm;
        FrmDbm = &dbm;
        EXPECT_ANY_THROW(dbm.DataModuleCreate(cutShort));
        FrmDbm = nullptr;
        Database::DropUnusedConnections();
    }
    dialogs.boxAnswers = {ui::Answer::Ok};
    EXPECT_EQ(startUp(), 0);
    EXPECT_EQ(hinkRows(), (QStringList {"1|ﾃﾞﾌｫﾙﾄ", "2|別の品名"}));
    EXPECT_EQ(itemMasterInUse(), 2);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(
        QStringLiteral("設定ファイルを読み取れませんでした。\r\n") + ini))
        << dialogs.boxTexts().join(u'|').toStdString();
    // The garbage itself is kept.
    bool garbageKept = false;
    for (const QString &kept :
         QDir(QFileInfo(ini).path()).entryList({QStringLiteral("*-damaged-*.ini")})) {
        QFile f(QFileInfo(ini).path() + u'/' + kept);
        garbageKept
            = garbageKept || (f.open(QIODevice::ReadOnly) && f.readAll().contains("garbage"));
    }
    EXPECT_TRUE(garbageKept);
}

// Declined, the program ends and the file stays as it is.
TEST_F(WorkDbRepairTest, DeclinedTheProgramEndsAndTheFileStays)
{
    damageTheLines();
    dialogs.boxAnswers = {ui::Answer::No, ui::Answer::Ok};
    EXPECT_EQ(startUp(), 7);
    EXPECT_EQ(dialogs.boxTexts().last(),
              QStringLiteral("データベースファイルが壊れています。\r\n") + file);
    EXPECT_TRUE(keptFiles().isEmpty());
    EXPECT_TRUE(CheckWorkDatabase(folders.work).has_value());
}

// A damaged code-master file stops the start naming the folder and the way back.
TEST_F(WorkDbRepairTest, ADamagedMasterFolderNamesTheFolderAndItsBackup)
{
    QFile f(folders.masters + Database::FileName());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.resize(0);
    f.write(QByteArray(8192, 'x'));
    f.close();
    EXPECT_EQ(startUp(), 7);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(
        QStringLiteral("ﾏｽﾀﾌｫﾙﾀﾞのデータベースファイルが壊れています。\r\nﾌｫﾙﾀﾞ: ")
        + folders.masters));
    EXPECT_TRUE(dialogs.boxes[0].text.endsWith(
        QStringLiteral("ﾏｽﾀのﾊﾞｯｸｱｯﾌﾟからﾌｧｲﾙを元に戻してください。")));
    EXPECT_TRUE(keptFiles().isEmpty());
}

} // namespace
