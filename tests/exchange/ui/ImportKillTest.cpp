// The item imports killed for real: a child process runs a price book (建設物価, 積算資料) or
// the item-text import on
// this user's folders through its dialog and is killed at a step of its write. The next start
// finds the item master, the run's log and the dialog's settings as they were before the run
// or as the run left them, whole, and nothing else of the run.
#include "exchange/PriceBook.h"
#include "exchange/ui/ExchangeSupport.h"
#include "exchange/ui/HinLoad.h"
#include "exchange/ui/HinLoadKB.h"
#include "exchange/ui/HinLoadSK.h"
#include "masters/ItemLogs.h"
#include "masters/ui/ItemMasterFixture.h"
#include "platform/text/Cp932.h"
#include "support/ChildCase.h"
#include "support/KillPoints.h"
#include "support/ModalDialogs.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

#include <csignal>
#include <cstdio>

#include <gtest/gtest.h>

namespace {

const char *const kFoldersVar = "ZM_IMPORT_KILL_FOLDERS"; // work|masters|items
const char *const kFileVar = "ZM_IMPORT_KILL_FILE"; // the file read in
const char *const kRunVar = "ZM_IMPORT_KILL_RUN"; // "book" (建設物価), "key" (積算資料), "text"
const char *const kAtVar = "ZM_IMPORT_KILL_AT"; // see KillAt

// Where the run is killed: while the dialog writes its settings, at a step of the commit with
// the run's logs (a price book), just before the commit, or once the run is over.
enum class KillAt { Settings, LogsFinished, NoteWritten, Committed, LogsNamed, Commit, End };

QString settingsOf(const QString &run)
{
    return run == u"book" ? AliasDir(ZMROHIN7) + QStringLiteral("hinload_KB.dat")
        : run == u"key"   ? AliasDir(ZMROHIN7) + QStringLiteral("hinload_SK.dat")
                          : AliasDir(ZMROINI7) + QStringLiteral("hinload.dat");
}

// ---- The child: one run, as the user starts it ---------------------------------------------

class ImportKillChild : public ItemMasterFixture { };

TEST_F(ImportKillChild, DISABLED_Imports)
{
    const QStringList theirs = runOnFoldersFrom(kFoldersVar);
    ASSERT_EQ(theirs.size(), 3);
    const QString run = qEnvironmentVariable(kRunVar);
    const QString file = qEnvironmentVariable(kFileVar);
    const auto at = KillAt(qEnvironmentVariableIntValue(kAtVar));
    if (at == KillAt::Settings) {
        testsupport::killWhileWritingWorkFileOf(settingsOf(run));
    } else if (at == KillAt::Commit) {
        Database::DropUnusedConnections();
        testsupport::killBeforeCommitIn(theirs[2]);
    } else if (at != KillAt::End) {
        const auto step = hin::CommitStep(int(at) - int(KillAt::LogsFinished));
        hin::CommitStepReached = [step](hin::CommitStep reached) {
            if (reached == step)
                std::raise(SIGKILL);
        };
    }
    if (run == u"book") {
        TFrLoadKB dialog;
        dialog.ChooseFile(file);
        testsupport::child<QPushButton>(&dialog, "BtAdd")->click();
    } else if (run == u"key") {
        TFrLoadSK dialog;
        dialog.ChooseFile(file);
        testsupport::child<QPushButton>(&dialog, "BtAdd")->click();
    } else {
        TFrmHLd dialog;
        dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {file}};
        ASSERT_TRUE(dialog.Button3Click());
        auto *grid = testsupport::child<QTableWidget>(&dialog, "StrGrd1");
        grid->item(2, 1)->setText(QStringLiteral("1")); // 品名
        grid->item(6, 1)->setText(QStringLiteral("2")); // 単価
        testsupport::child<QLineEdit>(&dialog, "eHinCD1")->setText(QStringLiteral("3000"));
        testsupport::child<QLineEdit>(&dialog, "eHinCD2")->setText(QStringLiteral("3999"));
        testsupport::child<QPushButton>(&dialog, "Button1")->click();
    }
    ASSERT_EQ(at, KillAt::End) << dialogs.boxTexts().join(u'|').toStdString();
    std::raise(SIGKILL);
}

// ---- The parent ----------------------------------------------------------------------------

struct KillCase {
    const char *name;
    const char *run;
    KillAt at;
    bool stands; // the run's change is in the item master
};

void PrintTo(const KillCase &c, std::ostream *os)
{
    *os << c.name;
}

class ImportKillTest : public ItemMasterFixture, public ::testing::WithParamInterface<KillCase> {
protected:
    void SetUp() override
    {
        ItemMasterFixture::SetUp();
        addClass(5, 100);
        addItem(5001,
                {{"fExpCD1", QStringLiteral("1200000001")},
                 {"fExpCD2", QStringLiteral("K1")},
                 {"fTanka", 7.0}});
        input = testsupport::freshDir(QStringLiteral("input")) + u'/';
        pricebook::Settings settings;
        settings.rows = {pricebook::MakeRow("12", "00", "00", "12", "99", "99", "5", "5")};
        exchange::WriteSideFile(folders.items + QStringLiteral("hinload_KB.dat"),
                                pricebook::SettingsLines(settings));
        for (const QString &log : {pricebook::LogFileName(), pricebook::KeyLogFileName(),
                                   pricebook::OverlongLogFileName()})
            write(folders.work + log, "前回の未処理データ\r\n");
    }

    static void write(const QString &path, const QString &text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(cp932::fromUnicode(text));
    }

    static QString read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? cp932::toUnicode(f.readAll()) : QString();
    }

    QString input;
};

const QString kUnprocessed = QStringLiteral("9900000001,外,規格,x,x,x,3,x,x,100,x,x\r\n");
// A line of 積算資料 that names no item and whose key no row of the table takes.
const QString kKeyUnprocessed
    = QStringLiteral("x,x,K9,名,規格,ｍ,100,x,x,x,x,x,x,x,x,x,x,9999,ZZ\r\n");

TEST_P(ImportKillTest, TheNextStartFindsTheRunWholeOrNotAtAll)
{
    const KillCase c = GetParam();
    const bool book = QByteArrayView(c.run) == "book";
    const bool key = QByteArrayView(c.run) == "key";
    const QString file
        = input + (book || key ? QStringLiteral("book.csv") : QStringLiteral("items.txt"));
    if (book)
        write(file,
              QStringLiteral("header,1,2,3,4,5,6,7,8,9,10,11\r\n"
                             "1200000001,棒鋼,規格,x,x,x,3,x,x,12345,x,x\r\n"
                             "1200000002,新品,規格,x,x,x,3,x,x,100,x,x\r\n")
                  + kUnprocessed);
    else if (key)
        write(file, QStringLiteral("x,x,K1,棒鋼,規格,ｍ,123.45\r\n") + kKeyUnprocessed);
    else
        write(file, QStringLiteral("鉄筋\t100\r\n型枠\t2.5\r\n"));
    const QString settings = settingsOf(QString::fromLatin1(c.run));
    const QString settingsBefore = read(settings);

    const auto child
        = testsupport::startChildCase(QStringLiteral("ImportKillChild.DISABLED_Imports"),
                                      {{QString::fromLatin1(kFoldersVar), foldersForChild()},
                                       {QString::fromLatin1(kFileVar), file},
                                       {QString::fromLatin1(kRunVar), QString::fromLatin1(c.run)},
                                       {QString::fromLatin1(kAtVar), QString::number(int(c.at))}});
    QByteArray program;
    ASSERT_TRUE(testsupport::waitForChildLine(*child, "program", &program))
        << child->readAllStandardError().toStdString();
    ASSERT_TRUE(child->waitForFinished(60000));
    ASSERT_EQ(child->exitStatus(), QProcess::CrashExit)
        << child->readAllStandardOutput().toStdString()
        << child->readAllStandardError().toStdString();
    nextStartOf(program);

    // The item master, and the book's log with it.
    if (book) {
        EXPECT_EQ(itemCodes(), c.stands ? QList<int>({5001, 5002}) : QList<int> {5001});
        EXPECT_EQ(itemField(5001, "fTanka").toDouble(), c.stands ? 123.45 : 7.0);
        const QString log = read(folders.work + pricebook::LogFileName());
        if (c.stands)
            EXPECT_TRUE(log.startsWith(QStringLiteral("更新開始　")) && log.endsWith(kUnprocessed))
                << log.toStdString();
        else
            EXPECT_EQ(log, QStringLiteral("前回の未処理データ\r\n"));
    } else if (key) {
        EXPECT_EQ(itemCodes(), QList<int> {5001});
        EXPECT_EQ(itemField(5001, "fTanka").toDouble(), c.stands ? 123.45 : 7.0);
        const QString log = read(folders.work + pricebook::KeyLogFileName());
        if (c.stands)
            EXPECT_TRUE(log.startsWith(QStringLiteral("更新開始　"))
                        && log.endsWith(kKeyUnprocessed))
                << log.toStdString();
        else
            EXPECT_EQ(log, QStringLiteral("前回の未処理データ\r\n"));
        EXPECT_EQ(read(folders.work + pricebook::OverlongLogFileName()),
                  c.stands ? QStringLiteral("品名ｺｰﾄﾞ        読込データ\r\n")
                           : QStringLiteral("前回の未処理データ\r\n"));
    } else {
        EXPECT_EQ(itemCodes(), c.stands ? QList<int>({3001, 3002, 5001}) : QList<int> {5001});
    }
    // The dialog's settings as they were or as it wrote them (the same table), never half.
    const QString settingsAfter = read(settings);
    if (c.at == KillAt::Settings)
        EXPECT_EQ(settingsAfter, settingsBefore);
    else
        EXPECT_FALSE(settingsAfter.isEmpty());
    // Nothing else of the run: no spool file, no log or settings being written, no note.
    for (const QString &folder : {folders.work, folders.items}) {
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left = left.filter(QRegularExpression(QStringLiteral("^work\\.dat$|~$|^\\.~|\\.mrk$")));
        EXPECT_EQ(left, QStringList()) << folder.toStdString();
    }
    EXPECT_EQ(QDir(QString::fromLocal8Bit(program.mid(8)))
                  .entryList({QStringLiteral(".~*")}, QDir::Files | QDir::Hidden),
              QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, ImportKillTest,
    ::testing::Values(KillCase {"Book_Settings", "book", KillAt::Settings, false},
                      KillCase {"Book_Commit", "book", KillAt::Commit, false},
                      KillCase {"Book_LogsFinished", "book", KillAt::LogsFinished, false},
                      KillCase {"Book_NoteWritten", "book", KillAt::NoteWritten, false},
                      KillCase {"Book_Committed", "book", KillAt::Committed, true},
                      KillCase {"Book_LogsNamed", "book", KillAt::LogsNamed, true},
                      KillCase {"Book_End", "book", KillAt::End, true},
                      KillCase {"Key_Commit", "key", KillAt::Commit, false},
                      KillCase {"Key_LogsNamed", "key", KillAt::LogsNamed, true},
                      KillCase {"Text_Settings", "text", KillAt::Settings, false},
                      KillCase {"Text_Commit", "text", KillAt::Commit, false},
                      KillCase {"Text_End", "text", KillAt::End, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
