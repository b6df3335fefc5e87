#pragma once

#include "core/DataModuleFixture.h"
#include "core/ZMGlobals.h"
#include "estimate/EstimateCommands.h"
#include "estimate/EstimateRoads.h"
#include "estimate/ZM50Mis.h"
#include "files/ColumnLayoutFile.h"
#include "files/Zmio7.h"
#include "platform/ui/Dialogs.h"
#include "support/EstimateWindowAccess.h"
#include "support/FakeMainWindow.h"
#include "support/RawRows.h"
#include "support/WindowCommands.h"

#include "ui_ZM50Mis.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QTest>

// A fresh installation with the data module on it, a main window, and a folder for estimate
// files; every box is answered by the script. The main window is the test host
// (FakeMainWindow, EstimateFixture) for the estimate window's own tests, the program's
// (TFrmMain, in tests/app) for the tests that go through the main window's menus; either is
// installed as the program installs its own.
template<class Host>
class EstimateFixtureOn : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        ColumnLayoutFile::writeMissingStandardFiles(folders.work); // as zmro-install does
        dbm = dataModuleOnInstallation();
        dbm->TblDrv.Open();
        dbm->TblHsy.Open();
        NewEstimateCount = 0;
        UndoAvailable = false;
        IniFName = 0;
        BackupDir.clear();
        files = testsupport::freshDir(QStringLiteral("files")) + u'/';
        QDir::setCurrent(files);
        InstallEstimateCommands(*FrmDbm); // as the program wires it
        main = std::make_unique<Host>();
        setMainWindowHost(main.get());
        if constexpr (requires { main->Arguments; })
            main->Arguments.clear(); // the test program's own arguments name no estimate
    }

    void TearDown() override
    {
        for (QMdiSubWindow *sub : main->MdiClient()->subWindowList()) {
            if (auto *window = qobject_cast<TFrmMis *>(sub->widget()))
                window->Document().ForgetChanges();
        }
        main.reset();
        setMainWindowHost(nullptr);
        FrmMis = nullptr;
        dbm.reset();
        DataModuleFixture::TearDown();
    }

    // Shows the main window and gives it the focus, so that focus moves behave as on the
    // screen; then a new estimate.
    TFrmMis *shownNewEstimate()
    {
        main->show();
        QApplication::setActiveWindow(main.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(main.get()));
        return NewEstimate(*FrmDbm);
    }

    QList<TFrmMis *> windows() const
    {
        QList<TFrmMis *> list;
        for (QMdiSubWindow *sub : main->MdiClient()->subWindowList()) {
            if (auto *window = qobject_cast<TFrmMis *>(sub->widget()))
                list.append(window);
        }
        return list;
    }

    // Closes the window's subwindow as the user does; answers whether it went.
    static bool closeWindow(TFrmMis *window)
    {
        QMdiSubWindow *sub = window->SubWindow();
        const bool closed = sub->close();
        if (closed)
            delete sub;
        return closed;
    }

    // Rows of the key left in a work table.
    int rowsOf(const char *table, const QString &key) const
    {
        Table t(folders.work, QString::fromLatin1(table));
        t.Open();
        int n = 0;
        for (t.First(); !t.Eof(); t.Next())
            n += t.FieldByName("fMisNo").AsString() == key ? 1 : 0;
        return n;
    }

    static void setCover(TFrmMis *window, const char *field, const QVariant &value)
    {
        window->Document().TblKen.Edit();
        window->Document().TblKen.FieldByName(field).SetValue(value);
        window->Document().TblKen.Post();
    }

    // Makes the file the window's own, as opening it does: the cover's fPass and the whole
    // path the window saves to.
    static void setFile(TFrmMis *window, const QString &path)
    {
        setCover(window, "fPass", path);
        window->Document().SetFilePath(path);
    }

    // A cover value written straight into the work table, as reading a file may leave it
    // (beyond the range the cover page takes); the window's cover reads it again.
    void writeCover(TFrmMis *window, const char *field, const QVariant &value) const
    {
        Table covers(folders.work, QStringLiteral("Z9KENMEI.DB"));
        covers.Open();
        ASSERT_TRUE(covers.FindKey({window->Key()}));
        covers.Edit();
        covers.FieldByName(field).SetValue(value);
        covers.Post();
        window->Document().TblKen.Refresh();
    }

    // A number on the window's cover that no write may store (a damaged file's), put below the
    // table layer.
    void writeCoverBelowRules(TFrmMis *window, const char *field, int value) const
    {
        testsupport::storeBelowRules(
            folders.work,
            QStringLiteral("UPDATE \"Z9KENMEI.DB\" SET %1=%2 WHERE fMisNo='%3'")
                .arg(QLatin1StringView(field))
                .arg(value)
                .arg(window->Key()));
        window->Document().TblKen.Refresh();
    }

    // A line of the window's estimate written straight into the work table.
    void addLine(TFrmMis *window, int level, int row, const QVariantMap &values) const
    {
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        lines.Append();
        lines.FieldByName("fMisNo").SetAsString(window->Key());
        lines.FieldByName("fKouNo").SetAsInteger(level);
        lines.FieldByName("fGyoNo").SetAsInteger(row);
        for (auto it = values.begin(); it != values.end(); ++it)
            lines.FieldByName(it.key()).SetValue(it.value());
        lines.Post();
    }

    void addLevel(TFrmMis *window, int level, int parent, const QVariantMap &values = {}) const
    {
        Table levels(folders.work, QStringLiteral("Z9KBN.DB"));
        levels.Open();
        levels.Append();
        levels.FieldByName("fMisNo").SetAsString(window->Key());
        levels.FieldByName("fKouNo").SetAsInteger(level);
        levels.FieldByName("fOKouNo").SetAsInteger(parent);
        levels.FieldByName("fFLG").SetAsInteger(1);
        for (auto it = values.begin(); it != values.end(); ++it)
            levels.FieldByName(it.key()).SetValue(it.value());
        levels.Post();
    }

    // Level 1 of the window's estimate under the level row 設備工事 of the top level, shown.
    void levelOneUnderALevelRow(TFrmMis *window) const
    {
        addLevel(window, 1, 0);
        addLine(window, 0, 1,
                {{"fHinCD", QStringLiteral("1")},
                 {"fGyoKu", 0},
                 {"fMei", QStringLiteral("設備工事")},
                 {"fMSu", QStringLiteral("1")},
                 {"fGSu", QStringLiteral("1")}});
        window->Recalculate();
        window->FillTree();
        window->ShowLevel(1);
    }

    // Saves the window under a new name through the scripted file dialog.
    TFrmMis::SaveResult saveAs(TFrmMis *window, const QString &path)
    {
        dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {path});
        return windowAccess(window).SaveAs1Click();
    }

    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QString trashFiles()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Trash/files/");
    }

    ui::ScriptedDialogs dialogs;
    std::unique_ptr<TFrmDbm> dbm;
    std::unique_ptr<Host> main;
    QString files;
};

using EstimateFixture = EstimateFixtureOn<FakeMainWindow>;
