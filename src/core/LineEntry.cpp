/*
 * Turns what the user types into a line into checked values, completes the line from the masters,
 * and keeps the level rows and row numbers in step with it. Typed numbers and codes come back as
 * small result records holding an outcome, so the caller decides what to show or store. The
 * completing functions write into the line's fields in place and call no Post on it; the storing
 * functions at the end edit and post their own tables. Cover and settings values travel together
 * in LineEntryRules. In the item path the master figures are checked first, then copied, then
 * overlaid by kind defaults and formulas, so the later steps win.
 */
#include "core/LineEntry.h"

#include "core/FieldNumbers.h"
#include "core/FieldRules.h"
#include "core/LineVocabulary.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/myLib50.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/text/SystemText.h"

#include <cmath>
#include <functional>

namespace {

// A typed number within the field's declared range, rounded half up to the decimals it is
// typed with (FieldRules).
TypedNumber typedNumber(const QString &text, Fixed present, const FieldDomain &rule)
{
    TypedNumber out;
    // Digits typed full-width (the input method on) are the same digits.
    const QString trimmed = systext::plainKeys(text).trimmed();
    // Blank input returns the record as it was initialised, before the expression check sees it;
    // what the field holds is left to the caller.
    if (trimmed.isEmpty())
        return out;
    // The syntax check runs on the text as typed, before the present value is put in front of it.
    if (CheckExpression(trimmed) == 1) {
        out.outcome = TypedNumber::Outcome::Malformed;
        return out;
    }
    QString expression = trimmed;
    // A leading operator continues from the present value: with 12 in the field, "*2" is evaluated
    // as "12*2" and gives 24. For the same reason "-5" means five less than the present value,
    // here 7, and not minus five.
    if (QStringView(u"*+-/").contains(trimmed.front()))
        expression.prepend(present.toString());
    double result = 0;
    try {
        result = EvalExpression(expression);
    } catch (const NumberError &e) {
        // Division by zero is the one evaluation error passed on to the caller as an exception;
        // the other kinds become the Malformed outcome.
        if (e.kind() == NumberError::Kind::DivisionByZero)
            throw;
        out.outcome = TypedNumber::Outcome::Malformed;
        return out;
    }
    // The rule keeps its limits as integers scaled by Fixed::Scale, so they are divided down
    // before being compared with the double result.
    const double low = double(rule.low) / Fixed::Scale;
    const double high = double(rule.high) / Fixed::Scale;
    // Range and finiteness are tested on the unrounded double, before Fixed::fromDouble, so an
    // infinite or huge result never reaches the fixed-point conversion. Both limits themselves are
    // accepted.
    if (!std::isfinite(result) || result > high || result < low) {
        out.outcome = TypedNumber::Outcome::OutOfRange;
        return out;
    }
    out.outcome = TypedNumber::Outcome::Value;
    out.value = RoundValue(RoundingKind::HalfUp, rule.entryDecimals, Fixed::fromDouble(result));
    return out;
}

} // namespace

TypedNumber TypedQuantity(const QString &text, Fixed present)
{
    // The rule is looked up once, on the first call, and the reference is kept for the rest of the
    // run, so the rule object has to outlive every call.
    static const FieldDomain &rule = FieldRuleOf(fieldrule::Lines, "fMSu");
    return typedNumber(text, present, rule);
}

TypedNumber TypedPrice(const QString &text, Fixed present)
{
    static const FieldDomain &rule = FieldRuleOf(fieldrule::Lines, "fMTan");
    return typedNumber(text, present, rule);
}

// Gives text for the two failing outcomes and a null string for Empty and Value, so the caller can
// test the result for emptiness. The price flag merely selects which digit limits the out-of-range
// text quotes; those limits are fixed wording, not read from the field rule.
QString TypedNumberMessage(const TypedNumber &entry, const QString &label, bool price)
{
    switch (entry.outcome) {
    case TypedNumber::Outcome::Malformed:
        return label + QStringLiteral("入力の誤り");
    case TypedNumber::Outcome::OutOfRange:
        return QStringLiteral("項目 '") + label + QStringLiteral("'")
            + (price ? QStringLiteral(" は10桁以内（少数点以下最大1桁）で入力してください")
                     : QStringLiteral(" は6桁以内（少数点以下最大3桁）で入力してください"));
    case TypedNumber::Outcome::Empty:
    case TypedNumber::Outcome::Value:
        break;
    }
    return QString();
}

// Accepts the half-width and the full-width percent sign, with blanks around it ignored.
bool isPercentUnit(const QString &unit)
{
    const QString u = unit.trimmed();
    return u == u"%" || u == u"％";
}

// Takes the tax back out of a price: 1100 at a rate of 10 gives 1100 * 100 / 110 = 1000.
// Multiplying before dividing keeps the fraction until RoundValue applies the given rounding and
// digits. The rate must not be -100, which would make the divisor zero.
Fixed PriceFromTaxIncluded(int rounding, int digits, int rate, Fixed taxIncluded)
{
    return RoundValue(rounding, digits,
                      taxIncluded * Fixed::fromInt(100) / Fixed::fromInt(100 + rate));
}

// ---- Completing a line from the masters ----------------------------------------------------

using engine::num;
using engine::put;

namespace {

// True for ASCII digits alone; a sign, a blank or a full-width digit makes it false. Empty text
// also passes, so callers test for that first.
bool isDigits(const QString &text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The letter a composite formula's "T" stands for, by factor number.
QString factorLetter(int number)
{
    // Numbers 1 to 5 index this list from zero, so factor 4 gives "R". Outside that range the
    // answer is "T" itself, which leaves a formula unchanged when substituted.
    static const char *const letters[] = {"C", "D", "Q", "R", "S"};
    return number >= 1 && number <= 5 ? QString::fromLatin1(letters[number - 1])
                                      : QStringLiteral("T");
}

// Builds field names such as "fKake3". The result owns its bytes, so constData() may be used only
// within the same full expression when the result is a temporary, as the callers here do.
QByteArray numberedName(const char *name, int n)
{
    return QByteArray(name) + QByteArray::number(n);
}

// The line's factor when one factor stands out: none gives 1, one gives its number; several
// give 0 (the user chooses).
int onlyFactor(DataSet &line)
{
    // With no factor set the initial 1 survives; with only factor 3 non-zero the answer is 3; with
    // factors 2 and 4 the count reaches 2 and the answer is 0.
    int count = 0;
    int only = 1;
    for (int n = 1; n <= 5; ++n) {
        if (!num(line.FieldByName(engine::FactorFields[n])).isZero()) {
            ++count;
            only = n;
        }
    }
    return count <= 1 ? only : 0;
}

// B4 steps 7 and 8: the unit price and cost from the kind's composite formula.
void applyCompositeFormula(TFrmDbm &dbm, const QString &key, DataSet &line, int composite,
                           int chosenFactor, const LineEntryRules &rules, bool keepFormulas,
                           ItemLineHost &host)
{
    OpenedTable opened(dbm.TblFuk);
    if (keepFormulas)
        opened.keepOpen();
    Table &formulas = *opened;
    // Without a formula record for this number the line keeps its prices and its line kind.
    if (!formulas.FindKey({composite}))
        return;
    const QString siki1 = formulas.FieldByName("fSiki1").AsString();
    const QString siki2 = formulas.FieldByName("fSiki2").AsString();
    int factor = 0;
    bool refused = false;
    // The price formula is searched for "T" before the cost formula, and the text found is what
    // the user is shown. One factor then serves both formulas, so the question is asked at most
    // once.
    const QString withT = siki1.contains(u'T') ? siki1 : siki2.contains(u'T') ? siki2 : QString();
    if (!withT.isEmpty()) {
        // A factor the user already picked while the item was copied comes first, then the single
        // factor the line has; the host is asked last. If it returns nothing, neither formula is
        // evaluated.
        if (chosenFactor > 0) {
            factor = chosenFactor;
        } else if (const int only = onlyFactor(line); only > 0) {
            factor = only;
        } else if (const std::optional<int> chosen = host.ChooseFormulaFactor(withT)) {
            factor = *chosen;
        } else {
            refused = true;
        }
    }
    auto evaluate = [&](QString formula, const char *field, const char *maru) {
        // An empty formula falls back to the line's own figure as text, so the present price or
        // cost still passes through the evaluation and its rounding digit.
        if (formula.isEmpty())
            formula = line.FieldByName(field).AsString();
        // With factor 2 a formula "A*T" becomes "A*D". A factor of 0 means that neither formula
        // contains "T".
        if (factor > 0)
            formula.replace(u'T', factorLetter(factor));
        const QString digits = formulas.FieldByName(maru).AsString();
        int reported = 0;
        const Fixed value
            = dbm.EvalFukFormula(key, line, formula, QStringView(digits).left(1), 0, reported);
        // When the evaluation reports a factor, the line's factor number, value and name are all
        // set from it, so the three stay consistent. The cost formula runs second, so a factor it
        // reports replaces the one from the price formula.
        if (reported > 0) {
            line.FieldByName("fKake1").SetAsInteger(reported);
            put(line.FieldByName("fKake"), num(line.FieldByName(engine::FactorFields[reported])));
            line.FieldByName("fKaMei0").SetAsString(
                line.FieldByName(numberedName("fKaMei", reported).constData()).AsString());
        }
        return value;
    };
    if (!refused) {
        // The price and its tax-included form are written before the cost formula is evaluated, so
        // that evaluation receives a line already holding the new price. Changing the order could
        // change the cost.
        const Fixed price = evaluate(siki1, "fMTan", "fMaru1");
        put(line.FieldByName("fSouTan"),
            ApplyRate(rules.taxRounding, rules.priceDigits, rules.taxRate, price));
        put(line.FieldByName("fMTan"), price);
        put(line.FieldByName("fMGen"), evaluate(siki2, "fMGen", "fMaru2"));
    }
    // The line becomes a composite line even when the choice of factor was declined; just its
    // prices stay as they were.
    line.FieldByName("fGyoKu").SetAsInteger(int(LineKind::Composite));
}

} // namespace

LineEntryRules LineEntryRulesOf(DataSet &cover)
{
    LineEntryRules rules;
    // A closed or empty cover leaves the cover's rules at their initial values; the settings below
    // are filled in either case.
    if (cover.Active() && !cover.IsEmpty()) {
        const auto code
            = [&cover](const char *name) { return engine::intOf(cover.FieldByName(name)); };
        rules.priceBasis = code("fTanKu");
        rules.priceRate = code("fTRitsu");
        rules.priceRounding = code("fHasu");
        rules.taxMode = code("fZSyori");
        rules.taxRate = code("fZRitsu");
        rules.taxRounding = code("fZHasu");
        rules.printTitle = code("fPHyo");
        rules.paymentEntry = code("fNyuKu");
    }
    rules.priceDigits = TanSyo;
    rules.quantityRounding = SuHa;
    rules.quantityDigits = SuSyo;
    rules.factorChoice = KakeKu;
    return rules;
}

// Sorts the typed text into a part number, a class to show, a code to store or a refusal. Mode 0
// expects level numbers, modes 1 and 2 item codes, and the returned mode can differ from the one
// passed in. The order of the checks matters, since each later one relies on the ranges already
// turned away.
TypedCode ParseTypedCode(const QString &typed, int mode, const LineEntryRules &rules,
                         CodeLookups &masters)
{
    TypedCode out;
    out.mode = mode;
    const QString text = typed.trimmed();
    // Blank input returns the record as initialised, with the mode unchanged.
    if (text.isEmpty())
        return out;
    const auto refuse = [&out](const char16_t *message, bool error) {
        out.action = TypedCode::Action::Refuse;
        out.message = QString::fromUtf16(message);
        out.error = error;
        return out;
    };
    // A single non-digit makes the whole text a part number: "12-A" goes this way and switches to
    // mode 2, whatever the mode was.
    if (!isDigits(text)) {
        out.action = TypedCode::Action::PartNumber;
        out.mode = 2;
        return out;
    }
    // The length limit also keeps toInt within range. It counts leading zeros, so "00012" is read
    // as 12 while "000012" is refused.
    if (text.size() > 5)
        return refuse(u"\r\n5桁以内で入力してください", false);
    const int n = text.toInt();
    // Set once the text has proved to be a number of acceptable length, so the refusals below
    // carry it as well, while a part number and an overlong number do not.
    out.clearsReturnColumn = true;
    // A number above 1000 typed where a level is expected is taken as an item code: 1500 in mode 0
    // continues in mode 1 and, if accepted, is returned with mode 2. Exactly 1000 stays in mode 0
    // and meets the level range check.
    if (out.mode == 0 && n > 1000)
        out.mode = 1;
    if (out.mode == 0) {
        if (n < FirstLevelCode || n > LastLevelCode)
            return refuse(u"\r\n項目番号は 1～999 の範囲で入力してください", false);
        // A level number may be entered once only; one already in use is refused rather than
        // linked a second time.
        if (masters.LevelInUse(n))
            return refuse(u"項目番号がすでに使用されています", false);
        out.action = TypedCode::Action::Store;
        out.code = n;
        return out;
    }
    if (out.mode != 1 && out.mode != 2)
        return out;
    if (n >= 91 && n <= 1000)
        return refuse(u"\r\n品種分類は1～90の範囲で入力してください", true);
    if (n == 0)
        return refuse(u"\r\n品名ｺｰﾄﾞ又は品種分類を入力してください", true);
    // The numbers 1 to 90 name a class, so nothing is stored; the caller gets the class number to
    // show. Zero and 91 to 1000 were refused above, which leaves 1001 and up for the checks that
    // follow.
    if (n >= 1 && n <= 90) {
        out.action = TypedCode::Action::ShowClass;
        out.code = n;
        out.mode = 2;
        return out;
    }
    if (n > LastSpecialCode)
        return refuse(u"\r\n品名ｺｰﾄﾞは 1001 ～ 90999 の範囲で入力してください", true);
    // A tax line is accepted only when the cover's tax mode is Manual.
    if (n == int(SpecialLineCode::Tax) && rules.taxMode != int(TaxMode::Manual))
        return refuse(
            u"\r\n消費税行は消費税区分で”自動計算しない”を選択した場合のみ、入力できます。", false);
    // A payment line needs both conditions: print title 2 on the cover, and a payment entry
    // setting of 0. The title is tested first, so its message appears when both fail.
    if (n == int(SpecialLineCode::Payment)) {
        if (rules.printTitle != 2)
            return refuse(u"\r\n入金行は表紙の”印刷表題”が請求書の場合のみ、入力できます。", false);
        if (rules.paymentEntry != 0)
            return refuse(u"\r\n入金額が入力されています。明細で入金行を入力するには表紙の”請求"
                          u"項目”で入金入力区分を変更して下さい。",
                          false);
    }
    // Special codes have no class and skip this test. An item code need not exist in the item
    // master to be stored, but its class must.
    if (lineCodeRange(n) == LineCodeRange::Item && !masters.ClassExists(itemClassOf(n))) {
        const QString cls = QString::number(itemClassOf(n));
        out.action = TypedCode::Action::Refuse;
        out.message = QStringLiteral("このコードが属する分類 '") + cls
            + QStringLiteral("' がありません。分類 '") + cls
            + QStringLiteral("' を先に登録してください");
        // Unlike the refusals made through the helper, this one leaves the column unmarked and the
        // error flag at its initial value.
        out.marksColumn = false;
        return out;
    }
    out.action = TypedCode::Action::Store;
    out.code = n;
    out.mode = 2;
    return out;
}

// Tells whether a field takes input on a line of the given kind. The list names the fields that
// depend on the kind; a field outside it is accepted on every line.
bool TableInputTakes(const QString &fieldName, int kind, int code)
{
    static const QStringList guarded {
        QStringLiteral("FMTAN"),   QStringLiteral("FMGEN"),   QStringLiteral("FKIN"),
        QStringLiteral("FTEITAN"), QStringLiteral("FHINSYU"), QStringLiteral("FHATCD"),
        QStringLiteral("FHINBAN"), QStringLiteral("FKAMEI0"), QStringLiteral("FKAMEI1"),
        QStringLiteral("FKAMEI2"), QStringLiteral("FKAMEI3"), QStringLiteral("FKAMEI4"),
        QStringLiteral("FKAMEI5"), QStringLiteral("FKAKE"),   QStringLiteral("FDATE"),
        QStringLiteral("FMASTAN"), QStringLiteral("FMASGEN"), QStringLiteral("FMKAKE1"),
        QStringLiteral("FMKAKE2"), QStringLiteral("FMKAKE3"), QStringLiteral("FMKAKE4"),
        QStringLiteral("FMKAKE5"), QStringLiteral("FRITSU1"), QStringLiteral("FRITSU2"),
        QStringLiteral("FHOKYU")};
    // Names are compared in upper case, so the list entries must be written that way too.
    const QString name = fieldName.toUpper();
    if (!guarded.contains(name))
        return true;
    switch (kind) {
    // A normal line that stands for a level takes none of the listed fields; another normal line
    // takes all of them except the amount fKin.
    case int(LineKind::Normal):
        if (isLevelRowCode(code))
            return false;
        return name != u"FKIN";
    case int(LineKind::Tax):
    case int(LineKind::Subtotal):
        return false;
    case int(LineKind::Note):
        return name != u"FHATCD";
    case int(LineKind::PriceText):
        return name != u"FMGEN";
    default:
        return true;
    }
}

// Empties what an earlier item left in the line before special content is written. Clearing starts
// at fHinban and runs to the last field, so the result depends on the table's field order: fields
// before fHinban are untouched.
void ClearForSpecialLine(DataSet &line)
{
    static const QStringList kept {QStringLiteral("FMISNO"), QStringLiteral("FKOUNO"),
                                   QStringLiteral("FGYONO"), QStringLiteral("FHINCD"),
                                   QStringLiteral("FGYOKU"), QStringLiteral("FHINSYU"),
                                   QStringLiteral("FSHIN")};
    const int first = line.FieldByName("fHinban").Index();
    for (int i = first; i < line.FieldCount(); ++i) {
        Field &f = line.Fields(i);
        // Only stored data fields are cleared, and fields already null are skipped. The kept names
        // include the line's key, its code and its line kind.
        if (f.Kind() == FieldKind::Data && !kept.contains(f.FieldName().toUpper()) && !f.IsNull())
            f.Clear();
    }
    // fHinsyu is kept out of the clearing because it has to end as 0, not null.
    line.FieldByName("fHinsyu").SetAsInteger(0);
}

// Writes the fixed content of a special line by its code; a code without a case changes nothing.
// Subtotal and tax lines hold 1 in fMSu and lastRow in fGSu, the same pair handed to the
// calculation, and their kind is set before that call because the line itself is passed in.
void FillSpecialLine(TFrmDbm &dbm, const QString &key, int level, DataSet &line, int code, int row,
                     int lastRow, const QString &subtotalName)
{
    switch (SpecialLineCode(code)) {
    case SpecialLineCode::LevelName:
        line.FieldByName("fGyoKu").SetAsInteger(int(LineKind::LevelName));
        break;
    case SpecialLineCode::Subtotal:
        line.FieldByName("fMei").SetAsString(
            subtotalName.isEmpty() ? QString::fromUtf8(DefaultSubtotalName) : subtotalName);
        line.FieldByName("fGyoKu").SetAsInteger(int(LineKind::Subtotal));
        line.FieldByName("fMSu").SetAsString(QStringLiteral("1"));
        line.FieldByName("fGSu").SetAsString(QString::number(lastRow));
        dbm.CalcSubtotalLine(key, level, row, 1, lastRow, line);
        break;
    case SpecialLineCode::Tax:
        line.FieldByName("fMei").SetAsString(QString::fromUtf8(TaxLineName));
        line.FieldByName("fGyoKu").SetAsInteger(int(LineKind::Tax));
        line.FieldByName("fMSu").SetAsString(QStringLiteral("1"));
        line.FieldByName("fGSu").SetAsString(QString::number(lastRow));
        dbm.CalcTaxLine(key, level, row, 1, lastRow, line);
        break;
    case SpecialLineCode::Note:
        line.FieldByName("fGyoKu").SetAsInteger(int(LineKind::Note));
        break;
    // A payment line gets its name, kind and a quantity of 1, but no amount here.
    case SpecialLineCode::Payment:
        line.FieldByName("fMei").SetAsString(QString::fromUtf8(PaymentLineName));
        line.FieldByName("fGyoKu").SetAsInteger(int(LineKind::Payment));
        line.FieldByName("fMSu").SetAsString(QStringLiteral("1"));
        line.FieldByName("fGSu").SetAsString(QStringLiteral("1"));
        break;
    }
}

// Makes the line stand for a level: item data is cleared, the quantity becomes 1 with the unit
// "式", and the level's stored totals are copied in as prices. The line's name is not among the
// cleared fields.
void CompleteLevelRow(DataSet &line, Table &levels, const QString &key, int levelCode)
{
    for (const char *name :
         {"fHinsyu", "fSHin",   "fHinban", "fKake",   "fMTan",   "fMasTan", "fMGen",   "fMasGen",
          "fMKake1", "fMKake2", "fKin",    "fGen",    "fZai",    "fZGen",   "fRoumu",  "fRGen",
          "fKeihi",  "fKGen",   "fEKei",   "fEGen",   "fEKei1",  "fEGen1",  "fEKei2",  "fEGen2",
          "fEKei3",  "fEGen3",  "fEKei4",  "fEGen4",  "fRitsu1", "fRitsu2", "fKake1",  "fTanStr",
          "fKinStr", "fHatCD",  "fURL",    "fImage",  "fRouTan", "fRouGen", "fSouTan", "fSouKin",
          "fDate",   "fMKake3", "fMKake4", "fMKake5", "fTiiki",  "fHokyu",  "fBikou2", "fKaMei0",
          "fKaMei1", "fKaMei2", "fKaMei3", "fKaMei4", "fKaMei5", "fExpCD1", "fExpCD2", "fTeiTan",
          "fTeiKin", "fBuKin",  "fBuGen",  "fHinSu"}) {
        // Clearing comes first so that figures of a former item cannot remain when the level is
        // not found; such a line ends with just the quantity and unit set here.
        Field &f = line.FieldByName(name);
        if (!f.IsNull())
            f.Clear();
    }
    line.FieldByName("fGSu").SetAsString(QStringLiteral("1"));
    line.FieldByName("fTani").SetAsString(QStringLiteral("式"));
    // Restores the position of the level table on leaving, since the lookup below moves it.
    engine::CursorKeeper keep(levels);
    if (!levels.FindKey({key, levelCode}))
        return;
    auto total = [&levels](const char *name) { return num(levels.FieldByName(name)); };
    auto set = [&line](const char *name, Fixed value) { put(line.FieldByName(name), value); };
    set("fMTan", total("fTKin"));
    set("fMGen", total("fTGen"));
    set("fSouTan", total("fTSouKin"));
    set("fMasTan", total("fTKake1"));
    set("fMasGen", total("fTKake2"));
    set("fMKake1", total("fTZei"));
    // The sixteen category amounts, in the order all three tables keep them.
    for (int slot = amountSlot(AmountCategory::Material, false); slot < AmountFieldCount; ++slot)
        set(LineAmountFields[slot], total(LevelAmountFields[slot]));
    engine::putFourDecimals(line.FieldByName("fTanStr"), total("fTNyukin"));
    set("fMKake4", total("fTKakeF1"));
    set("fMKake5", total("fTKakeF2"));
    set("fTeiTan", total("fTTeiKin"));
    set("fBuKin", total("fTKakeF1"));
    set("fKake", total("fTKakeF1"));
    set("fBuGen", total("fTKakeF2"));
}

namespace {

// The kind's rates and supply rate, which a line takes where it has none of its own.
constexpr std::pair<const char *, const char *> KindRates[]
    = {{"fRitsu1", "fRi1"}, {"fRitsu2", "fRi2"}, {"fHokyu", "fHokyu"}};

// A rate of the kind (kinds stands on it) that the line would take and its field does not hold
// refuses the line before anything of the kind or item is written, naming the field and the
// kind; own(lineField) is what the line will hold of its own (0: the kind's is taken).
template<class Own>
void refuseKindRates(DataSet &line, Table &kinds, int kind, Own own)
{
    // The text passed as the place, so that a refusal names the kind concerned.
    const QString place = QStringLiteral("品種ｺｰﾄﾞ %1").arg(kind);
    for (const auto &[lineName, kindName] : KindRates) {
        const Field &rate = kinds.FieldByName(kindName);
        // A null rate of the kind would not be copied, and a non-zero rate of the line's own takes
        // precedence, so neither case can cause a refusal.
        if (rate.IsNull() || !own(lineName).isZero())
            continue;
        if (const QString refused
            = FieldRuleRefusal(line.FieldByName(lineName), rate.Value(), place);
            !refused.isEmpty())
            throw DbError(refused, line.ErrorTableName());
    }
}

} // namespace

// Completes a line for an item code in stages: item master or class kind, kind defaults, then an
// automatic formula or else a composite one, and last the unit rule. A refused figure throws
// DbError before the first field is written. The outcome tells the caller whether the line is
// complete or the item is a set, which returns early.
ItemLineOutcome CompleteItemLine(TFrmDbm &dbm, const QString &key, int level, DataSet &line,
                                 int code, int formulaRow, const LineEntryRules &rules,
                                 bool compositePrices, bool keepFormulas, ItemLineHost &host)
{
    auto field = [&line](const char *name) -> Field & { return line.FieldByName(name); };
    Table &drv = dbm.TblDrv;
    // Nothing is written before the masters' figures are known to fit the line.
    const auto startWriting = [&] {
        field("fHikCD").SetValue(drv.FieldByName("fHikCD").Value());
        field("fHinsyu").SetAsInteger(0);
    };
    // The kind's rates the line will take, checked before anything is written.
    const auto checkKind = [&](int kind, auto own) {
        Table &kinds = dbm.TblHsy;
        OpenedTable openKinds(kinds);
        if (kinds.FindKey({kind}))
            refuseKindRates(line, kinds, kind, own);
    };
    // Stays 0 when the code's class is not found; otherwise it supplies the kind for codes without
    // an item record and is weighed in for those with one.
    int classKind = 0;
    {
        OpenedTable classes(dbm.TblHme);
        if (dbm.TblHme.FindKey({itemClassOf(code)}))
            classKind = dbm.TblHme.FieldByName("fHinsyu").AsInteger();
    }
    int chosenFactor = 0;
    Table &items = dbm.TblHin;
    OpenedTable openItems(items);
    if (items.FindKey({code})) {
        auto item = [&items](const char *name) -> Field & { return items.FieldByName(name); };
        // The unit price: the base the cover names, at the cover's rate, rounded as its prices.
        Fixed base;
        // Basis 1, 2 or 3 picks fTanka, fGenka or fTeika; another value leaves the base at zero
        // and so gives a zero price.
        switch (rules.priceBasis) {
        case 1:
            base = num(item("fTanka"));
            break;
        case 2:
            base = num(item("fGenka"));
            break;
        case 3:
            base = num(item("fTeika"));
            break;
        default:
            break;
        }
        // Each master figure is brought to the decimals the line's field keeps (the price at the
        // cover's rate and the quantity to the decimals and by the rounding the settings give);
        // one the field does not take even so is refused before anything of the item is
        // written, naming the field and the item.
        const QString place = QStringLiteral("品ｺｰﾄﾞ %1").arg(code);
        const auto brought = [&](const char *name, int rounding, int digits,
                                 const std::function<Fixed()> &compute) {
            Field &to = field(name);
            return BringComputed(to, ComputedAt(to, place, compute), rounding, place, digits);
        };
        // The cover's rate is a percentage: a base of 1200 at rate 80 gives 1200 * 80 / 100 = 960
        // before rounding. The tax-included price is computed from this rounded price, not from
        // the base.
        const Fixed price = brought("fMTan", rules.priceRounding, rules.priceDigits, [&] {
            return base * Fixed::fromInt(rules.priceRate) / Fixed::fromInt(100);
        });
        const Fixed taxIncluded = brought("fSouTan", rules.taxRounding, rules.priceDigits, [&] {
            return ApplyRate(rules.taxRounding, 4, rules.taxRate, price);
        });
        // A null cost counts as zero. The unrounded figure is kept apart because fMasGen receives
        // the master's cost as it stands, while fMGen gets the one brought to four decimals.
        const Fixed masterCost = item("fGenka").IsNull() ? Fixed() : num(item("fGenka"));
        const Fixed cost = brought("fMGen", -1, 4, [&] { return masterCost; });
        const Fixed listPrice = brought("fTeiTan", -1, 4, [&] { return num(item("fTeika")); });
        const Fixed count = num(item("fHinSu1"));
        // A zero master quantity becomes empty text: the check below then sees a null value, and
        // the line's present quantity is not overwritten later.
        const QString quantity = count.isZero()
            ? QString()
            : brought("fMSu", rules.quantityRounding, rules.quantityDigits, [&] {
                  return count;
              }).toString();
        const std::pair<const char *, QVariant> figures[]
            = {{"fMSu", count.isZero() ? QVariant() : QVariant(quantity)},
               {"fGSu", count.isZero() ? QVariant() : QVariant(quantity)},
               {"fRitsu1", item("fRi1").Value()},
               {"fRitsu2", item("fRi2").Value()}};
        // These values are copied without further computing, so they are checked here, ahead of
        // the first write; an empty answer means that the field takes the value.
        for (const auto &[name, value] : figures)
            if (const QString refused = FieldRuleRefusal(field(name), value, place);
                !refused.isEmpty())
                throw DbError(refused, line.ErrorTableName());
        checkKind(itemKindOf(item("fHinsyu").IsNull() ? 0 : item("fHinsyu").AsInteger(), classKind),
                  [&](const char *lineName) {
                      // The line does not hold the item's rates yet, so the rates it will own are
                      // read from the item through the same name pairs. A non-zero item rate means
                      // the kind's rate will not be used and need not fit.
                      for (const auto &[name, itemName] : KindRates)
                          if (qstrcmp(name, lineName) == 0)
                              return num(item(itemName));
                      return Fixed();
                  });
        // The item's figures and the kind's rates have passed by this point. Moving a write above
        // it could leave a half-filled line after a refusal.
        startWriting();
        field("fHinsyu").SetAsInteger(
            itemKindOf(item("fHinsyu").IsNull() ? 0 : item("fHinsyu").AsInteger(), classKind));
        field("fMei").SetAsString(item("fMei").AsString());
        field("fTani").SetAsString(item("fTani").AsString());

        put(field("fSouTan"), taxIncluded);
        put(field("fMTan"), price);

        put(field("fMasTan"), num(item("fTanka")));
        field("fRitsu1").SetValue(item("fRi1").Value());
        field("fRitsu2").SetValue(item("fRi2").Value());
        field("fHokyu").SetValue(item("fHokyu").Value());
        put(field("fMGen"), cost);
        put(field("fMasGen"), masterCost);
        put(field("fTeiTan"), listPrice);
        // The five factors must be in the line before one is chosen, because onlyFactor counts the
        // line's fields, not the item's.
        for (int n = 1; n <= 5; ++n)
            put(field(engine::FactorFields[n]),
                num(items.FieldByName(numberedName("fKake", n).constData())));

        // The factor in use: the default, else the one factor the item has, else the user's.
        int factor = rules.factorChoice;
        // With factors 2 and 4 set, onlyFactor gives 0 and the host asks; an answer of 4 goes into
        // chosenFactor too, so a composite formula later uses "R" without asking again. With a
        // default from the settings chosenFactor stays 0, and the formula picks its own factor.
        if (factor == 0) {
            factor = onlyFactor(line);
            if (factor == 0)
                factor = host.ChooseLineFactor();
            chosenFactor = factor;
        }
        // An answer outside 1 to 5 falls back to factor 1 for the line but clears chosenFactor, so
        // a composite formula containing "T" still settles the factor itself.
        if (factor < 1 || factor > 5) {
            factor = 1;
            chosenFactor = 0;
        }
        if (const Field &k = items.FieldByName(numberedName("fKake", factor).constData());
            !k.IsNull())
            put(field("fKake"), num(k));
        field("fKake1").SetAsInteger(factor);
        field("fHinban").SetAsString(item("fHinban").AsString());

        // A set item ends here with its names, prices and factors written, but without picture,
        // quantity, kind defaults or formulas. The lookup of member 1 decides which of the two
        // outcomes is returned.
        if (item("fSetFlg").AsString() == u"1") {
            OpenedTable sets(dbm.TblSet);
            return dbm.TblSet.FindKey({code, 1}) ? ItemLineOutcome::SetItem
                                                 : ItemLineOutcome::SetWithoutMembers;
        }

        field("fURL").SetAsString(item("fURL").AsString());
        CopyItemPicture(line, items);
        field("fTiiki").SetAsString(item("fTiiki").AsString());
        field("fExpCD1").SetAsString(item("fExpCD1").AsString());
        field("fExpCD2").SetAsString(item("fExpCD2").AsString());
        // fHinSu records the master quantity as it is, even zero, whereas fMSu and fGSu take the
        // rounded one and only when it is not zero.
        put(field("fHinSu"), num(item("fHinSu1")));
        if (!count.isZero()) {
            field("fMSu").SetAsString(quantity);
            field("fGSu").SetAsString(quantity);
        }
    } else {
        // Without an item record the rates are about to be set to zero, so each rate the kind has
        // will be taken and must fit; hence own answers zero for each name.
        checkKind(classKind, [](const char *) { return Fixed(); });
        startWriting();
        field("fHinsyu").SetAsInteger(classKind);
        // Prices, factors and rates go to zero rather than keeping the figures of the code entered
        // before.
        for (const char *name :
             {"fSouTan", "fTeiTan", "fMTan", "fMasTan", "fMGen", "fMasGen", "fKake", "fMKake1",
              "fMKake2", "fMKake3", "fMKake4", "fMKake5", "fRitsu1", "fRitsu2", "fHokyu"})
            put(field(name), Fixed());
        field("fKake1").SetAsInteger(rules.factorChoice == 0 ? 1 : rules.factorChoice);
    }

    // The kind's defaults.
    const int kind = field("fHinsyu").AsInteger();
    Table &kinds = dbm.TblHsy;
    OpenedTable openKinds(kinds);
    // On success the kind table still stands on this kind, which the factor names read below rely
    // on. An unknown kind leaves those names untouched.
    if (ApplyKindRates(line, kinds, kind)) {
        for (int n = 1; n <= 5; ++n)
            field(numberedName("fKaMei", n).constData())
                .SetAsString(kinds.FieldByName(numberedName("fKakeMei", n).constData()).AsString());
        const int factor = field("fKake1").AsInteger();
        if (factor >= 1 && factor <= 5)
            field("fKaMei0").SetAsString(
                kinds.FieldByName(numberedName("fKakeMei", factor).constData()).AsString());
    }

    // An automatic formula of the kind and code.
    bool formula = false;
    {
        Table &kis = dbm.TblKis;
        OpenedTable openKis(kis);
        // A formula stored for this exact kind and code takes precedence: once found, the
        // composite formula is not tried. The line kind changes only if the record names one of
        // the two formula kinds.
        if (kis.FindKey({kind, code})) {
            formula = true;
            dbm.EvalKisFormula(key, level, line, formulaRow);
            const int keiKu = kis.FieldByName("fKeiKu").AsInteger();
            if (keiKu == int(LineKind::AutoFormula) || keiKu == int(LineKind::Formula))
                field("fGyoKu").SetAsInteger(keiKu);
        }
    }

    // Else a composite formula of the kind.
    if (!formula && compositePrices && kinds.FindKey({kind}))
        applyCompositeFormula(dbm, key, line, kinds.FieldByName("fFTanCD").AsString().toInt(),
                              chosenFactor, rules, keepFormulas, host);

    // A unit of "式" is one whole when the settings say so.
    QString unit = field("fTani").AsString();
    // Leading blanks, half-width or full-width, are dropped for the comparison only; the stored
    // unit keeps them.
    while (unit.startsWith(u' ') || unit.startsWith(u'　'))
        unit.remove(0, 1);
    if (unit == u"式" && drv.FieldByName("fTaniMd").AsString() == u"2") {
        // Done last, so it replaces the quantity taken from the item master.
        field("fMSu").SetAsString(QStringLiteral("1"));
        field("fGSu").SetAsString(QStringLiteral("1"));
    }
    return ItemLineOutcome::Completed;
}

// Checks the kind's rates against what the line holds now and throws DbError when one does not
// fit. An unknown kind passes, and the kind table returns to its former position.
void CheckKindRates(DataSet &line, Table &kinds, int kind)
{
    engine::CursorKeeper keep(kinds);
    if (kinds.FindKey({kind}))
        refuseKindRates(line, kinds, kind,
                        [&line](const char *name) { return num(line.FieldByName(name)); });
}

bool ApplyKindRates(DataSet &line, Table &kinds, int kind)
{
    // An unknown kind sets both rates to zero, even where the line had its own, and leaves fHokyu
    // alone; the false result tells the caller there are no kind defaults to copy.
    if (!kinds.FindKey({kind})) {
        put(line.FieldByName("fRitsu1"), Fixed());
        put(line.FieldByName("fRitsu2"), Fixed());
        return false;
    }
    // All rates are checked before the first is filled in, so a refusal leaves the line's rates
    // unchanged.
    CheckKindRates(line, kinds, kind);
    auto fill = [&](const char *lineName, const char *kindName) {
        const Field &k = kinds.FieldByName(kindName);
        // Zero counts as "no rate of its own": a line at 0 takes the kind's 12.5, a line at 8
        // keeps 8. A null rate of the kind is not copied.
        if (!k.IsNull() && num(line.FieldByName(lineName)).isZero())
            line.FieldByName(lineName).SetValue(k.Value());
    };
    fill("fRitsu1", "fRi1");
    fill("fRitsu2", "fRi2");
    fill("fHokyu", "fHokyu");
    return true;
}

void CopyItemPicture(DataSet &line, const DataSet &items)
{
    // The cast is there because FieldByName is called on a non-const DataSet; the item is merely
    // read.
    const Field &picture = const_cast<DataSet &>(items).FieldByName("fImage");
    // Clearing on a null picture keeps the image of a previously entered item from staying on the
    // line.
    if (picture.IsNull())
        line.FieldByName("fImage").Clear();
    else
        line.FieldByName("fImage").SetAsBytes(picture.AsBytes());
}

// ---- Other fields of a line ---------------------------------------------------------------

std::optional<int> TypedNameCode(const QString &text, int codeEntryMode)
{
    // Up to three digits in entry mode 0 count as a code: "12" gives 12, while "1234" or " 12"
    // stays ordinary text, as the text is not trimmed.
    if (codeEntryMode != 0 || text.isEmpty() || text.size() > 3 || !isDigits(text))
        return std::nullopt;
    return text.toInt();
}

// Any all-digit text counts as a unit code; there is no entry mode or length limit as there is for
// names.
std::optional<int> TypedUnitCode(const QString &text)
{
    if (text.isEmpty() || !isDigits(text))
        return std::nullopt;
    return text.toInt();
}

// Gives empty text for an unknown code, which the caller cannot tell from a master entry whose
// name is empty.
QString MasterName(Table &master, int code)
{
    OpenedTable open(master);
    return master.FindKey({code}) ? master.FieldByName("fMei").AsString() : QString();
}

// ---- Storing a line ------------------------------------------------------------------------

bool RelinkLevelRows(TFrmDbm &dbm, Table &levels, const QString &key, int shownLevel, int oldCode,
                     int newCode)
{
    // An unchanged code needs no relinking; going on would detach the level and attach it again.
    if (oldCode == newCode)
        return false;
    engine::CursorKeeper keep(levels);
    bool changed = false;
    bool detached = false;
    bool reattached = false;
    // The old level's row is kept and only detached, with flag 0 and 1000 in fOKouNo, so its data
    // is still there if the number is entered again. Replacing code 5 by 7 on shown level 2
    // detaches row 5 and gives row 7 flag 1 and fOKouNo 2.
    if (isLevelRowCode(oldCode)) {
        if (levels.FindKey({key, oldCode})) {
            levels.Edit();
            levels.FieldByName("fFLG").SetAsInteger(0);
            levels.FieldByName("fOKouNo").SetAsInteger(1000);
            levels.Post();
            detached = true;
        }
        // Reported as a change even if the level had no row of its own.
        changed = true;
    }
    if (isLevelRowCode(newCode)) {
        // An existing row is taken up again with its contents; otherwise a new one is added with
        // just its key, flag and link.
        if (levels.FindKey({key, newCode})) {
            levels.Edit();
            reattached = true;
        } else {
            levels.Append();
            levels.FieldByName("fMisNo").SetAsString(key);
            levels.FieldByName("fKouNo").SetAsInteger(newCode);
        }
        levels.FieldByName("fFLG").SetAsInteger(1);
        levels.FieldByName("fOKouNo").SetAsInteger(shownLevel);
        levels.Post();
        changed = true;
    }
    // The child flags follow once both rows are posted. A newly appended level gets no such call;
    // only an existing row that was attached again does.
    if (detached)
        dbm.SetChildFlags(key, oldCode, 0);
    if (reattached)
        dbm.SetChildFlags(key, newCode, 1);
    return changed;
}

bool FillFirstLineOfLevel(Table &lines, Table &settings, const QString &key, int levelCode,
                          const QString &name)
{
    // fKouRen decides how a level's first line follows its name: "2" leaves the lines alone and
    // returns false, "0" also renames an existing name line, and other values merely add a missing
    // first line. The settings table must already stand on its record.
    const QString follows = settings.FieldByName("fKouRen").AsString();
    if (follows == u"2")
        return false;
    if (lines.FindKey({key, levelCode, 1})) {
        // The name is replaced only if row 1 still carries the LevelName code, so a first line the
        // user has used for something else is not overwritten.
        if (follows == u"0"
            && lines.FieldByName("fHinCD").AsString()
                == QString::number(int(SpecialLineCode::LevelName))) {
            lines.Edit();
            lines.FieldByName("fMei").SetAsString(name);
            lines.Post();
        }
        return true;
    }
    lines.Append();
    lines.FieldByName("fMisNo").SetAsString(key);
    lines.FieldByName("fKouNo").SetAsInteger(levelCode);
    lines.FieldByName("fGyoNo").SetAsInteger(1);
    lines.FieldByName("fHinCD").SetAsString(QString::number(int(SpecialLineCode::LevelName)));
    lines.FieldByName("fMei").SetAsString(name);
    for (const char *zero : {"fMSu", "fGSu", "fMTan", "fMGen", "fKin"})
        lines.FieldByName(zero).SetAsString(QStringLiteral("0"));
    lines.FieldByName("fGyoKu").SetAsInteger(int(LineKind::LevelName));
    lines.FieldByName("fHikCD").SetValue(settings.FieldByName("fHikCD").Value());
    // Fills the remaining null numbers with zero before the new row is posted.
    engine::zeroNullNumbers(lines);
    lines.Post();
    return true;
}

// Moves the line stored under row 0 to its place, after shifting the rows from there on down by
// one. With rows 1 to 4 and at = 3, row 4 becomes 5, row 3 becomes 4, and row 0 becomes 3.
void NumberInsertedLine(Table &lines, const QString &key, int level, int at)
{
    int last = 0;
    // The range limits the table to this level, so Last() finds its highest row number; an empty
    // level leaves it at 0.
    lines.SetRange({key, level}, {key, level});
    if (!lines.IsEmpty()) {
        lines.Last();
        last = lines.FieldByName("fGyoNo").AsInteger();
    }
    // Counts down from the last row, so each new number is already free; counting up would give
    // two rows the same key. Missing numbers are skipped, and the row > 0 test keeps the waiting
    // row 0 out of the shift.
    for (int row = last; row >= at && row > 0; --row) {
        if (!lines.FindKey({key, level, row}))
            continue;
        lines.Edit();
        lines.FieldByName("fGyoNo").SetAsInteger(row + 1);
        lines.Post();
    }
    if (lines.FindKey({key, level, 0})) {
        lines.Edit();
        lines.FieldByName("fGyoNo").SetAsInteger(at);
        lines.Post();
    }
    // The range is lifted at the end so that the table shows its other levels again.
    lines.CancelRange();
}
