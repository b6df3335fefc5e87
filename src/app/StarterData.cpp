/*
 * Fills empty master tables with starter rows, fits the settings record to them, and produces a
 * sample estimate file. The master rows go in through fillEmptyTable, which leaves a table with
 * rows alone and commits its fill as one transaction. The sample takes a longer path: a temporary
 * data module becomes FrmDbm, rows under SampleKey are put in the work tables, totalled, saved to
 * a file and then removed again. The constant arrays depend on one another, since item codes,
 * class codes, kinds and the settings' code ranges must agree.
 */
#include "app/StarterData.h"

#include "core/Installation.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "files/Zmio7.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

// ---- The starter set -----------------------------------------------------------------------

const char *const Units[]
    = {"m", "m2", "m3", "個", "本", "枚", "式", "人工", "kg", "t", "台", "箇所", "組", "日"};

// A row of Z7HINCD.DB. The codes are what Class.kind, Item.kind and SampleLine.kind refer to, so a
// kind removed here must go there as well.
struct Kind {
    int code;
    const char *name;
};
// Kinds below 9900 count as material; 9900 and above go to the cost columns the settings'
// code ranges name (labour, expenses, others).
const Kind Kinds[] = {
    {100, "材料"}, {200, "製品・機器"}, {300, "外注工事"}, {900, "雑工事"}, {9900, "労務・経費"}};

// A row of Z9HIMST.DB; kind must be one of the codes in Kinds. Item 3002, for example, gives 3002
// div 1000 = 3, the class 内装材料 of kind 100.
struct Class {
    int code;
    int kind;
    const char *name;
};
// An item's class is its code div 1000. Codes of 90000 and above are never registered
// from a line, so the items typed freely on lines belong there.
const Class Classes[]
    = {{1, 100, "仮設材料"},     {2, 100, "土木・基礎材料"}, {3, 100, "内装材料"},
       {4, 200, "住宅設備機器"}, {5, 300, "外注工事"},       {9, 9900, "労務・経費"},
       {90, 900, "雑工事"}};

// A row of Z9HINMEI.DB; WriteStarterMasters adds its three price fields as 0.
struct Item {
    int code;
    int kind;
    const char *name;
    const char *unit;
};
// 90001 div 1000 is 90, so this item and the next fall in class 90, whose kind 900 they repeat.
// StarterSettings names both codes, so a changed number reaches the settings through these
// constants.
const int FreeLineItem = 90001; // given to a line typed without a code
const int RemainderItem = 90002; // takes what the amount setting's rounding leaves
const Item Items[] = {{FreeLineItem, 900, "雑工事", "式"}, {RemainderItem, 900, "端数調整", "式"}};

// The settings that go with the starter classes: every code of a cost kind falls in a cost
// column (class 9: 9001 … labour, 9500 … expenses; any other その他), a line typed without a
// code gets the free-line item, and the remainder item is the amount setting's.
// clang-format off
const std::pair<const char *, int> StarterSettings[] = {
    {"fBunS1", 9001}, {"fBunE1", 9499},
    {"fBunS3", 9500}, {"fBunE3", 9999},
    {"fBunS9", 1001}, {"fBunE9", 90999},
    {"fAHinCD", FreeLineItem}, {"fAHsyCD", 900},
    {"fHaHin", 900}, {"fHaHinCD", RemainderItem}};
// clang-format on

// The sample estimate: two construction items with their lines, a subtotal and the tax.
struct SampleLine {
    // Goes to fKouNo: 0 is the top list, and 1 and 2 hold the lines beneath its first two rows. A
    // level used here needs its row in Z9KBN.DB, which writeSampleRows writes from a separate
    // list.
    int level;
    const char *code;
    const char *name;
    // Kept as text; an empty string leaves the quantity fields unset instead of writing a zero.
    const char *quantity;
    const char *unit;
    // When this is empty, cost is not written either.
    const char *price;
    const char *cost;
    int kind; // item kind, 0 for lines that have none
};
// Lines of one level must stand together and in order, because row numbers are counted from the
// sequence and begin again at 1 when the level changes.
const SampleLine SampleLines[] = {
    {0, "1", "仮設工事", "1", "式", "", "", 0},
    {0, "2", "内装工事", "1", "式", "", "", 0},
    {0, "91001", DefaultSubtotalName, "", "", "", "", 0}, // rows 1 to 2
    {0, "91002", TaxLineName, "", "", "", "", 0}, // rows 1 to 3
    {1, "91000", "仮設工事", "", "", "", "", 0},
    {1, "1001", "外部足場（枠組）", "120", "m2", "1200", "850", 100},
    {1, "1002", "養生シート", "120", "m2", "300", "180", 100},
    {1, "9501", "運搬費", "1", "式", "30000", "24000", 9900},
    {2, "91000", "内装工事", "", "", "", "", 0},
    {2, "3001", "石膏ボード 12.5mm", "85", "m2", "1450", "1000", 100},
    {2, "3002", "ビニルクロス", "160", "m2", "1100", "750", 100},
    {2, "3003", "フローリング", "42", "m2", "6800", "5100", 100},
    {2, "9001", "内装工", "6", "人工", "25000", "20000", 9900},
};
// The fMisNo that ties the cover, level and line rows together. SampleRowsRemoved deletes whatever
// stands under it, so it must never equal the key of a real estimate.
const QString SampleKey = QStringLiteral("zzzSample");

QString text(const char *s)
{
    return QString::fromUtf8(s);
}

// Rows for an empty table, in one transaction.
template<class Fill>
bool fillEmptyTable(const QString &folder, const QString &tableName, Fill fill)
{
    // The table is declared before the transaction, so on leaving, the transaction ends first,
    // while the table still exists. A table with even one row is refused before a transaction is
    // begun.
    Table table(folder, tableName);
    table.Open();
    if (!table.IsEmpty())
        return false;
    Transaction written(folder);
    fill(table);
    // Reached only when fill returned normally; an exception from it leaves the function without
    // this commit.
    written.Commit();
    return true;
}

// A data module over the installation's folders, FrmDbm while it lives.
class InstallDataModule {
public:
    // Keeps the module FrmDbm pointed to, so that the destructor can put it back.
    explicit InstallDataModule(const InstallFolders &folders) : previous_(FrmDbm)
    {
        dbm_ = std::make_unique<TFrmDbm>();
        FrmDbm = dbm_.get();
        // Sessions 2 and 3 use the same alias name for different folders, items and masters, so
        // each alias must be set on its own session.
        point(dbm_->Session0, ZMROINI7, folders.work);
        point(dbm_->Session1, ZMROTBL7, folders.masters);
        point(dbm_->Session2, ZMROHIN7, folders.items);
        point(dbm_->Session3, ZMROHIN7, folders.masters);
    }
    ~InstallDataModule()
    {
        // The module goes before the global is put back, so code run by its destruction still
        // finds FrmDbm pointing at it and not at the previous module.
        dbm_.reset();
        FrmDbm = previous_;
    }
    InstallDataModule(const InstallDataModule &) = delete;
    InstallDataModule &operator=(const InstallDataModule &) = delete;

    TFrmDbm &operator*() { return *dbm_; }
    TFrmDbm *operator->() { return dbm_.get(); }

private:
    static void point(Session &session, QLatin1StringView alias, const QString &folder)
    {
        // An alias the session already knows just gets a new path; adding is for a name it does
        // not have yet.
        if (session.IsAlias(alias.toString()))
            session.ModifyAlias(alias.toString(), {{QStringLiteral("PATH"), folder}});
        else
            session.AddStandardAlias(alias.toString(), folder, QStringLiteral("PARADOX"));
    }

    // Not owned, and null when no module was set before.
    TFrmDbm *previous_;
    std::unique_ptr<TFrmDbm> dbm_;
};

// The sample's rows go from the work tables however the writing ends.
struct SampleRowsRemoved {
    QString folder;
    ~SampleRowsRemoved()
    {
        // A destructor that lets an exception out ends the program, and this one may run while
        // another exception is already on its way, so errors stop here.
        try {
            for (const char *name : {"Z9KENMEI.DB", "Z9MEISAI.DB", "Z9KBN.DB", "Z9memo.db"}) {
                Table t(folder, QString::fromLatin1(name));
                t.Open();
                // The same key at both ends narrows the table to the sample's rows, so IsEmpty
                // below speaks of those alone and other estimates' rows are out of reach.
                t.SetRange({SampleKey}, {SampleKey});
                while (!t.IsEmpty()) {
                    t.First();
                    t.Delete();
                }
            }
        } catch (...) {
            // rows of a key no window has are emptied with the work tables at the next start
        }
    }
};

// The starter settings into the settings record's fields that are empty or 0.
bool writeStarterSettings(const QString &work)
{
    // Fills fields one by one and returns whether it changed any. Without a settings record it
    // creates none and returns false.
    Table settings(work, QStringLiteral("Z9drv.DB"));
    settings.Open();
    if (settings.IsEmpty())
        return false;
    settings.First();
    settings.Edit();
    bool changed = false;
    for (const auto &[name, value] : StarterSettings) {
        Field &field = settings.FieldByName(QString::fromLatin1(name));
        // Zero counts as not set. A fAHinCD of 0 becomes 90001, while one of 12345 stays.
        if (field.IsNull() || field.AsInteger() == 0) {
            field.SetAsInteger(value);
            changed = true;
        }
    }
    // An untouched record is released with Cancel, so nothing is written when there was nothing to
    // fill.
    if (changed)
        settings.Post();
    else
        settings.Cancel();
    return changed;
}

void writeSampleRows(const QString &work)
{
    // Writes the cover, then the levels, then the lines, all under SampleKey. Totals are not
    // written here; WriteSampleEstimate has them calculated afterwards.
    Table settings(work, QStringLiteral("Z9drv.DB"));
    settings.Open();
    Table cover(work, QStringLiteral("Z9KENMEI.DB"));
    cover.Open();
    cover.Append();
    const auto set = [&cover](const char *field, const QVariant &value) {
        cover.FieldByName(QString::fromLatin1(field)).SetValue(value);
    };
    const QDate today = QDate::currentDate();
    set("fMisNo", SampleKey);
    set("fMisNo2", QStringLiteral("見本-001"));
    set("fKMei", QStringLiteral("見本邸 内装改修工事"));
    set("fKBasyo", QStringLiteral("東京都千代田区"));
    set("fKigen", QStringLiteral("御見積後30日"));
    set("fTei1", QStringLiteral("見本 太郎"));
    set("fKeisyo", QStringLiteral("様"));
    set("fKeiCD", QStringLiteral("2"));
    set("fYY2", today.year());
    set("fMM2", today.month());
    set("fDD2", today.day());
    set("fWa2", 0);
    set("fTRitsu", 100);
    set("fHasu", 1);
    set("fZSyori", QStringLiteral("2")); // the tax as a line of its own
    set("fZRitsu", 10);
    set("fZHasu", QStringLiteral("1"));
    set("fJyuKu", QStringLiteral("1"));
    set("fPHyo", QStringLiteral("1"));
    set("fHyodai", QStringLiteral("御見積書"));
    set("fTaniPer", 1);
    set("fKinHa", 1);
    set("fPPatNo", QStringLiteral("1"));
    set("fTanKu", QStringLiteral("1"));
    set("fYusen", QStringLiteral("1"));
    static const char *const conditions[]
        = {"工事名", "工事場所", "有効期限", "備  考", "概　要", "支払条件"};
    for (int n = 1; n <= 6; ++n)
        set(QStringLiteral("fJyo%1").arg(n).toLatin1().constData(), text(conditions[n - 1]));
    // The cover carries its own copy of the ten report slots. Without a settings record they stay
    // unset.
    if (!settings.IsEmpty()) {
        settings.First();
        for (int n = 1; n <= 10; ++n) {
            const QString slot = QStringLiteral("fPPat%1").arg(n);
            set(slot.toLatin1().constData(), settings.FieldByName(slot).AsString());
        }
    }
    set("fCrDate", QDateTime::currentDateTime());
    cover.Post();

    Table levels(work, QStringLiteral("Z9KBN.DB"));
    levels.Open();
    // Pairs of level number and parent: 1 and 2 hang under 0, and the top level names itself as
    // parent.
    for (const auto &[number, parent] : {std::pair {0, 0}, {1, 0}, {2, 0}}) {
        levels.Append();
        levels.FieldByName(QStringLiteral("fMisNo")).SetAsString(SampleKey);
        levels.FieldByName(QStringLiteral("fKouNo")).SetAsInteger(number);
        levels.FieldByName(QStringLiteral("fOKouNo")).SetAsInteger(parent);
        levels.FieldByName(QStringLiteral("fFLG")).SetAsInteger(1);
        levels.Post();
    }

    Table lines(work, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    int row = 0;
    int level = -1;
    for (const SampleLine &l : SampleLines) {
        // The level starts at -1, so the first line always gets row 1. The four lines of level 0
        // become rows 1 to 4, then the first line of level 1 is row 1 again.
        row = l.level == level ? row + 1 : 1;
        level = l.level;
        const QString code = QString::fromLatin1(l.code);
        const int number = code.toInt();
        lines.Append();
        const auto put = [&lines](const char *field, const QVariant &value) {
            lines.FieldByName(QString::fromLatin1(field)).SetValue(value);
        };
        put("fMisNo", SampleKey);
        put("fKouNo", l.level);
        put("fGyoNo", row);
        put("fHinCD", code);
        put("fMei", text(l.name));
        // Only codes from LevelName upwards are turned into a SpecialLineCode; a plain item code
        // such as 9501 is a normal line.
        const LineKind kind = number >= int(SpecialLineCode::LevelName)
            ? lineKindOf(SpecialLineCode(number))
            : LineKind::Normal;
        put("fGyoKu", int(kind));
        // These lines hold the last row they cover in fGSu: the subtotal in row 3 gets 2, the tax
        // in row 4 gets 3. They take no unit, price or kind, hence the early post.
        if (kind == LineKind::Subtotal || kind == LineKind::Tax) {
            put("fMSu", QStringLiteral("1"));
            put("fGSu", QString::number(row - 1));
            lines.Post();
            continue;
        }
        // Tests the first character, so an empty literal skips both quantities.
        if (*l.quantity) {
            put("fMSu", QString::fromLatin1(l.quantity));
            put("fGSu", QString::fromLatin1(l.quantity));
        }
        put("fTani", text(l.unit));
        if (*l.price) {
            put("fMTan", QString::fromLatin1(l.price));
            put("fMGen", QString::fromLatin1(l.cost));
        }
        if (l.kind)
            put("fHinsyu", l.kind);
        lines.Post();
    }
}

} // namespace

QStringList WriteStarterMasters(const InstallFolders &folders)
{
    // Each table is judged and committed by itself: a user's own units do not keep the item kinds
    // from being filled, and a failure further down leaves the earlier tables written.
    QStringList written;
    if (fillEmptyTable(folders.masters, QStringLiteral("Z6TANI.DB"), [](Table &t) {
            int code = 0;
            for (const char *unit : Units) {
                t.Append();
                // Counts up before use, so the codes run from 1 for m to 14 for 日 in the order of
                // Units.
                t.FieldByName(QStringLiteral("fCode")).SetAsInteger(++code);
                t.FieldByName(QStringLiteral("fMei")).SetAsString(text(unit));
                t.Post();
            }
        }))
        written.append(QStringLiteral("starter units ") + folders.masters
                       + QStringLiteral("Z6TANI.DB"));
    if (fillEmptyTable(folders.masters, QStringLiteral("Z7HINCD.DB"), [](Table &t) {
            for (const Kind &k : Kinds) {
                t.Append();
                t.FieldByName(QStringLiteral("fCD")).SetAsInteger(k.code);
                t.FieldByName(QStringLiteral("fMei")).SetAsString(text(k.name));
                t.FieldByName(QStringLiteral("fRi1")).SetAsInteger(0);
                t.FieldByName(QStringLiteral("fRi2")).SetAsInteger(0);
                t.FieldByName(QStringLiteral("fHokyu")).SetAsFloat(0);
                t.Post();
            }
        }))
        written.append(QStringLiteral("starter item kinds ") + folders.masters
                       + QStringLiteral("Z7HINCD.DB"));
    if (fillEmptyTable(folders.items, QStringLiteral("Z9HIMST.DB"), [](Table &t) {
            for (const Class &c : Classes) {
                t.Append();
                t.FieldByName(QStringLiteral("fCD")).SetAsInteger(c.code);
                t.FieldByName(QStringLiteral("fHinsyu")).SetAsInteger(c.kind);
                t.FieldByName(QStringLiteral("fMei")).SetAsString(text(c.name));
                t.Post();
            }
        })) {
        written.append(QStringLiteral("starter item classes ") + folders.items
                       + QStringLiteral("Z9HIMST.DB"));
        // The settings name the starter classes and items: only beside them, and only where
        // the user has set nothing.
        if (writeStarterSettings(folders.work))
            written.append(QStringLiteral("starter settings ") + folders.work
                           + QStringLiteral("Z9drv.DB"));
    }
    if (fillEmptyTable(folders.items, QStringLiteral("Z9HINMEI.DB"), [](Table &t) {
            for (const Item &i : Items) {
                t.Append();
                t.FieldByName(QStringLiteral("fCD")).SetAsInteger(i.code);
                t.FieldByName(QStringLiteral("fHinsyu")).SetAsInteger(i.kind);
                t.FieldByName(QStringLiteral("fMei")).SetAsString(text(i.name));
                t.FieldByName(QStringLiteral("fTani")).SetAsString(text(i.unit));
                for (const char *zero : {"fTanka", "fGenka", "fTeika"})
                    t.FieldByName(QString::fromLatin1(zero)).SetAsInteger(0);
                t.Post();
            }
        }))
        written.append(QStringLiteral("starter items ") + folders.items
                       + QStringLiteral("Z9HINMEI.DB"));
    return written;
}

QString SampleEstimateFileName()
{
    return QStringLiteral("見本_内装改修工事.zk7");
}

QStringList WriteSampleEstimate(const InstallFolders &folders)
{
    // The existence of this file is the sole test, so a sample that was deleted or renamed is
    // written again by the next call.
    const QString path = QDir(folders.estimates).filePath(SampleEstimateFileName());
    if (QFileInfo::exists(path))
        return {};
    // Declared before the row remover and so destroyed after it: the sample rows are deleted while
    // this module is still in place.
    InstallDataModule dbm(folders);
    SampleRowsRemoved removed {folders.work};
    writeSampleRows(folders.work);
    // Needs the rows in the work tables, and must come before the save so that the file holds the
    // totals.
    dbm->RecalcLevel(SampleKey, 0, 2, 0);
    zmio::SaveEstimateFile(*dbm, path, SampleKey, zmio::EstimateWindowState {});
    return {QStringLiteral("sample estimate ") + path};
}

bool RegisterDefaultReportSlot(const QString &workFolder, const QString &baseName)
{
    Table settings(workFolder, QStringLiteral("Z9drv.DB"));
    settings.Open();
    if (settings.IsEmpty())
        return false;
    settings.First();
    // The slots are read by position from here, so fPPat1 to fPPat10 must be ten neighbouring
    // fields.
    const int first = settings.FieldByName(QStringLiteral("fPPat1")).Index();
    int empty = -1;
    for (int n = 0; n < 10; ++n) {
        const QString name = settings.Fields(first + n).AsString().trimmed();
        // The scan goes on past an empty slot because a later one may hold the name: with slot 1
        // empty and slot 2 naming the file, nothing is written.
        if (name == baseName)
            return false;
        if (name.isEmpty() && empty < 0)
            empty = n;
    }
    if (empty < 0)
        return false;
    // Editing starts once a slot is certain, so the refusing paths leave the record untouched.
    settings.Edit();
    settings.Fields(first + empty).SetAsString(baseName);
    settings.Post();
    return true;
}
