#pragma once

#include "core/DataModuleFixture.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "core/links/EstimateWindow.h"
#include "estimate/EstimateCommands.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/SettingsStore.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Dialogs.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

// A data module over a work folder and a master folder holding the tables the main window
// and the settings dialog use, an empty settings record, no registry values, no INI file,
// and every box answered by the script.
class AppFixture : public ::testing::Test {
public:
    // These values are kept outside the test folders, so ones left by an earlier run would still
    // be read. HyoMaxCnt is not among them; a test that depends on it writes it first.
    static void clearRegistry()
    {
        SettingsStore registry;
        for (const char *name :
             {"IniFName",   "DEdit",      "TaniPer",    "KakeKu",    "AutoG",     "StBar",
              "BarInfo",    "GyoFColor",  "GyoBColor",  "GyoBold",   "Gide1Rect", "Gide2Rect",
              "Gide2Col",   "HinFont",    "HinFSize",   "KenFont",   "KenFSize",  "ZaiFont",
              "ZaiFSize",   "CodeFont",   "CodeFSize",  "ZaiFColor", "ZaiBColor", "ZaiFSColor",
              "CodeFColor", "CodeBColor", "CodeFSColor"})
            registry.deleteValue(QString::fromLatin1(name));
    }

protected:
    void SetUp() override
    {
        QFile::remove(AppFolders::iniFilePath());
        clearRegistry();
        // Both paths end in a slash, so a file name can be appended to them directly.
        work = testsupport::freshDir(QStringLiteral("work")) + u'/';
        masters = testsupport::freshDir(QStringLiteral("masters")) + u'/';
        for (const char *table : {"Z9drv.DB", "Z7Grid.DB"})
            Database::CreateTable(work, catalogDef(table));
        for (const char *table : {"Z8TIS.DB", "Z8SYA.db", "Z7HINCD.DB"})
            Database::CreateTable(masters, catalogDef(table));
        dbm = dataModuleOnFolders(work, masters);
        InstallEstimateCommands(*FrmDbm); // as the program wires it
    }

    void TearDown() override
    {
        // The data module goes first, so that the connections its tables used are idle when
        // DropUnusedConnections runs.
        dbm.reset();
        FrmDbm = nullptr;
        FrmMis = nullptr;
        Database::DropUnusedConnections();
    }

    // Sets one field of the settings record and posts it.
    void setSetting(const char *field, const QVariant &value)
    {
        dbm->TblDrv.Edit();
        dbm->TblDrv.FieldByName(QString::fromLatin1(field)).SetValue(value);
        dbm->TblDrv.Post();
    }

    QString work;
    QString masters;
    std::unique_ptr<TFrmDbm> dbm;
    ui::ScriptedDialogs dialogs;
};

// An estimate window with a line grid, a level tree and pattern items, keyed by its name.
class FakeEstimate : public QWidget, public EstimateWindow {
public:
    explicit FakeEstimate(const QString &key = QStringLiteral("FrmMis"))
    {
        setObjectName(key);
        auto *layout = new QVBoxLayout(this);
        // The layout makes grid and tree children of this window. Being members, they are
        // destroyed before the QWidget base and leave its child list, so the base never tries to
        // delete them.
        layout->addWidget(&grid);
        layout->addWidget(&tree);
        for (int n = 0; n < 5; ++n)
            patterns[n].setText(QStringLiteral("ユーザーパターン%1").arg(n + 1));
    }

    QWidget *Window() override { return this; }
    DBGrid *LineGrid() override { return &grid; }
    int PendingErrorColumn() const override { return pending; }
    bool GridEditing() const override { return gridEditing; }
    bool TableInput() const override { return tableInput; }
    bool LineInserting() const override { return inserting; }
    // Shares its flag with LineInserting: setting inserting turns both answers on.
    bool LineChanging() const override { return inserting; }
    void SetLastKey(int key) override { lastKey = key; }
    int CoverTaxMode() override { return taxMode; }
    int CheckedPattern() override { return pattern; }
    void SetLinesPageCaption(const QString &caption) override { linesCaption = caption; }
    void UpdateListPricePanel() override { ++listPriceUpdates; }
    void SetCoverFont(const QString &family, int size) override
    {
        coverFamily = family;
        coverSize = size;
    }
    // n counts from 1 to 5, as the captions do: PatternItem(2) is patterns[1], ユーザーパターン2.
    QAction *PatternItem(int n) override { return &patterns[n - 1]; }
    Page ShownPage() const override { return page; }
    bool OrderPrintEnabled() const override { return orderPrint; }
    QTreeWidget *LevelTree() override { return &tree; }
    void ShowLevelTree(bool shown) override { tree.setVisible(shown); }
    void SetAutoRegister(bool on) override { autoRegister = on; }
    QList<QMenu *> MergedMenus() override { return menus; }

    // Refuses to close while set, as a cancelled save question does.
    bool refuseClose = false;

    // The fields below back the overrides. Some are answers to set before the call, such as
    // taxMode, pattern and page; others record what was passed in, such as lastKey, linesCaption
    // and coverFamily.
    DBGrid grid;
    QTreeWidget tree;
    QAction patterns[5];
    QList<QMenu *> menus;
    int pending = 999;
    bool gridEditing = false;
    bool tableInput = false;
    bool inserting = false;
    int lastKey = -1;
    int taxMode = 1;
    int pattern = 0;
    QString linesCaption;
    int listPriceUpdates = 0;
    Page page = Page::Cover;
    bool orderPrint = false;
    bool autoRegister = false;
    QString coverFamily;
    int coverSize = 0;

protected:
    // A close event arrives accepted, so leaving it untouched lets the window close; ignoring it
    // makes close() return false.
    void closeEvent(QCloseEvent *event) override
    {
        if (refuseClose)
            event->ignore();
    }
};
