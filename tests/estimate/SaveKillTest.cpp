// The estimate window's save killed for real: a child process opens the estimate, changes it
// and saves it with 上書き保存, and is killed at each step of the replacement or at a random
// moment of the save. After every kill the estimate's name holds the old or the new file byte
// for byte, and after the next whole save nothing else is left in the folder.
//
// ZM_KILL_RUNS sets the number of random kills (default 6) and ZM_KILL_STEP_RUNS the kills at
// each step (default 1); the figures are printed at the end.
#include "EstimateFixture.h"
#include "LineImportDialog.h"

#include "core/WorkDbRepair.h"
#include "files/LeftBehind.h"
#include "files/SaveLeftovers.h"
#include "platform/sys/AppFolders.h"
#include "platform/text/Cp932.h"
#include "support/ChildCase.h"
#include "support/KillPoints.h"
#include "support/ModalDialogs.h"
#include "support/WindowCommands.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

const char *const kDirVar = "ZM_KILL_DIR";
const char *const kNewVar = "ZM_KILL_NEW";
const char *const kStepVar = "ZM_KILL_STEP";
const char *const kWritingVar = "ZM_KILL_WRITING"; // killed while writing the work file
// Killed once every byte of the work file is written: "before" its flush to the disk,
// "after" it.
const char *const kFlushVar = "ZM_KILL_FLUSH";
const char *const kDataVar = "ZM_KILL_DATA"; // the data folder of the runs' program folder
// The command of the run: "SaveAs1" (into ZM_KILL_TARGET), "MnCopy2", "MnKuri" or "MnInpMei"
// (killed at ZM_KILL_AT, a LineImportKill); 上書き保存 when unset.
const char *const kCommandVar = "ZM_KILL_COMMAND";
const char *const kTargetVar = "ZM_KILL_TARGET";
const char *const kAtVar = "ZM_KILL_AT";

// Where the line import is killed: while its dialog writes its settings, just before its
// lines commit, once it is over (its backup not yet due), while that backup is written, and
// once it is in place.
enum class LineImportKill { Settings, Commit, End, BackupWriting, BackupWritten };
constexpr int kSteps = 4; // EstimateDocument::SaveStep
// Kills of a save before its steps, in place of a step's number.
constexpr int kWriting = -1; // while writing the work file
constexpr int kBeforeFlush = -3; // every byte written, the flush to the disk not begun
constexpr int kAfterFlush = -4; // flushed to the disk, nothing else done

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Copies a file through a name of its own, so that a kill while copying leaves no half copy
// under the copy's name.
void copyWhole(const QString &from, const QString &to)
{
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    QFile::copy(from, part);
    QFile::remove(to);
    QFile::rename(part, to);
}

// ---- The child: one save, as the user makes it ---------------------------------------

class SaveKillChild : public EstimateFixture { };

// The runs share one program folder, as the starts of one user's program do.
void useSharedProgramFolder()
{
    if (const QByteArray data = qgetenv(kDataVar); !data.isEmpty())
        qputenv("XDG_DATA_HOME", data);
}

TEST_F(SaveKillChild, DISABLED_SavesTheEstimate)
{
    useSharedProgramFolder();
    // As the program does from its start: its work files noted for a start after a kill, and
    // what killed runs left tidied (the save the user asked for is not taken back).
    zmio::KeepWorkJournal();
    struct Journal {
        ~Journal() { zmio::EndWorkJournal(); }
    } journal;
    zmio::TidyLeftByEndedProcesses(*FrmDbm, {[](const QString &) { return false; }, {}});
    std::printf("program %s\n", qPrintable(AppFolders::programDir()));
    std::fflush(stdout);
    const QString folder = qEnvironmentVariable(kDirVar);
    ASSERT_FALSE(folder.isEmpty());
    const QString target = folder + QStringLiteral("/見積.zk7");
    if (!QFileInfo::exists(target)) {
        TFrmMis *window = NewEstimate(*FrmDbm);
        for (int row = 1; row <= 600; ++row)
            addLine(window, 0, row,
                    {{"fHinCD", QStringLiteral("1")},
                     {"fMei", QStringLiteral("配管工事 %1").arg(row)},
                     {"fMSu", QStringLiteral("%1").arg(row)},
                     {"fMTan", QStringLiteral("1500")}});
        ASSERT_EQ(saveAs(window, target), TFrmMis::SaveResult::Saved);
        std::printf("created\n");
        return;
    }
    TFrmMis *window = OpenEstimate(*FrmDbm, target, EstimateOpenMode::Normal);
    ASSERT_NE(window, nullptr) << dialogs.boxTexts().join(u'|').toStdString();
    setCover(window, "fKMei",
             QStringLiteral("版 %1").arg(QRandomGenerator::global()->generate() % 1000000));
    const QString command = qEnvironmentVariable(kCommandVar);
    if (command == u"MnInpMei") {
        // The estimate as it was before the import, in its backup (for the parent to compare).
        BackupDir = folders.work + QStringLiteral("BACKUP/");
        QDir().mkpath(BackupDir);
        window->Document().FinishBackup();
        const QStringList backups = QDir(BackupDir).entryList(QDir::Files);
        ASSERT_EQ(backups.size(), 1);
        copyWhole(BackupDir + backups[0], qEnvironmentVariable(kNewVar));
        std::printf("work %s\nbackups %s\n", qPrintable(folders.work), qPrintable(BackupDir));
        std::fflush(stdout);
        const QString csv = files + QStringLiteral("lines.csv");
        {
            QFile file(csv);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(
                cp932::fromUnicode(QStringLiteral("1002,鉄筋,3,1000\r\n1003,型枠,4,2000\r\n")));
        }
        const auto at = LineImportKill(qEnvironmentVariableIntValue(kAtVar));
        if (at == LineImportKill::Settings)
            testsupport::killWhileWritingWorkFileOf(folders.work + QStringLiteral("meiload.dat"));
        else if (at == LineImportKill::Commit)
            testsupport::killBeforeCommitIn(folders.work);
        dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {csv}};
        testsupport::whenShown<QDialog>([](QDialog *dialog) {
            fillLineImportDialog(dialog);
            testsupport::child<QPushButton>(dialog, "Button1")->click();
        });
        chooseItem(*window, "MnInpMei");
        ASSERT_EQ(rowsOf("Z9MEISAI.DB", window->Key()), 602);
        if (at == LineImportKill::BackupWriting)
            testsupport::killWhileWritingWorkFileIn(BackupDir);
        if (at != LineImportKill::End)
            window->Document().FinishBackup();
        ASSERT_TRUE(at == LineImportKill::End || at == LineImportKill::BackupWritten);
        std::raise(SIGKILL);
    }
    if (command == u"MnCopy2" || command == u"MnKuri") {
        // A copy goes through the scratch estimate: killed once it is written, or while.
        if (qEnvironmentVariableIsSet(kWritingVar))
            testsupport::killWhileWritingWorkFileOf(zmio::ScratchEstimateFile());
        else
            zmio::ScratchEstimate::Written = [] { std::raise(SIGKILL); };
        if (command == u"MnKuri") {
            setCover(window, "fPHyo", QStringLiteral("2")); // only a bill is carried over
            testsupport::whenShown<QDialog>(
                [](QDialog *shown) { testsupport::child<QPushButton>(shown, "BtOk")->click(); });
        }
        chooseItem(*window, command.toLatin1().constData());
        ADD_FAILURE() << "not killed";
        return;
    }
    const QString expectedNew = qEnvironmentVariable(kNewVar);
    const int killAt
        = qEnvironmentVariableIsSet(kStepVar) ? qEnvironmentVariableIntValue(kStepVar) : -1;
    EstimateDocument::Seam.saveStepReached = [&](EstimateDocument::SaveStep step) {
        if (step == EstimateDocument::SaveStep::WorkFileWritten) {
            // The new file as the save wrote it, for the parent to compare.
            const QStringList work = QDir(folder).entryList({QStringLiteral(".~*")},
                                                            QDir::Files | QDir::Hidden, QDir::Time);
            if (!work.isEmpty())
                copyWhole(folder + u'/' + work.first(), expectedNew);
        }
        if (int(step) == killAt)
            std::raise(SIGKILL);
    };
    if (qEnvironmentVariableIsSet(kWritingVar))
        filewrite::setWriteHook([](int fd, const void *data, size_t size) -> ssize_t {
            (void)!::write(fd, data, size / 2);
            std::raise(SIGKILL);
            return -1;
        });
    if (qEnvironmentVariableIsSet(kFlushVar))
        filewrite::setFlushHook([](int fd) -> int {
            const QString flushed
                = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
            const QString saved = qEnvironmentVariableIsSet(kTargetVar)
                ? qEnvironmentVariable(kTargetVar)
                : qEnvironmentVariable(kDirVar) + QStringLiteral("/見積.zk7");
            if (!QFile::encodeName(QFileInfo(flushed).fileName())
                     .startsWith(filewrite::workNamePrefix(QFileInfo(saved).fileName())))
                return ::fsync(fd);
            copyWhole(flushed, qEnvironmentVariable(kNewVar));
            if (qEnvironmentVariable(kFlushVar) == u"after")
                ::fsync(fd);
            std::raise(SIGKILL);
            return -1;
        });
    std::printf("saving\n");
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    if (command == u"SaveAs1") {
        // 名前を付けて保存, the new name chosen in the save dialog.
        dialogs.fileAnswers.append(
            ui::ScriptedDialogs::FileAnswer {qEnvironmentVariable(kTargetVar)});
        chooseItem(*window, "SaveAs1");
    } else {
        EXPECT_EQ(window->Save1Click(), TFrmMis::SaveResult::Saved)
            << dialogs.boxTexts().join(u'|').toStdString();
    }
    std::printf("saved %lld\n", static_cast<long long>(clock.nsecsElapsed() / 1000));
    std::fflush(stdout);
}

// A save on a disk that knows no links keeps the former version as a copy of the estimate;
// killed then.
TEST_F(SaveKillChild, DISABLED_KeepsTheFormerVersionAsACopy)
{
    useSharedProgramFolder();
    zmio::KeepWorkJournal();
    const QString target = qEnvironmentVariable(kDirVar) + QStringLiteral("/見積.zk7");
    const QString former = zmio::FormerVersionPath(target);
    ASSERT_TRUE(QFile::copy(target, former));
    const filewrite::LeftFileNote note(former, target);
    std::printf("kept\n");
    std::fflush(stdout);
    std::raise(SIGKILL);
}

// ---- The parent: kills and checks -----------------------------------------------------

class SaveKillRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::freshDir(QStringLiteral("estimates"));
        data = testsupport::freshDir(QStringLiteral("data"));
        expectedNew
            = testsupport::freshDir(QStringLiteral("expected")) + QStringLiteral("/new.zk7");
        target = folder + QStringLiteral("/見積.zk7");
    }

    // Starts a child; answers it running. Another user's has a program folder (dataFolder)
    // and a copy of its new file of its own. A command other than 上書き保存 and its target
    // go into `more`.
    std::unique_ptr<QProcess> start(int killAtStep, bool whileWriting = false,
                                    const QString &dataFolder = {}, const QString &newCopy = {},
                                    const QList<std::pair<QString, QString>> &more = {})
    {
        QList<std::pair<QString, QString>> variables {
            {QString::fromLatin1(kDirVar), folder},
            {QString::fromLatin1(kNewVar), newCopy.isEmpty() ? expectedNew : newCopy},
            {QString::fromLatin1(kDataVar), dataFolder.isEmpty() ? data : dataFolder}};
        variables.append(more);
        if (killAtStep >= 0)
            variables.append({QString::fromLatin1(kStepVar), QString::number(killAtStep)});
        if (whileWriting)
            variables.append({QString::fromLatin1(kWritingVar), QStringLiteral("1")});
        if (killAtStep == kBeforeFlush || killAtStep == kAfterFlush)
            variables.append(
                {QString::fromLatin1(kFlushVar),
                 killAtStep == kAfterFlush ? QStringLiteral("after") : QStringLiteral("before")});
        return testsupport::startChildCase(
            QStringLiteral("SaveKillChild.DISABLED_SavesTheEstimate"), variables);
    }

    // The estimate the runs open, made by a first run.
    void createEstimate()
    {
        auto child = start(-1);
        ASSERT_TRUE(waitForLine(*child, "created")) << child->readAllStandardError().toStdString();
        child->waitForFinished();
    }

    // Waits for a line of the child's output beginning with the text; false when it ended.
    static bool waitForLine(QProcess &child, const QByteArray &begin, QByteArray *line = nullptr)
    {
        return testsupport::waitForChildLine(child, begin, line);
    }

    // The next start of a killed program in its folders (its program folder as the child
    // printed it), with its backup folder (a fresh one unless given): what it left is tidied,
    // each question answered `yes`. Returns what it asked and told.
    QStringList nextStartOf(const QByteArray &program, bool yes, const QString &backups = {})
    {
        BackupDir
            = backups.isEmpty() ? testsupport::freshDir(QStringLiteral("backup")) + u'/' : backups;
        QStringList texts;
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME",
                QFile::encodeName(
                    QDir::cleanPath(QString::fromLocal8Bit(program) + QStringLiteral("/.."))));
        zmio::TidyLeftByEndedProcesses(dataModule,
                                       {[&](const QString &text) {
                                            texts << text;
                                            return yes;
                                        },
                                        [&](const QString &text) { texts << text; }});
        qputenv("XDG_DATA_HOME", dataHome);
        return texts;
    }

    QStringList entries() const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    QString folder;
    QString data; // the runs' XDG data folder
    QString expectedNew;
    QString target;
    // The next start's data module, as the test's process has one: it names no work folder,
    // so the tidying looks into the program's and the backup folder.
    TFrmDbm dataModule;
};

TEST_F(SaveKillRun, TheEstimatesNameAlwaysHoldsTheOldOrTheNewFile)
{
    // The estimate, and one whole save to learn how long a save takes.
    ASSERT_NO_FATAL_FAILURE(createEstimate());
    QByteArray old = bytesOf(target);
    ASSERT_FALSE(old.isEmpty());
    qint64 saveMicros = 0;
    {
        auto child = start(-1);
        QByteArray line;
        ASSERT_TRUE(waitForLine(*child, "saved", &line))
            << child->readAllStandardError().toStdString();
        child->waitForFinished();
        saveMicros = line.mid(6).toLongLong();
        old = bytesOf(target);
        ASSERT_EQ(old, bytesOf(expectedNew));
        ASSERT_EQ(entries(), QStringList {QStringLiteral("見積.zk7")});
    }
    ASSERT_GT(saveMicros, 0);

    const int randomRuns = qEnvironmentVariableIsSet("ZM_KILL_RUNS")
        ? qEnvironmentVariableIntValue("ZM_KILL_RUNS")
        : 6;
    const int stepRuns = qEnvironmentVariableIsSet("ZM_KILL_STEP_RUNS")
        ? qEnvironmentVariableIntValue("ZM_KILL_STEP_RUNS")
        : 1;
    struct Tally {
        int runs = 0, killed = 0, heldOld = 0, heldNew = 0, wrong = 0, leftBehind = 0;
    };
    Tally steps[kSteps], random, whole;
    QStringList leftovers;

    // killAtStep: a step of the replacement, -1 a random moment, -2 no kill.
    const auto runOnce = [&](int killAtStep, Tally &tally) {
        QFile::remove(expectedNew);
        auto child = start(killAtStep);
        if (killAtStep == -1) {
            // A random moment of the save: from its start to half as long again as a save.
            if (waitForLine(*child, "saving")) {
                const quint64 delay
                    = QRandomGenerator::global()->bounded(quint64(saveMicros * 3 / 2 + 1));
                QThread::usleep(delay);
                child->kill();
                if (qEnvironmentVariableIsSet("ZM_KILL_VERBOSE"))
                    std::printf("kill after %llu µs\n", static_cast<unsigned long long>(delay));
            }
        }
        child->waitForFinished(60000);
        ++tally.runs;
        const bool finished = child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0;
        if (!finished)
            ++tally.killed;
        const QByteArray held = bytesOf(target);
        const QByteArray wrote = bytesOf(expectedNew);
        if (held == old) {
            ++tally.heldOld;
        } else if (!wrote.isEmpty() && held == wrote) {
            ++tally.heldNew;
            old = held;
        } else {
            ++tally.wrong;
            ADD_FAILURE() << "the estimate's name holds neither file (" << held.size() << " bytes)";
            old = held;
        }
        if (finished && entries() != QStringList {QStringLiteral("見積.zk7")}) {
            ++tally.leftBehind;
            leftovers << entries();
        }
    };

    for (int n = 0; n < stepRuns; ++n) {
        for (int step = 0; step < kSteps; ++step) {
            runOnce(step, steps[step]);
            // The next start tidies what the kill left, and its save leaves nothing else.
            runOnce(-2, whole);
        }
    }
    for (int n = 0; n < randomRuns; ++n) {
        runOnce(-1, random);
        runOnce(-2, whole);
    }

    EXPECT_EQ(whole.leftBehind, 0) << leftovers.join(u' ').toStdString();
    EXPECT_EQ(whole.killed, 0);
    std::printf("save of %lld µs; killed at each step %d times:",
                static_cast<long long>(saveMicros), stepRuns);
    for (int step = 0; step < kSteps; ++step)
        std::printf(" step %d old %d new %d wrong %d;", step, steps[step].heldOld,
                    steps[step].heldNew, steps[step].wrong);
    std::printf("\nrandom kills %d (killed %d): old %d new %d wrong %d\n", random.runs,
                random.killed, random.heldOld, random.heldNew, random.wrong);
    std::printf("whole saves after them %d: something left behind %d times\n", whole.runs,
                whole.leftBehind);
}

// A start after a save killed at each step leaves no work file of the killed program: a work
// file cut short goes, the former version's link goes, and a complete work file (the save
// the user asked for, flushed to the disk or killed right after) is offered back: Yes puts it under
// the estimate's name, No keeps it with the backups. The estimates folder is never searched: the
// killed program's journal names what it left.
TEST_F(SaveKillRun, AStartAfterAKilledSaveLeavesNoWorkFileOfIt)
{
    ASSERT_NO_FATAL_FAILURE(createEstimate());
    struct Row {
        int step; // the step of the replacement killed at, or kWriting, kBeforeFlush, kAfterFlush
        std::optional<ui::Answer> answer; // the start's question, when it asks
        bool savedAgain; // the estimate was saved again after the kill, before the start
        bool holdsNew; // the estimate's name holds the save that was killed
        bool keptAsBackup; // the save that was killed is kept in the backup folder
    };
    const Row rows[] = {
        {kWriting, std::nullopt, false, false, false},
        {kAfterFlush, ui::Answer::Yes, false, true, false},
        {int(EstimateDocument::SaveStep::WorkFileWritten), ui::Answer::Yes, false, true, false},
        {int(EstimateDocument::SaveStep::WorkFileWritten), ui::Answer::No, false, false, true},
        {int(EstimateDocument::SaveStep::WorkFileWritten), std::nullopt, true, false, true},
        {int(EstimateDocument::SaveStep::FormerVersionLinked), ui::Answer::Yes, false, true, false},
        {int(EstimateDocument::SaveStep::FormerVersionTrashed), ui::Answer::No, false, false, true},
        {int(EstimateDocument::SaveStep::Replaced), std::nullopt, false, true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.step);
        const QByteArray old = bytesOf(target);
        QFile::remove(expectedNew);
        auto child = start(row.step, row.step == kWriting);
        QByteArray program;
        ASSERT_TRUE(waitForLine(*child, "program", &program));
        program = program.mid(8);
        child->waitForFinished(60000);
        EXPECT_EQ(child->exitStatus(), QProcess::CrashExit);
        if (row.step != int(EstimateDocument::SaveStep::Replaced)) {
            ASSERT_GT(entries().size(), 1) << "the kill left nothing to tidy";
        }
        if (row.savedAgain) {
            // Another program's save of the estimate (here: the same bytes, a later time).
            QThread::msleep(20);
            copyWhole(target, target + QStringLiteral(".other"));
            ASSERT_EQ(::rename(QFile::encodeName(target + QStringLiteral(".other")).constData(),
                               QFile::encodeName(target).constData()),
                      0);
        }

        // The next start of the program, in the killed program's folders.
        const QStringList questions = nextStartOf(program, row.answer == ui::Answer::Yes);

        // Asked, or told that it was kept when the estimate was saved again since.
        EXPECT_EQ(questions.size(), row.answer || row.savedAgain ? 1 : 0)
            << questions.join(u'|').toStdString();
        if (!questions.isEmpty()) {
            EXPECT_TRUE(questions[0].contains(
                (row.savedAgain ? QStringLiteral("見積書の保存が途中で終わっていました。\r\n")
                                : QStringLiteral("見積書の保存が途中で終わっています。\r\n"))
                + QDir::toNativeSeparators(target)))
                << questions[0].toStdString();
        }
        EXPECT_EQ(entries(), QStringList {QStringLiteral("見積.zk7")});
        EXPECT_EQ(QDir(QString::fromLocal8Bit(program))
                      .entryList({QStringLiteral(".~*"), QStringLiteral("~=temp000*")},
                                 QDir::Files | QDir::Hidden),
                  QStringList());
        const QByteArray written = bytesOf(expectedNew);
        ASSERT_EQ(written.isEmpty(), row.step == kWriting);
        EXPECT_EQ(bytesOf(target), row.holdsNew ? written : old);
        const QStringList backups = QDir(BackupDir).entryList(QDir::Files);
        if (row.keptAsBackup) {
            ASSERT_EQ(backups.size(), 1);
            EXPECT_TRUE(backups[0].startsWith(QStringLiteral("~=見積 ")));
            EXPECT_EQ(bytesOf(BackupDir + backups[0]), written);
        } else {
            EXPECT_TRUE(backups.isEmpty());
        }
        BackupDir.clear();
    }
}

// 名前を付けて保存 killed at each step, into a new name and over another estimate: the next
// start leaves the estimate it was saved from as it was, and under the new name nothing, the
// other estimate or the new file whole; a complete work file is offered as a save's is, from
// the instant its last byte is written.
TEST_F(SaveKillRun, ASaveUnderANewNameKilledLeavesTheOldOrTheNewFile)
{
    ASSERT_NO_FATAL_FAILURE(createEstimate());
    const QByteArray estimate = bytesOf(target);
    const QString other = folder + QStringLiteral("/見積2.zk7");
    using Step = EstimateDocument::SaveStep;
    struct Row {
        int step; // the step of the replacement, or kWriting, kBeforeFlush, kAfterFlush
        bool otherThere; // the new name holds another estimate
        std::optional<ui::Answer> answer; // the start's question, when it asks
        bool holdsNew; // the new name holds the save that was killed
        bool keptAsBackup;
    };
    const Row rows[] = {
        {kWriting, false, std::nullopt, false, false},
        {kBeforeFlush, false, ui::Answer::No, false, true},
        {kAfterFlush, false, ui::Answer::Yes, true, false},
        {kAfterFlush, true, ui::Answer::No, false, true},
        {int(Step::WorkFileWritten), false, ui::Answer::Yes, true, false},
        {int(Step::WorkFileWritten), false, ui::Answer::No, false, true},
        {int(Step::Replaced), false, std::nullopt, true, false},
        {int(Step::FormerVersionLinked), true, ui::Answer::Yes, true, false},
        {int(Step::FormerVersionTrashed), true, ui::Answer::No, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.step << ' ' << row.otherThere);
        QFile::remove(other);
        if (row.otherThere) {
            ASSERT_TRUE(QFile::copy(target, other));
        }
        const QByteArray before = bytesOf(other);
        QFile::remove(expectedNew);
        auto child = start(row.step, row.step == kWriting, {}, {},
                           {{QString::fromLatin1(kCommandVar), QStringLiteral("SaveAs1")},
                            {QString::fromLatin1(kTargetVar), other}});
        QByteArray program;
        ASSERT_TRUE(waitForLine(*child, "program", &program));
        program = program.mid(8);
        child->waitForFinished(60000);
        EXPECT_EQ(child->exitStatus(), QProcess::CrashExit)
            << child->readAllStandardError().toStdString();

        const QStringList questions = nextStartOf(program, row.answer == ui::Answer::Yes);
        EXPECT_EQ(questions.size(), row.answer ? 1 : 0) << questions.join(u'|').toStdString();
        EXPECT_EQ(bytesOf(target), estimate);
        const QByteArray written = bytesOf(expectedNew);
        ASSERT_EQ(written.isEmpty(), row.step == kWriting);
        EXPECT_EQ(bytesOf(other), row.holdsNew ? written : before);
        QStringList names {QStringLiteral("見積.zk7")};
        if (row.holdsNew || row.otherThere)
            names << QStringLiteral("見積2.zk7");
        EXPECT_EQ(entries(), names);
        EXPECT_EQ(QDir(QString::fromLocal8Bit(program))
                      .entryList({QStringLiteral(".~*"), QStringLiteral("~=temp000*")},
                                 QDir::Files | QDir::Hidden),
                  QStringList());
        const QStringList backups = QDir(BackupDir).entryList(QDir::Files);
        EXPECT_EQ(backups.size(), row.keptAsBackup ? 1 : 0);
        if (row.keptAsBackup && !backups.isEmpty()) {
            EXPECT_EQ(bytesOf(BackupDir + backups[0]), written);
        }
        BackupDir.clear();
    }
}

// 見積書を複製 and 請求繰越処理 killed while their scratch estimate is written and once it is:
// the next start removes it, asks nothing, and the estimate is as it was.
TEST_F(SaveKillRun, ACopyKilledLeavesNoScratchEstimate)
{
    ASSERT_NO_FATAL_FAILURE(createEstimate());
    const QByteArray estimate = bytesOf(target);
    const QStringList scratch {QStringLiteral("~=temp000-*"),
                               QStringLiteral(".~????????") + QStringLiteral("-??????")};
    for (const char *command : {"MnCopy2", "MnKuri"}) {
        for (const bool whileWriting : {true, false}) {
            SCOPED_TRACE(testing::Message() << command << ' ' << whileWriting);
            auto child = start(-1, whileWriting, {}, {},
                               {{QString::fromLatin1(kCommandVar), QString::fromLatin1(command)}});
            QByteArray program;
            ASSERT_TRUE(waitForLine(*child, "program", &program));
            const QDir programDir(QString::fromLocal8Bit(program.mid(8)));
            child->waitForFinished(60000);
            EXPECT_EQ(child->exitStatus(), QProcess::CrashExit)
                << child->readAllStandardError().toStdString();
            EXPECT_EQ(programDir.entryList(scratch, QDir::Files | QDir::Hidden).size(), 1);

            EXPECT_EQ(nextStartOf(program.mid(8), false), QStringList());
            EXPECT_EQ(programDir.entryList(scratch, QDir::Files | QDir::Hidden), QStringList());
            EXPECT_EQ(entries(), QStringList {QStringLiteral("見積.zk7")});
            EXPECT_EQ(bytesOf(target), estimate);
            BackupDir.clear();
        }
    }
}

// 明細ﾃﾞｰﾀ入力 killed at each step of its write: the next start finds the estimate file as
// it was, the work database sound, the import's settings whole, and the estimate's backup as
// it was before the import or with the imported lines, whole; nothing else of the run.
TEST_F(SaveKillRun, ALineImportKilledLeavesTheBackupOldOrNew)
{
    ASSERT_NO_FATAL_FAILURE(createEstimate());
    const QByteArray estimate = bytesOf(target);
    for (const auto at : {LineImportKill::Settings, LineImportKill::Commit, LineImportKill::End,
                          LineImportKill::BackupWriting, LineImportKill::BackupWritten}) {
        SCOPED_TRACE(int(at));
        QFile::remove(expectedNew);
        auto child = start(-1, false, {}, {},
                           {{QString::fromLatin1(kCommandVar), QStringLiteral("MnInpMei")},
                            {QString::fromLatin1(kAtVar), QString::number(int(at))}});
        QByteArray program, work, backups;
        ASSERT_TRUE(waitForLine(*child, "program", &program));
        ASSERT_TRUE(waitForLine(*child, "work", &work))
            << child->readAllStandardError().toStdString();
        ASSERT_TRUE(waitForLine(*child, "backups", &backups));
        child->waitForFinished(60000);
        EXPECT_EQ(child->exitStatus(), QProcess::CrashExit)
            << child->readAllStandardError().toStdString();
        const QString workFolder = QString::fromLocal8Bit(work.mid(5));
        const QString backupFolder = QString::fromLocal8Bit(backups.mid(8));

        EXPECT_EQ(nextStartOf(program.mid(8), false, backupFolder), QStringList());
        EXPECT_EQ(bytesOf(target), estimate);
        EXPECT_FALSE(CheckWorkDatabase(workFolder).has_value());
        const QStringList left = QDir(workFolder).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left.filter(QStringLiteral(".~")), QStringList());
        if (at != LineImportKill::Settings) {
            EXPECT_FALSE(bytesOf(workFolder + QStringLiteral("meiload.dat")).isEmpty());
        }
        const QStringList kept = QDir(backupFolder).entryList(QDir::Files | QDir::Hidden);
        ASSERT_EQ(kept.size(), 1) << kept.join(u' ').toStdString();
        const QString backup = backupFolder + kept[0];
        EXPECT_TRUE(zmio::IsWholeEstimateFile(backup));
        EXPECT_EQ(bytesOf(backup) == bytesOf(expectedNew), at != LineImportKill::BackupWritten);
        BackupDir.clear();
    }
}

// Two users on one estimate: A is killed in 上書き保存 once its work file is complete (and,
// one step on, once it has linked the former version); before A starts again, B saves the
// same estimate. B's save goes through, taking A's link aside as its own former version, and
// leaves A's complete work file where it is; A's next start finds it and keeps it with its
// backups, saying that the estimate was saved since.
TEST_F(SaveKillRun, AnotherUsersSaveLeavesAKilledUsersCompleteSave)
{
    ASSERT_NO_FATAL_FAILURE(createEstimate());
    const QString otherData = testsupport::freshDir(QStringLiteral("other-user"));
    const QString otherNew
        = testsupport::freshDir(QStringLiteral("other-new")) + QStringLiteral("/new.zk7");
    for (const auto step : {EstimateDocument::SaveStep::WorkFileWritten,
                            EstimateDocument::SaveStep::FormerVersionLinked}) {
        SCOPED_TRACE(int(step));
        QFile::remove(expectedNew);
        auto killed = start(int(step));
        QByteArray program;
        ASSERT_TRUE(waitForLine(*killed, "program", &program));
        program = program.mid(8);
        killed->waitForFinished(60000);
        ASSERT_EQ(killed->exitStatus(), QProcess::CrashExit);
        const QByteArray killedSave = bytesOf(expectedNew);
        ASSERT_FALSE(killedSave.isEmpty());
        const QStringList work = entries().filter(QStringLiteral(".~"));
        ASSERT_EQ(work.size(), 1) << entries().join(u' ').toStdString();

        auto other = start(-1, false, otherData, otherNew);
        ASSERT_TRUE(other->waitForFinished(60000));
        ASSERT_EQ(other->exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(other->exitCode(), 0) << other->readAllStandardOutput().toStdString()
                                        << other->readAllStandardError().toStdString();
        EXPECT_EQ(bytesOf(target), bytesOf(otherNew));
        EXPECT_EQ(entries(), (QStringList {work[0], QStringLiteral("見積.zk7")}));
        EXPECT_EQ(bytesOf(folder + u'/' + work[0]), killedSave);

        // A's next start.
        const QStringList told = nextStartOf(program, true);
        ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral("見積書の保存が途中で終わっていました。\r\n")
                                     + QDir::toNativeSeparators(target)))
            << told[0].toStdString();
        const QStringList backups = QDir(BackupDir).entryList(QDir::Files);
        ASSERT_EQ(backups.size(), 1);
        EXPECT_EQ(bytesOf(BackupDir + backups[0]), killedSave);
        EXPECT_EQ(entries(), QStringList {QStringLiteral("見積.zk7")});
        BackupDir.clear();
    }
}

// The former version a killed save kept as a copy holds the estimate's older version: the
// next start moves it to the trash, and where there is no trash it stays; it is never
// deleted outright.
TEST_F(SaveKillRun, AFormerVersionCopyGoesToTheTrashOrStays)
{
    ASSERT_NO_FATAL_FAILURE(createEstimate());
    const QByteArray estimate = bytesOf(target);
    const QString former = zmio::FormerVersionPath(target);
    const QString trash = data + QStringLiteral("/Trash");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    for (const bool trashUsable : {false, true}) {
        SCOPED_TRACE(trashUsable);
        auto child = testsupport::startChildCase(
            QStringLiteral("SaveKillChild.DISABLED_KeepsTheFormerVersionAsACopy"),
            {{QString::fromLatin1(kDirVar), folder}, {QString::fromLatin1(kDataVar), data}});
        ASSERT_TRUE(waitForLine(*child, "kept")) << child->readAllStandardError().toStdString();
        child->waitForFinished();
        ASSERT_EQ(bytesOf(former), estimate);
        if (!trashUsable) {
            QFile blocker(trash); // a file where the trash folder would be
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }

        // The next start of the program.
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        zmio::TidyLeftByEndedProcesses(dataModule, {[](const QString &) { return false; }, {}});
        qputenv("XDG_DATA_HOME", dataHome);

        EXPECT_EQ(bytesOf(target), estimate);
        if (trashUsable) {
            EXPECT_FALSE(QFileInfo::exists(former));
            EXPECT_EQ(bytesOf(trash + QStringLiteral("/files/") + QFileInfo(former).fileName()),
                      estimate);
        } else {
            EXPECT_EQ(bytesOf(former), estimate);
            ASSERT_TRUE(QFile::remove(trash));
            ASSERT_TRUE(QFile::remove(former)); // as the user would, told by the next save
        }
    }
}

} // namespace
