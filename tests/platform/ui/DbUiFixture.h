#pragma once

#include "platform/db/Db.h"
#include "platform/ui/Dialogs.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// A fresh folder with an item table (code, name of 8 bytes, price, flag, kind code, memo,
// supplier code, picture) and a supplier master, a window to put controls on, and the scripted
// dialog hook that records the boxes the controls show.
class DbUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::freshDir(
            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        Database::CreateTable(folder, itemsDef());
        Database::CreateTable(folder, suppliersDef());
        window = std::make_unique<QWidget>();
        window->resize(640, 480);
    }

    void TearDown() override
    {
        window.reset();
        Database::DropUnusedConnections();
    }

    static TableDef itemsDef()
    {
        TableDef def;
        def.fileName = QStringLiteral("ITEMS.DB");
        def.fields = {
            {QStringLiteral("fCD"), FieldType::Short, 0, false},
            {QStringLiteral("fMei"), FieldType::String, 8, false},
            {QStringLiteral("fTanka"), FieldType::Float, 0, false},
            {QStringLiteral("fFlg"), FieldType::String, 1, false},
            {QStringLiteral("fKu"), FieldType::String, 1, false},
            {QStringLiteral("fMemo"), FieldType::Memo, 0, false},
            {QStringLiteral("fHatCD"), FieldType::Integer, 0, false},
            {QStringLiteral("fImage"), FieldType::Graphic, 0, false},
        };
        IndexDef primary;
        primary.primary = true;
        primary.fields = {QStringLiteral("fCD")};
        def.indexes = {primary};
        return def;
    }

    static TableDef suppliersDef()
    {
        TableDef def;
        def.fileName = QStringLiteral("HAT.DB");
        def.fields = {{QStringLiteral("fCD"), FieldType::Short, 0, false},
                      {QStringLiteral("fMei"), FieldType::String, 64, false}};
        IndexDef primary;
        primary.primary = true;
        primary.fields = {QStringLiteral("fCD")};
        def.indexes = {primary};
        return def;
    }

    std::unique_ptr<Table> table(const QString &name = QStringLiteral("ITEMS.DB"))
    {
        return std::make_unique<Table>(folder, name);
    }

    // Rows (code, name, price) appended to the item table.
    void addItems(const QList<std::tuple<int, const char *, double>> &rows)
    {
        auto t = table();
        t->Open();
        Transaction work(*t);
        for (const auto &[code, name, price] : rows) {
            t->Append();
            t->FieldByName(QStringLiteral("fCD")).SetAsInteger(code);
            t->FieldByName(QStringLiteral("fMei")).SetAsString(QString::fromUtf8(name));
            t->FieldByName(QStringLiteral("fTanka")).SetAsFloat(price);
            t->Post();
        }
        work.Commit();
    }

    // The stored text of a field of the item with the code, read through another component.
    QString stored(int code, const QString &field)
    {
        auto t = table();
        t->Open();
        if (!t->FindKey({code}))
            return QStringLiteral("<missing>");
        return t->FieldByName(field).AsString();
    }

    // Types text into a widget key by key (characters outside ASCII as the input method
    // would deliver them).
    static void type(QWidget *widget, const QString &text)
    {
        for (QChar ch : text) {
            if (ch.unicode() < 128)
                QTest::keyClick(widget, char(ch.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch),
                                    Qt::NoModifier);
        }
    }

    // Shows the window and gives it the focus, so that focus moves behave as on the screen.
    void showWindow()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    QString folder;
    std::unique_ptr<QWidget> window;
    ui::ScriptedDialogs dialogs;
};
