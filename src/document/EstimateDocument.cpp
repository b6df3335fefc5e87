#include "document/EstimateDocument.h"

#include "core/FieldNumbers.h"
#include "core/FieldRules.h"
#include "core/LineEntry.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/myLib50.h"
#include "document/CoverRules.h"
#include "document/LineRules.h"
#include "files/EstimateReaders.h"
#include "files/SaveLeftovers.h"
#include "files/Zmio7.h"
#include "platform/db/BeforePostDetached.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/RowChanges.h"
#include "platform/db/ValidatorsDetached.h"
#include "platform/sys/IoError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <cerrno>
#include <set>
#include <unistd.h>
#include <vector>

EstimateDocument::TestSeam EstimateDocument::Seam;

namespace {

// A cursor of the document's own on a work table of the data module's work session, open.
std::unique_ptr<Table> workCursor(const char *table, const char *index = "")
{
    auto cursor = std::make_unique<Table>(ZMROINI7.toString(), QString::fromLatin1(table),
                                          QString::fromLatin1(index));
    cursor->SetSessionName(QStringLiteral("Session0"));
    cursor->Open();
    return cursor;
}

// A stored line keeps a code: the level sums and the estimate file take only lines with one.
const QString LineWithoutCodeRefusal
    = QStringLiteral("\r\nコードのない明細は登録できません。コードを入力してください。");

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
    if (EstimateDocument::Seam.saveStepReached)
        EstimateDocument::Seam.saveStepReached(step);
}

// A step the user waits for, told to the view (the busy cursor) while it runs.
class BusyView {
public:
    BusyView(EstimateView *view, bool busy) : view_(busy ? view : nullptr)
    {
        if (view_)
            view_->Busy(true);
    }
    ~BusyView()
    {
        if (view_)
            view_->Busy(false);
    }
    BusyView(const BusyView &) = delete;
    BusyView &operator=(const BusyView &) = delete;

private:
    EstimateView *view_;
};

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
    bindStorage();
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
    bindFigures();
    TblKen.SetRange({key_}, {key_});
    TblKbn.SetRange({key_}, {key_});
    TblMei.SetRange({key_}, {key_});
}

void EstimateDocument::ShowLines(int level)
{
    linesLevel_ = level;
    TblMei.SetRange({key_, level}, {key_, level});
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

void EstimateDocument::TakeRowsOf(const QString &rowsKey)
{
    Table *tables[] = {&dbm_.TblKen, &dbm_.TblKbn, &dbm_.TblMei, &dbm_.TblMem, &dbm_.TblGrd};
    for (Table *table : tables) {
        table->Open();
        table->CancelRange();
    }
    {
        Transaction transaction(dbm_.TblMei);
        for (Table *table : tables) {
            table->SetRange({rowsKey}, {rowsKey});
            for (table->First(); !table->IsEmpty(); table->First()) {
                table->Edit();
                table->FieldByName("fMisNo").SetAsString(key_);
                if (table == &dbm_.TblKen)
                    table->FieldByName("fPass").SetAsString(QString());
                table->Post();
            }
            table->CancelRange();
        }
        transaction.Commit();
    }
    dbm_.TblGrd.Close();
    ReadAfresh();
    changed();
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
    if (!levelRows_)
        levelRows_ = workCursor("Z9MEISAI.DB", "MeiIX2");
    else if (!levelRows_->Active())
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
    engine::zeroNullNumbers(levels);
    levels.Post();
}

// ---- Changes ------------------------------------------------------------------------------

void EstimateDocument::changed()
{
    if (unmarked_ > 0)
        return;
    modified_ = true;
    ScheduleBackup();
}

qint64 EstimateDocument::writes() const
{
    const std::shared_ptr<Connection> connection = Connection::find(TblMei.Folder());
    return connection ? connection->totalChanges() : 0;
}

void EstimateDocument::changing(const std::function<void()> &step)
{
    const qint64 before = writes();
    step();
    if (writes() != before)
        changed();
}

void EstimateDocument::changingUndoably(const std::function<void()> &step)
{
    const bool undoBefore = UndoAvailable;
    const qint64 before = writes();
    zmio::KeepUndoRowsOfRun(dbm_, key_);
    UndoAvailable = true;
    try {
        step();
    } catch (...) {
        zmio::EndUndoOfRun(true);
        UndoAvailable = undoBefore;
        throw;
    }
    const bool wrote = writes() != before;
    zmio::EndUndoOfRun(!wrote);
    if (wrote)
        changed();
    else
        UndoAvailable = undoBefore;
}

bool EstimateDocument::IsModified()
{
    if (modified_)
        return true;
    const auto changing = [](const Table &table) {
        return (table.State() == DataSetState::Edit || table.State() == DataSetState::Insert)
            && table.Modified();
    };
    // A memo page added as its tab is shown holds nothing of the user's until it has a text.
    const bool memo = changing(TblMem)
        && (TblMem.State() == DataSetState::Edit || !TblMem.FieldByName("fMemo").IsNull());
    return changing(TblMei) || changing(TblKen) || memo || (view_ && view_->EntryPending());
}

void EstimateDocument::ViewChanged()
{
    changed();
}

EstimateDocument::Quiet::Quiet(EstimateDocument &document) : document_(document)
{
    document_.TblMei.DisableControls();
    ++document_.quiet_;
}

EstimateDocument::Quiet::~Quiet()
{
    --document_.quiet_;
    document_.TblMei.EnableControls();
}

// ---- Storage -------------------------------------------------------------------------------

void EstimateDocument::bindStorage()
{
    // What a post decides is told once it has ended (PostEnded): a box or a backup inside it
    // would run while its rows are uncommitted.
    TblMei.BeforePost = [this](DataSet &) { lineAboutToBeStored(); };
    TblMei.AfterPost = [this](DataSet &) { lineStored(); };
    TblMei.PostEnded = [this](DataSet &, bool stood) { linePostEnded(stood); };
    // A line is stored with the totals it changes, up to the cover, or not at all: a total
    // too large for its field leaves the estimate as it was and the line being typed.
    TblMei.SetWholePosts(true);
    TblMei.BeforeInsert = [this](DataSet &) {
        if (!LevelTakesLines(1))
            abortSilently();
    };
    TblMei.AfterInsert = [this](DataSet &) {
        if (quiet_ == 0)
            emit InsertStarted();
    };
    TblMei.AfterCancel = [this](DataSet &) {
        if (post_.givingUp)
            return; // told once the post has ended
        if (quiet_ == 0)
            emit LineGivenUp();
    };
    TblKen.BeforePost = [this](DataSet &) { coverAboutToBeStored(); };
    TblKen.PostEnded = [this](DataSet &, bool stood) {
        if (!stood)
            return;
        if (TblKen.PostWrote())
            changed();
        emit CoverStored();
    };
    TblKbn.BeforePost = [](DataSet &levels) { engine::zeroNullNumbers(levels); };
    TblKbn.PostEnded = [this](DataSet &, bool stood) {
        if (stood && TblKbn.PostWrote())
            changed();
    };
    TblMem.BeforePost = [this](DataSet &memo) {
        Field &page = memo.FieldByName("fPage");
        if (page.IsNull())
            page.SetAsInteger(0);
        memoAdded_ = memo.State() == DataSetState::Insert;
    };
    // A memo page added empty as its tab is first shown holds nothing of the user's.
    TblMem.PostEnded = [this](DataSet &, bool stood) {
        if (stood && TblMem.PostWrote()
            && !(memoAdded_ && TblMem.FieldByName("fMemo").AsString().isEmpty()))
            changed();
    };
}

void EstimateDocument::bindFigures()
{
    const auto follow = [this](bool amounts, bool products) {
        return [this, amounts, products](Field &) {
            if (calculating_ || figuresAsGiven_ > 0)
                return;
            QScopedValueRollback guard(calculating_, true);
            if (amounts)
                CalcLineAmounts();
            if (products)
                CalcFactorProducts();
        };
    };
    for (const char *name : {"fMSu", "fGSu", "fMTan", "fMGen", "fTeiTan"})
        TblMei.FieldByName(name).OnValidate = follow(true, true);
    TblMei.FieldByName("fTani").OnValidate = follow(true, false);
    TblMei.FieldByName("fKake").OnValidate = follow(false, true);
}

void EstimateDocument::EnterQuantity(Field &field, const std::optional<Fixed> &value,
                                     bool costQuantityShown)
{
    if (value) {
        engine::put(field, *value); // refused whole where the field cannot hold it
        AssignDefaultItemCode();
    } else {
        field.Clear();
    }
    FollowEstimateQuantity(TblMei, costQuantityShown);
}

void EstimateDocument::AssignDefaultItemCode()
{
    Field &code = TblMei.FieldByName("fHinCD");
    if (!code.AsString().isEmpty())
        return;
    Table &settings = dbm_.TblDrv;
    const int defaultCode = KeptValue(settings.FieldByName("fAHinCD")).toInt();
    if (defaultCode == 0)
        return;
    {
        // A code the program gives: no code typed, whose checks and completion would run.
        const ValidatorsDetached given(TblMei, {"fHinCD"});
        code.SetAsString(QString::number(defaultCode));
    }
    Field &kind = TblMei.FieldByName("fHinsyu");
    if (const int settingsKind = settings.FieldByName("fAHsyCD").AsInteger(); settingsKind != 0) {
        kind.SetAsInteger(settingsKind);
        return;
    }
    OpenedTable classes(dbm_.TblHme);
    if (dbm_.TblHme.FindKey({defaultCode / 1000}))
        kind.SetAsInteger(dbm_.TblHme.FieldByName("fHinsyu").AsInteger());
}

void EstimateDocument::lineAboutToBeStored()
{
    // A post inside a caller's transaction is told once that has ended, after the posts
    // before it.
    if (post_.posting)
        untold_.push_back(std::exchange(post_, {}));
    post_ = {};
    post_.posting = true;
    if (view_ && !view_->LineMayBeStored())
        abortSilently();
    const bool inserting = TblMei.State() == DataSetState::Insert;
    if (TblMei.FieldByName("fHinCD").AsString().trimmed().isEmpty()) {
        // A line inserted without a code holds nothing to store. A stored line keeps its
        // code: without one it would be summed nowhere and left out of the file.
        if (inserting) {
            post_.givenUp = true;
            {
                QScopedValueRollback givingUp(post_.givingUp, true);
                TblMei.Cancel();
            }
            abortSilently();
        }
        post_.refusal = LineWithoutCodeRefusal;
        abortSilently();
    }
    const int level = linesLevel_;
    // A line where no level row leads would be counted nowhere and never reached again.
    if (!LevelExists(level)) {
        post_.refusal
            = QStringLiteral("\r\nこの工事項目は削除されています。明細を登録できません。");
        abortSilently();
    }
    post_.inserted = inserting;
    // The row the inserted line stands at; whatever number a command gave it, it takes its
    // place once stored (a number of a line already there would be refused). A step that
    // stores lines quietly numbers them itself.
    const bool numbered = inserting && quiet_ == 0;
    post_.at = numbered ? TblMei.RecNo() : 0;
    post_.writesBefore = writes();
    {
        const ValidatorsDetached completing(TblMei, {"fMTan", "fMGen"});
        CompleteLineForStore(TblMei, key_, level);
        if (numbered)
            TblMei.FieldByName("fGyoNo").SetAsInteger(0);
    }
    post_.relinked
        = RelinkLevelRow(level, engine::lineCode(TblMei.FieldByName("fHinCD").AsString()));
    if (view_)
        post_.afterStored = view_->LineAboutToBeStored();
}

void EstimateDocument::lineStored()
{
    if (quiet_ > 0)
        return; // the step that stores quietly carries its lines up and takes its change
    const QString codeText = TblMei.FieldByName("fHinCD").AsString().trimmed();
    StoredLine stored;
    stored.level = linesLevel_;
    stored.inserted = post_.inserted;
    stored.code = codeText.isEmpty() ? 0 : codeText.toInt();
    if (!codeText.isEmpty()) {
        int row = stored.inserted ? 0 : TblMei.FieldByName("fGyoNo").AsInteger();
        // The rows the roll-up writes, so that a view compares only those with what it shows.
        std::shared_ptr<RowChanges> written;
        if (!stored.inserted && stored.code > LastLevelCode) {
            written = TblMei.WatchRows();
            written->take(); // watching from here
        }
        {
            // Numbering an inserted line rewrites the rows after it; a changed line is summed
            // into the kept sums in about a millisecond, less than a wait could show.
            const BusyView busy(view_, stored.inserted);
            row = CarryLineUp(stored.level, row, post_.at);
        }
        stored.row = row;
        if (written)
            stored.written = written->take();
    }
    post_.levelRow = !codeText.isEmpty() && stored.code <= LastLevelCode;
    if (post_.levelRow)
        post_.firstLine = StartLevel(stored.code, TblMei.FieldByName("fMei").AsString());
    post_.wrote = writes() != post_.writesBefore;
    if (!codeText.isEmpty())
        post_.stored = stored;
}

void EstimateDocument::linePostEnded(bool stood)
{
    if (post_.posting)
        untold_.push_back(std::exchange(post_, {}));
    if (untold_.empty())
        return;
    const LinePost post = std::move(untold_.front());
    untold_.pop_front();
    if (!stood) {
        if (post.givenUp && quiet_ == 0)
            emit LineGivenUp();
        if (!post.refusal.isEmpty() && view_)
            view_->LineRefused(post.refusal);
        return;
    }
    // The line stands: what the view writes elsewhere for it, then what was stored is told.
    // A failure of that write is the caller's to show, after the line has been told.
    std::exception_ptr failure;
    if (post.afterStored) {
        try {
            post.afterStored();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (post.relinked && quiet_ == 0)
        emit LevelsRelinked();
    if (post.wrote)
        changed();
    if (post.stored) {
        emit LineStored(*post.stored);
        if (post.levelRow)
            emit LevelStarted(post.stored->code, post.firstLine);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void EstimateDocument::coverAboutToBeStored()
{
    CompleteCoverForStore(TblKen, dbm_.TblDrv);
}

void EstimateDocument::PostCoverQuietly(bool storageRules)
{
    if (TblKen.State() != DataSetState::Edit && TblKen.State() != DataSetState::Insert)
        return;
    TblKen.DisableControls();
    struct Enable {
        Table &table;
        ~Enable() { table.EnableControls(); }
    } enable {TblKen};
    if (storageRules) {
        TblKen.Post();
        return;
    }
    const BeforePostDetached rulesAside(TblKen);
    TblKen.Post();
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
    // What opening writes (the file's rows, its repairs, the file path, a recalculation the
    // file asks for) is the estimate as it opens, no change of it.
    const Unmarked opening(*this);
    const zmio::EstimateReader reader = zmio::ReaderForFile(fileName);
    // Taken before the file is read: a save by someone else meanwhile is then a change.
    const FileStamp read = FileStamp::of(fileName);
    OpenedFile opened;
    changedOnOpening_ = false;
    try {
        QStringList warnings;
        zmio::OpeningNotes notes;
        opened.version = reader(dbm_, fileName, key_, &opened.loaded, &warnings, &notes);
        const auto warn = [&] {
            if (!notes.kept.isEmpty())
                prompts.warn(notes.kept.warning());
            for (const QString &warning : std::as_const(warnings))
                prompts.warn(warning);
        };
        if (opened.version == 1) {
            warn();
            DeleteRows();
            return std::nullopt;
        }
        if (opened.version == 2) {
            warn();
            prompts.warn(QStringLiteral(
                "選択したｻﾞﾑﾘｵのﾌｧｲﾙはﾊﾞｰｼﾞｮﾝが違います。このｱﾌﾟﾘｹｰｼｮﾝでは使用できません。"));
            DeleteRows();
            return std::nullopt;
        }
        if (zmio::FileExtension(fileName) == QLatin1StringView(".zv4"))
            opened.version = 0;
        repairAfterLoading(opened.version, notes);
        // The values the estimate holds otherwise than its file are the user's to save.
        changedOnOpening_ = !notes.kept.isEmpty();
        warn();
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
    // An estimate opened as its file holds it is unchanged; one that takes another file's
    // name (the command line) or none (a copy, a carry-over) is not saved as it stands.
    modified_ = false;
    if (mode != OpenMode::Normal || changedOnOpening_)
        changed();
    if (!dbm_.TblDrv.Active())
        return;
    // The rate of the settings as its rule keeps it: one outside is never offered.
    const Field &setting = dbm_.TblDrv.FieldByName("fZRitsu");
    const int current = KeptValue(setting).toInt();
    const Field &own = TblKen.FieldByName("fZRitsu");
    if (setting.IsNull() || current == own.AsInteger() || !prompts.askChangeTaxRate())
        return;
    // The rate's validator offers the recalculation.
    try {
        TblKen.Edit();
        try {
            TblKen.FieldByName("fZRitsu").SetAsInteger(current);
            TblKen.Post();
        } catch (...) {
            TblKen.Cancel();
            throw;
        }
    } catch (...) {
        prompts.failed(std::current_exception());
    }
}

void EstimateDocument::repairAfterLoading(int version, zmio::OpeningNotes &notes)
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
            cover.FieldByName("fYusen").SetAsString(
                KeptValue(dbm_.TblDrv.FieldByName("fYusen")).toString());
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
    // Figures an earlier version left on price-text lines are said with the values read.
    for (const TFrmDbm::MendedFigure &m : dbm_.MendPriceTextLines(key_, notes.priceTextLevels))
        notes.kept.add(EstimateFieldCaption(zmio::LineSchema().table(), m.field),
                       zmio::LinePlace(m.level, m.row), m.before.toString(), m.after.toString(),
                       false);
    dbm_.ClearFlagsByAncestors(key_);
}

// ---- Saving --------------------------------------------------------------------------------

void EstimateDocument::PostPending()
{
    const auto editing = [](const Table &table) {
        return table.Active()
            && (table.State() == DataSetState::Edit || table.State() == DataSetState::Insert);
    };
    if (editing(TblKen))
        TblKen.Post();
    if (TblMei.Active()) {
        if (TblMei.State() == DataSetState::Insert
            && TblMei.FieldByName("fHinCD").AsString().isEmpty())
            TblMei.Cancel();
        else if (TblMei.State() == DataSetState::Edit || TblMei.State() == DataSetState::Insert)
            TblMei.Post();
    }
    for (Table *table : {&TblKbn, &TblMem}) {
        if (editing(*table))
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
        // What is still being entered is a change, whether or not the save then succeeds:
        // stored first, marked, so that the stamp below stores nothing of the user's.
        PostPending();
        {
            const Unmarked stamping(*this);
            TblKen.Edit();
            TblKen.FieldByName("fEdDate").SetAsDateTime(QDateTime::currentDateTime());
            TblKen.Post();
        }
        if (filewrite::isReadOnlyFile(filePath_)) {
            prompts.error(ReadOnlyRefusal);
            return SaveResult::ReadOnly;
        }
        const Unmarked saving(*this);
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
    // The entries still being made are the user's change, stored marked before the stamp.
    PostPending();
    {
        const Unmarked stamping(*this);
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
    }
    if (filewrite::isReadOnlyFile(target)) {
        prompts.error(ReadOnlyRefusal);
        return SaveResult::ReadOnly;
    }
    const Unmarked saving(*this);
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
    if (view_)
        view_->StoreViewLayout();
    dbm_.ClearFlagsByAncestors(key_);
    TblKbn.Refresh();

    const QString shownTarget = QDir::toNativeSeparators(target);
    const zmio::EstimateWindowState window
        = view_ ? view_->WindowState().state : zmio::EstimateWindowState {};
    const std::unique_ptr<filewrite::WorkFile> work = Seam.writeWorkFile
        ? Seam.writeWorkFile(target, key_, window)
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
        bool trashed = false;
        if (Seam.moveToTrash)
            trashed = Seam.moveToTrash(former);
        else if (view_)
            trashed = view_->MoveToTrash(former);
        else
            trashed = QFile::moveToTrash(former) && !QFileInfo::exists(former);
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
    {
        const Quiet quiet(*this);
        changing([this] { zmio::UndoEstimate(dbm_, key_); });
    }
    TblKen.Refresh();
    TblMei.Refresh();
    TblKbn.Refresh();
}

// ---- Tool runs -----------------------------------------------------------------------------

bool EstimateDocument::RunTool(const Tool &tool)
{
    bool changing = false;
    const bool undoBefore = UndoAvailable;
    {
        const Quiet quiet(*this);
        try {
            tool([this, &changing] {
                if (changing)
                    return;
                changing = true;
                zmio::KeepUndoRowsOfRun(dbm_, key_);
                UndoAvailable = true;
            });
        } catch (...) {
            // A refused run wrote nothing that stays: the undo and the changed mark are as
            // before.
            if (changing) {
                zmio::EndUndoOfRun(true);
                UndoAvailable = undoBefore;
            }
            throw;
        }
        if (!changing)
            return false;
        zmio::EndUndoOfRun(false);
        Refresh();
    }
    changed();
    return true;
}

void EstimateDocument::Rewrite(const std::function<void()> &step, bool undo)
{
    {
        const Quiet quiet(*this);
        if (undo)
            changingUndoably(step);
        else
            changing(step);
    }
    Refresh();
}

// ---- Line commands -------------------------------------------------------------------------

bool EstimateDocument::PasteLines(int level, int at)
{
    bool pasted = false;
    {
        const Quiet quiet(*this);
        changingUndoably([&] { pasted = dbm_.PasteFromWork(key_, level, at); });
    }
    if (pasted)
        Refresh();
    return pasted;
}

void EstimateDocument::DeleteLines(int level, const std::vector<int> &rows)
{
    {
        const Quiet quiet(*this);
        changingUndoably([&] {
            for (int row : rows)
                dbm_.DeleteLine(key_, level, row);
            dbm_.ApplySumRangeDeltas(key_, level);
            dbm_.RenumberLines(key_, level);
            dbm_.RecalcChangedLevel(key_, level, 0);
        });
    }
    Refresh();
}

namespace {

struct SumRange {
    int row, first, last, newFirst, newLast;
};

// Deletes the zero lines of the level and of the levels its level rows stand for; false when
// a level row could not be found again (the level's deletion stops there, the others go on).
bool deleteZeroLinesOf(Table &lines, const QString &key, int level, bool byQuantity, bool byPrice,
                       std::set<int> &visited)
{
    using namespace engine;
    if (!visited.insert(level).second)
        return true;
    lines.SetRange({key, level}, {key, level});
    Field &row = lines.FieldByName("fGyoNo");
    Field &code = lines.FieldByName("fHinCD");
    Field &kind = lines.FieldByName("fGyoKu");
    Field &quantity = lines.FieldByName("fMSu");
    Field &price = lines.FieldByName("fMTan");
    Field &first = lines.FieldByName("fMSu");
    Field &last = lines.FieldByName("fGSu");

    std::vector<SumRange> sums;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const int k = intOf(kind);
        if (k == int(LineKind::Tax) || k == int(LineKind::Subtotal)) {
            const int a = wholeNum(first), b = wholeNum(last);
            sums.push_back({row.AsInteger(), a, b, a, b});
        }
    }
    const int count = lines.RecordCount();
    bool deleted = false;
    bool found = true;
    lines.First();
    for (int step = 0; step < count && !lines.Eof(); ++step) {
        const int r = row.AsInteger();
        const int c = lineCode(code.AsString());
        if (isLevelRowCode(c)) {
            lines.CancelRange();
            found = deleteZeroLinesOf(lines, key, c, byQuantity, byPrice, visited) && found;
            lines.SetRange({key, level}, {key, level});
            if (!lines.FindKey({key, level, r})) {
                found = false;
                break;
            }
            lines.Next();
            continue;
        }
        const int k = intOf(kind);
        const bool kept = k == int(LineKind::Tax) || k == int(LineKind::Subtotal)
            || k == int(LineKind::Note) || k == int(LineKind::LevelName);
        const bool zero
            = !kept && ((byQuantity && num(quantity).isZero()) || (byPrice && num(price).isZero()));
        if (!zero) {
            lines.Next();
            continue;
        }
        for (SumRange &sum : sums) {
            if (r >= sum.first && r <= sum.last) {
                --sum.newLast;
            } else if (r < sum.first) {
                --sum.newFirst;
                --sum.newLast;
            }
        }
        lines.Delete();
        deleted = true;
    }
    if (!found) {
        lines.CancelRange();
        return false;
    }
    for (const SumRange &sum : sums) {
        if (!lines.FindKey({key, level, sum.row}))
            continue;
        if (sum.newLast < sum.newFirst) {
            lines.Delete();
            deleted = true;
            continue;
        }
        lines.Edit();
        put(first, Fixed::fromInt(sum.newFirst));
        put(last, Fixed::fromInt(sum.newLast));
        lines.Post();
    }
    if (deleted) {
        std::vector<int> rows;
        for (lines.First(); !lines.Eof(); lines.Next())
            rows.push_back(row.AsInteger());
        int n = 0;
        for (int old : rows) {
            ++n;
            if (old == n)
                continue;
            lines.FindKey({key, level, old});
            lines.Edit();
            row.SetAsInteger(n);
            lines.Post();
        }
    }
    lines.CancelRange();
    return true;
}

} // namespace

bool EstimateDocument::DeleteZeroLines(int level, bool byQuantity, bool byPrice)
{
    bool found = true;
    {
        const Quiet quiet(*this);
        changing([&] {
            const std::unique_ptr<Table> lines = workCursor("Z9MEISAI.DB");
            std::set<int> visited;
            found = deleteZeroLinesOf(*lines, key_, level, byQuantity, byPrice, visited);
            dbm_.RecalcLevel(key_, 0, TblKen.FieldByName("fZSyori").AsInteger(), 0);
        });
    }
    Refresh();
    return found;
}

void EstimateDocument::SetLevelPrinted(int level, int flag)
{
    changing([&] {
        if (!TblKbn.FindKey({key_, level}))
            return;
        TblKbn.Edit();
        TblKbn.FieldByName("fPrtFlg").SetAsInteger(flag);
        TblKbn.Post();
        dbm_.SetChildPrtFlags(key_, level, flag);
    });
    TblKbn.Refresh();
}

void EstimateDocument::PrintEveryLevel()
{
    changing([this] { dbm_.SetChildPrtFlags(key_, 0, 0); });
    TblKbn.Refresh();
}

// ---- The automatic backup ------------------------------------------------------------------

zmio::EstimateWindowContext EstimateDocument::BackupContext() const
{
    zmio::EstimateWindowContext context
        = view_ ? view_->WindowState() : zmio::EstimateWindowContext {};
    context.backupName = backupName_;
    return context;
}

bool EstimateDocument::writeUnderWay() const
{
    const std::shared_ptr<Connection> connection = Connection::find(TblMei.Folder());
    return connection && connection->inTransaction();
}

void EstimateDocument::deferBackup()
{
    // Taken once the write has ended (a post that changed the estimate schedules it) or the
    // pause has passed again.
    backupPending_ = true;
    backupTimer_.start(std::max(Seam.backupDelayMs, 1));
}

void EstimateDocument::Backup()
{
    if (writeUnderWay()) {
        deferBackup();
    } else if (backupInFlight_ && !backupInFlight_->done()) {
        backupPending_ = true;
    } else {
        startBackup();
    }
    if (backupFailure_)
        std::rethrow_exception(std::exchange(backupFailure_, nullptr));
}

void EstimateDocument::startBackup()
{
    endBackup();
    const quint64 backup = ++backupsStarted_;
    backupInFlight_ = zmio::StartBackupEstimate(dbm_, key_, BackupContext(), [this, backup] {
        QMetaObject::invokeMethod(
            this, [this, backup] { backupEnded(backup); }, Qt::QueuedConnection);
    });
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
    if (Seam.backupDelayMs <= 0)
        FinishBackup();
    else
        backupTimer_.start(Seam.backupDelayMs);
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

void EstimateDocument::FinishBackup(BackupEnd end)
{
    for (;;) {
        endBackup();
        if (backupFailure_)
            std::rethrow_exception(std::exchange(backupFailure_, nullptr));
        if (!backupPending_)
            return;
        const bool underWay = writeUnderWay();
        if (underWay && end == BackupEnd::WhenWritten) {
            deferBackup();
            return;
        }
        backupTimer_.stop();
        backupPending_ = false;
        // Closing, the write under way cannot be waited for: the backup holds the estimate as
        // it is committed (the rows of the open transaction never reach it).
        if (underWay)
            startBackup();
        else
            Backup();
    }
}

// ---- Recalculation -------------------------------------------------------------------------

Table &EstimateDocument::StoredLines()
{
    if (!storedLines_)
        storedLines_ = workCursor("Z9MEISAI.DB");
    else if (!storedLines_->Active())
        storedLines_->Open();
    return *storedLines_;
}

bool EstimateDocument::LevelTakesLines(int added)
{
    if (!exceedsLineLimit(TblMei.RecordCount(), added))
        return true;
    if (view_)
        view_->LevelFull();
    return false;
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

int EstimateDocument::ExpandSet(double sets, const std::vector<SetMember> &members,
                                const std::function<void(int code)> &complete)
{
    // A missing member was left out without leaving its row empty, so the rows and the sum
    // ranges stay whole.
    const int level = linesLevel_;
    const bool editing = TblMei.State() == DataSetState::Edit;
    const int first
        = editing ? TblMei.FieldByName("fGyoNo").AsInteger() : std::max(1, TblMei.RecNo());
    const int room = editing ? int(members.size()) - 1 : int(members.size());
    const int shifted = editing ? first + 1 : first;
    if (members.empty()) {
        TblMei.Cancel();
        return 0;
    }
    const Quiet quiet(*this);
    int row = first;
    // The members stand together or not at all: a member whose line does not take the
    // figures of its sets refuses the expansion, naming the field and the member, and leaves
    // the undo the user had.
    changingUndoably([&] {
        Transaction whole(TblMei);
        try {
            if (room > 0) {
                dbm_.ShiftSumRanges(key_, level, shifted, room);
                const std::unique_ptr<Table> cursor = workCursor("Z9MEISAI.DB");
                Table &lines = *cursor;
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
            for (const SetMember &member : members) {
                if (TblMei.State() == DataSetState::Browse) {
                    TblMei.Append();
                    TblMei.FieldByName("fMisNo").SetAsString(key_);
                    TblMei.FieldByName("fKouNo").SetAsInteger(level);
                }
                TblMei.FieldByName("fGyoNo").SetAsInteger(row);
                complete(member.code);
                const QString place = QStringLiteral("品ｺｰﾄﾞ %1").arg(member.code);
                const Fixed perSet = Fixed::fromDouble(member.perSet);
                // A figure of the sets, computed for the member's field and brought to the
                // decimals the field keeps by the rounding and to the decimals the expansion
                // gives.
                const auto ofSets = [&](Field &field, int rounding, int digits,
                                        const std::function<Fixed()> &compute) {
                    return BringComputed(field, ComputedAt(field, place, compute), rounding, place,
                                         digits);
                };
                if (TblMei.FieldByName("fTani").AsString().trimmed() != QStringLiteral("式")) {
                    Field &quantity = TblMei.FieldByName("fMSu");
                    engine::put(quantity,
                                ofSets(quantity, SuHa, SuSyo, [&] { return count * perSet; }));
                    TblMei.FieldByName("fGSu").SetAsString(quantity.AsString());
                } else {
                    const int rounding = TblKen.FieldByName("fHasu").AsInteger();
                    Field &price = TblMei.FieldByName("fMTan");
                    Field &cost = TblMei.FieldByName("fMGen");
                    // The price of all the sets, with the tax-included price that typing it gives.
                    const Fixed setsPrice = ofSets(price, rounding, TanSyo, [&] {
                        return engine::num(price) * count * perSet;
                    });
                    const Fixed setsCost = ofSets(
                        cost, rounding, TanSyo, [&] { return engine::num(cost) * count * perSet; });
                    TblMei.FieldByName("fMSu").SetAsString(QStringLiteral("1"));
                    ComputedAt(TblMei.FieldByName("fSouTan"), place,
                               [&] { PutLinePrice(TblMei, CoverTax(), setsPrice); });
                    engine::put(cost, setsCost);
                }
                ComputedAt(TblMei.FieldByName("fKin"), place,
                           [&] { dbm_.CalcLineAmounts(key_, TblMei); });
                CheckLineFigures(TblMei, place);
                TblMei.Post();
                ++row;
            }
            dbm_.RecalcChangedLevel(key_, level, 0);
        } catch (...) {
            if (TblMei.State() != DataSetState::Browse)
                TblMei.Cancel();
            throw;
        }
        whole.Commit();
    });
    return row - 1;
}

void EstimateDocument::RecalculateAll(int taxMode, int compositeOption, bool undo)
{
    {
        const Quiet quiet(*this);
        const auto step = [&] { dbm_.RecalcLevel(key_, 0, taxMode, compositeOption); };
        if (undo)
            changingUndoably(step);
        else
            changing(step);
    }
    Refresh();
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
    const std::unique_ptr<Table> lines = workCursor("Z9MEISAI.DB", "MeiIX4");
    bool taxLine = false;
    for (TblKbn.First(); !TblKbn.Eof() && !taxLine; TblKbn.Next())
        taxLine
            = lines->FindKey({key_, TblKbn.FieldByName("fKouNo").AsInteger(), int(LineKind::Tax)});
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
    const std::unique_ptr<Table> lines = workCursor("Z9MEISAI.DB");
    lines->SetRange({key_, level}, {key_, level});
    lines->First();
    return ::MiscMaterialSum(*lines, key_, level, currentLine, source);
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
}

void EstimateDocument::LevelMarkWritten(int level, int value)
{
    emit LevelMarked(level, value);
}
