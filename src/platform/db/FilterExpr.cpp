/*
 * Turns a filter text into an SQL condition by recursive descent with one token of lookahead.
 * compileFilter builds a Parser, whose constructor reads the first token; parse then runs down
 * from or through and, not and comparison to the operands, and each level returns its piece of
 * SQL. Numbers and strings do not enter that SQL: each leaves a ? and is appended to one list
 * shared by the levels, so the list must be filled in the order the marks appear. Malformed text
 * ends in a DbError carrying the whole expression.
 */
#include "FilterExpr.h"

#include "Collation.h"
#include "Connection.h"
#include "DbError.h"

namespace {

enum class Tok { End, Name, Number, String, Op, LParen, RParen };

struct Token {
    Tok kind = Tok::End;
    QString text;
};

class Parser {
public:
    Parser(const QString &text, const std::function<FilterField(const QString &)> &field,
           bool caseInsensitive)
        : text_(text), field_(field), caseInsensitive_(caseInsensitive)
    {
        advance();
    }

    FilterSql parse()
    {
        FilterSql out;
        out.sql = orExpr(out.params);
        if (tok_.kind != Tok::End)
            fail();
        return out;
    }

private:
    [[noreturn]] void fail() const
    {
        throw DbError(QStringLiteral("フィルタ条件が正しくありません: ") + text_);
    }

    // Only a Name token can be a keyword, so the quoted text 'and' stays a value.
    bool keyword(const char *word) const
    {
        return tok_.kind == Tok::Name
            && tok_.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // Replaces tok_ with the next token, so a caller that still needs the old text must use or
    // copy it first. At the end of the text tok_ stays End however often this is called.
    void advance()
    {
        while (pos_ < text_.size() && text_[pos_].isSpace())
            ++pos_;
        tok_ = Token();
        if (pos_ >= text_.size())
            return;
        const QChar c = text_[pos_];
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            tok_.kind = c == QLatin1Char('(') ? Tok::LParen : Tok::RParen;
            ++pos_;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            tok_.kind = Tok::String;
            ++pos_;
            for (;;) {
                if (pos_ >= text_.size())
                    fail();
                // A doubled quote stands for one: 'it''s' gives it's. A quote of the other kind
                // needs no doubling.
                if (text_[pos_] == c) {
                    if (pos_ + 1 < text_.size() && text_[pos_ + 1] == c) {
                        tok_.text += c;
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                tok_.text += text_[pos_++];
            }
        } else if (c == QLatin1Char('[')) {
            // Brackets let a name hold characters at which a plain name stops, such as a space.
            const qsizetype end = text_.indexOf(QLatin1Char(']'), pos_);
            if (end < 0)
                fail();
            tok_.kind = Tok::Name;
            tok_.text = text_.mid(pos_ + 1, end - pos_ - 1);
            pos_ = end + 1;
        } else if (QStringLiteral("=<>!").contains(c)) {
            tok_.kind = Tok::Op;
            tok_.text = c;
            ++pos_;
            // A second character joins only to form <=, >=, ==, != or <>.
            if (pos_ < text_.size()
                && (text_[pos_] == QLatin1Char('=')
                    || (c == QLatin1Char('<') && text_[pos_] == QLatin1Char('>'))))
                tok_.text += text_[pos_++];
            if (tok_.text == QLatin1String("!"))
                fail();
        } else if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.')) {
            // The scan is loose: a lone - or 1.2.3 passes here as one number and is refused in
            // operand, where its conversion fails.
            tok_.kind = Tok::Number;
            tok_.text = c;
            ++pos_;
            while (pos_ < text_.size()
                   && (text_[pos_].isDigit() || text_[pos_] == QLatin1Char('.')))
                tok_.text += text_[pos_++];
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            tok_.kind = Tok::Name;
            while (pos_ < text_.size()
                   && (text_[pos_].isLetterOrNumber() || text_[pos_] == QLatin1Char('_')))
                tok_.text += text_[pos_++];
        } else {
            fail();
        }
    }

    QString orExpr(QVariantList &params)
    {
        QString sql = andExpr(params);
        while (keyword("or")) {
            advance();
            // Nests from the left: x = 1 or y = 2 or z = 3 becomes (((x = ?) OR (y = ?)) OR (z =
            // ?)), apart from the quoting of names. andExpr appends its values after those of sql,
            // as the marks stand.
            sql = QLatin1Char('(') + sql + QStringLiteral(" OR ") + andExpr(params)
                + QLatin1Char(')');
        }
        return sql;
    }

    QString andExpr(QVariantList &params)
    {
        QString sql = notExpr(params);
        while (keyword("and")) {
            advance();
            sql = QLatin1Char('(') + sql + QStringLiteral(" AND ") + notExpr(params)
                + QLatin1Char(')');
        }
        return sql;
    }

    QString notExpr(QVariantList &params)
    {
        if (keyword("not")) {
            advance();
            // Takes one condition only: not x = 1 and y = 2 negates just x = 1, the and being left
            // to andExpr.
            return QStringLiteral("(NOT ") + notExpr(params) + QLatin1Char(')');
        }
        if (tok_.kind == Tok::LParen) {
            advance();
            // Parentheses hold a whole condition, not a lone operand: (x) = 1 fails in comparison
            // at the closing one. They need not be written out again, since each condition comes
            // back already wrapped.
            const QString inner = orExpr(params);
            if (tok_.kind != Tok::RParen)
                fail();
            advance();
            return inner;
        }
        return comparison(params);
    }

    QString operand(QVariantList &params)
    {
        if (tok_.kind == Tok::Number) {
            bool ok = false;
            const QString text = tok_.text;
            advance();
            // Whole numbers are tried first, so that 1 is bound as an integer; 1.5, or digits
            // beyond 64 bits, go on to double.
            const qlonglong whole = text.toLongLong(&ok);
            if (ok) {
                params << QVariant(whole);
            } else {
                const double real = text.toDouble(&ok);
                if (!ok)
                    fail();
                params << QVariant(real);
            }
            return QStringLiteral("?");
        }
        if (tok_.kind == Tok::String) {
            params << QVariant(tok_.text);
            advance();
            return QStringLiteral("?");
        }
        if (tok_.kind == Tok::Name) {
            if (keyword("null")) {
                advance();
                return QStringLiteral("NULL");
            }
            // Looked up while tok_ still holds the name, which the error shows too.
            const FilterField field = field_(tok_.text);
            if (field.name.isEmpty())
                throw DbError(
                    QStringLiteral("フィルタ条件の項目 '%1' が見つかりません。").arg(tok_.text));
            advance();
            // A COLLATE written on the operand overrides the column's own collation in SQLite.
            if (caseInsensitive_ && field.text)
                return quoteIdent(field.name) + QStringLiteral(" COLLATE ")
                    + QLatin1String(collation::kNoCase);
            return quoteIdent(field.name);
        }
        fail();
    }

    QString comparison(QVariantList &params)
    {
        const QString left = operand(params);
        if (keyword("contains")) {
            // "a contains 'b'": the text b stands somewhere in a.
            advance();
            const QString right = operand(params);
            // instr takes no notice of a collation, so both sides are folded with upper. It gives
            // a position counted from 1, and 0 when the text is absent.
            if (caseInsensitive_)
                return QStringLiteral("(instr(upper(") + left + QStringLiteral("), upper(") + right
                    + QStringLiteral(")) > 0)");
            return QStringLiteral("(instr(") + left + QStringLiteral(", ") + right
                + QStringLiteral(") > 0)");
        }
        // Null needs this form: x = null compiles as well, but a comparison with NULL is never
        // true in SQL.
        if (keyword("is")) {
            advance();
            bool negate = false;
            if (keyword("not")) {
                negate = true;
                advance();
            }
            if (!keyword("null"))
                fail();
            advance();
            return QLatin1Char('(') + left
                + (negate ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"));
        }
        if (tok_.kind != Tok::Op)
            fail();
        QString op = tok_.text;
        if (op == QLatin1String("!="))
            op = QStringLiteral("<>");
        advance();
        const QString right = operand(params);
        return QLatin1Char('(') + left + QLatin1Char(' ') + op + QLatin1Char(' ') + right
            + QLatin1Char(')');
    }

    QString text_;
    // Refers to the caller's function, so a Parser must not outlive it; compileFilter makes and
    // uses its Parser within one expression.
    const std::function<FilterField(const QString &)> &field_;
    bool caseInsensitive_;
    qsizetype pos_ = 0;
    Token tok_;
};

} // namespace

FilterSql compileFilter(const QString &expression,
                        const std::function<FilterField(const QString &)> &field,
                        bool caseInsensitive)
{
    return Parser(expression, field, caseInsensitive).parse();
}
