/*
 * Builds the material summary table of one estimate: detail lines are filtered, collected into
 * groups and written as text rows with subtotals, category totals and a grand total. Summarize()
 * makes a Run, which reads the entering lines into memory and then walks them once with nested
 * loops for major kind, kind and item group. Each finished group is added to the sums of the loops
 * around it, and lines are compared only with their neighbours, so the reading order decides which
 * ones meet. While quantity factors are asked for, the host and the TblMei4 index of the shared
 * TFrmDbm are exchanged, and guard objects put them back. The free functions at the end classify
 * codes, supply captions and interpret choice and row texts.
 */
#include "tools/MaterialSummary.h"

#include "core/FieldNumbers.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/myLib50.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/text/NumberFormat.h"

#include <QHash>
#include <QVariant>

#include <map>
#include <memory>
#include <set>

namespace summary {

namespace {

using engine::fixedOf;
using engine::intOf;

// Gives a second cursor on the same session, database and table, so that reading here does not
// move the cursor of the table passed in. The table comes back closed: the caller opens it, and
// the index has to be chosen before that.
std::unique_ptr<Table> tableLike(const Table &other, const QString &index = QString())
{
    auto table = std::make_unique<Table>();
    table->SetSessionName(other.SessionName());
    table->SetDatabaseName(other.DatabaseName());
    table->SetTableName(other.TableName());
    table->SetIndexName(index);
    return table;
}

QString textOf(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// One line as the summary reads it.
struct Line {
    int level = 0;
    int lineKind = 0; // fGyoKu
    int kind = 0; // fHinsyu
    QString code; // fHinCD
    QString name, unit, partNumber, external1, external2;
    Fixed quantity, costQuantity, price, cost, amount, costAmount;
    Fixed masterPrice, masterCost, factor, listPrice, listAmount;
    int supplier = 0;

    // Quantities 1 and the unit "式" (blanks before it allowed).
    bool lumpSum() const
    {
        // Both quantities must be exactly 1. Characters up to the ASCII space are skipped only
        // before the unit, so "  式" qualifies while "式 " with a trailing blank does not.
        static const Fixed one = Fixed::fromInt(1);
        qsizetype i = 0;
        while (i < unit.size() && unit.at(i) <= u' ')
            ++i;
        return quantity == one && costQuantity == one && QStringView(unit).mid(i) == u"式";
    }
};

// The level rows of the estimate: parent and flag of each level.
struct LevelInfo {
    int parent = 0;
    int flag = 0;
};

// Forwards to the window's host but returns the run's own level choice, so that the quantity
// factors of the engine follow the conditions of this run.
class RunHost : public TFrmDbm::EngineHost {
public:
    // The inner host may be null: the forwarding methods then do nothing, and ChooseFactor answers
    // 0.
    RunHost(TFrmDbm::EngineHost *inner, QList<int> levels)
        : inner_(inner), levels_(std::move(levels))
    { }
    void ShowWarning(const QString &text, bool yesButton, bool beep) override
    {
        if (inner_)
            inner_->ShowWarning(text, yesButton, beep);
    }
    int ChooseFactor(const FactorChoice &choice) override
    {
        return inner_ ? inner_->ChooseFactor(choice) : 0;
    }
    void CoverChanged(const QString &key) override
    {
        if (inner_)
            inner_->CoverChanged(key);
    }
    void MarkLevelNode(const QString &key, int level, int value) override
    {
        if (inner_)
            inner_->MarkLevelNode(key, level, value);
    }
    // The key is ignored because one RunHost serves a single run on a single estimate. The list is
    // empty when the run has no chosen levels.
    QList<int> SummaryLevels(const QString &) override { return levels_; }

private:
    TFrmDbm::EngineHost *inner_;
    QList<int> levels_;
};

// Restores the former host on every way out of the scope, exceptions included. The host passed in
// must outlive this object, so it has to be declared before it.
class HostSwap {
public:
    HostSwap(TFrmDbm &dbm, TFrmDbm::EngineHost *host) : dbm_(dbm), previous_(dbm.Host)
    {
        dbm.Host = host;
    }
    ~HostSwap() { dbm_.Host = previous_; }
    HostSwap(const HostSwap &) = delete;
    HostSwap &operator=(const HostSwap &) = delete;

private:
    TFrmDbm &dbm_;
    TFrmDbm::EngineHost *previous_;
};

// TblMei4 by MeiIX2 while the run asks for quantity factors; closed and back on MeiIX4 after.
class LevelRowsIndex {
public:
    explicit LevelRowsIndex(Table &table) : table_(table)
    {
        table_.Close();
        table_.SetIndexName(QStringLiteral("MeiIX2"));
        table_.Open();
    }
    ~LevelRowsIndex()
    {
        // A destructor must not let an exception escape, least of all while another one is
        // unwinding the stack, so a failure here is swallowed. The table is left closed; its next
        // user has to open it.
        try {
            table_.Close();
            table_.SetIndexName(QStringLiteral("MeiIX4"));
        } catch (...) { }
    }
    LevelRowsIndex(const LevelRowsIndex &) = delete;
    LevelRowsIndex &operator=(const LevelRowsIndex &) = delete;

private:
    Table &table_;
};

struct Sums {
    Fixed amount, costAmount, hours, listAmount;
    void add(const Sums &o)
    {
        amount += o.amount;
        costAmount += o.costAmount;
        hours += o.hours;
        listAmount += o.listAmount;
    }
};

// Formats from the raw scaled integer, so no binary floating point gets between the sum and the
// displayed digits.
QString formatted(const char *pattern, Fixed value)
{
    return fmt::formatScaled(QString::fromLatin1(pattern), value.raw());
}

// The general form of a value for the lists the chart reads.
QString plain(Fixed value)
{
    return fmt::floatToStr(value.toDouble());
}

// Profit as a percentage of the amount: amount 1000 and cost 750 give 25.0. A zero amount is
// answered first because it would be the divisor.
QString ratioText(Fixed amount, Fixed costAmount)
{
    if (amount == Fixed())
        return QStringLiteral("0.0");
    const double ratio = (amount - costAmount).toDouble() / amount.toDouble() * 100.0;
    return fmt::formatFloat(u"##0.0", ratio);
}

// Holds the state of one run. The lines, rows and caches only ever grow, so an object serves a
// single call of run(), and the conditions are kept by reference and must outlive it.
class Run {
public:
    Run(TFrmDbm &dbm, const QString &key, const Conditions &conditions)
        : dbm_(dbm), key_(key), c_(conditions), categories_(CategorySettings::read(dbm))
    { }

    Result run();

private:
    void readLines();
    void readLevels();
    void readKindNames();
    bool enters(const Line &line);
    bool levelInUse(int level);

    int major(const Line &l) const { return l.kind / 100; }
    // By major kind, every kind of a major gets the same key, for example 215 becomes 200, so the
    // kind loop in run() passes just once for each major. In the other modes the kind is its own
    // key.
    int kindKey(const Line &l) const { return c_.mode == Mode::ByMajor ? major(l) * 100 : l.kind; }
    bool composite(const Line &l) const { return l.lineKind == 1 && c_.compositeMode == 1; }
    // Composite lines are compared by their master values when compositeMode is 1, the same values
    // run() then calculates with. Grouping and calculation must use the same choice, or the last
    // price of a group would not hold for all its lines.
    Fixed priceKey(const Line &l) const { return composite(l) ? l.masterPrice : l.price; }
    Fixed costKey(const Line &l) const { return composite(l) ? l.masterCost : l.cost; }
    Fixed round(Fixed value) const { return RoundValue(c_.amountRounding, 0, value); }

    // Rows count from 1 and are created blank on first use. A call for a higher row may move the
    // storage, so a reference obtained earlier must not be used after it.
    QStringList &row(int r)
    {
        while (int(result_.rows.size()) < r)
            result_.rows.push_back(QStringList(ColumnCount, QString()));
        return result_.rows[size_t(r - 1)];
    }
    void writeSums(int r, const Sums &s)
    {
        QStringList &cells = row(r);
        cells[Amount] = formatted("#,##0", s.amount);
        cells[CostAmount] = formatted("#,##0", s.costAmount);
        cells[Profit] = formatted("#,##0", s.amount - s.costAmount);
        cells[ProfitRatio] = ratioText(s.amount, s.costAmount);
        cells[Hours] = formatted("#,##0.0000", s.hours);
        cells[ListAmount] = formatted("#,##0", s.listAmount);
    }
    // Each category owns three neighbouring slots for amount, cost and profit: category 2 fills 6,
    // 7 and 8. The 24 slots prepared in run() therefore hold categories 0 to 7.
    void setTotals(int category, const Sums &s)
    {
        result_.totals[3 * category] = plain(s.amount);
        result_.totals[3 * category + 1] = plain(s.costAmount);
        result_.totals[3 * category + 2] = plain(s.amount - s.costAmount);
    }
    QString kindName(int kind) const { return kindNames_.value(kind); }
    void factorsOf(int level, double &estimate, double &cost);

    TFrmDbm &dbm_;
    QString key_;
    const Conditions &c_;
    CategorySettings categories_;
    std::vector<Line> lines_;
    std::map<int, LevelInfo> levels_;
    // Answers already worked out for each level, as with factors_ below, so that many lines of one
    // level cost one lookup.
    std::map<int, bool> levelInUse_;
    std::map<int, std::pair<double, double>> factors_;
    std::set<int> chosen_;
    QHash<int, QString> kindNames_;
    // Unset until a matching line is found, which keeps "no such line" apart from a line with an
    // empty name.
    std::optional<QString> firstLevelName_;
    Result result_;
};

// Needed only when no level was chosen, since levelInUse() is the sole reader of levels_; it must
// run before readLines(), which applies that test.
void Run::readLevels()
{
    auto kbn = tableLike(dbm_.TblKbn);
    kbn->Open();
    const int kouNo = kbn->FieldByName(QStringLiteral("fKouNo")).Index();
    const int parent = kbn->FieldByName(QStringLiteral("fOKouNo")).Index();
    const int flag = kbn->FieldByName(QStringLiteral("fFLG")).Index();
    Table::Reader reader(*kbn, {key_});
    while (reader.next())
        levels_[intOf(reader.value(kouNo))]
            = {intOf(reader.value(parent)), intOf(reader.value(flag))};
}

void Run::readKindNames()
{
    auto kinds = tableLike(dbm_.TblHsy);
    kinds->Open();
    Field &code = kinds->FieldByName(QStringLiteral("fCD"));
    Field &name = kinds->FieldByName(QStringLiteral("fMei"));
    for (kinds->First(); !kinds->Eof(); kinds->Next())
        kindNames_.insert(code.AsInteger(), name.AsString());
}

// Level 0 is always in use. Another level needs a row of its own with a flag other than 0, and
// AncestorUnflagged() must not report its parent chain; a level without a row is out.
bool Run::levelInUse(int level)
{
    if (level == 0)
        return true;
    const auto known = levelInUse_.find(level);
    if (known != levelInUse_.end())
        return known->second;
    bool inUse = false;
    const auto info = levels_.find(level);
    if (info != levels_.end() && info->second.flag != 0)
        inUse = !dbm_.AncestorUnflagged(key_, info->second.parent);
    levelInUse_[level] = inUse;
    return inUse;
}

// Line kinds 4, 5, 6 and those above 7 stay out, as do lines of kind 0. A supplier of 0 or less
// sets no condition. Chosen levels replace the flag test entirely, so a chosen level enters even
// if its flag is 0.
bool Run::enters(const Line &l)
{
    if (l.lineKind > 7 || l.lineKind == 4 || l.lineKind == 5 || l.lineKind == 6)
        return false;
    if (l.kind == 0)
        return false;
    if (c_.supplier > 0 && l.supplier != c_.supplier)
        return false;
    if (chosen_.empty())
        return levelInUse(l.level);
    return chosen_.count(l.level) > 0;
}

void Run::readLines()
{
    // run() joins only adjacent lines, so the order delivered by this index is part of the result:
    // another index could split an item into several groups or repeat a heading.
    auto mei = tableLike(dbm_.TblMei, QStringLiteral("MeiIX5"));
    mei->Open();
    const auto f
        = [&](const char *name) { return mei->FieldByName(QString::fromLatin1(name)).Index(); };
    const int kouNo = f("fKouNo"), gyoKu = f("fGyoKu"), hinsyu = f("fHinsyu"), hinCD = f("fHinCD"),
              mei_ = f("fMei"), tani = f("fTani"), mSu = f("fMSu"), gSu = f("fGSu"),
              mTan = f("fMTan"), mGen = f("fMGen"), kin = f("fKin"), gen = f("fGen"),
              masTan = f("fMasTan"), masGen = f("fMasGen"), kake = f("fKake"),
              teiTan = f("fTeiTan"), teiKin = f("fTeiKin"), hinban = f("fHinban"),
              exp1 = f("fExpCD1"), exp2 = f("fExpCD2"), hatCD = f("fHatCD");
    const QString firstLevel = c_.levels.isEmpty() ? QString() : c_.levels.first();
    Table::Reader reader(*mei, {key_});
    while (reader.next()) {
        Line l;
        l.level = intOf(reader.value(kouNo));
        l.lineKind = intOf(reader.value(gyoKu));
        l.kind = intOf(reader.value(hinsyu));
        l.code = textOf(reader.value(hinCD));
        l.supplier = intOf(reader.value(hatCD));
        // Looked for before enters(), so the name may come from a line that is itself left out of
        // the summary. The first match wins, and the comparison uses the level text as entered,
        // without trimming.
        if (!firstLevel.isEmpty() && !firstLevelName_ && l.code == firstLevel
            && (c_.supplier <= 0 || l.supplier == c_.supplier))
            firstLevelName_ = textOf(reader.value(mei_));
        if (!enters(l))
            continue;
        l.name = textOf(reader.value(mei_));
        l.unit = textOf(reader.value(tani));
        l.partNumber = textOf(reader.value(hinban));
        l.external1 = textOf(reader.value(exp1));
        l.external2 = textOf(reader.value(exp2));
        l.quantity = fixedOf(reader.value(mSu));
        l.costQuantity = fixedOf(reader.value(gSu));
        l.price = fixedOf(reader.value(mTan));
        l.cost = fixedOf(reader.value(mGen));
        l.amount = fixedOf(reader.value(kin));
        l.costAmount = fixedOf(reader.value(gen));
        l.masterPrice = fixedOf(reader.value(masTan));
        l.masterCost = fixedOf(reader.value(masGen));
        l.factor = fixedOf(reader.value(kake));
        l.listPrice = fixedOf(reader.value(teiTan));
        l.listAmount = fixedOf(reader.value(teiKin));
        lines_.push_back(std::move(l));
    }
}

// Asks the engine once for each level and remembers both factors. Call it only while the host and
// index guards of run() are alive, because the engine's answer depends on them.
void Run::factorsOf(int level, double &estimate, double &cost)
{
    const auto known = factors_.find(level);
    if (known == factors_.end()) {
        double e = 1;
        double c = 1;
        dbm_.ParentQuantityFactor(key_, level, e, c);
        factors_[level] = {e, c};
        estimate = e;
        cost = c;
        return;
    }
    estimate = known->second.first;
    cost = known->second.second;
}

// Runs in a fixed order: chosen levels, level rows if none are chosen, lines, names, then the
// grouping pass. Throughout that pass r is the row to be written next, and i moves forward only in
// the innermost loop.
Result Run::run()
{
    result_.totals = QStringList(24, QString());
    for (const QString &level : c_.levels) {
        bool ok = false;
        const int n = level.trimmed().toInt(&ok);
        // Entries that are not numbers are dropped. If none remains, chosen_ is empty and the run
        // falls back to the levels in use.
        if (ok)
            chosen_.insert(n);
    }
    if (chosen_.empty())
        readLevels();
    readLines();
    // Leaves before the host and the index are exchanged, with no rows and 24 blank totals.
    if (lines_.empty())
        return result_;
    result_.empty = false;
    readKindNames();

    QList<int> chosenLevels(chosen_.begin(), chosen_.end());
    // The order of these three matters: the RunHost must take the current host before the swap, or
    // it would not reach the window. Destruction goes backwards, so the index returns first, then
    // the host, and only then does the RunHost disappear.
    RunHost host(dbm_.Host, chosenLevels);
    const HostSwap swap(dbm_, &host);
    const LevelRowsIndex levelRows(dbm_.TblMei4);

    const bool byItem = c_.mode == Mode::ByItem;
    const bool byKind = c_.mode == Mode::ByKind;
    const size_t n = lines_.size();
    size_t i = 0;
    const auto atEnd = [&] { return i >= n; };
    // Past the last line the major reads as 100, which passes the test for 99 and above. The
    // material subtotal is thus written even when no cost kinds follow.
    const auto curMajor = [&] { return atEnd() ? 100 : major(lines_[i]); };
    const auto curKindKey = [&] { return atEnd() ? 10000 : kindKey(lines_[i]); };

    int r = 1;
    Sums whole, costKinds, category;
    int currentCategory = 0;
    int lastMajor = 0;
    while (!atEnd()) {
        // A major kind.
        Sums majorSums;
        // Remembers the heading row of the major. By kind and by major, its sums are written back
        // onto this row once they are known; by item, M is moved to a subtotal row instead.
        int M = r;
        const int thisMajor = curMajor();
        lastMajor = thisMajor;
        const bool costMajor = thisMajor >= 99;
        // Majors from 99 are divided by category rather than by kind, and the first line sets the
        // category to begin with. A code that is not a number converts to 0.
        if (costMajor)
            currentCategory = CostCategoryOf(categories_, lines_[i].code.trimmed().toLongLong());
        row(r)[Code] = QString::number(thisMajor * 100);
        row(r)[Name] = kindName(thisMajor * 100);
        // A first kind such as 210 needs a row below the heading of major 200. A first kind of 200
        // is the major itself and reuses the heading row.
        if ((byItem || byKind) && lines_[i].kind % 100 != 0)
            ++r;
        while (!atEnd() && curMajor() == thisMajor) {
            // A kind.
            Sums kindSums;
            const int kind = lines_[i].kind;
            const int key = curKindKey();
            if (byItem || byKind) {
                row(r)[Code] = QString::number(kind);
                row(r)[Name] = kindName(kind);
                // Moves past the kind heading. By kind, a cost major stays on the row, with its
                // code cleared, because the first category subtotal will overwrite the name there.
                if (byItem || !costMajor)
                    ++r;
                else
                    row(r)[Code].clear();
            } else if (costMajor) {
                row(r)[Code].clear();
            }
            while (!atEnd() && curKindKey() == key) {
                // An item group.
                const Line &first = lines_[i];
                if (byItem) {
                    QStringList &cells = row(r);
                    cells[Code] = first.code;
                    cells[Name] = first.name;
                    cells[Unit] = first.unit;
                    cells[MasterPrice] = formatted("#,##0.#", first.masterPrice);
                    cells[MasterCost] = formatted("#,##0.#", first.masterCost);
                    cells[PartNumber] = first.partNumber;
                    cells[ExternalCode1] = first.external1;
                    cells[ExternalCode2] = first.external2;
                    cells[ListPrice] = formatted("#,##0.#", first.listPrice);
                    cells[Kind] = QString::number(first.kind);
                }
                const QString groupCode = first.code;
                const Fixed groupPrice = priceKey(first);
                const Fixed groupCost = costKey(first);
                // The first line settles whether the group is lump sum. Such a group takes all
                // adjacent lump-sum lines of the code whatever their prices; otherwise price and
                // cost must agree too.
                const bool lump = first.lumpSum();
                const QString trimmedUnit = first.unit.trimmed();
                const bool percent
                    = c_.percentUnitRule == 1 && (trimmedUnit == u"%" || trimmedUnit == u"％");
                Fixed quantity, costQuantity, lastPrice, lastCost;
                Sums group;
                int count = 0;
                // The first line always matches itself, so each pass consumes at least one line
                // and the outer loops are sure to end.
                while (!atEnd() && curKindKey() == key) {
                    const Line &l = lines_[i];
                    if (l.code != groupCode)
                        break;
                    if (lump ? !l.lumpSum()
                             : (priceKey(l) != groupPrice || costKey(l) != groupCost))
                        break;
                    Fixed price = l.price, amount = l.amount, cost = l.cost,
                          costAmount = l.costAmount;
                    // The stored amounts of a composite line belong to its entered prices, so both
                    // are worked out again from the master values. GSyori decides whether the cost
                    // uses the cost quantity (1) or the estimate quantity.
                    if (composite(l)) {
                        price = l.masterPrice;
                        amount = round(l.quantity * l.masterPrice);
                        cost = l.masterCost;
                        costAmount = GSyori == 1 ? round(l.costQuantity * l.masterCost)
                                                 : round(l.quantity * l.masterCost);
                    }
                    double ef = 1;
                    double cf = 1;
                    factorsOf(l.level, ef, cf);
                    // A factor of 1 keeps the exact fixed-point quantity and avoids a trip through
                    // double, which also lets the comparison below recognise an unchanged line.
                    const Fixed e
                        = ef == 1 ? l.quantity : Fixed::fromDouble(l.quantity.toDouble() * ef);
                    const Fixed c = cf == 1 ? l.costQuantity
                                            : Fixed::fromDouble(l.costQuantity.toDouble() * cf);
                    quantity += e;
                    costQuantity += c;
                    const bool unchanged = e == l.quantity && c == l.costQuantity;
                    const Fixed hundred = Fixed::fromInt(100);
                    // Without a change in quantity the amounts at hand are kept, rounding
                    // included. Only a line multiplied by its level is priced again, for example
                    // quantity 2 under a factor of 3 as 6 × price.
                    if (unchanged) {
                        group.amount += amount;
                        group.costAmount += costAmount;
                    } else {
                        // With a percent unit, quantity 5 at price 20000 gives 5 × 20000 / 100 =
                        // 1000. The amount is rounded once, after the division.
                        group.amount += round(percent ? e * price / hundred : e * price);
                        Fixed t = GSyori == 1 ? round(cost * c) : round(e * cost);
                        // The cost is rounded before and after the division, and that can show:
                        // half up, 149.5 becomes 150, then 1.5, then 2, whereas a single rounding
                        // of 1.495 would give 1.
                        if (percent)
                            t = round(t / hundred);
                        group.costAmount += t;
                    }
                    // Hours are rounded half up to four decimals line by line, independently of
                    // the amount rounding; labourBase chooses the quantity they rest on.
                    group.hours += RoundValue(1, 4, (c_.labourBase == 1 ? c : e) * l.factor);
                    group.listAmount += l.listAmount;
                    lastPrice = price;
                    lastCost = cost;
                    ++count;
                    ++i;
                }
                // Several lines shown as one row are priced from their total quantity, so that the
                // row agrees with itself. Half up, two lines of 0.5 × 101 add up to 51 + 51 = 102,
                // but the row shows 1 × 101 = 101. Lump sums have no common price and keep the
                // added amounts.
                if (count > 1 && !lump) {
                    const Fixed hundred = Fixed::fromInt(100);
                    group.amount
                        = round(percent ? quantity * lastPrice / hundred : quantity * lastPrice);
                    Fixed t
                        = GSyori == 1 ? round(lastCost * costQuantity) : round(quantity * lastCost);
                    if (percent)
                        t = round(t / hundred);
                    group.costAmount = t;
                }
                if (byItem) {
                    QStringList &cells = row(r);
                    const Fixed one = Fixed::fromInt(1);
                    // A lump-sum group appears as quantity 1 at its whole amount: lines of 1000,
                    // 2000 and 3000 give one row with price 6000.
                    cells[Quantity] = formatted("#,##0.###", lump ? one : quantity);
                    cells[CostQuantity] = formatted("#,##0.###", lump ? one : costQuantity);
                    cells[Price] = formatted("#,##0.###", lump ? group.amount : lastPrice);
                    cells[Cost] = formatted("#,##0.###", lump ? group.costAmount : lastCost);
                    writeSums(r, group);
                    ++r;
                }
                whole.add(group);
                majorSums.add(group);
                kindSums.add(group);
                if (costMajor) {
                    category.add(group);
                    costKinds.add(group);
                    // The line after the group decides whether the category ends. At the end of
                    // the data 9 is used, a value CostCategoryOf() never returns, so the last
                    // category is always closed.
                    const int next = atEnd()
                        ? 9
                        : CostCategoryOf(categories_, lines_[i].code.trimmed().toLongLong());
                    if (next != currentCategory) {
                        row(r)[Name] = CategoryCaption(categories_, currentCategory);
                        writeSums(r, category);
                        setTotals(currentCategory, category);
                        ++r;
                        // Starts the next category from zero; costKinds goes on collecting for the
                        // total of all cost majors.
                        category = Sums();
                        currentCategory = next;
                    }
                }
            }
            // The kind has ended.
            if (!costMajor && key % 100 != 0) {
                if (byItem)
                    row(r)[Name] = KindSubtotalCaption;
                else
                    --r;
                writeSums(r, kindSums);
                ++r;
            }
        }
        // The major kind has ended.
        if (!costMajor) {
            if (byItem) {
                M = r;
                row(r)[Name] = MajorSubtotalCaption;
            } else if (byKind) {
                // Cancels the step after the last kind row, so that the common increment below
                // ends on the next free row: with rows 1 to 3 filled, r goes from 4 to 3 and back
                // to 4.
                --r;
            }
            writeSums(M, majorSums);
            result_.subtotals << plain(majorSums.amount) << plain(majorSums.costAmount)
                              << plain(majorSums.amount - majorSums.costAmount);
            ++r;
            // At this point whole contains only the majors read so far, which is the material
            // total as long as the cost majors come last in the reading order.
            if (curMajor() >= 99) {
                row(r)[Name] = MaterialSubtotalCaption;
                writeSums(r, whole);
                setTotals(0, whole);
                ++r;
            }
        }
    }
    if (lastMajor >= 99) {
        row(r)[Name] = CostTotalCaption;
        writeSums(r, costKinds);
        ++r;
    }
    row(r)[Name] = GrandTotalCaption;
    writeSums(r, whole);
    ++r;
    // r is one past the grand total, so the table ends at r - 1.
    result_.rows.resize(size_t(r - 1), QStringList(ColumnCount, QString()));

    // Without any level entry the result stands for the whole estimate and takes its name from the
    // estimate's own record. Otherwise the entry list is not empty, even if none of it was a
    // number, so first() is valid.
    if (chosen_.empty() && c_.levels.isEmpty()) {
        result_.levelNumber = QStringLiteral("0");
        auto ken = tableLike(dbm_.TblKen);
        ken->Open();
        if (ken->FindKey({key_}))
            result_.levelName = ken->FieldByName(QStringLiteral("fKMei")).AsString();
    } else {
        result_.levelNumber = c_.levels.first();
        result_.levelName = firstLevelName_;
    }
    result_.amount = whole.amount;
    result_.costAmount = whole.costAmount;
    return result_;
}

// Both ends belong to the range, so a pair from 0 to 0 covers code 0 alone.
bool inRange(const CategorySettings &s, int pair, qint64 code)
{
    return s.start[size_t(pair)] <= code && code <= s.end[size_t(pair)];
}

} // namespace

// Field numbers serve directly as array positions, so counting starts at 1. An empty table leaves
// the default settings.
CategorySettings CategorySettings::read(TFrmDbm &dbm)
{
    CategorySettings s;
    auto drv = tableLike(dbm.TblDrv);
    drv->Open();
    if (drv->IsEmpty())
        return s;
    drv->First();
    for (int n = 1; n <= 14; ++n) {
        s.start[size_t(n)] = intOf(drv->FieldByName(QStringLiteral("fBunS%1").arg(n)));
        s.end[size_t(n)] = intOf(drv->FieldByName(QStringLiteral("fBunE%1").arg(n)));
    }
    for (int n = 1; n <= 4; ++n)
        s.names[size_t(n)] = drv->FieldByName(QStringLiteral("fBunMei%1").arg(n)).AsString();
    return s;
}

// The first matching test wins, so overlapping ranges are settled by this order, not by pair
// number: 11 to 14 are tried before 9 and 10. The ranges of a free class count only if the class
// has a name. A code that nothing takes ends up in category 5.
int CostCategoryOf(const CategorySettings &s, qint64 code)
{
    const auto in = [&](int a, int b) { return inRange(s, a, code) || inRange(s, b, code); };
    if (in(1, 2))
        return 1;
    if (in(3, 4))
        return 2;
    if (!s.names[1].isEmpty() && in(5, 6))
        return 3;
    if (!s.names[2].isEmpty() && in(7, 8))
        return 4;
    if (!s.names[3].isEmpty() && in(11, 12))
        return 5;
    if (!s.names[4].isEmpty() && in(13, 14))
        return 6;
    if (in(9, 10))
        return 7;
    return 5;
}

// n must lie between 1 and 4, as it indexes both the names and the digits; an unnamed class 2
// becomes その他２.
QString FreeClassName(const CategorySettings &settings, int n)
{
    static const QString digits = QStringLiteral("１２３４");
    const QString &name = settings.names[size_t(n)];
    return name.isEmpty() ? QStringLiteral("その他") + digits.at(n - 1) : name;
}

// Categories 3 to 6 are the free classes 1 to 4, hence the shift by 2: category 5 asks for class
// 3.
QString CategoryCaption(const CategorySettings &settings, int category)
{
    switch (category) {
    case 0:
        return MaterialSubtotalCaption;
    case 1:
        return QStringLiteral("労　務　費　小　計");
    case 2:
        return QStringLiteral("諸　経　費　小　計");
    case 3:
    case 4:
    case 5:
    case 6:
        return FreeClassName(settings, category - 2) + QStringLiteral("　小　計");
    default:
        return QStringLiteral("そ　の　他　小　計");
    }
}

Result Summarize(TFrmDbm &dbm, const QString &key, const Conditions &conditions)
{
    Run run(dbm, key, conditions);
    return run.run();
}

// Reads the number before the first ASCII blank, so "12 ABC" gives 12. Text that begins with a
// blank or has no number there gives 0, which as a supplier condition means no restriction.
int SupplierCodeOf(const QString &choiceText)
{
    const qsizetype blank = choiceText.indexOf(u' ');
    bool ok = false;
    const int code = (blank < 0 ? choiceText : choiceText.left(blank)).trimmed().toInt(&ok);
    return ok ? code : 0;
}

// Judges the displayed texts, which works because run() formats a quantity of one as "1". Unlike
// Line::lumpSum() it ignores blanks on both sides of the unit, and the cost quantity counts only
// on request.
bool IsLumpSumRow(const QStringList &row, bool withCostQuantity)
{
    if (row.size() <= Unit)
        return false;
    return row[Quantity] == u"1" && (!withCostQuantity || row[CostQuantity] == u"1")
        && row[Unit].trimmed() == u"式";
}

} // namespace summary
