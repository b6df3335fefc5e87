/*
 * Tests the folder operations on an item master: a backup into a folder named by date and time,
 * and the creation of a new, empty master. Both work on real folders below the fixture's root and
 * are judged by the tables found there afterwards.
 */
#include "ItemTablesFixture.h"

#include "masters/ItemMasterFolders.h"
#include "platform/db/Database.h"

#include <QDir>

namespace {

class ItemMasterFoldersTest : public ItemTablesFixture { };

TEST_F(ItemMasterFoldersTest, BackupFolderIsNamedByTheMoment)
{
    // Each part of the name is padded with zeros, so 5 January at 13:07:09 gives 0105 and 130709.
    EXPECT_EQ(hinfolders::BackupFolderName(QDateTime(QDate(2024, 1, 5), QTime(13, 7, 9))),
              QStringLiteral("h20240105_130709"));
    addClass(1, 100);
    addItem(1001);
    const QString done = hinfolders::BackupMaster(folders.items, root,
                                                  QDateTime(QDate(2024, 1, 5), QTime(13, 7, 9)));
    EXPECT_EQ(done, root + QStringLiteral("/h20240105_130709/"));
    Table copy(done, QStringLiteral("Z9HINMEI.DB"));
    copy.Open();
    // The one record shows that the backup carries the data and not just the table layout.
    EXPECT_EQ(copy.RecordCount(), 1);
}

// A new master deletes only the item master's tables of the folder; the work and
// code-master folders are never targets.
TEST_F(ItemMasterFoldersTest, NewMasterKeepsOtherTables)
{
    EXPECT_TRUE(hinfolders::ReservedFolder(folders.work));
    EXPECT_TRUE(hinfolders::ReservedFolder(folders.masters));
    EXPECT_FALSE(hinfolders::ReservedFolder(folders.items));
    const QString folder = root + QStringLiteral("/mixed/");
    QDir().mkpath(folder);
    // This table stands for foreign content in the folder. The first CreateMaster builds the item
    // tables beside it, and the second has to empty them without touching it.
    Database::CreateTable(folder, catalogDef(QStringLiteral("Z9hink.DB")));
    hinfolders::CreateMaster(folder);
    addRow(folder, QStringLiteral("Z9HINMEI.DB"), {{"fCD", 1001}});
    hinfolders::CreateMaster(folder);
    EXPECT_TRUE(Database::TableExists(folder, QStringLiteral("Z9hink.DB")));
    Table items(folder, QStringLiteral("Z9HINMEI.DB"));
    items.Open();
    EXPECT_TRUE(items.IsEmpty());
    EXPECT_TRUE(Database::TableExists(folder, QStringLiteral("Z9HINSET.DB")));
}

} // namespace
