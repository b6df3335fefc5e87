/*
 * Checks what InstallForUser leaves behind: tables with their fixed rows, aliases, settings and
 * folders. The fixture has the installation in place before a test body starts, so the tests
 * inspect it, or damage it and run InstallForUser again. The second run may only add what is
 * missing.
 */
#include "DataModuleFixture.h"

#include <QDir>

namespace {

class InstallationTest : public DataModuleFixture { };

TEST_F(InstallationTest, InstallsEveryTableWithItsFixedRows)
{
    EXPECT_TRUE(IsInstalled());
    const std::pair<QLatin1StringView, QString> tableFolders[]
        = {{ZMROINI7, folders.work}, {ZMROTBL7, folders.masters}, {ZMROHIN7, folders.items}};
    for (const auto &[alias, folder] : tableFolders) {
        for (const CatalogTable *table : tablesOfAlias(alias)) {
            const QString name = table->def.fileName;
            // ASSERT stops the test here, so rows and fields are not read from a table that is
            // absent.
            ASSERT_TRUE(Database::TableExists(folder, name)) << name.toStdString();
            EXPECT_EQ(rowCount(folder, name), table->fixedRows.size()) << name.toStdString();
            EXPECT_EQ(Database::Definition(folder, name).fields.size(), table->def.fields.size());
        }
    }
    EXPECT_EQ(Session::Default().AliasPath(ZMROINI7.toString()), folders.work);
    EXPECT_EQ(Session::Default().AliasPath(ZMROTBL7.toString()), folders.masters);
    const SettingsStore registry(SettingsStore::ReadOnly);
    EXPECT_EQ(registry.readString(QStringLiteral("HinDir")), folders.items);
    EXPECT_EQ(registry.readString(QStringLiteral("DatDir")), folders.estimates);
    EXPECT_EQ(registry.readString(QStringLiteral("HbkDir")), folders.itemBackup);
    EXPECT_EQ(registry.readString(QStringLiteral("RepDir")), folders.reports);
    EXPECT_TRUE(QDir(folders.estimates).exists());
}

TEST_F(InstallationTest, RunningAgainReplacesNothing)
{
    // One user row, one deleted table, one changed setting and one moved alias: of these, only the
    // deleted table may be put back.
    addRow(folders.masters, QStringLiteral("Z6TANI.DB"),
           {{"fCode", 1}, {"fMei", QStringLiteral("ｍ")}});
    Database::DeleteTable(folders.masters, QStringLiteral("Z6KOM.DB"));
    SettingsStore().writeString(QStringLiteral("DatDir"), QStringLiteral("/home/u/見積/"));
    Session::Default().ModifyAlias(ZMROTBL7.toString(),
                                   {{QStringLiteral("PATH"), folders.estimates}});

    // The returned list names what the run created, here the one table. The next run finds nothing
    // to do and returns an empty list.
    EXPECT_EQ(
        InstallForUser(root),
        QStringList {QStringLiteral("table ") + folders.masters + QStringLiteral("Z6KOM.DB")});
    EXPECT_EQ(InstallForUser(root), QStringList {});

    EXPECT_EQ(rowCount(folders.masters, QStringLiteral("Z6TANI.DB")), 1);
    EXPECT_EQ(SettingsStore().readString(QStringLiteral("DatDir")),
              QStringLiteral("/home/u/見積/"));
    EXPECT_EQ(Session::Default().AliasPath(ZMROTBL7.toString()), folders.estimates);
}

TEST_F(InstallationTest, WithoutTheRegistrysItemMasterItIsNotInstalled)
{
    // The tables are still there; the missing setting alone makes IsInstalled false.
    SettingsStore().deleteValue(QStringLiteral("HinDir"));
    EXPECT_FALSE(IsInstalled());
}

} // namespace
