#pragma once

#include "core/Fixed.h"
#include "platform/db/BatchMove.h"
#include "platform/db/DataSource.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"

#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace engine {
struct LineFields;
struct LineValues;
} // namespace engine

// The data module: the four database sessions, the three aliases pointed at their folders,
// every table component that more than one window shares, and the estimate engine that
// computes on the work tables of open estimates. One instance, FrmDbm, lives from the
// start of the program to the end of its message loop.
class TFrmDbm : public QObject {
    Q_OBJECT
public:
    explicit TFrmDbm(QObject *parent = nullptr);
    ~TFrmDbm() override;

    // ---- Sessions -------------------------------------------------------------------
    Session Session0 {QStringLiteral("Session0")}; // ZMROINI7: work folder
    Session Session1 {QStringLiteral("Session1")}; // ZMROTBL7: code masters
    Session Session2 {QStringLiteral("Session2")}; // ZMROHIN7: item master in use
    Session Session3 {QStringLiteral("Session3")}; // ZMROHIN7 on the code-master folder,
                                                   // and the temporary ZMROHIN4A

    // ---- Work folder (ZMROINI7, Session0) -------------------------------------------
    Table TblKen; // Z9KENMEI.DB  estimate covers
    Table TblMei; // Z9MEISAI.DB  estimate lines
    Table TblMei4; // Z9MEISAI.DB  by MeiIX4 (fMisNo;fKouNo;fGyoKu)
    Table TblKbn; // Z9KBN.DB     estimate levels
    Table TblMem; // Z9memo.db    memo pages
    Table TblGrd; // Z7Grid.DB    line-grid columns
    Table TblWKen; // Z9WKEN.DB    clipboard cover
    Table TblWMei; // Z9WMEI.DB    clipboard lines
    Table TblWKbn; // Z9WKBN.DB    clipboard levels
    Table TblDrv; // Z9drv.DB     the settings record
    Table TblHik; // Z9hink.DB    item masters

    // ---- Code masters (ZMROTBL7, Session1) ------------------------------------------
    Table TblTis; // Z8TIS.DB     customers
    Table TblGrp; // Z8GRP.DB     customer groups
    Table TblTnt; // Z6TNT.DB     staff
    Table TblBco; // Z6BCO.DB     remarks
    Table TblMbc; // Z8MBC.DB     line remarks
    Table TblTan; // Z6TANI.DB    units
    Table TblKom; // Z6KOM.DB     construction-item names
    Table TblFuk; // Z9FUK.DB     composite unit-price formulas
    Table TblKis; // Z9KIS.DB     automatically calculated items
    Table TblHsy; // Z7HINCD.DB   item kinds
    Table TblJMe; // Z6JYOMEI.DB  condition names
    Table TblPrh; // Z8PRH.db     line print headers
    Table TblHat; // Z6HAT.db     suppliers
    Table TblSya; // Z8SYA.db     own company

    // ---- Item master in use (ZMROHIN7, Session2) ------------------------------------
    Table TblHme; // Z9HIMST.DB   item classes
    Table TblHin; // Z9HINMEI.DB  items
    Table TblHin2; // Z9HINMEI.DB  by ix2 (fHinban)
    Table TblSet; // Z9HINSET.db  set-item children

    // ---- Data sources and batch move ------------------------------------------------
    DataSource DsrKen;
    DataSource DsrMei;
    DataSource DsrDrv;
    DataSource DsrGid;
    BatchMove BMove1; // into TblWMei

    // The start-up result (StopCode); 0 lets the start go on.
    int Tag = 0;

    // ---- Start-up and shared services -----------------------------------------------
    // What the start-up preparation asks of the program around it: the program start
    // answers with the splash's checks and the error box.
    class StartupHost {
    public:
        virtual ~StartupHost() = default;
        // The start-up checks: 0 go on, 5 a first run, any other value the stop code (the
        // host has shown the user why).
        virtual int CheckStartup() = 0;
        // An error box with the text.
        virtual void ShowError(const QString &text) = 0;
        // A question answered yes or no (the repair of a damaged work database).
        virtual bool Confirm(const QString &text) = 0;
        virtual void ShowInformation(const QString &text) = 0;
    };
    // The start-up preparation: the host's start-up checks, the sessions and aliases on the
    // folders of the INI file (taken over from the installation on a first run), the item
    // master in use, the work tables emptied and the backup folder; the result in Tag.
    void DataModuleCreate(StartupHost &host);
    // Points the sessions' aliases at the folders, as the start-up does once it has read them:
    // ZMROINI7 (Session0) at the work folder, journalled in the write-ahead log; ZMROTBL7
    // (Session1) and the spare ZMROHIN7 (Session3) at the code masters; ZMROHIN7 (Session2) at
    // the item master in use (PointAtItemMaster). Each session keeps its control files in its
    // folder. Tables of a session must be closed first (CloseSessionTables).
    void PointAtFolders(const QString &work, const QString &masters, const QString &items);
    void PointAtItemMaster(const QString &items);
    // The box of a first run that finds no alias of the installation.
    static QString NoAliasMessage();
    // Closes the item-master, settings and estimate tables and the sessions 1 to 3.
    void DataModuleDestroy();
    // Closes every table component of session "Session" + n (before its alias moves).
    void CloseSessionTables(int n);
    // Deletes every row of the estimate key from the five work tables.
    void DeleteEstimateRows(const QString &key);

    // ---- Estimate engine --------------------------------------------------------------
    // Works on the work tables of one estimate, given by its key fMisNo, and reads that
    // estimate's own cover for its rates and rounding, so that the reserved keys
    // "FrmMis_zzz" and "zzz" and windows other than the active one get their own figures.
    // Amounts are Fixed throughout; an amount too large for Fixed or for its text field
    // refuses the operation with NumberError and leaves every table as it was (each
    // operation runs in one transaction). Walks over the level tree carry a visited set,
    // so a damaged level graph ends the walk.

    // The 26 values the roll-up moves at once: the 18 amount fields, then tax (18), the
    // labour-factor totals without (19, 20) and with composite lines (23, 24), the
    // tax-included amount (21), payments (22) and the list-price amount (25).
    using TotalVector = std::array<Fixed, 26>;
    enum TotalSlot {
        Tax = 18,
        Kake1 = 19,
        Kake2 = 20,
        SouKin = 21,
        Nyukin = 22,
        KakeF1 = 23,
        KakeF2 = 24,
        TeiKin = 25
    };

    // What the engine asks of the windows; the window layer implements it. Without a host
    // the warnings go unshown and the factor choice takes factor 1.
    class EngineHost {
    public:
        virtual ~EngineHost() = default;
        // A modal warning box with one button (OK, or Yes where yesButton), after the
        // information beep where beep.
        virtual void ShowWarning(const QString &text, bool yesButton, bool beep) = 0;
        // The productivity-factor choice: the chosen row 1 to 5 on OK, 0 otherwise.
        struct FactorChoice {
            int kind = 0; // fHinsyu of the line
            int itemCode = 0; // fHinCD of the line
            int source = 0; // 4: the line is TblMei4's current line; else the window's
            QString code; // the line's fHinCD and fMei
            QString name;
            std::array<QString, 5> factors; // fMKake1 … fMKake5 as text, empty when null
            QString message1;
            QString message2;
        };
        virtual int ChooseFactor(const FactorChoice &choice) = 0;
        // The estimate's cover row changed: the open estimate of that key reads it again.
        virtual void CoverChanged(const QString &key) = 0;
        // The level's tree node shows image 52 for a value other than 0, else 0.
        virtual void MarkLevelNode(const QString &key, int level, int value) = 0;
        // The levels the material summary of the estimate is limited to; none: every level.
        virtual QList<int> SummaryLevels(const QString &key) = 0;
    };
    EngineHost *Host = nullptr;
    // Host's warning box, shown once the work folder's transaction open now has ended (at once
    // outside one): no box waits inside a write.
    void Warn(const QString &text, bool yesButton, bool beep);

    // One node of the level tree as the estimate window's Tree1 shows it.
    struct LevelTreeNode {
        QString text; // code padded to three characters, a blank and the line's name
        int level = 0;
        int imageIndex = 0;
        int selectedIndex = 1;
        std::vector<LevelTreeNode> children;
    };

    // The item master's set-link record of its copies and undo logs. The quantity is
    // carried as a double so that 2.5 stays 2.5 (wider than the 16-bit whole number the
    // 32-byte layout had): 40 bytes, little-endian.
    struct SetLinkRecord {
        static constexpr int Size = 40;
        quint8 kind = 0; // the operation recorded for the undo replay: 0, 1 or 2
        qint32 fCD = 0;
        qint16 fGyo = 0;
        qint32 fHinCD = 0;
        double fBai = 0;
        qint32 foCD = 0;
        qint32 foHinCD = 0;
        qint16 fKu1 = 0;
        QByteArray toBytes() const;
        static std::optional<SetLinkRecord> fromBytes(QByteArrayView bytes); // none: too short
    };

    // Runs work as one engine operation: one transaction over the work tables that the engine
    // operations it calls join (tools that write lines through cursors of their own, then ask
    // for the roll-up). An error leaves every table as it was.
    void RunAsOneOperation(const std::function<void()> &work);

    // Totals and roll-up. Callers run RecalcLevelLines, RecalcSumLines and SumLevel, in
    // this order, after the lines of a level changed.
    void SumLevel(const QString &key, int level);
    // The three after lines of a level were posted, deleted or pasted: RecalcLevelLines
    // (mode 0) from firstRow on (0: every row), RecalcSumLines and SumLevel, giving the same
    // tables, in one transaction that reads the level's lines once.
    void RecalcChangedLevel(const QString &key, int level, int firstRow);
    // Reads the level's lines as its sums take them when a window shows the level, so that
    // the posts there read only the rows they wrote (readLevelSums keeps them).
    void ReadLevelAhead(const QString &key, int level);
    // Returns whether the walk reached the top level, whose change moves the cover.
    bool PropagateToParent(const QString &key, int level, TotalVector &oldValues,
                           TotalVector &newValues, Fixed labourPrice, Fixed labourCost);
    // The totals of the level and of every level below it computed again from their lines, as
    // the roll-up would give them; level 0 also rewrites the cover's totals.
    void RecalcEstimate(const QString &key, int level);
    void ParentQuantityFactor(const QString &key, int level, double &estimateFactor,
                              double &costFactor);
    int CheckLevelTotals(const QString &key);

    // Subtotal and tax lines. Inserting rows: ShiftSumRanges first; deleting rows:
    // RenumberAfterDelete for each row in the old numbering, then ApplySumRangeDeltas.
    void CalcSubtotalLine(const QString &key, int level, int ownRow, int firstRow, int lastRow,
                          DataSet &target);
    void CalcTaxLine(const QString &key, int level, int ownRow, int firstRow, int lastRow,
                     DataSet &target);
    void RecalcSumLines(const QString &key, int level);
    void ShiftSumRanges(const QString &key, int level, int row, int count);
    void RenumberAfterDelete(const QString &key, int level, int row);
    void ApplySumRangeDeltas(const QString &key, int level);
    void RebaseWorkSumRanges(const QString &clipboardKey, int clipboardLevel);

    // Line recalculation, cost columns and price bands. The formula lines of a level from
    // firstRow on (0: every row): after an edit only the automatic formula lines (Z9KIS.DB
    // fKeiKu 3), in the full recalculation the formula lines (fKeiKu 2) as well.
    enum class FormulaLines { AfterEdit = 0, FullRecalc = 1 };
    void RecalcLevelLines(const QString &key, int level, int firstRow, FormulaLines mode);
    void SplitCostColumns(DataSet &line);
    int PriceBandDigits(Fixed price);

    // Unit-price formulas. The composite formula reads the given line (the estimate
    // window's current line) and the cover of key; roundingDigit is a digit text, empty
    // for the price band. Division by zero shows its warning and counts 0.
    Fixed EvalFukFormula(const QString &key, DataSet &line, const QString &formula,
                         QStringView roundingDigit, int source, int &factorNumber);
    // The automatic formula of TblKis's current row for the line (in edit state).
    void EvalKisFormula(const QString &key, int level, DataSet &line, int row);
    // Adds the lines above stopRow (0: all) that fall in the range of TblKis's current row.
    using KisTotals = std::array<Fixed, 6>; // K, L, M, N, O, P
    void SumKisRanges(const QString &key, int level, KisTotals &totals, int stopRow);

    // Line amounts and the full recalculation. The estimate's own cover gives the amount
    // rounding (fKinHa), the percent rule (fTaniPer), the tax rate and tax rounding; the
    // settings globals GSyori and TanSyo the cost rule and the unit-price decimals.
    //
    // The amounts of a line in edit state (the window's current line, or any line data set
    // of the work tables) from its quantities and prices: fKin = quantity × price, fSouKin,
    // fTeiKin and fGen likewise (fGen on the quantity GSyori names), each taken to whole units
    // by the amount rounding, divided by 100 under the percent rule for a unit "%" or "％",
    // and split into the cost columns. A level row takes its prices and carried totals from
    // its level's record, exactly as the roll-up writes them; a price-text line (its price
    // and amount shown as texts) the figures of a price, cost and list price of 0. A line
    // without a code, or a level row whose level has no record, is left alone. The caller
    // posts.
    void CalcLineAmounts(const QString &key, DataSet &line);
    // What CalcLineAmounts reads of the estimate's cover and of the settings, read once for a
    // run over many lines that changes neither; null when the key has no cover row.
    struct LineAmountRules;
    std::shared_ptr<const LineAmountRules> ReadLineAmountRules(const QString &key);
    // The same with the rules read before.
    void CalcLineAmounts(const QString &key, DataSet &line, const LineAmountRules &rules);
    // The tax-included price of a line in edit state from its unit price or, with
    // fromTaxIncluded, the unit price taken back from the tax-included price, at the tax rate
    // and rounding of the estimate's cover, as typing either price gives them (and as the full
    // recalculation takes them). Nothing without a cover row. The caller computes the amounts.
    void CalcLinePrices(const QString &key, DataSet &line, bool fromTaxIncluded);
    // fBuKin and fBuGen of an item line in edit state: each quantity that is filled in times
    // the labour factor fKake. Level rows and lines without a code are left alone.
    void CalcFactorProducts(DataSet &line);
    // The composite price and cost of a composite line in edit state, from the formulas of
    // its kind's composite code (Z7HINCD.DB fFTanCD → Z9FUK.DB) with the value source
    // (0 master values, 1 the master value unless it is 0, 2 the line's own values), and its
    // tax-included price from the new price. False, and the line unchanged, when the kind has
    // no composite formula. The caller posts.
    bool RecalcCompositeLine(const QString &key, DataSet &line, int source);
    // The full recalculation (再計算): every line of the level and, depth first, of every level
    // its level rows reach is computed again — sub-level totals into their level rows, the
    // prices of ordinary and composite lines (taxMode 3: the price taken back from the
    // tax-included price; any other value: the tax-included price from the price), their
    // amounts and factor products, price-text lines (the figures of a price of 0), formula
    // lines, tax and subtotal lines — and the level's
    // totals are written into its record (level 0: the cover). compositeOption 1 to 3 first
    // recomputes composite prices from their formulas with value source compositeOption - 1;
    // 0 leaves them. Totals come out exactly as the everyday roll-up (SumLevel) gives them on
    // the same lines. One transaction: an error leaves every table as it was. The caller
    // reads its tables again afterwards (the cover through EngineHost::CoverChanged).
    // From level 0 it also mends the level tree as the lines give it: a level a level row
    // reaches is in use under the level of that row (its record made when missing), and a
    // level in use that no level row reaches is taken out of use, detached as when its row's
    // code is given up; its lines stay, and typing its code as a level row takes it back.
    void RecalcLevel(const QString &key, int level, int taxMode, int compositeOption);

    // Line and level deletion, copy and paste.
    void DeleteLine(const QString &key, int level, int row);
    void CopyLinesToWork(const QString &key, int level, int row);
    // False when the levels would pass 999 (the warning was shown, nothing was pasted).
    bool PasteFromWork(const QString &key, int level, int row);
    int FreeLevelNumber(const QString &key, int wanted);
    void RenumberLines(const QString &key, int level);

    // Level tree, flags and print order.
    // Adds the level rows below the level to the node, depth first (the node keeps what it had).
    void FillLevelTree(const QString &key, LevelTreeNode &node, int level);
    void RefillLevelTree(const QString &key, LevelTreeNode &node, int level);
    // Numbers the levels in print order (fPrtCD) from counter on: a level, then the branch of
    // each of its level rows in row order.
    void NumberPrtCD(const QString &key, int level, int &counter);
    // Opens TblKbn on the estimate's levels that pass the filter (by default the levels in
    // use) in print order: by the renumbered fPrtCD (KbnIX3) when the settings' fJyun is "0",
    // else by parent level (KbnIX2), on the first of them. Leaves TblDrv and TblMei open
    // (numbering cancels TblMei's range) and TblKen open on the estimate's cover.
    void OpenLevelsInPrintOrder(const QString &key,
                                const QString &filter = QStringLiteral("fFLG = 1"));
    void SetChildFlags(const QString &key, int level, int value);
    void SetChildPrtFlags(const QString &key, int level, int value);
    void ClearFlagsByAncestors(const QString &key);
    bool AncestorUnflagged(const QString &key, int level);

    // Repairs after loading older estimates.
    void RecalcAfterLoad(const QString &key, int level);
    void UpgradeBuKin(const QString &key);
    void UpgradeNullFields(const QString &key);
    void UpgradeSubtotalBuKin(const QString &key);
    void UpgradeParentKake(const QString &key);
    // A price-text line's price, cost, list price and amounts are 0, tax-included ones
    // included (what typing the line gives, and what the full recalculation keeps): a file
    // written by an earlier version may hold the figures of the price the line had before its
    // price became a text. They are set to 0 and the totals of the levels holding such lines,
    // up to the cover, move by what those lines gave up. Only the levels given are looked at
    // (the reader names those holding price-text lines). Returns each figure changed.
    struct MendedFigure {
        int level, row;
        QString field;
        Fixed before, after;
    };
    std::vector<MendedFigure> MendPriceTextLines(const QString &key, const std::set<int> &levels);

    // Set links of the item master in use (TblSet).
    void DeleteSetItem(qint32 parentCode);
    void RemoveSetChild(qint32 childCode);
    void ReadSetLink(SetLinkRecord &record);
    void WriteSetLink(const SetLinkRecord &record, bool withParentCode);

private:
    struct CoverRules;
    struct EngineSettings;
    struct LevelSnapshot;
    struct KisRange;
    bool readCover(const QString &key, CoverRules &rules);
    void calcLineAmounts(const QString &key, DataSet &line, const LineAmountRules *rules);
    // The same through a cursor of the engine's own, kept open, that reads only the rules:
    // line entry asks at every figure typed, outside any engine operation.
    bool readCoverRules(const QString &key, CoverRules &rules);
    static void rulesOf(Table &cover, CoverRules &rules); // of its current record
    EngineSettings readSettings();
    Table &hinForFlags(); // Z9HINMEI.DB, for set flags outside TblHin's range
    Table &levelRows(); // Z9MEISAI.DB by MeiIX2, for the lines that stand for levels
    bool findLevelRow(const QString &key, int level);
    // The fields the engine reads of a line component, held by the component (looked up once
    // per component), and of the 26 total slots of one of the module's own components, looked
    // up once (a component keeps its field objects).
    const engine::LineFields &fieldsOf(DataSet &lines);
    const std::array<Field *, 26> &slotsOf(DataSet &dataSet,
                                           const std::array<const char *, 26> &names);
    // The lines of a level, or of the whole estimate, in row order, as posted: read through a
    // cursor of the engine's own, opened afresh for each reading.
    std::vector<engine::LineValues> readLines(const QString &key, std::optional<int> level);
    // The same with only what the sums of a level take (recalcSumLines, sumLines): the other
    // values of each line stay empty. The last level read is kept, and a watch over the lines
    // tells which rows were written since: a post in a long level reads its own rows again,
    // not the level. The lines answered are the kept ones, valid until the next reading;
    // recalcSumLines keeps them right as it writes.
    std::vector<engine::LineValues> &readLevelSums(const QString &key, int level);
    bool refreshLevelSums(); // false when the kept level must be read whole
    // The level rows of the estimate, by level in row order, for its tree: kept between calls
    // with a watch over the lines, so that a filling after a change reads again only the rows
    // written since, not every line of every level. Valid until the next call.
    struct LevelRowLine {
        int row = 0;
        int code = 0;
        QString hinCD, mei;
        bool meiNull = true;
    };
    const std::map<int, std::vector<LevelRowLine>> &levelRowsOf(const QString &key);
    bool sumLevel(const QString &key, int level, const CoverRules &cover);
    // The same with the level's lines as just read (and kept right by recalcSumLines).
    bool sumLevel(const QString &key, int level, const CoverRules &cover,
                  const std::vector<engine::LineValues> &lines);
    // onLevelRecord: TblKbn stands on the level's record, found and written by the caller.
    bool propagateToParent(const QString &key, int level, TotalVector &oldValues,
                           TotalVector &newValues, Fixed labourPrice, Fixed labourCost,
                           const CoverRules &cover, bool onLevelRecord);
    void adjustParentSumLines(const QString &key, int level, TotalVector &newValues,
                              TotalVector &oldValues, int row, const CoverRules &cover);
    void recalcSumLines(const QString &key, int level, std::vector<engine::LineValues> &lines,
                        const CoverRules &cover);
    static int costCategory(int kind, qint64 code, const EngineSettings &settings);
    struct FullRecalc;
    void recalcLevelFully(FullRecalc &run, int level);
    void attachReachedLevel(const QString &key, int level, int parent);
    void detachUnreachedLevels(const QString &key, const std::set<int> &reached);
    // One line of the run's level (a level row after its level).
    void recalcLineFully(FullRecalc &run, int level, engine::LineValues &line);
    // The pasted rows firstRow.. of the level and the levels the paste made (madeLevels, all
    // theirs): every figure that follows from a price, a quantity or a level's lines, by this
    // estimate's rules, as typing the same prices here gives them (an amount typed over its
    // quantity and price, and in tax mode 3 a tax-included price that gives the price here,
    // stay); the caller then recalculates the level.
    void recalcPastedLines(const QString &key, int level, int firstRow, int count,
                           const std::vector<int> &madeLevels);
    bool recalcCompositeLine(const QString &key, DataSet &line, int source, const CoverRules &cover,
                             const EngineSettings &settings);
    void recalcLevel(const QString &key, int level, const CoverRules &cover,
                     const EngineSettings &settings, LevelSnapshot &snapshot,
                     std::set<int> &visited, TotalVector &sums);
    void storeLevelTotals(const QString &key, int level, const TotalVector &sums,
                          engine::LineValues *row, const CoverRules &cover,
                          const EngineSettings &settings);
    void walkLevelTree(const QString &key, int level, std::set<int> &visited,
                       const std::function<void(Table &)> &visit);
    // madeLevels gets the numbers of the levels the paste makes.
    void pasteLevelLines(const QString &key, int target, int firstRow, const QString &clipKey,
                         int clipLevel, std::set<int> &visited, std::vector<int> &madeLevels);
    int freeLevelNumber(const QString &key, int wanted);
    void fillLevelTree(const QString &key, LevelTreeNode &node, int level, std::set<int> &visited,
                       const std::map<int, std::vector<LevelRowLine>> &levelRows);
    void numberPrtCD(const QString &key, int level, int &counter, std::set<int> &visited);
    void spreadFlag(const QString &key, int level, const char *field, int value, bool markNodes);
    void recalcAfterLoad(const QString &key, int level, std::set<int> &visited);
    void evalKisFormula(const QString &key, int level, DataSet &line, int row,
                        const CoverRules &cover, const EngineSettings &settings);
    void sumKisRanges(const QString &key, int level, KisTotals &totals, int stopRow,
                      const KisRange &range, const CoverRules &cover,
                      const EngineSettings &settings, std::set<int> &visited);
    double EvalFukTerm(QStringView text, DataSet &line, const CoverRules &cover,
                       const EngineSettings &settings, int source, std::span<const double> groups,
                       int &factorNumber);
    double EvalKisTerm(QStringView text, DataSet &line, const CoverRules &cover,
                       const KisTotals &totals, std::span<const double> groups);
    Fixed roundFormulaResult(double value, QStringView digit, const CoverRules &cover,
                             const EngineSettings &settings);
    std::unique_ptr<Table> hinForFlags_;
    std::unique_ptr<Table> levelRows_;
    std::unique_ptr<Table> lineReader_;
    std::unique_ptr<Table> coverReader_; // of readCoverRules
    QString coverReaderFolder_; // where it was opened
    struct KeptLevel; // of readLevelSums
    std::shared_ptr<KeptLevel> keptLevel_;
    struct KeptLevelRows; // of levelRowsOf
    std::shared_ptr<KeptLevelRows> keptLevelRows_;
    std::map<std::pair<const DataSet *, const void *>, std::array<Field *, 26>> slotFields_;
    int engineDepth_ = 0; // nesting of engine operations (the outermost holds the transaction)
    void setUpComponents();
};

extern TFrmDbm *FrmDbm;

// The folder of one of the three aliases in its session of the data module (ZMROINI7
// Session0, ZMROTBL7 Session1, ZMROHIN7 Session2), with a trailing separator; empty for any
// other name or an alias its session does not know. Without a data module named: FrmDbm's,
// empty without one.
QString AliasDir(const TFrmDbm &dbm, const QString &aliasName);
QString AliasDir(const QString &aliasName);
