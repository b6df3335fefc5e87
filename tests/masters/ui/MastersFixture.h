#pragma once

#include "core/DataModuleFixture.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "support/TestSupport.h"

#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

// A data module over a work folder holding the settings record and a code-master folder
// holding every code master, empty; every box is answered by the script.
class MastersFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As the main window does: a refusal that showed its own box shows no other.
        static const bool silent = [] {
            ui::ErrorHandler::addSilent<SilentAbort>();
            return true;
        }();
        (void)silent;
        work = testsupport::freshDir(QStringLiteral("work")) + u'/';
        masters = testsupport::freshDir(QStringLiteral("masters")) + u'/';
        Database::CreateTable(work, catalogDef("Z9drv.DB"));
        for (const CatalogTable *table : tablesOfAlias(ZMROTBL7))
            Database::CreateTable(masters, table->def);
        dbm = dataModuleOnFolders(work, masters);
    }

    void TearDown() override
    {
        dbm.reset();
        FrmDbm = nullptr;
        Database::DropUnusedConnections();
    }

    void addRow(const char *table, const QVariantMap &values) const
    {
        Table t(masters, QString::fromLatin1(table));
        t.Open();
        t.Append();
        for (auto it = values.begin(); it != values.end(); ++it)
            t.FieldByName(it.key()).SetValue(it.value());
        t.Post();
    }

    int rowCount(const char *table) const
    {
        Table t(masters, QString::fromLatin1(table));
        t.Open();
        return t.RecordCount();
    }

    QString work;
    QString masters;
    std::unique_ptr<TFrmDbm> dbm;
    ui::ScriptedDialogs dialogs;
};
