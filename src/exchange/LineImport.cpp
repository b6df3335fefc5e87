/*
 * Reads comma-separated lines of a Shift-JIS file and appends them to one level of Z9MEISAI.DB.
 * ImportLines checks the bytes and the line limit first, then takes the chosen file lines one by
 * one inside a single RunAsOneOperation: SplitLine cuts a line into items, NormalizeNumber turns
 * figures into plain decimal text, and ImportWarning fits them to their fields and collects what
 * was changed. Prices, amounts and factor products are worked out on each record before it is
 * posted, and the level is recalculated once after the last one. A refusal leaves as
 * LineImportFailed, thrown through the operation.
 */
#include "exchange/LineImport.h"

#include "core/Fixed.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "exchange/CommaText.h"
#include "exchange/ImportWarning.h"
#include "exchange/TextLines.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/text/Cp932.h"

#include <algorithm>

namespace lineimport {

namespace {

// The text fields that hold numbers.
bool isNumberText(const QString &field)
{
    // These go through NormalizeNumber whatever type the table gives them; ImportLines adds the
    // fields whose data type is numeric by itself.
    for (const char *name : {"fMSu", "fGSu", "fMTan", "fMGen", "fKin", "fHinCD"}) {
        if (field == QLatin1StringView(name))
            return true;
    }
    return false;
}

// Tells whether dropped digits changed the figure: false for "000" and for no digits, true for
// "050".
bool nonZero(QStringView digits)
{
    return std::any_of(digits.begin(), digits.end(), [](QChar c) { return c != u'0'; });
}

// The text as a whole number from low to high, both included, else the fallback. Empty text,
// "12.5" and a number beyond int fail toInt and so give the fallback too.
int wholeIn(const QString &text, int low, int high, int otherwise)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n >= low && n <= high ? n : otherwise;
}

} // namespace

// The fields a file column can be assigned to, with their labels. ImportLines looks up each of
// them in the table and sets its label as the display label, so a name added here must exist in
// Z9MEISAI.DB. The list is built on the first call and shared by reference.
const QList<LineField> &LineFields()
{
    static const QList<LineField> fields {
        {"fHinCD", "コード"},
        {"fHinsyu", "品種"},
        {"fHinban", "品番"},
        {"fMei", "名称"},
        {"fMSu", "見積数"},
        {"fGSu", "原価数"},
        {"fTani", "単位"},
        {"fKake", "歩掛"},
        {"fMTan", "単価"},
        {"fMasTan", "ﾏｽﾀ単価"},
        {"fMGen", "原価"},
        {"fMasGen", "ﾏｽﾀ原価"},
        {"fMKake1", "ﾏｽﾀ歩掛1"},
        {"fMKake2", "ﾏｽﾀ歩掛2"},
        {"fBikou", "備考"},
        {"fRitsu1", "率1"},
        {"fRitsu2", "率2"},
        {"fURL", "URL"},
        {"fSouTan", "税込単価"},
        {"fDate", "日付"},
        {"fMKake3", "ﾏｽﾀ歩掛3"},
        {"fMKake4", "ﾏｽﾀ歩掛4"},
        {"fMKake5", "ﾏｽﾀ歩掛5"},
        {"fTiiki", "単価地域名"},
        {"fHokyu", "補給率"},
        {"fBikou2", "備考２"},
        {"fKaMei0", "歩掛名称"},
        {"fKaMei1", "ﾏｽﾀ歩掛名称１"},
        {"fKaMei2", "ﾏｽﾀ歩掛名称２"},
        {"fKaMei3", "ﾏｽﾀ歩掛名称３"},
        {"fKaMei4", "ﾏｽﾀ歩掛名称４"},
        {"fKaMei5", "ﾏｽﾀ歩掛名称５"},
        {"fExpCD1", "外部ｺｰﾄﾞ1"},
        {"fExpCD2", "外部ｺｰﾄﾞ2"},
        {"fTeiTan", "定価"},
    };
    return fields;
}

// The items of one line, numbered from 1 by the callers' positions. An empty line has no items, so
// no position reads anything from it.
QStringList SplitLine(QStringView line, bool quoted)
{
    if (line.isEmpty())
        return {};
    // Quoted items as the estimate text export writes them (a doubled quote stands for one).
    QStringList items = quoted ? commatext::splitCsv(line) : line.toString().split(u',');
    // A comma at the very end closes the last item and opens no new one: "a,b," gives two items.
    // Only one is dropped, so "a,," still gives "a" and an empty item. A quoted empty item at the
    // end stays, because the line then ends in a quote.
    if (items.size() > 1 && items.back().isEmpty() && line.endsWith(u','))
        items.removeLast();
    return items;
}

// Turns a figure as written into plain decimal text with at most three decimals, cut and not
// rounded: "-1,234.5678" gives "-1234.567" and sets cut. Reading ends at the first character that
// cannot belong to the figure, so "12abc" gives "12". Text without a digit gives an empty string;
// nullopt is kept for a figure too large to write out.
std::optional<QString> NormalizeNumber(QStringView text, bool *cut)
{
    if (cut)
        *cut = false;
    QString whole;
    QString fraction;
    bool minus = false;
    bool point = false;
    qsizetype at = 0;
    // Maps full-width digits, signs, point and exponent letter to their ASCII forms, so the tests
    // below need only one form of each. The full-width comma is not mapped and is tested on its
    // own.
    const auto plain = [](QChar c) {
        char16_t u = c.unicode();
        if (u >= u'０' && u <= u'９')
            return char16_t(u'0' + (u - u'０'));
        if (u == u'－' || u == u'−')
            return u'-';
        if (u == u'＋')
            return u'+';
        if (u == u'．')
            return u'.';
        if (u == u'ｅ' || u == u'Ｅ' || u == u'E')
            return u'e';
        return u;
    };
    for (; at < text.size(); ++at) {
        const char16_t u = plain(text[at]);
        if (u == u',' || u == u'，')
            continue;
        if (u >= u'0' && u <= u'9') {
            (point ? fraction : whole) += QChar(u);
        } else if (u == u'-' && !minus && !point && whole.isEmpty()) {
            // A minus counts only once and ahead of the digits and the point; elsewhere it ends
            // the figure.
            minus = true;
        } else if (u == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // An exponent (1.5E+03, as spreadsheets write large and small figures) moves the point.
    if (at < text.size() && plain(text[at]) == u'e' && !(whole.isEmpty() && fraction.isEmpty())) {
        // The exponent is read with its own index, so an "e" without digits after it changes
        // nothing: "1.5E" stays 1.5.
        qsizetype i = at + 1;
        bool negative = false;
        if (i < text.size() && (plain(text[i]) == u'-' || plain(text[i]) == u'+'))
            negative = plain(text[i++]) == u'-';
        QString digits;
        for (; i < text.size() && plain(text[i]) >= u'0' && plain(text[i]) <= u'9'; ++i)
            digits += QChar(plain(text[i]));
        if (!digits.isEmpty()) {
            // Beyond any figure a field holds, or a fraction no decimal kept shows.
            if (digits.size() > 3 || digits.toInt() > 99) {
                // The length test comes first, so toInt sees three digits at most. A large
                // positive exponent has no usable text, while a large negative one leaves 0,
                // reported as cut unless the figure was zero anyway.
                if (!negative)
                    return std::nullopt;
                if (cut)
                    *cut = nonZero(whole) || nonZero(fraction);
                return QStringLiteral("0");
            }
            const int shift = negative ? -digits.toInt() : digits.toInt();
            QString all = whole + fraction;
            // The digits are joined and split again at the moved point. "1.5E+03" has digits "15"
            // and the point at 1 + 3 = 4, so two zeros are appended: 1500. "1.5E-03" puts it at
            // -2, so two zeros go in front and the fraction becomes "0015", later cut to 0.001.
            qsizetype pointAt = whole.size() + shift;
            if (pointAt < 0) {
                all.prepend(QString(-pointAt, u'0'));
                pointAt = 0;
            } else if (pointAt > all.size()) {
                all.append(QString(pointAt - all.size(), u'0'));
            }
            whole = all.left(pointAt);
            fraction = all.mid(pointAt);
        }
    }
    // Leading zeros go, but the last digit stays: "007" becomes "7" and "000" becomes "0".
    qsizetype zeros = 0;
    while (zeros + 1 < whole.size() && whole[zeros] == u'0')
        ++zeros;
    whole.remove(0, zeros);
    // This must look at the digits before they are truncated. Only a lost digit other than zero
    // counts, so "1.250000" is not reported.
    if (cut && fraction.size() > 3)
        *cut = nonZero(QStringView(fraction).mid(3));
    fraction.truncate(3);
    // An empty result, not "0", lets the caller tell a text without a figure from a real zero.
    if (whole.isEmpty() && fraction.isEmpty())
        return QString();
    QString number = (minus ? QStringLiteral("-") : QString())
        + (whole.isEmpty() ? QStringLiteral("0") : whole);
    if (!fraction.isEmpty())
        number += u'.' + fraction;
    return number;
}

// The reason also goes to the base class as UTF-8 for what(). A fileLine of 0 means that no single
// line is to blame, as for the line limit or the level's totals.
LineImportFailed::LineImportFailed(const QString &reason, int fileLine, const QString &fileName)
    : std::runtime_error(reason.toStdString()), reason(reason), fileLine(fileLine),
      fileName(fileName)
{ }

// Builds the second line of the message from what is known: file and line ("ﾌｧｲﾙ a.csv の 3 行目で"),
// the file alone ("ﾌｧｲﾙ a.csv の"), the line alone, or neither. Its closing sentence says no line
// was added, so throw this only where the run's changes are undone.
QString LineImportFailed::Message() const
{
    QString stop = fileName.isEmpty() ? QString() : QStringLiteral("ﾌｧｲﾙ ") + fileName;
    if (fileLine > 0)
        stop += (stop.isEmpty() ? QString() : QStringLiteral(" の "))
            + QStringLiteral("%1 行目で").arg(fileLine);
    else if (!stop.isEmpty())
        stop += QStringLiteral(" の");
    return reason + QStringLiteral("\r\n") + stop
        + QStringLiteral("入力を中止しました。明細は追加されていません。");
}

// Appends the lines startLine to endLine of the file to the level of the estimate given by key and
// returns their number and the warnings. The bytes and the line limit are checked before
// beforeChange is called or a record is appended.
Result ImportLines(TFrmDbm &dbm, const QByteArray &file, const Options &options, const QString &key,
                   int level, const std::function<void()> &beforeChange)
{
    Result result;
    if (const qsizetype at = exchange::NotShiftJisAt(file); at >= 0)
        throw LineImportFailed(exchange::NotShiftJisReason(options.fileName),
                               int(exchange::LineAt(file, at)));
    Table lines(ZMROINI7.toString(), QStringLiteral("Z9MEISAI.DB"));
    lines.SetSessionName(QStringLiteral("Session0"));
    lines.Open();
    lines.SetRange({key, level}, {key, level});
    // New lines are numbered on from the count in the range, which relies on the level's lines
    // being numbered from 1 without gaps. With 12 lines there, the first new one is 13. firstNew
    // keeps that number for the recalculation, while n moves on.
    int n = lines.RecordCount() + 1;
    const int firstNew = n;

    struct Part {
        int position;
        Field *field;
        bool number;
    };
    // The table's own messages name the fields as the dialog's grid does.
    for (const LineField &offered : LineFields())
        lines.FieldByName(offered.field).SetDisplayLabel(offered.label);
    QList<Part> parts;
    bool taxIncludedGiven = false;
    for (const Row &row : options.rows) {
        // Position 0 means the field is not read from the file.
        if (row.position <= 0)
            continue;
        taxIncludedGiven = taxIncludedGiven || row.field == u"fSouTan";
        Field &field = lines.FieldByName(row.field);
        // The field pointers are looked up once for the whole run and belong to the table, so it
        // must stay open while parts is in use.
        parts.append(
            {row.position, &field, isNumberType(field.DataType()) || isNumberText(row.field)});
    }
    std::vector<Field *> numbers;
    for (int i = 0; i < lines.FieldCount(); ++i) {
        if (isNumberType(lines.Fields(i).DataType()))
            numbers.push_back(&lines.Fields(i));
    }

    const QList<QByteArray> fileText = exchange::TextLines(file);
    // A file that would take the level past its last line number is refused whole.
    const int wanted = std::max(
        0, std::min(options.endLine, int(fileText.size())) - std::max(options.startLine, 1) + 1);
    // With 5 lines in the file, startLine 3 and endLine 10, wanted is 5 - 3 + 1 = 3; a start past
    // the end gives 0.
    if (exceedsLineLimit(n - 1, wanted))
        throw LineImportFailed(QString::fromUtf8(LineLimitMessage), 0, options.fileName);
    exchange::ImportWarning warning;
    int j = 1;
    // Posting and the final recalculation share one operation. Exceptions are passed out of it and
    // not swallowed, so that it can take back lines already posted.
    dbm.RunAsOneOperation([&] {
        for (const QByteArray &bytes : fileText) {
            if (j > options.endLine)
                break;
            if (j >= options.startLine) {
                // Called once, just ahead of the first line; a range that holds no line of the
                // file never calls it.
                if (result.appended == 0 && beforeChange)
                    beforeChange();
                const QStringList items = SplitLine(cp932::toUnicode(bytes), options.quoted);
                try {
                    lines.Append();
                    lines.FieldByName("fMisNo").SetAsString(key);
                    lines.FieldByName("fKouNo").SetAsInteger(level);
                    lines.FieldByName("fGyoNo").SetAsInteger(n);
                    const QString place = QStringLiteral("ﾌｧｲﾙ %1 行目").arg(j);
                    for (const Part &part : parts) {
                        if (part.position > items.size())
                            continue;
                        QString text = items[part.position - 1];
                        // This DbError is caught below like the table's own, so it gets the file
                        // line and the pending record is cancelled.
                        if (text.contains(QChar(0)))
                            throw DbError(QStringLiteral("項目 '%1' : 文字コード 0 (NUL) を含む値は"
                                                         "入力できません。")
                                              .arg(part.field->MessageLabel()));
                        // The code and the kind fall back to the dialog's defaults.
                        const bool hasDefault = part.field->FieldName() == u"fHinCD"
                            || part.field->FieldName() == u"fHinsyu";
                        if (part.number) {
                            bool cut = false;
                            const std::optional<QString> number = NormalizeNumber(text, &cut);
                            // The text as the file has it is kept for the messages. It also tells
                            // an empty item, which is passed over silently, from one that holds no
                            // figure.
                            const QString read = text.trimmed();
                            text = number.value_or(QString());
                            // A code or kind that is no whole number of its range takes the
                            // dialog's default, said (one with decimals is refused below).
                            if (hasDefault && !read.isEmpty() && !text.contains(u'.')) {
                                const bool isCode = part.field->FieldName() == u"fHinCD";
                                const int low = isCode ? 1001 : 100;
                                const int high = isCode ? 90999 : 9999;
                                const int otherwise
                                    = isCode ? options.defaultCode : options.defaultKind;
                                // low - 1 serves as the mark for "not accepted". A code of "500"
                                // gives 1000, below 1001, so it is reported and cleared, and the
                                // default is filled in further down.
                                if (wholeIn(text, low, high, low - 1) < low) {
                                    warning.replaced(
                                        place,
                                        QStringLiteral("%1 '%2' は %3 から %4 の範囲が許され"
                                                       "ます → '%5'")
                                            .arg(part.field->MessageLabel(), read)
                                            .arg(low)
                                            .arg(high)
                                            .arg(otherwise));
                                    text.clear();
                                }
                            }
                            // A text that is no figure (NaN, INF, a word) is said, not taken as 0.
                            if (!hasDefault && text.isEmpty() && !read.isEmpty())
                                text = warning.noFigure(*part.field, read, place);
                            else if (!hasDefault && !text.isEmpty()) {
                                // If bring has already reported a change to this value, the cut
                                // decimals are not reported a second time.
                                const qsizetype said = warning.size();
                                text = warning
                                           .bring(*part.field, text, place,
                                                  exchange::ImportWarning::Decimals::NumericBox)
                                           .toString();
                                // Decimals beyond the third are cut as the numeric box cuts
                                // them, said as every other change is.
                                if (cut && warning.size() == said)
                                    warning.replaced(place,
                                                     QStringLiteral("%1 '%2' → '%3'")
                                                         .arg(part.field->Domain()
                                                                  ? part.field->Domain()->caption
                                                                  : part.field->MessageLabel(),
                                                              read, text));
                            }
                        } else if (!text.isEmpty()) {
                            text = warning.bring(*part.field, text, place).toString();
                        }
                        // An empty item leaves the field unset, which the defaults, the cost
                        // quantity and the zero filling below rely on.
                        if (!text.isEmpty())
                            part.field->SetAsString(text);
                    }
                    // The cost quantity follows the estimate quantity where the file gives none,
                    // as on a typed line whose cost column holds nothing of the user's.
                    if (Field &cost = lines.FieldByName("fGSu"); cost.AsString().isEmpty())
                        cost.SetAsString(lines.FieldByName("fMSu").AsString());
                    // As typed: a tax-included price in the file gives the price, else the
                    // price gives the tax-included price.
                    const bool fromTaxIncluded
                        = taxIncludedGiven && !lines.FieldByName("fSouTan").IsNull();
                    Field &code = lines.FieldByName("fHinCD");
                    // NormalizeNumber keeps written decimals, so "1234.0" is refused here, while
                    // "1234." has lost its point and passes.
                    if (code.AsString().contains(u'.'))
                        throw DbError(
                            QStringLiteral("項目 '%1' : '%2' は有効な整数値ではありません。")
                                .arg(code.MessageLabel(), code.AsString()));
                    // Covers both an unset code and one cleared above: the empty text is no
                    // number, so the default is taken. The same code goes into fSHin below.
                    const int itemCode = wholeIn(code.AsString(), 1001, 90999, options.defaultCode);
                    code.SetAsString(QString::number(itemCode));
                    Field &kind = lines.FieldByName("fHinsyu");
                    kind.SetAsInteger(
                        wholeIn(kind.IsNull() ? QString() : QString::number(kind.AsInteger()), 100,
                                9999, options.defaultKind));
                    lines.FieldByName("fSHin").SetAsInteger(itemCode);
                    // A productivity factor of 0 is stored as 1.
                    lines.FieldByName("fKake1").SetAsInteger(
                        options.productivityFactor != 0 ? options.productivityFactor : 1);
                    // Unset numeric fields become 0 before the calculations. This has to follow
                    // the IsNull test for fromTaxIncluded, since a filled-in 0 would look like a
                    // price from the file.
                    for (Field *field : numbers) {
                        if (field->IsNull())
                            field->SetAsInteger(0);
                    }
                    // The figures held as text get their zero separately, as the loop above goes
                    // by data type.
                    for (const char *name : {"fMSu", "fGSu", "fMTan", "fMGen", "fKin"}) {
                        Field &field = lines.FieldByName(name);
                        if (field.IsNull())
                            field.SetAsString(QStringLiteral("0"));
                    }
                    // The calculations work on the record still being edited, so what they set in
                    // it is stored by the Post that follows.
                    dbm.CalcLinePrices(key, lines, fromTaxIncluded);
                    dbm.CalcLineAmounts(key, lines);
                    dbm.CalcFactorProducts(lines);
                    lines.Post();
                } catch (const DbError &error) {
                    // Drops the half-filled record before the error leaves with the number of the
                    // file line.
                    lines.Cancel();
                    throw LineImportFailed(error.Message(), j, options.fileName);
                } catch (const NumberError &error) {
                    // An amount beyond what the engine holds, as a typed line's is refused.
                    lines.Cancel();
                    throw LineImportFailed(error.message(), j, options.fileName);
                }
                ++n;
                ++result.appended;
            }
            ++j;
        }
        if (result.appended > 0) {
            try {
                // One recalculation from the first new line on serves the whole run. It stays
                // inside the operation, so totals that cannot be held refuse the new lines as
                // well.
                dbm.RecalcChangedLevel(key, level, firstNew);
            } catch (const NumberError &error) {
                // the level's totals together
                throw LineImportFailed(error.message(), 0, options.fileName);
            }
        }
    });
    // Values that were replaced or shortened do not stop the run; they are reported here to the
    // caller.
    result.warning = warning.text();
    return result;
}

} // namespace lineimport
