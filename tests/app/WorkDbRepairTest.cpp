#include "core/WorkDbRepair.h"
#include "app/ZMSpr.h"
#include "core/DataModuleFixture.h"
#include "core/ZMGlobals.h"
#include "platform/print/PrinterList.h"
#include "platform/ui/Dialogs.h"

#include <QDir>

#include <sqlite3.h>

namespace {

// The start-up road as the program runs it, on an earlier run's folders.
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

    int startUp()
    {
        TFrmDbm dbm;
        FrmDbm = &dbm;
        dbm.DataModuleCreate(host);
        FrmDbm = nullptr;
        Database::DropUnusedConnections();
        return dbm.Tag;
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
        QStringLiteral("作業ﾌｫﾙﾀﾞのデータベースファイルが壊れています。\r\n") + file));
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

// A zero-length file has nothing to take over: the settings record of a new installation.
TEST_F(WorkDbRepairTest, AZeroLengthFileGetsTheTablesOfANewInstallation)
{
    QFile::resize(file, 0);
    dialogs.boxAnswers = {ui::Answer::Yes, ui::Answer::Ok};
    EXPECT_EQ(startUp(), 0);

    ASSERT_GE(dialogs.boxes.size(), 2); // then: the item master in use is not listed
    EXPECT_TRUE(dialogs.boxes[1].text.contains(
        QStringLiteral("設定を読み取れなかったため、初期値に戻しました。")));
    EXPECT_EQ(keptFiles().size(), 1);
    itemMasterInUse(); // the one row of a new installation
    EXPECT_TRUE(hinkRows().isEmpty());
    EXPECT_FALSE(CheckWorkDatabase(folders.work).has_value());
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
