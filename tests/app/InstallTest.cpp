#include "app/StarterData.h"
#include "core/Installation.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "files/Zmio7.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/sys/AppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Runs zmro-install for this test's user; its output lines.
QStringList install()
{
    QProcess process;
    process.start(QStringLiteral(ZM_INSTALL_PROGRAM_PATH), {});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList column(const QString &folder, const char *table, const char *field)
{
    Table t(folder, QString::fromLatin1(table));
    t.Open();
    QStringList values;
    for (t.First(); !t.Eof(); t.Next())
        values.append(t.FieldByName(QString::fromLatin1(field)).AsString());
    return values;
}

// A fresh installation brings the common units, item kinds and classes, the bill layout in a
// report slot and a sample estimate whose totals agree with its lines; a second run writes
// nothing, and nothing over what the user changed.
TEST(InstallTest, AFreshInstallationBringsAStarterSetAndASampleEstimate)
{
    install();
    const InstallFolders folders = InstallFolders::under(AppFolders::programDir());
    EXPECT_EQ(column(folders.masters, "Z6TANI.DB", "fMei").join(u' '),
              QStringLiteral("m m2 m3 個 本 枚 式 人工 kg t 台 箇所 組 日"));
    EXPECT_EQ(column(folders.masters, "Z7HINCD.DB", "fCD").join(u' '),
              QStringLiteral("100 200 300 900 9900"));
    const QStringList classKinds = column(folders.items, "Z9HIMST.DB", "fHinsyu");
    EXPECT_FALSE(classKinds.isEmpty());
    for (const QString &kind : classKinds)
        EXPECT_TRUE(column(folders.masters, "Z7HINCD.DB", "fCD").contains(kind))
            << kind.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folders.reports + QStringLiteral("請求書.rp6")));
    EXPECT_EQ(column(folders.work, "Z9drv.DB", "fPPat5"), QStringList {QStringLiteral("請求書")});
    // The items the settings name, of classes that exist; cost codes of the classes of kind
    // 9900 each in a cost-code range.
    EXPECT_EQ(column(folders.items, "Z9HINMEI.DB", "fCD").join(u' '),
              QStringLiteral("90001 90002"));
    for (const char *field : {"fAHinCD", "fHaHinCD"}) {
        const QString code = column(folders.work, "Z9drv.DB", field).value(0);
        EXPECT_TRUE(column(folders.items, "Z9HINMEI.DB", "fCD").contains(code)) << field;
        EXPECT_TRUE(column(folders.items, "Z9HIMST.DB", "fCD")
                        .contains(QString::number(code.toInt() / 1000)))
            << field;
    }
    {
        Table settings(folders.work, QStringLiteral("Z9drv.DB"));
        settings.Open();
        settings.First();
        Table classes(folders.items, QStringLiteral("Z9HIMST.DB"));
        classes.Open();
        for (classes.First(); !classes.Eof(); classes.Next()) {
            if (classes.FieldByName(QStringLiteral("fHinsyu")).AsInteger() < 9900)
                continue;
            const int first = classes.FieldByName(QStringLiteral("fCD")).AsInteger() * 1000 + 1;
            bool inRange = false;
            for (int n = 1; n <= 14; ++n) {
                inRange = inRange
                    || (settings.FieldByName(QStringLiteral("fBunS%1").arg(n)).AsInteger() <= first
                        && first + 998
                            <= settings.FieldByName(QStringLiteral("fBunE%1").arg(n)).AsInteger());
            }
            EXPECT_TRUE(inRange) << first;
        }
    }

    const QString sample = folders.estimates + SampleEstimateFileName();
    ASSERT_TRUE(QFileInfo::exists(sample));
    {
        TFrmDbm dbm;
        FrmDbm = &dbm;
        dbm.PointAtFolders(folders.work, folders.masters, folders.items);
        const QString key = QStringLiteral("FrmMis");
        EXPECT_EQ(zmio::LoadEstimateFile(*FrmDbm, sample, key), 703);
        EXPECT_EQ(dbm.CheckLevelTotals(key), -1);
        Table cover(folders.work, QStringLiteral("Z9KENMEI.DB"));
        cover.Open();
        ASSERT_TRUE(cover.FindKey({key}));
        // 210,000 and 734,850 under a subtotal of 944,850, and 10 % tax on it.
        EXPECT_EQ(cover.FieldByName(QStringLiteral("fKin")).AsFloat(), 944850 + 94485);
        EXPECT_EQ(cover.FieldByName(QStringLiteral("fZei")).AsFloat(), 94485);
        EXPECT_EQ(column(folders.work, "Z9KBN.DB", "fKouNo").size(), 3);
        FrmDbm = nullptr;
    }
    for (const char *name : {"Z9KENMEI.DB", "Z9MEISAI.DB", "Z9KBN.DB"})
        Table(folders.work, QString::fromLatin1(name)).EmptyTable();

    // The user renames a unit: a second run writes nothing and leaves it as the user has it.
    {
        Table units(folders.masters, QStringLiteral("Z6TANI.DB"));
        units.Open();
        units.First();
        units.Edit();
        units.FieldByName(QStringLiteral("fMei")).SetAsString(QStringLiteral("ｍ"));
        units.Post();
    }
    const QStringList again = install();
    EXPECT_EQ(again,
              QStringList {QStringLiteral("zmro-install: ") + AppFolders::programDir()
                           + QStringLiteral(" is installed already")});
    EXPECT_EQ(column(folders.masters, "Z6TANI.DB", "fMei").value(0), QStringLiteral("ｍ"));

    // An installation of before the bill layout gets it, named in its first free slot.
    QFile::remove(folders.reports + QStringLiteral("請求書.rp6"));
    {
        Table settings(folders.work, QStringLiteral("Z9drv.DB"));
        settings.Open();
        settings.First();
        settings.Edit();
        settings.FieldByName(QStringLiteral("fPPat2")).Clear();
        settings.FieldByName(QStringLiteral("fPPat5")).Clear();
        settings.Post();
    }
    install();
    EXPECT_TRUE(QFileInfo::exists(folders.reports + QStringLiteral("請求書.rp6")));
    EXPECT_EQ(column(folders.work, "Z9drv.DB", "fPPat2"), QStringList {QStringLiteral("請求書")});
    EXPECT_EQ(column(folders.work, "Z9drv.DB", "fPPat5"), QStringList {QString()});
    Database::DropUnusedConnections();
}

} // namespace
