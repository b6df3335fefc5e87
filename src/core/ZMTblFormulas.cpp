// Unit-price formulas: composite unit prices (Z9FUK.DB) over the values of one line, and
// automatically calculated items (Z9KIS.DB) over the totals of the lines above them.

#include "core/FieldRules.h"
#include "core/ZMTblEngine.h"
#include "core/myLib50.h"

#include <QRegularExpression>

#include <cmath>
#include <functional>

using namespace engine;

namespace {

using LetterValue = std::function<double(char letter)>;

// A factor of a formula: a number, a letter of the formula's language, or "Z" and the index
// of an evaluated group; a sign written before a letter or a group belongs to it.
double formulaFactorValue(QStringView factor, const LetterValue &letter,
                          std::span<const double> groups)
{
    QStringView text = factor.trimmed();
    double sign = 1;
    // A sign is split off only when a letter follows it: "-A" becomes sign -1 and "A", while "-3"
    // stays whole and goes to ParseFactorNumber with its sign.
    if (text.size() > 1 && (text[0] == u'+' || text[0] == u'-') && text[1].isLetter()) {
        sign = text[0] == u'-' ? -1 : 1;
        text = text.mid(1);
    }
    if (text.isEmpty() || !text[0].isLetter())
        return ParseFactorNumber(factor);
    // "Z" alone falls through to the letter lookup, which neither formula kind defines, so it is
    // refused there.
    if (text[0] == u'Z' && text.size() > 1) {
        bool ok = false;
        const uint g = text.mid(1).toUInt(&ok);
        // Group indexes start at 0: with two groups evaluated, Z0 and Z1 are accepted and Z2 is
        // refused instead of reading past the span.
        if (!ok || g >= groups.size())
            throw NumberError::notANumber(factor);
        return sign * groups[g];
    }
    // One capital letter from A to Z is accepted, so the cast to char below loses nothing;
    // lower-case letters are refused.
    if (text.size() != 1 || text[0] < u'A' || text[0] > u'Z')
        throw NumberError::notANumber(factor);
    return sign * letter(char(text[0].unicode()));
}

// A formula without parentheses. A division by zero shows its warning and the formula
// yields 0 at once.
double evalFlat(QStringView text, const LetterValue &letter, std::span<const double> groups,
                const std::function<void()> &divisionByZero)
{
    return EvalFlat(
        text, [&](QStringView f) { return formulaFactorValue(f, letter, groups); },
        [&] {
            divisionByZero();
            return 0.0;
        });
}

// The factor letters and their numbers.
constexpr char FormulaFactorLetters[] = {'C', 'D', 'Q', 'R', 'S'};

// Numbers start at 1 to match the indexes of FactorFields: C gives 1, Q gives 3, S gives 5. 0
// means the letter is no factor letter.
int factorNumberOf(char letter)
{
    for (int n = 0; n < 5; ++n) {
        if (FormulaFactorLetters[n] == letter)
            return n + 1;
    }
    return 0;
}

// Replaces every T by the letter of the chosen factor, so factor must be 1 to 5; with factor 3,
// "A*T" becomes "A*Q". The copy is changed, not the caller's formula.
QString withChosenFactor(QString formula, int factor)
{
    return formula.replace(u'T', QChar::fromLatin1(FormulaFactorLetters[factor - 1]));
}

double realOf(DataSet &line, const char *name)
{
    return realNum(line.FieldByName(name)).toDouble();
}

double textOf(DataSet &line, const char *name)
{
    return textNum(line.FieldByName(name).AsString()).toDouble();
}

// A labour price of the cover; an empty one is refused like any text that is no number.
double labourPrice(const std::array<QString, 5> &prices, int index)
{
    return Fixed::parse(prices[index]).toDouble();
}

} // namespace

// Rounds a formula's result to a power of ten. A digit given with the formula decides the power; a
// blank one leaves it to the price bands of the settings. Throughout, d = -1 stands for rounding
// to the settings' unit-price decimals instead.
Fixed TFrmDbm::roundFormulaResult(double value, QStringView digit, const CoverRules &cover,
                                  const EngineSettings &settings)
{
    const Fixed v = Fixed::fromDouble(value);
    int d = -1;
    if (!digit.trimmed().isEmpty()) {
        // Only the first character counts. digitValue gives -1 for a character that is no digit,
        // which must be refused here, or it would pass for the "use the decimals" case below.
        d = digit.trimmed()[0].digitValue();
        if (d < 0)
            throw NumberError::notANumber(digit.toString());
    } else {
        d = PriceBandDigits(v);
    }
    if (d < 0)
        return RoundValue(cover.priceRounding, settings.tanSyo, v);
    // Dividing, rounding to whole units and multiplying back rounds to the power of ten: with d =
    // 2, 1234 becomes 12.34, then 12 or 13 by the cover's rounding kind, then 1200 or 1300. With d
    // = 0 the unit is 1 and the result is a whole number.
    Fixed unit = Fixed::fromInt(1);
    for (int i = 0; i < d; ++i)
        unit *= Fixed::fromInt(10);
    return RoundValue(cover.priceRounding, 0, v / unit) * unit;
}

// ---- Composite unit prices -----------------------------------------------------------------

Fixed TFrmDbm::EvalFukFormula(const QString &key, DataSet &line, const QString &formula,
                              QStringView roundingDigit, int source, int &factorNumber)
{
    // An empty formula yields zero before a table is opened, and factorNumber keeps the value the
    // caller gave it.
    if (formula.isEmpty())
        return Fixed();
    EngineOp op(engineDepth_, nullptr);
    TableUse ken(TblKen, op.outermost(), false);
    CoverRules cover;
    readCover(key, cover);
    const EngineSettings settings = readSettings();
    // Stays 0 when the formula reads no factor letter; otherwise EvalFukTerm sets it to the number
    // of the letter it read last.
    factorNumber = 0;
    // EvalGroups hands over pieces of the formula together with the group values they may refer to
    // as Z and an index. Rounding waits until the whole formula is evaluated.
    const double value
        = EvalGroups(formula, u'Z', [&](QStringView text, std::span<const double> g) {
              return EvalFukTerm(text, line, cover, settings, source, g, factorNumber);
          });
    return roundFormulaResult(value, roundingDigit, cover, settings);
}

double TFrmDbm::EvalFukTerm(QStringView text, DataSet &line, const CoverRules &cover,
                            const EngineSettings &settings, int source,
                            std::span<const double> groups, int &factorNumber)
{
    // Source 0 takes the master values, 1 the master value unless it is 0, 2 the line's own.
    auto chosen = [&](double master, double own) {
        // With source 1, a master value of 0 counts as absent: master 0 and own 1200 give 1200.
        // Both values are read from the line before this choice is made, whichever one is used.
        return source == 0 || (source == 1 && master != 0) ? master : own;
    };
    const LetterValue letter = [&](char c) -> double {
        switch (c) {
        case 'A': {
            const Fixed price
                = Fixed::fromDouble(chosen(realOf(line, "fMasTan"), textOf(line, "fMTan")));
            // The price rate is applied and the result rounded before the formula uses it, so the
            // formula works on an already rounded price: 1250 at a rate of 80 enters as 1000.
            return RoundValue(cover.priceRounding, settings.tanSyo,
                              price * Fixed::fromInt(cover.priceRate) / Fixed::fromInt(100))
                .toDouble();
        }
        case 'B':
            return chosen(realOf(line, "fMasGen"), textOf(line, "fMGen"));
        case 'C':
        case 'D':
        case 'Q':
        case 'R':
        case 'S': {
            const int n = factorNumberOf(c);
            // Tells the caller of EvalFukFormula which factor was used. It is set even when the
            // value then comes from fKake.
            factorNumber = n;
            return chosen(realOf(line, FactorFields[n]), realOf(line, "fKake"));
        }
        case 'E':
        case 'F':
        case 'G':
        case 'H':
        case 'I':
            return labourPrice(cover.labourPrices, c - 'E');
        case 'J':
            // The field holds a percentage: 15 enters the formula as 0.15.
            return realOf(line, "fRitsu1") / 100;
        case 'K':
            return realOf(line, "fRitsu2") / 100;
        case 'L':
            return settings.flSu1.toDouble();
        case 'M':
            return settings.fmSu1.toDouble();
        case 'U':
            return realOf(line, "fHokyu");
        case 'V':
            return realOf(line, "fTeiTan");
        // T is refused here too, since composite formulas have no step that replaces it by a
        // chosen factor.
        default:
            throw NumberError::notANumber(QString(QChar::fromLatin1(c)));
        }
    };
    return evalFlat(text, letter, groups,
                    [&] { Warn(QStringLiteral("ぜろで割ろうとした"), false, false); });
}

// ---- Automatically calculated items --------------------------------------------------------

// The range of lines an automatic item totals (the current Z9KIS.DB row).
struct TFrmDbm::KisRange {
    int syuTai = 0; // 1 codes, 2 material, 3 expenses, 4 labour
    int kindFirst = 0;
    int kindLast = 0;
    std::array<std::optional<qint64>, 4> codes; // fHinS1, fHinE1, fHinS2, fHinE2
    bool withSubLevels = false; // fKeiKu2 2: level rows bring their level's lines

    // Copies what is needed from the current row, so the recursive summing over sublevels works
    // from one fixed range and does not depend on where the Z9KIS.DB cursor stands.
    explicit KisRange(DataSet &kis)
    {
        auto f = [&](const char *name) -> Field & { return kis.FieldByName(name); };
        syuTai = intOf(f("fSyuTai"));
        kindFirst = intOf(f("fHSyuS"));
        kindLast = intOf(f("fHSyuE"));
        const char *names[] = {"fHinS1", "fHinE1", "fHinS2", "fHinE2"};
        for (int i = 0; i < 4; ++i) {
            // A null bound stays empty rather than becoming 0, so holds can tell a missing bound
            // from a code of 0.
            if (!f(names[i]).IsNull())
                codes[i] = f(names[i]).AsInteger();
        }
        withSubLevels = intOf(f("fKeiKu2")) == 2;
    }

    // Takes the line's item kind code (hinsyu), not its LineKind, along with its item code.
    bool holds(int kind, qint64 code, const EngineSettings &settings) const
    {
        auto within = [&](int pair) {
            // A pair counts only when both of its bounds are there; the bounds themselves are
            // included.
            return codes[2 * pair] && codes[2 * pair + 1] && *codes[2 * pair] <= code
                && code <= *codes[2 * pair + 1];
        };
        switch (syuTai) {
        case 1:
            // The kind must lie in its range and the code in at least one of the two pairs, so a
            // row with neither pair complete totals nothing.
            return kindFirst <= kind && kind <= kindLast && (within(0) || within(1));
        case 2:
            return kind < 9900;
        case 3:
            // Takes kinds from 9900 up whatever their code, so lines that case 4 takes as labour
            // are included here as well.
            return kind >= 9900;
        case 4:
            // These are the two code pairs that costCategory assigns to the labour column; the two
            // places must agree.
            return kind >= 9900
                && ((settings.bunS[1] <= code && code <= settings.bunE[1])
                    || (settings.bunS[2] <= code && code <= settings.bunE[2]));
        default:
            return false;
        }
    }
};

// For callers that have not read the cover or settings. TblKis must already stand on the item's
// row. Without a cover the line is left unchanged. RecalcLevelLines calls the inner overload
// directly, so that cover and settings are read once for all its lines.
void TFrmDbm::EvalKisFormula(const QString &key, int level, DataSet &line, int row)
{
    EngineOp op(engineDepth_, nullptr);
    TableUse ken(TblKen, op.outermost(), false);
    CoverRules cover;
    if (!readCover(key, cover))
        return;
    evalKisFormula(key, level, line, row, cover, readSettings());
}

// Fills the unit price, cost and fSouTan of the line from the current TblKis row. The line is not
// posted here: RecalcLevelLines puts it into edit mode before the call and posts it afterwards.
void TFrmDbm::evalKisFormula(const QString &key, int level, DataSet &line, int row,
                             const CoverRules &cover, const EngineSettings &settings)
{
    const QString priceFormula = TblKis.FieldByName(QStringLiteral("fSiki1")).AsString();
    const QString costFormula = TblKis.FieldByName(QStringLiteral("fSiki2")).AsString();

    // The chosen factor T: the only factor the line has, or the user's choice among several.
    int factor = 1;
    // One choice serves both formulas. When both contain T, the price formula is the one shown to
    // the user.
    const QString withT = priceFormula.contains(u'T') ? priceFormula
        : costFormula.contains(u'T')                  ? costFormula
                                                      : QString();
    if (!withT.isEmpty()) {
        std::vector<int> set;
        for (int n = 1; n <= 5; ++n) {
            if (realOf(line, FactorFields[n]) != 0)
                set.push_back(n);
        }
        // With no factor set, or several but no Host to ask, factor stays 1 and T becomes C.
        if (set.size() == 1) {
            factor = set.front();
        } else if (set.size() > 1 && Host) {
            EngineHost::FactorChoice choice;
            choice.kind = intOf(line.FieldByName(QStringLiteral("fHinsyu")));
            choice.code = line.FieldByName(QStringLiteral("fHinCD")).AsString();
            choice.itemCode = lineCode(choice.code);
            choice.source = &line == &TblMei4 ? 4 : 0;
            choice.name = line.FieldByName(QStringLiteral("fMei")).AsString();
            // The choice counts factors from 0 while FactorFields counts from 1.
            for (int n = 1; n <= 5; ++n)
                choice.factors[n - 1] = line.FieldByName(FactorFields[n]).AsString();
            choice.message1
                = QStringLiteral("設定された式に選択歩掛があります。歩掛を選択してください。");
            choice.message2 = QStringLiteral("式：") + withT;
            const int picked = Host->ChooseFactor(choice);
            // An answer outside 1 to 5 falls back to the first factor, which keeps the index in
            // withChosenFactor within its array.
            factor = picked >= 1 && picked <= 5 ? picked : 1;
        }
    }

    KisTotals totals {};
    static const QRegularExpression totalLetters(QStringLiteral("[KLMNOP]"));
    // The lines above are read and summed only when a formula uses one of the letters K to P;
    // otherwise the totals stay zero and are not looked at.
    if (priceFormula.contains(totalLetters) || costFormula.contains(totalLetters)) {
        std::set<int> visited;
        sumKisRanges(key, level, totals, row, KisRange(TblKis), cover, settings, visited);
    }

    auto evaluate = [&](const QString &formula, const char *digitField) {
        // An empty formula is evaluated as "0", so its field is set to 0 instead of keeping an
        // earlier figure.
        const QString text
            = withChosenFactor(formula.isEmpty() ? QStringLiteral("0") : formula, factor);
        const double value = EvalGroups(text, u'Z', [&](QStringView t, std::span<const double> g) {
            return EvalKisTerm(t, line, cover, totals, g);
        });
        return roundFormulaResult(value, TblKis.FieldByName(digitField).AsString(), cover,
                                  settings);
    };
    // A formula's figure is brought to the decimals its field keeps by the cover's price
    // rounding; one the line does not hold refuses before anything is written, naming the field
    // and the line.
    const QString place = LinePlace(level, row);
    const Fixed price = BringComputed(line.FieldByName(QStringLiteral("fMTan")),
                                      evaluate(priceFormula, "fMaru1"), cover.priceRounding, place);
    const Fixed cost = BringComputed(line.FieldByName(QStringLiteral("fMGen")),
                                     evaluate(costFormula, "fMaru2"), cover.priceRounding, place);
    put(line.FieldByName(QStringLiteral("fMTan")), price);
    // fSouTan derives from the price just computed, so it must be rewritten whenever fMTan is.
    put(line.FieldByName(QStringLiteral("fSouTan")),
        ApplyRate(cover.taxRounding, settings.tanSyo, cover.taxRate, price));
    put(line.FieldByName(QStringLiteral("fMGen")), cost);
}

// Unlike in composite formulas, A and B are the plain master values, a factor letter has no
// fallback to fKake, and J is the cover's price rate.
double TFrmDbm::EvalKisTerm(QStringView text, DataSet &line, const CoverRules &cover,
                            const KisTotals &totals, std::span<const double> groups)
{
    const LetterValue letter = [&](char c) -> double {
        switch (c) {
        case 'A':
            return realOf(line, "fMasTan");
        case 'B':
            return realOf(line, "fMasGen");
        case 'V':
            return realOf(line, "fTeiTan");
        case 'C':
        case 'D':
        case 'Q':
        case 'R':
        case 'S':
            return realOf(line, FactorFields[factorNumberOf(c)]);
        case 'E':
        case 'F':
        case 'G':
        case 'H':
        case 'I':
            return labourPrice(cover.labourPrices, c - 'E');
        case 'J':
            // Dividing by 100.0 keeps the fraction: a rate of 80 gives 0.8, where whole-number
            // division would give 0.
            return cover.priceRate / 100.0;
        case 'K':
        case 'L':
        case 'M':
        case 'N':
        case 'O':
        case 'P':
            // K is slot 0 and P slot 5, the same order as the enum in sumKisRanges; changing one
            // means changing the other.
            return totals[c - 'K'].toDouble();
        default:
            throw NumberError::notANumber(QString(QChar::fromLatin1(c)));
        }
    };
    return evalFlat(text, letter, groups,
                    [&] { Warn(QStringLiteral("0 による除算."), false, false); });
}

// Adds to the totals as they come in, so the caller must clear them first. The range is taken from
// the row TblKis stands on.
void TFrmDbm::SumKisRanges(const QString &key, int level, KisTotals &totals, int stopRow)
{
    EngineOp op(engineDepth_, nullptr);
    TableUse ken(TblKen, op.outermost(), false);
    CoverRules cover;
    if (!readCover(key, cover))
        return;
    std::set<int> visited;
    sumKisRanges(key, level, totals, stopRow, KisRange(TblKis), cover, readSettings(), visited);
}

void TFrmDbm::sumKisRanges(const QString &key, int level, KisTotals &totals, int stopRow,
                           const KisRange &range, const CoverRules &cover,
                           const EngineSettings &settings, std::set<int> &visited)
{
    enum { K, L, M, N, O, P };
    // The set is shared by the whole recursion; a level already entered is not entered again,
    // which ends the walk when levels refer to each other in a circle.
    visited.insert(level);
    const int rounding = cover.amountRounding;
    for (const LineValues &line : readLines(key, level)) {
        // The line at stopRow is itself excluded, so an automatic item never totals itself: for
        // row 12 the sum ends before 12. Breaking off relies on the lines coming in row order. 0
        // means the whole level.
        if (stopRow > 0 && line.row >= stopRow)
            break;
        const Fixed mSu = textNum(line.mSu);
        const Fixed gSu = textNum(line.gSu);
        if (isLevelRowCode(line.code)) {
            if (!range.withSubLevels)
                continue;
            if (!visited.count(line.code)) {
                // The sublevel is summed on its own from zero, through all its rows, and then
                // multiplied by the quantities of the row that stands for it.
                KisTotals t {};
                sumKisRanges(key, line.code, t, 0, range, cover, settings, visited);
                totals[K] += roundAmount(rounding, mSu * t[K]);
                // The cost total follows the same quantity rule as line costs: the cost quantity
                // when gSyori is 1, otherwise the estimate quantity. Only the amounts K and L are
                // rounded; quantities and factor products keep their decimals.
                totals[L] += roundAmount(rounding, (settings.gSyori == 1 ? gSu : mSu) * t[L]);
                totals[M] += mSu * t[M];
                totals[N] += gSu * t[N];
                totals[O] += mSu * t[O];
                totals[P] += gSu * t[P];
            }
        }
        if (line.hinsyu < 1 || !(line.kind <= 3 || line.kind == int(LineKind::PriceText)))
            continue;
        if (!range.holds(line.hinsyu, line.code, settings))
            continue;
        // Price-text lines contribute quantities and factor products but no amounts.
        if (line.kind <= 3) {
            totals[K] += textNum(line.kin);
            totals[L] += line.amount[1];
        }
        // With an estimate quantity of 10 and a factor of 0.25, M grows by 2.5 and O by 10; N and
        // P do the same with the cost quantity.
        totals[M] += mSu * line.kake;
        totals[N] += gSu * line.kake;
        totals[O] += mSu;
        totals[P] += gSu;
    }
}
