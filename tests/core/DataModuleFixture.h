#pragma once

#include "core/Installation.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "platform/db/Database.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/SettingsStore.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

// A data module over a work folder and a code-master folder whose tables the caller made,
// without the start-up: an empty settings record appended, the aliases pointing at the
// folders, the settings table open. It is FrmDbm until the caller resets that.
inline std::unique_ptr<TFrmDbm> dataModuleOnFolders(const QString &work, const QString &masters)
{
    Table drv(work, QStringLiteral("Z9drv.DB"));
    drv.Open();
    drv.Append();
    drv.Post();
    auto dbm = std::make_unique<TFrmDbm>();
    FrmDbm = dbm.get();
    dbm->PointAtFolders(work, masters, masters);
    dbm->TblDrv.Open();
    return dbm;
}

// A user with a fresh installation under a temporary data root and nothing else: no INI
// file yet, the installed aliases and registry values.
class DataModuleFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        QFile::remove(AppFolders::iniFilePath());
        SettingsStore registry;
        for (const char *name : {"HinDir", "DatDir", "HbkDir", "RepDir"})
            registry.deleteValue(QString::fromLatin1(name));
        for (QLatin1StringView alias : {ZMROINI7, ZMROTBL7}) {
            if (Session::Default().IsAlias(alias.toString()))
                Session::Default().DeleteAlias(alias.toString());
        }
        root = testsupport::freshDir(QStringLiteral("zmro"));
        folders = InstallFolders::under(root);
        InstallForUser(root);
    }

    void TearDown() override
    {
        FrmDbm = nullptr;
        Database::DropUnusedConnections();
    }

    // What the first run leaves: the INI file naming the folders, the installed item master
    // (or another folder) listed and in use.
    void setUpEarlierRun(const QString &itemFolder = {}) const
    {
        IniFile ini(AppFolders::iniFilePath());
        ini.writeFolder(QStringLiteral("Path"), QStringLiteral("AliasIni"), folders.work);
        ini.writeFolder(QStringLiteral("Path"), QStringLiteral("AliasTbl"), folders.masters);
        addRow(folders.work, QStringLiteral("Z9hink.DB"),
               {{"fCD", 1},
                {"fMei", QStringLiteral("ﾃﾞﾌｫﾙﾄ")},
                {"fPath", itemFolder.isEmpty() ? folders.items : itemFolder}});
        setItemMasterInUse(1);
    }

    void setItemMasterInUse(int code) const
    {
        Table drv(folders.work, QStringLiteral("Z9drv.DB"));
        drv.Open();
        drv.Edit();
        drv.FieldByName(QStringLiteral("fHikCD")).SetAsInteger(code);
        drv.Post();
    }

    static QString iniValue(const char *key)
    {
        return IniFile(AppFolders::iniFilePath())
            .readString(QStringLiteral("Path"), QString::fromLatin1(key));
    }

    static void addRow(const QString &folder, const QString &table, const QVariantMap &values)
    {
        Table t(folder, table);
        t.Open();
        t.Append();
        for (auto it = values.begin(); it != values.end(); ++it)
            t.FieldByName(it.key()).SetValue(it.value());
        t.Post();
    }

    static int rowCount(const QString &folder, const QString &table)
    {
        Table t(folder, table);
        t.Open();
        return t.RecordCount();
    }

    // Points a session's alias at a folder.
    static void pointSession(Session &session, QLatin1StringView alias, const QString &folder)
    {
        if (session.IsAlias(alias.toString()))
            session.ModifyAlias(alias.toString(), {{QStringLiteral("PATH"), folder}});
        else
            session.AddStandardAlias(alias.toString(), folder, QStringLiteral("PARADOX"));
    }

    // A data module whose sessions point at the installed folders, without the start-up; it
    // is FrmDbm until TearDown.
    std::unique_ptr<TFrmDbm> dataModuleOnInstallation() const
    {
        auto dbm = std::make_unique<TFrmDbm>();
        FrmDbm = dbm.get();
        dbm->PointAtFolders(folders.work, folders.masters, folders.items);
        return dbm;
    }

    QString root; // the data root of the installation
    InstallFolders folders;
};
