#include "document/EstimateDocument.h"

#include "core/FieldNumbers.h"
#include "core/LineEntry.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/myLib50.h"
#include "files/EstimateReaders.h"
#include "files/SaveLeftovers.h"
#include "files/Zmio7.h"
#include "platform/db/BeforePostDetached.h"
#include "platform/sys/IoError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>
#include <vector>

int EstimateDocument::BackupDelayMs = 1500;
EstimateDocument::WorkFileWriter EstimateDocument::WriteWorkFile;
std::function<void(EstimateDocument::SaveStep)> EstimateDocument::SaveStepReached;

namespace {

// Every numeric field still null becomes 0.
void zeroNullNumbers(DataSet &row)
{
    for (int i = 0; i < row.FieldCount(); ++i) {
        Field &field = row.Fields(i);
        if (field.IsNull() && isNumberType(field.DataType()) && !field.ReadOnly())
            field.SetAsInteger(0);
    }
}

QString lowerSuffix(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

bool isReadOnlyFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
}

const QString ReadOnlyRefusal = QStringLiteral(
    "このファイルは読み取り専用ファイルです。読み取り専用ファイルには保存できません。");

// The target also under the former version's name: a hard link, or a copy where the disk
// knows no links. 0, or the system's error number.
int keepFormerVersion(const QString &target, const QString &former)
{
    const QByteArray from = QFile::encodeName(target);
    const QByteArray to = QFile::encodeName(former);
    if (::link(from.constData(), to.constData()) == 0)
        return 0;
    if (errno == EEXIST || errno == ENOENT || errno == ENAMETOOLONG || errno == ENOSPC
        || errno == EDQUOT || errno == EROFS || errno == EACCES)
        return errno;
    try {
        QFile source(target);
        if (!source.open(QIODevice::ReadOnly))
            return EIO;
        filewrite::WorkFile copy(former);
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(1 << 20);
            if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
                return EIO;
            copy.write(chunk);
        }
        copy.finish();
        copy.replace();
    } catch (const IoError &e) {
        return e.systemError() != 0 ? e.systemError() : EIO;
    }
    return 0;
}

void reached(EstimateDocument::SaveStep step)
{
    if (EstimateDocument::SaveStepReached)
        EstimateDocument::SaveStepReached(step);
}

// Every document while it exists, in the order they were made: asked at each notice of the
// engine, where a walk over the program's objects would cost more than a post.
std::vector<EstimateDocument *> &openDocuments()
{
    static std::vector<EstimateDocument *> documents;
    return documents;
}

} // namespace

EstimateDocument::EstimateDocument(TFrmDbm &dataModule, const QString &key)
    : dbm_(dataModule), key_(key)
{
    for (Table *table : {&TblKen, &TblKbn, &TblMei, &TblMem}) {
        table->SetSessionName(QStringLiteral("Session0"));
        table->SetDatabaseName(ZMROINI7.toString());
    }
    TblKen.SetTableName(QStringLiteral("Z9KENMEI.DB"));
    TblKbn.SetTableName(QStringLiteral("Z9KBN.DB"));
    TblMei.SetTableName(QStringLiteral("Z9MEISAI.DB"));
    TblMem.SetTableName(QStringLiteral("Z9memo.db"));
    DsrKen.SetDataSet(&TblKen);
    DsrMei.SetDataSet(&TblMei);
    DsrMem.SetDataSet(&TblMem);
    TblMem.SetMasterSource(&DsrKen);
    TblMem.SetMasterFields(QStringLiteral("fMisNo"));
    TblMem.BeforePost = [](DataSet &memo) {
        Field &page = memo.FieldByName("fPage");
        if (page.IsNull())
            page.SetAsInteger(0);
    };
    backupTimer_.setSingleShot(true);
    connect(&backupTimer_, &QTimer::timeout, this, &EstimateDocument::BackupDue);
    openDocuments().push_back(this);
}

EstimateDocument::~EstimateDocument()
{
    backupInFlight_.reset(); // waits: no backup is left half written
    std::erase(openDocuments(), this);
}

void EstimateDocument::Open()
{
    TblKen.Open();
    TblKbn.Open();
    TblMei.Open();
    TblMem.Open();
    TblKen.SetRange({key_}, {key_});
    TblKbn.SetRange({key_}, {key_});
    TblMei.SetRange({key_}, {key_});
}

void EstimateDocument::Close()
{
    backupTimer_.stop();
    backupPending_ = false;
    backupInFlight_.reset();
    for (Table *table : {&TblMem, &TblMei, &TblKbn, &TblKen})
        table->Close();
    levelRows_.reset();
    storedLines_.reset();
    zmio::DropUndoRows(key_);
}

void EstimateDocument::DeleteRows()
{
    dbm_.DeleteEstimateRows(key_);
}

void EstimateDocument::Refresh()
{
    TblKen.Refresh();
    TblKbn.Refresh();
    TblMei.Refresh();
}

void EstimateDocument::RefreshCover()
{
    if (TblKen.Active())
        TblKen.Refresh();
}

void EstimateDocument::ReadAfresh()
{
    TblKen.Refresh();
    TblKen.First();
    TblKbn.Refresh();
    TblKbn.FindKey({key_, 0});
    if (TblMem.Active())
        TblMem.Refresh();
}

bool EstimateDocument::HasCover()
{
    return TblKen.Active() && !TblKen.IsEmpty();
}

int EstimateDocument::OpeningMemoPage()
{
    return TblMem.Active() && !TblMem.IsEmpty() && TblMem.FieldByName("fPage").AsInteger() == 1 ? 1
                                                                                                : 0;
}

void EstimateDocument::PostEdits()
{
    for (Table *table : {&TblKen, &TblMei, &TblKbn}) {
        if (table->Active()
            && (table->State() == DataSetState::Edit || table->State() == DataSetState::Insert))
            table->Post();
    }
}

QString EstimateDocument::CoverText(const char *field)
{
    return TblKen.FieldByName(field).AsString();
}

int EstimateDocument::CurrentLineLevel(int shownLevel)
{
    return TblMei.IsEmpty() ? shownLevel : TblMei.FieldByName("fKouNo").AsInteger();
}

// ---- Levels -------------------------------------------------------------------------------

Table *EstimateDocument::LevelRowLine(int level)
{
    if (level == 0)
        return nullptr;
    if (!levelRows_) {
        levelRows_ = std::make_unique<Table>(ZMROINI7.toString(), QStringLiteral("Z9MEISAI.DB"),
                                             QStringLiteral("MeiIX2"));
        levelRows_->SetSessionName(QStringLiteral("Session0"));
    }
    if (!levelRows_->Active())
        levelRows_->Open();
    return levelRows_->FindKey({key_, QString::number(level)}) ? levelRows_.get() : nullptr;
}

bool EstimateDocument::LevelExists(int level)
{
    if (level == 0)
        return true;
    {
        engine::CursorKeeper keep(TblKbn);
        if (TblKbn.FindKey({key_, level}))
            return true;
    }
    return LevelRowLine(level) != nullptr;
}

void EstimateDocument::AppendRootLevel()
{
    Table &levels = dbm_.TblKbn;
    levels.Open();
    levels.Append();
    levels.FieldByName("fMisNo").SetAsString(key_);
    levels.FieldByName("fKouNo").SetAsInteger(0);
    levels.FieldByName("fFLG").SetAsInteger(1);
    levels.FieldByName("fOKouNo").SetAsInteger(0);
    zeroNullNumbers(levels);
    levels.Post();
}

// ---- Opening -------------------------------------------------------------------------------

void EstimateDocument::OfferLeftover(const QString &fileName, EstimatePrompts &prompts)
{
    if (const zmio::SaveLeftovers leftovers = zmio::SaveLeftoversOf(fileName);
        !leftovers.restoreFrom.isEmpty() && prompts.askRestoreLeftover(leftovers)
        && !zmio::RestoreSaveLeftover(leftovers))
        prompts.error(zmio::RestoreLeftoverFailure(leftovers));
}

std::optional<EstimateDocument::OpenedFile> EstimateDocument::OpenFile(const QString &fileName,
                                                                       OpenMode mode,
                                                                       const QString &commandPath,
                                                                       EstimatePrompts &prompts)
{
    const zmio::EstimateReader reader = zmio::ReaderForFile(fileName);
    // Taken before the file is read: a save by someone else meanwhile is then a change.
    const FileStamp read = FileStamp::of(fileName);
    OpenedFile opened;
    try {
        QStringList warnings;
        opened.version = reader(dbm_, fileName, key_, &opened.loaded, &warnings);
        for (const QString &warning : std::as_const(warnings))
            prompts.warn(warning);
        if (opened.version == 1) {
            DeleteRows();
            return std::nullopt;
        }
        if (opened.version == 2) {
            prompts.warn(QStringLiteral(
                "選択したｻﾞﾑﾘｵのﾌｧｲﾙはﾊﾞｰｼﾞｮﾝが違います。このｱﾌﾟﾘｹｰｼｮﾝでは使用できません。"));
            DeleteRows();
            return std::nullopt;
        }
        if (lowerSuffix(fileName) == QLatin1StringView(".zv4"))
            opened.version = 0;
        repairAfterLoading(opened.version);
    } catch (const zmio::EstimateFileRefused &refused) {
        DeleteRows();
        prompts.warn(refused.message(),
                     refused.reason() == zmio::EstimateFileRefused::NotAnEstimateFile);
        return std::nullopt;
    } catch (...) {
        // Whatever the reader wrote goes: a later save would otherwise write a half-read
        // estimate over the good file.
        DeleteRows();
        throw;
    }

    TblKen.Refresh();
    TblKen.First();
    if (mode == OpenMode::CommandLine) {
        const QString own = !commandPath.isEmpty() && QFileInfo::exists(commandPath)
            ? QFileInfo(commandPath).absoluteFilePath()
            : QString();
        TblKen.Edit();
        if (!own.isEmpty())
            TblKen.FieldByName("fPass").SetAsString(own);
        else
            TblKen.FieldByName("fPass").Clear();
        TblKen.Post();
        filePath_ = own;
        if (!own.isEmpty())
            fileOnDisk_ = FileStamp::of(own);
    } else if (mode == OpenMode::Untitled) {
        TblKen.Edit();
        TblKen.FieldByName("fPass").SetAsString(QString());
        TblKen.Post();
    } else {
        filePath_ = fileName;
        fileOnDisk_ = read;
    }
    TblKbn.Refresh();
    TblKbn.FindKey({key_, 0});

    if (TblKen.FieldByName("fKeiKu").AsString() == QStringLiteral("1")
        || mode == OpenMode::CommandLine) {
        try {
            TakeUndoSnapshot();
            RecalculateAll(1, 0);
            Refresh();
            UndoAvailable = false;
            TblKen.Refresh();
        } catch (...) {
            prompts.failed(std::current_exception());
        }
    }
    return opened;
}

void EstimateDocument::FinishOpening(OpenMode mode, EstimatePrompts &prompts)
{
    // Reading and repairing moved the tables; only the command line's mode makes a fresh
    // estimate one with changes.
    modified_ = mode == OpenMode::CommandLine;
    if (!dbm_.TblDrv.Active())
        return;
    const Field &current = dbm_.TblDrv.FieldByName("fZRitsu");
    const Field &own = TblKen.FieldByName("fZRitsu");
    if (current.IsNull() || current.AsInteger() == own.AsInteger() || !prompts.askChangeTaxRate())
        return;
    // The rate's validator offers the recalculation.
    try {
        TblKen.Edit();
        try {
            TblKen.FieldByName("fZRitsu").SetAsInteger(current.AsInteger());
            TblKen.Post();
        } catch (...) {
            TblKen.Cancel();
            throw;
        }
    } catch (...) {
        prompts.failed(std::current_exception());
    }
}

void EstimateDocument::repairAfterLoading(int version)
{
    Table &cover = dbm_.TblKen;
    Table &levels = dbm_.TblKbn;
    cover.Open();
    levels.Open();
    if (!levels.FindKey({key_, 0}))
        AppendRootLevel();
    auto onCover = [&cover, this] {
        cover.Open();
        return cover.FindKey({key_});
    };
    if (version >= 100 && version <= 109)
        dbm_.RecalcEstimate(key_, 0);
    if (version < 600 && onCover()) {
        cover.Edit();
        if (dbm_.TblDrv.Active())
            cover.FieldByName("fYusen").SetAsString(dbm_.TblDrv.FieldByName("fYusen").AsString());
        cover.FieldByName("fTanKu").SetAsString(QStringLiteral("1"));
        if (version < 500) {
            const int y = cover.FieldByName("fYY1").AsInteger();
            const int m = cover.FieldByName("fMM1").AsInteger();
            const int d = cover.FieldByName("fDD1").AsInteger();
            if (y >= 1 && y <= 9999 && QDate::isValid(y, m, d))
                cover.FieldByName("fCrDate").SetAsDateTime(QDateTime(QDate(y, m, d), QTime(0, 0)));
        }
        cover.Post();
        levels.SetRange({key_}, {key_});
        for (levels.First(); !levels.Eof(); levels.Next()) {
            if (levels.FieldByName("fOKouNo").AsInteger() != 999)
                continue;
            levels.Edit();
            levels.FieldByName("fOKouNo").SetAsInteger(1000);
            levels.Post();
            engine::CursorKeeper keep(levels);
            dbm_.SetChildFlags(key_, levels.FieldByName("fKouNo").AsInteger(), 0);
        }
        levels.CancelRange();
    }
    if (onCover()) {
        const Field &created = cover.FieldByName("fCrDate");
        const Field &edited = cover.FieldByName("fEdDate");
        if ((created.IsNull() || created.AsFloat() == 0) && !edited.IsNull()
            && edited.AsFloat() != 0) {
            cover.Edit();
            cover.FieldByName("fCrDate").SetValue(edited.Value());
            cover.Post();
        }
    }
    if (version < 500)
        dbm_.RecalcAfterLoad(key_, 0);
    if (version < 700 && onCover()) {
        cover.Edit();
        cover.FieldByName("fKinHa").SetAsInteger(KinHa);
        cover.FieldByName("fTaniPer").SetAsInteger(TaniPer);
        cover.Post();
        dbm_.UpgradeBuKin(key_);
        dbm_.UpgradeSubtotalBuKin(key_);
        dbm_.UpgradeNullFields(key_);
    }
    if (version < 703)
        dbm_.UpgradeParentKake(key_);
    dbm_.ClearFlagsByAncestors(key_);
}

// ---- Saving --------------------------------------------------------------------------------

void EstimateDocument::PostPending()
{
    if (TblMei.Active()) {
        if (TblMei.State() == DataSetState::Insert
            && TblMei.FieldByName("fHinCD").AsString().isEmpty())
            TblMei.Cancel();
        else if (TblMei.State() == DataSetState::Edit || TblMei.State() == DataSetState::Insert)
            TblMei.Post();
    }
    for (Table *table : {&TblKbn, &TblMem}) {
        if (table->Active()
            && (table->State() == DataSetState::Edit || table->State() == DataSetState::Insert))
            table->Post();
    }
}

EstimateDocument::SaveResult EstimateDocument::Save(EstimatePrompts &prompts)
{
    SaveResult result = SaveResult::Failed;
    {
        // The lines' views wait for the whole save; the undo does not reach back past it.
        struct Quiet {
            Table &lines;
            explicit Quiet(Table &l) : lines(l) { lines.DisableControls(); }
            ~Quiet()
            {
                UndoAvailable = false;
                lines.EnableControls();
            }
        } quiet(TblMei);
        TblKen.Edit();
        TblKen.FieldByName("fEdDate").SetAsDateTime(QDateTime::currentDateTime());
        TblKen.Post();
        PostPending();
        if (isReadOnlyFile(filePath_)) {
            prompts.error(ReadOnlyRefusal);
            return SaveResult::ReadOnly;
        }
        result = replaceSafely(filePath_, false, prompts);
    }
    // Only a whole save clears the mark: while the renames have not all been done, the
    // estimate's only good copy may be the work file, and closing must still ask.
    if (result == SaveResult::Saved)
        modified_ = false;
    return result;
}

EstimateDocument::SaveResult EstimateDocument::SaveAs(const QString &target,
                                                      EstimatePrompts &prompts)
{
    TblKen.Edit();
    const QDateTime now = QDateTime::currentDateTime();
    Field &created = TblKen.FieldByName("fCrDate");
    if (!filePath_.isEmpty()) {
        if (created.IsNull() || created.AsFloat() == 0)
            created.SetAsDateTime(now);
        TblKen.FieldByName("fEdDate").SetAsDateTime(now);
    } else {
        created.SetAsDateTime(now);
    }
    TblKen.Post();
    PostPending();
    if (isReadOnlyFile(target)) {
        prompts.error(ReadOnlyRefusal);
        return SaveResult::ReadOnly;
    }
    if (const SaveResult replaced = replaceSafely(target, true, prompts);
        replaced != SaveResult::Saved)
        return replaced;
    UndoAvailable = false;
    modified_ = false;
    if (target != filePath_) {
        // The file's name is no entry of the user's: the cover's rules do not see it.
        const BeforePostDetached rulesAside(TblKen);
        TblKen.Edit();
        TblKen.FieldByName("fPass").SetAsString(target);
        TblKen.Post();
        filePath_ = target;
        modified_ = false;
    }
    return SaveResult::Saved;
}

bool EstimateDocument::mayOverwrite(const QString &target, FileStamp &seen,
                                    EstimatePrompts &prompts)
{
    if (!seen.isOf(target) || !seen.changedOnDisk())
        return true;
    const bool agreed = prompts.askOverwriteChanged(
        QFileInfo(target).fileName(), QDir::toNativeSeparators(QFileInfo(target).absolutePath()));
    if (agreed)
        seen = FileStamp::of(target);
    return agreed;
}

// Writes the estimate into a work file beside the target, keeps the former version in the
// trash (a link made under "~=変更前_" + name and moved there, so that the target itself is
// never renamed away), and renames the complete work file over the target in one step: at
// every instant the target's name holds the old or the new file whole. A target that
// someone else has changed since this estimate read or saved it is written over only once
// the user agrees, asked before the work file is written and again, should another save
// have landed meanwhile, before it takes the name. Each step that fails tells why, naming
// the estimate, and ends the replacement; the work file goes then, and the estimate keeps
// its changes.
EstimateDocument::SaveResult EstimateDocument::replaceSafely(const QString &target, bool saveAs,
                                                             EstimatePrompts &prompts)
{
    FileStamp seen = fileOnDisk_;
    if (!mayOverwrite(target, seen, prompts))
        return SaveResult::Cancelled;
    if (StoreViewLayout)
        StoreViewLayout();
    dbm_.ClearFlagsByAncestors(key_);
    TblKbn.Refresh();

    const QString shownTarget = QDir::toNativeSeparators(target);
    const zmio::EstimateWindowState window
        = WindowState ? WindowState().state : zmio::EstimateWindowState {};
    const std::unique_ptr<filewrite::WorkFile> work = WriteWorkFile
        ? WriteWorkFile(target, key_, window)
        : zmio::SaveEstimateWorkFile(dbm_, target, key_, window);
    reached(SaveStep::WorkFileWritten);
    if (work->size() / zmio::Zk7RecordSize == 0) {
        prompts.error((saveAs ? QStringLiteral("ファイルの保存に失敗しました。ワークファイルを"
                                               "作成できませんでした。")
                              : QStringLiteral("ファイルの上書きに失敗しました。ワークファイルを"
                                               "作成できませんでした。"))
                      + QStringLiteral("\r\n") + shownTarget);
        return SaveResult::Failed;
    }
    if (!mayOverwrite(target, seen, prompts))
        return SaveResult::Cancelled;
    // What the target will hold, taken before it does: a save landing right after this one
    // is then still a change.
    const FileStamp written = FileStamp::of(work->workPath(), target);

    if (QFileInfo::exists(target)) {
        const QString prefix = saveAs ? QStringLiteral("上書前") : QStringLiteral("修正前");
        // A file under the former version's name is not ours to remove: another user's save
        // may be writing it. This program's own, left by a save that was killed, goes at the
        // next start. One that holds nothing the estimate does not (another's save killed
        // after it linked it) is taken as this save's own.
        const QString former = zmio::FormerVersionPath(target);
        const bool taken = QFileInfo::exists(former) && zmio::HoldsOnlyTheEstimate(former, target);
        if (QFileInfo::exists(former) && !taken) {
            prompts.error(prefix
                          + QStringLiteral("ファイルのファイル名の変更に失敗しました。同じ名前の"
                                           "ファイルが存在します。\r\n")
                          + QDir::toNativeSeparators(former) + zmio::FormerVersionInTheWay(former));
            return SaveResult::Failed;
        }
        // Noted until it is in the trash, so that a start after a kill in between removes it.
        const filewrite::LeftFileNote note(former, target);
        if (const int error = taken ? 0 : keepFormerVersion(target, former); error != 0) {
            prompts.error(prefix + QStringLiteral("ファイルのファイル名の変更に失敗しました。\r\n")
                          + filewrite::writeFailure(shownTarget, error));
            return SaveResult::Failed;
        }
        reached(SaveStep::FormerVersionLinked);
        const bool trashed = MoveToTrash ? MoveToTrash(former)
                                         : QFile::moveToTrash(former) && !QFileInfo::exists(former);
        // Gone meanwhile: another user's save took it aside as its own.
        if (!trashed && QFileInfo::exists(former)) {
            QFile::remove(former);
            prompts.error(QStringLiteral("古いファイルを削除できませんでした。\r\n")
                          + QDir::toNativeSeparators(former));
            return SaveResult::Failed;
        }
        reached(SaveStep::FormerVersionTrashed);
    }
    try {
        work->replace();
    } catch (const IoError &e) {
        prompts.error(QStringLiteral("ファイル名の変更に失敗しました。\r\n") + e.message());
        return SaveResult::Failed;
    }
    fileOnDisk_ = written;
    reached(SaveStep::Replaced);
    return SaveResult::Saved;
}

// ---- Undo ----------------------------------------------------------------------------------

void EstimateDocument::TakeUndoSnapshot()
{
    zmio::SaveUndoSnapshot(dbm_, 1, key_);
    zmio::CopyUndoSnapshot(dbm_, 1, 2);
    UndoAvailable = true;
}

void EstimateDocument::TakeUndoRows()
{
    zmio::KeepUndoRows(dbm_, key_);
    UndoAvailable = true;
}

void EstimateDocument::Undo()
{
    zmio::UndoEstimate(dbm_, key_);
    TblKen.Refresh();
    TblMei.Refresh();
    TblKbn.Refresh();
}

// ---- Tool runs -----------------------------------------------------------------------------

bool EstimateDocument::RunTool(const Tool &tool)
{
    bool changed = false;
    const bool undoBefore = UndoAvailable;
    try {
        tool([this, &changed] {
            if (changed)
                return;
            changed = true;
            zmio::KeepUndoRowsOfRun(dbm_, key_);
            UndoAvailable = true;
        });
    } catch (...) {
        // A refused run wrote nothing that stays: the undo and the changed mark are as before.
        if (changed) {
            zmio::EndUndoOfRun(true);
            UndoAvailable = undoBefore;
        }
        throw;
    }
    if (changed) {
        zmio::EndUndoOfRun(false);
        modified_ = true;
    }
    return changed;
}

// ---- The automatic backup ------------------------------------------------------------------

zmio::EstimateWindowContext EstimateDocument::BackupContext() const
{
    zmio::EstimateWindowContext context
        = WindowState ? WindowState() : zmio::EstimateWindowContext {};
    context.backupName = backupName_;
    return context;
}

void EstimateDocument::Backup()
{
    if (backupInFlight_ && !backupInFlight_->done()) {
        backupPending_ = true;
    } else {
        endBackup();
        const quint64 backup = ++backupsStarted_;
        backupInFlight_ = zmio::StartBackupEstimate(dbm_, key_, BackupContext(), [this, backup] {
            QMetaObject::invokeMethod(
                this, [this, backup] { backupEnded(backup); }, Qt::QueuedConnection);
        });
    }
    if (backupFailure_)
        std::rethrow_exception(std::exchange(backupFailure_, nullptr));
}

void EstimateDocument::endBackup()
{
    const std::unique_ptr<zmio::BackupInFlight> ended = std::move(backupInFlight_);
    try {
        if (ended)
            ended->wait();
    } catch (...) {
        backupFailure_ = std::current_exception();
    }
}

void EstimateDocument::backupEnded(quint64 backup)
{
    if (!backupInFlight_ || backup != backupsStarted_)
        return; // that one was waited for already
    endBackup();
    if (backupFailure_ || backupPending_)
        emit BackupDue();
}

void EstimateDocument::ScheduleBackup()
{
    backupPending_ = true;
    if (BackupDelayMs <= 0)
        FinishBackup();
    else
        backupTimer_.start(BackupDelayMs);
}

void EstimateDocument::FlushBackup()
{
    if (backupPending_) {
        backupTimer_.stop();
        backupPending_ = false;
        Backup();
    } else if (backupInFlight_ && backupInFlight_->done()) {
        endBackup();
    }
    if (backupFailure_)
        std::rethrow_exception(std::exchange(backupFailure_, nullptr));
}

void EstimateDocument::FinishBackup()
{
    for (;;) {
        endBackup();
        if (backupFailure_)
            std::rethrow_exception(std::exchange(backupFailure_, nullptr));
        if (!backupPending_)
            return;
        backupTimer_.stop();
        backupPending_ = false;
        Backup();
    }
}

// ---- Recalculation -------------------------------------------------------------------------

Table &EstimateDocument::StoredLines()
{
    if (!storedLines_) {
        storedLines_ = std::make_unique<Table>(ZMROINI7.toString(), QStringLiteral("Z9MEISAI.DB"));
        storedLines_->SetSessionName(QStringLiteral("Session0"));
    }
    if (!storedLines_->Active())
        storedLines_->Open();
    return *storedLines_;
}

int EstimateDocument::CarryLineUp(int level, int row, int insertAt)
{
    if (row == 0) {
        dbm_.ShiftSumRanges(key_, level, insertAt, 1);
        NumberInsertedLine(StoredLines(), key_, level, insertAt);
        row = insertAt;
    }
    dbm_.RecalcChangedLevel(key_, level, row);
    return row;
}

bool EstimateDocument::RelinkLevelRow(int level, int code)
{
    int old = 0;
    if (TblMei.State() == DataSetState::Edit) {
        Table &stored = StoredLines();
        if (stored.FindKey({key_, level, TblMei.FieldByName("fGyoNo").AsInteger()}))
            old = engine::lineCode(stored.FieldByName("fHinCD").AsString());
    }
    return RelinkLevelRows(dbm_, TblKbn, key_, level, old, code);
}

bool EstimateDocument::StartLevel(int levelCode, const QString &name)
{
    return FillFirstLineOfLevel(StoredLines(), dbm_.TblDrv, key_, levelCode, name);
}

namespace {

// A table of the item master in use, open.
void openItemTable(Table &table)
{
    table.SetSessionName(QStringLiteral("Session2"));
    table.Open();
}

} // namespace

std::vector<EstimateDocument::SetMember> EstimateDocument::SetMembers(int setCode)
{
    std::vector<SetMember> members;
    Table items(ZMROHIN7.toString(), QStringLiteral("Z9HINMEI.DB"));
    openItemTable(items);
    Table set(ZMROHIN7.toString(), QStringLiteral("Z9HINSET.DB"));
    openItemTable(set);
    set.SetRange({setCode}, {setCode});
    for (set.First(); !set.Eof(); set.Next()) {
        const int member = set.FieldByName("fHinCD").AsInteger();
        if (!items.FindKey({member}))
            continue;
        // fKu1 1: the set holds the item's own quantity; else the set's multiplier.
        const double perSet = set.FieldByName("fKu1").AsInteger() == 1
            ? items.FieldByName("fHinSu1").AsFloat()
            : set.FieldByName("fBai").AsFloat();
        members.push_back({member, perSet});
    }
    return members;
}

int EstimateDocument::ExpandSet(int level, int insertAt, double sets,
                                const std::vector<SetMember> &members,
                                const std::function<void(int code)> &complete)
{
    // A missing member was left out without leaving its row empty, so the rows and the sum
    // ranges stay whole.
    const bool editing = TblMei.State() == DataSetState::Edit;
    const int first = editing ? TblMei.FieldByName("fGyoNo").AsInteger() : std::max(1, insertAt);
    const int room = editing ? int(members.size()) - 1 : int(members.size());
    const int shifted = editing ? first + 1 : first;
    if (members.empty()) {
        TblMei.Cancel();
        return 0;
    }
    TakeUndoSnapshot();
    if (room > 0) {
        dbm_.ShiftSumRanges(key_, level, shifted, room);
        Table lines(ZMROINI7.toString(), QStringLiteral("Z9MEISAI.DB"));
        lines.SetSessionName(QStringLiteral("Session0"));
        lines.Open();
        lines.SetRange({key_, level}, {key_, level});
        std::vector<int> rows;
        for (lines.First(); !lines.Eof(); lines.Next()) {
            const int row = lines.FieldByName("fGyoNo").AsInteger();
            if (row >= shifted && !(editing && row == first))
                rows.push_back(row);
        }
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            lines.FindKey({key_, level, *row});
            lines.Edit();
            lines.FieldByName("fGyoNo").SetAsInteger(*row + room);
            lines.Post();
        }
    }
    const Fixed count = Fixed::fromDouble(sets);
    int row = first;
    for (const SetMember &member : members) {
        if (TblMei.State() == DataSetState::Browse) {
            TblMei.Append();
            TblMei.FieldByName("fMisNo").SetAsString(key_);
            TblMei.FieldByName("fKouNo").SetAsInteger(level);
        }
        TblMei.FieldByName("fGyoNo").SetAsInteger(row);
        complete(member.code);
        const Fixed perSet = Fixed::fromDouble(member.perSet);
        if (TblMei.FieldByName("fTani").AsString().trimmed() != QStringLiteral("式")) {
            engine::put(TblMei.FieldByName("fMSu"), RoundValue(SuHa, SuSyo, count * perSet));
            TblMei.FieldByName("fGSu").SetAsString(TblMei.FieldByName("fMSu").AsString());
        } else {
            const int rounding = TblKen.FieldByName("fHasu").AsInteger();
            TblMei.FieldByName("fMSu").SetAsString(QStringLiteral("1"));
            // The price of all the sets, with the tax-included price that typing it gives.
            PutLinePrice(TblMei, CoverTax(),
                         RoundValue(rounding, TanSyo,
                                    engine::num(TblMei.FieldByName("fMTan")) * count * perSet));
            engine::put(TblMei.FieldByName("fMGen"),
                        RoundValue(rounding, TanSyo,
                                   engine::num(TblMei.FieldByName("fMGen")) * count * perSet));
        }
        dbm_.CalcLineAmounts(key_, TblMei);
        TblMei.Post();
        ++row;
    }
    dbm_.RecalcChangedLevel(key_, level, 0);
    return row - 1;
}

void EstimateDocument::RecalculateAll(int taxMode, int compositeOption)
{
    dbm_.RecalcLevel(key_, 0, taxMode, compositeOption);
}

void EstimateDocument::CalcLineAmounts()
{
    dbm_.CalcLineAmounts(key_, TblMei);
}

void EstimateDocument::CalcFactorProducts()
{
    dbm_.CalcFactorProducts(TblMei);
}

bool EstimateDocument::RecalcCompositeLine(int source)
{
    return dbm_.RecalcCompositeLine(key_, TblMei, source);
}

bool EstimateDocument::HasTaxLines()
{
    Table lines(ZMROINI7.toString(), QStringLiteral("Z9MEISAI.DB"), QStringLiteral("MeiIX4"));
    lines.SetSessionName(QStringLiteral("Session0"));
    lines.Open();
    bool taxLine = false;
    for (TblKbn.First(); !TblKbn.Eof() && !taxLine; TblKbn.Next())
        taxLine
            = lines.FindKey({key_, TblKbn.FieldByName("fKouNo").AsInteger(), int(LineKind::Tax)});
    return taxLine;
}

// ---- Rules of the lines --------------------------------------------------------------------

LineTax EstimateDocument::CoverTax()
{
    LineTax tax;
    tax.digits = TanSyo;
    if (TblKen.Active() && !TblKen.IsEmpty()) {
        tax.rounding = TblKen.FieldByName("fZHasu").AsString().toInt();
        tax.rate = TblKen.FieldByName("fZRitsu").AsString().toInt();
    }
    return tax;
}

ExactDecimal EstimateDocument::MiscMaterialSum(int level, int currentLine,
                                               const MiscMaterialSource &source)
{
    Table lines(ZMROINI7.toString(), QStringLiteral("Z9MEISAI.DB"));
    lines.SetSessionName(QStringLiteral("Session0"));
    lines.Open();
    lines.SetRange({key_, level}, {key_, level});
    lines.First();
    return ::MiscMaterialSum(lines, key_, level, currentLine, source);
}

// ---- Notices ------------------------------------------------------------------------------

EstimateDocument *EstimateDocument::Of(const QString &key)
{
    for (EstimateDocument *document : openDocuments()) {
        if (document->Key() == key)
            return document;
    }
    return nullptr;
}

void EstimateDocument::CoverWritten()
{
    RefreshCover();
    emit CoverChanged();
}

void EstimateDocument::LevelMarkWritten(int level, int value)
{
    emit LevelMarked(level, value);
}
