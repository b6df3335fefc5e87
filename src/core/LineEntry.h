#pragma once

#include "core/Fixed.h"

#include <QString>

#include <optional>

// What a number typed into a line's quantity or price cell gives, before the line is stored.
// A text that begins with "*", "+", "-" or "/" works on the cell's present value ("+2" adds 2,
// "*3" triples, "-1" subtracts 1); anything else is an expression of the cell calculator.
struct TypedNumber {
    enum class Outcome {
        Empty, // an empty text: the cell is emptied
        Value, // value is the number to store
        Malformed, // refused with the label and "入力の誤り"
        OutOfRange, // refused with the cell's range message
    };
    Outcome outcome = Outcome::Empty;
    Fixed value;
};

// Quantities (fMSu, fGSu): within the line quantity's declared range (FieldRules: ±999,999.999),
// half up to the decimals it is typed with (3). A division by zero in the expression throws
// NumberError (DivisionByZero), whose message the window shows.
TypedNumber TypedQuantity(const QString &text, Fixed present);
// Prices (fMTan, fMGen, fKin, fTeiTan): within the line price's declared range
// (±9,999,999,999.9), half up to the decimals it is typed with (1).
TypedNumber TypedPrice(const QString &text, Fixed present);
// The text of the box that refuses an entry, for the cell's label ("見積数", "単　価" …);
// empty for an entry that is taken.
QString TypedNumberMessage(const TypedNumber &entry, const QString &label, bool price);

// Whether a line's unit is the percent sign ("%" or "％", blanks around it ignored): under the
// cover's percent rule such a line's amounts are divided by 100.
bool isPercentUnit(const QString &unit);

// The unit price inside a tax-included price: taxIncluded × 100 / (100 + rate), taken to four
// decimals, then rounded to `digits` decimals by the tax rounding.
Fixed PriceFromTaxIncluded(int rounding, int digits, int rate, Fixed taxIncluded);

// ---- Completing a line from the masters ----------------------------------------------------
// The rules a line follows once its code is typed (the estimate window's code field calls
// them): what the code means, what the item master gives an item line, what a level row takes
// of its level, what a special line holds. They work on the window's line (a data set in
// editing) and the data module's master tables; what asks the user goes through the host.

class DataSet;
class Table;
class TFrmDbm;

// The cover's and the settings' figures a line being entered follows.
struct LineEntryRules {
    int priceBasis = 0; // fTanKu: 1 the item's unit price, 2 its cost, 3 its list price
    int priceRate = 0; // fTRitsu: percent of the base an item line's unit price takes
    int priceRounding = 0; // fHasu: RoundingKind of unit prices
    int taxMode = 0; // fZSyori (TaxMode)
    int taxRate = 0; // fZRitsu: whole percent
    int taxRounding = 0; // fZHasu: RoundingKind of tax
    int printTitle = 0; // fPHyo: 2 a bill
    int paymentEntry = 0; // fNyuKu: 0 payments are entered as payment lines
    int priceDigits = 1; // TanSyo: decimals of unit prices
    int quantityRounding = 1; // SuHa
    int quantityDigits = 3; // SuSyo
    int factorChoice = 1; // KakeKu: the factor in use, 0 chosen line by line
};
// The current row of a cover table (none of it while the table is closed or empty) and the
// settings globals.
LineEntryRules LineEntryRulesOf(DataSet &cover);

// What the parsing of a typed code asks of the masters.
class CodeLookups {
public:
    virtual ~CodeLookups() = default;
    // The level number is taken: its level is in use, or hangs below a level that exists.
    virtual bool LevelInUse(int level) = 0;
    virtual bool ClassExists(int classCode) = 0;
};

// What a text typed into the code column does (code entry mode: 0 level numbers, 1 item
// codes, 2 item codes that the material guide follows).
struct TypedCode {
    enum class Action {
        None, // an empty text, or a mode that takes no number: the code keeps its value
        PartNumber, // not a number: the item is looked up by its part number
        ShowClass, // a class number: the material guide shows the class, nothing is stored
        Store, // code is stored; its validation completes the line
        Refuse, // the box with message, and the entry dropped
    };
    Action action = Action::None;
    int code = 0;
    int mode = 0; // the code entry mode after the entry
    bool clearsReturnColumn = false; // a number was typed: no column to return to
    QString message;
    bool error = false; // the error box, else the warning box
    bool marksColumn = true; // the column is remembered as the one to correct
};
TypedCode ParseTypedCode(const QString &typed, int mode, const LineEntryRules &rules,
                         CodeLookups &masters);

// Whether typed text is taken for a field of a line while the grid is in table-style input
// (outside it every entry is taken): kind is the line's LineKind, code its code.
bool TableInputTakes(const QString &fieldName, int kind, int code);

// Special lines (codes 91000 to 91004), in two steps: the line's fields from fHinban on are
// emptied (the caller keeps its field handlers quiet meanwhile), then the line takes its kind,
// name and row range. row is the line's row (0 while inserted), lastRow the last row a sum
// line covers (the row above it, at least 1); subtotalName the registry's SumStr.
void ClearForSpecialLine(DataSet &line);
void FillSpecialLine(TFrmDbm &dbm, const QString &key, int level, DataSet &line, int code, int row,
                     int lastRow, const QString &subtotalName);

// A level row takes its level's totals as its prices (nothing when the level does not exist
// yet), quantity 1 of the unit "式"; the caller sets the estimate quantity "1" afterwards, with
// its handlers, so that the amounts follow. levels is a level table of the work folder.
void CompleteLevelRow(DataSet &line, Table &levels, const QString &key, int levelCode);

// What completing an item line asks of the user.
class ItemLineHost {
public:
    virtual ~ItemLineHost() = default;
    // The line's factor among several (KakeKu 0): 1 to 5, the dialog having set fKake, fKake1
    // and fKaMei0; 0 when cancelled.
    virtual int ChooseLineFactor() = 0;
    // The factor T of a composite formula among several: 1 to 5, none when refused.
    virtual std::optional<int> ChooseFormulaFactor(const QString &formula) = 0;
};

enum class ItemLineOutcome {
    Completed,
    SetWithoutMembers, // a set item whose set has no member: refused
    SetItem, // a set item: the caller expands it; the set code itself is never stored
};

// An item line from the item master in use: name, unit, prices by the cover's price basis and
// rate, master prices, rates and factors, the factor in use, part number, address, picture,
// region, external codes and quantity; then the kind's defaults, an automatic formula
// (formulaRow: the line's row, or the row a new line gets) or, with compositePrices, the kind's
// composite formula (keepFormulas leaves Z9FUK.DB open); then the whole-unit rule. A code the
// item master lacks leaves an ordinary line of the class's kind and zero prices. Stops before
// the set item's own fields.
ItemLineOutcome CompleteItemLine(TFrmDbm &dbm, const QString &key, int level, DataSet &line,
                                 int code, int formulaRow, const LineEntryRules &rules,
                                 bool compositePrices, bool keepFormulas, ItemLineHost &host);

// The kind's rates (fRitsu1, fRitsu2) and supply rate (fHokyu) where the line has none; a kind
// that does not exist sets both rates to 0. True when the kind exists (kinds is then on it).
// A rate the line takes is one its field holds: a kind's rate beyond it refuses the kind
// before anything is written, with a DbError naming the field and the kind (CheckKindRates
// alone checks, writing nothing).
bool ApplyKindRates(DataSet &line, Table &kinds, int kind);
void CheckKindRates(DataSet &line, Table &kinds, int kind);
// The item's picture (fImage) into the line; an item without one empties the line's.
void CopyItemPicture(DataSet &line, const DataSet &items);

// ---- Other fields of a line ---------------------------------------------------------------

// A kind typed into fHinsyu: 0 (none) or 100 to 9999.
constexpr bool KindInRange(int kind)
{
    return kind == 0 || (kind >= 100 && kind <= 9999);
}
// The construction-item name code a text typed as a line's name stands for: in level-number
// mode (0), one to three digits; otherwise the text is the name.
std::optional<int> TypedNameCode(const QString &text, int codeEntryMode);
// The unit code a text typed as a line's unit stands for: digits only; otherwise the text is
// the unit.
std::optional<int> TypedUnitCode(const QString &text);
// fMei of the master's row (Z6KOM.DB, Z6TANI.DB) with the code, empty when there is none.
QString MasterName(Table &master, int code);

// ---- Storing a line ------------------------------------------------------------------------

// A line about to be stored changed its code from oldCode (0 for a new line) to newCode: a
// level row given up detaches its level (not in use, parent 1000, the levels below it not in
// use either); a level row taken up attaches its level below the shown level, made when
// missing, and an existing one's levels below it are in use again. levels is a level table of
// the work folder. True when the level tree changed.
bool RelinkLevelRows(TFrmDbm &dbm, Table &levels, const QString &key, int shownLevel, int oldCode,
                     int newCode);
// After a level row was stored: the level it stands for begins with a level-name line (91000)
// named after the row, made when the level has no first line; with fKouRen "0" an existing
// level-name line takes the row's name. False, and nothing done, when fKouRen is "2" (記入しない).
// lines is a line table of the work folder without a range; settings the settings record.
bool FillFirstLineOfLevel(Table &lines, Table &settings, const QString &key, int levelCode,
                          const QString &name);
// A new line was stored with row 0 into the level: the lines from row `at` on move down by
// one, from the last backwards, and the new line takes row `at`.
void NumberInsertedLine(Table &lines, const QString &key, int level, int at);
