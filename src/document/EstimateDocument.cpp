#include "document/EstimateDocument.h"

#include "core/FieldNumbers.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "files/Zmio7.h"

int EstimateDocument::BackupDelayMs = 1500;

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
}

EstimateDocument::~EstimateDocument() = default;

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
    for (Table *table : {&TblMem, &TblMei, &TblKbn, &TblKen})
        table->Close();
    levelRows_.reset();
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

// ---- Undo ----------------------------------------------------------------------------------

void EstimateDocument::TakeUndoSnapshot()
{
    zmio::SaveUndoSnapshot(1, key_);
    zmio::CopyUndoSnapshot(1, 2);
    UndoAvailable = true;
}

void EstimateDocument::TakeUndoRows()
{
    zmio::KeepUndoRows(key_);
    UndoAvailable = true;
}

void EstimateDocument::Undo()
{
    zmio::UndoEstimate(key_);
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
            zmio::KeepUndoRowsOfRun(key_);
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
    zmio::BackupEstimate(key_, BackupContext());
}

void EstimateDocument::ScheduleBackup()
{
    backupPending_ = true;
    if (BackupDelayMs <= 0)
        FlushBackup();
    else
        backupTimer_.start(BackupDelayMs);
}

void EstimateDocument::FlushBackup()
{
    if (!backupPending_)
        return;
    backupTimer_.stop();
    backupPending_ = false;
    Backup();
}

// ---- Recalculation -------------------------------------------------------------------------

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
