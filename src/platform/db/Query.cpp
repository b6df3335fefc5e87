/*
 * Runs a local SQL text on SQLite and keeps the whole result in memory as a read-only data set.
 * Opening takes the folder's connection, translates the text, wraps it in the data set's filter if
 * there is one, binds the parameters and reads the rows into rows_, where a row's index is also
 * its key. The fields are settled only once the statement has made its first step. conn_ is set
 * while the query is open, and folderConnection then hands it out again.
 */
#include "Query.h"

#include "Connection.h"
#include "DataSource.h"
#include "DbError.h"
#include "FilterExpr.h"
#include "Session.h"

#include <QDir>
#include <QRegularExpression>

#include <sqlite3.h>

namespace {

// The period, $ and ~ belong to a word so that a file name such as Z9HINMEI.DB reaches
// isTableFileName in one piece. 1.5 and t.f also come out whole and are copied unchanged.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$')
        || c == QLatin1Char('~') || c == QLatin1Char('.');
}

bool isTableFileName(const QString &word)
{
    return word.size() > 3 && word.endsWith(QLatin1String(".db"), Qt::CaseInsensitive);
}

FieldType typeOfValue(int sqliteType)
{
    switch (sqliteType) {
    case SQLITE_INTEGER:
        return FieldType::Integer;
    case SQLITE_FLOAT:
        return FieldType::Float;
    case SQLITE_BLOB:
        return FieldType::Blob;
    // Text and null both end here, so an undeclared column whose first value is null becomes a
    // Memo.
    default:
        return FieldType::Memo;
    }
}

} // namespace

QString LikeEscape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Typed a_b becomes a\_b; unescaped, _ would match any one character and % any run of
        // them.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

void Param::SetValue(const QVariant &value)
{
    value_ = value;
    bound_ = true;
}

void Param::Clear()
{
    // Bound to null is not the same as never set: bindParams then no longer turns to the master's
    // field.
    value_ = QVariant();
    bound_ = true;
}

// Copies the text in one pass, changing only table file names and double-quoted pieces. Each
// branch moves i on by at least one character, and a quote left open runs to the end of the text.
QString Query::TranslateSql(const QString &localSql)
{
    QString out;
    const QString &s = localSql;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'')) {
            // A string literal, '' inside it, copied as it is.
            const qsizetype start = i++;
            while (i < s.size()) {
                if (s[i] == QLatin1Char('\'')) {
                    if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out += s.mid(start, i - start);
        } else if (c == QLatin1Char('"')) {
            // Double quotes name a table file or hold a text.
            QString content;
            ++i;
            while (i < s.size()) {
                if (s[i] == QLatin1Char('"')) {
                    if (i + 1 < s.size() && s[i + 1] == QLatin1Char('"')) {
                        content += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                content += s[i++];
            }
            // SQLite takes double quotes for an identifier, so a text goes over to single quotes
            // with its own ones doubled: "it's" becomes 'it''s'.
            if (isTableFileName(content))
                out += quoteIdent(content);
            else
                out += QLatin1Char('\'')
                    + QString(content).replace(QLatin1Char('\''), QLatin1String("''"))
                    + QLatin1Char('\'');
        } else if (c == QLatin1Char(':') && i + 1 < s.size() && isWordChar(s[i + 1])) {
            const qsizetype start = i++;
            while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_')))
                ++i;
            out += s.mid(start, i - start);
        } else if (isWordChar(c)) {
            const qsizetype start = i;
            while (i < s.size() && isWordChar(s[i]))
                ++i;
            const QString word = s.mid(start, i - start);
            out += isTableFileName(word) ? quoteIdent(word) : word;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

Query::Query() = default;

Query::~Query()
{
    // Called here because a virtual call from the base destructor would no longer reach this
    // class's closeCursor.
    Close(); // also ends the master link
}

void Query::SetSQL(const QString &text)
{
    sql_ = text.split(QLatin1Char('\n'));
}

QString Query::ErrorTableName() const
{
    return QStringLiteral("SQL: ") + sql_.join(QLatin1Char(' ')).simplified();
}

QString Query::ErrorFolder() const
{
    // An absolute path stands for itself. Another name is looked up as an alias of the session, or
    // returned unchanged when there is no such session.
    if (QDir::isAbsolutePath(databaseName_))
        return databaseName_;
    const Session *session = Session::Find(sessionName_);
    return session ? session->AliasPath(databaseName_) : databaseName_;
}

std::shared_ptr<Connection> Query::folderConnection()
{
    if (conn_)
        return conn_;
    const QString folder = ErrorFolder();
    if (folder.isEmpty())
        throw DbError(QStringLiteral("エリアス '%1' が見つかりません。").arg(databaseName_));
    return Connection::get(folder, false, journalFor(sessionName_, databaseName_),
                           ErrorTableName());
}

// Rebuilds the list when the text has changed and carries values over by name, so a new text with
// the same names keeps what was set. The old Param objects are destroyed, so a reference from
// Params or ParamByName must not be kept across a change of the text.
void Query::parseParams()
{
    const QString text = sql_.join(QLatin1Char('\n'));
    if (text == parsedText_ && !params_.empty())
        return;
    parsedText_ = text;
    // The first two alternatives swallow quoted pieces without capturing anything, so the :x
    // inside ':x' yields an empty name and is skipped.
    static const QRegularExpression pattern(
        QStringLiteral("'(?:[^']|'')*'|\"(?:[^\"]|\"\")*\"|:([A-Za-z_][A-Za-z0-9_]*)"));
    std::vector<std::unique_ptr<Param>> params;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString name = m.captured(1);
        if (name.isEmpty())
            continue;
        if (std::any_of(params.begin(), params.end(), [&](const auto &p) {
                return p->name_.compare(name, Qt::CaseInsensitive) == 0;
            }))
            continue;
        // Param's constructor is private with Query as a friend, which std::make_unique could not
        // use.
        auto param = std::unique_ptr<Param>(new Param(name));
        for (const auto &old : params_)
            if (old->name_.compare(name, Qt::CaseInsensitive) == 0)
                *param = *old;
        params.push_back(std::move(param));
    }
    params_ = std::move(params);
}

int Query::ParamCount()
{
    parseParams();
    return int(params_.size());
}

Param &Query::Params(int index)
{
    parseParams();
    if (index < 0 || index >= int(params_.size()))
        throwError(QStringLiteral("パラメータ番号 %1 は範囲外です。").arg(index));
    return *params_[size_t(index)];
}

Param &Query::ParamByName(const QString &name)
{
    parseParams();
    for (const auto &p : params_)
        if (p->name_.compare(name, Qt::CaseInsensitive) == 0)
            return *p;
    throwError(QStringLiteral("パラメータ '%1' が見つかりません。").arg(name));
}

// A value set on the parameter wins, even a null one; next comes the field of that name in the
// active master, and failing both a null is bound. SQLite numbers :a and :A apart, but both find
// the same Param here.
void Query::bindParams(Stmt &stmt)
{
    parseParams();
    DataSet *master = master_ ? master_->DataSet() : nullptr;
    const int count = sqlite3_bind_parameter_count(stmt.handle());
    for (int i = 1; i <= count; ++i) {
        const char *raw = sqlite3_bind_parameter_name(stmt.handle(), i);
        // SQLite gives the name with its colon, which raw + 1 skips. A filter's ? has no name;
        // whatever it receives here, run replaces.
        const QString name = raw ? QString::fromUtf8(raw + 1) : QString();
        QVariant value;
        bool found = false;
        for (const auto &p : params_) {
            if (p->bound_ && p->name_.compare(name, Qt::CaseInsensitive) == 0) {
                value = p->value_;
                found = true;
            }
        }
        if (!found && master && master->Active())
            if (Field *f = master->FindField(name))
                value = f->Value();
        stmt.bind(i, value);
    }
}

QString Query::selectText()
{
    QString text = TranslateSql(sql_.join(QLatin1Char('\n')));
    // run may put the text in parentheses as a subquery, where a closing semicolon would be a
    // syntax error.
    while (text.trimmed().endsWith(QLatin1Char(';')))
        text = text.trimmed().chopped(1);
    return text;
}

namespace {

// The columns of a statement as they decide the fields: names and declared types. Empty
// when a column has no declared type (its field takes the type of the first row's value).
QByteArray declaredLayout(Stmt &st)
{
    QByteArray layout;
    for (int c = 0; c < st.columnCount(); ++c) {
        const char *decl = sqlite3_column_decltype(st.handle(), c);
        if (!decl)
            return {};
        // The zero bytes keep neighbours apart: without them ab followed by c would look like a
        // followed by bc.
        layout.append(sqlite3_column_name(st.handle(), c)).append('\0').append(decl).append('\0');
    }
    return layout;
}

} // namespace

void Query::run(bool opening)
{
    QString text = selectText();
    QVariantList filterParams;
    if (auto filter = compiledFilter()) {
        // From outside the subquery the filter sees the columns of the result, and its marks come
        // after the parameters of the inner text.
        text = QStringLiteral("SELECT * FROM (") + text + QStringLiteral(") WHERE ") + filter->sql;
        filterParams = filter->params;
    }
    Connection &conn = *conn_;
    Stmt st = conn.prepare(text, ErrorTableName());
    bindParams(st);
    const int bound = sqlite3_bind_parameter_count(st.handle());
    // Coming last in the text, the filter's marks have the highest numbers: with 5 in all and 3
    // filter values, the first goes to 5 - 3 + 0 + 1 = 3. This must follow bindParams, which
    // writes to every number.
    for (int i = 0; i < filterParams.size(); ++i)
        st.bind(bound - int(filterParams.size()) + i + 1, filterParams[i]);
    rows_.clear();
    int n = 0;
    // Known once the statement ran (it is prepared again when a table changed). Opening
    // again on the same declared columns keeps the fields as they are.
    auto settleFields = [&](bool haveRow) {
        bool describing = !hasFieldLayout();
        if (opening && !describing) {
            // An empty layout means a column without a declared type; its fields are described
            // anew at each opening, since the type hangs on the first row.
            const QByteArray layout = declaredLayout(st);
            describing = layout.isEmpty() || layout != layout_;
        }
        if (describing)
            describe(st, haveRow);
    };
    bool first = true;
    while (st.step()) {
        if (first) {
            // Done while the statement stands on its first row, whose values describe may need.
            settleFields(true);
            n = st.columnCount();
        }
        first = false;
        rows_.emplace_back();
        rows_.back().read(st.handle(), 0, n);
    }
    // Without a row the fields are still needed.
    if (first)
        settleFields(false);
    if (hasRecordFilter()) {
        std::vector<RowValues> kept;
        // The rows that pass close up, so that index and key agree again after the swap.
        for (auto &row : rows_)
            if (recordPasses(row))
                kept.push_back(std::move(row));
        rows_.swap(kept);
    }
}

void Query::describe(Stmt &st, bool haveRow)
{
    layout_ = declaredLayout(st);
    QList<FieldDef> defs;
    for (int c = 0; c < st.columnCount(); ++c) {
        const char *decl = sqlite3_column_decltype(st.handle(), c);
        const QString name = QString::fromUtf8(sqlite3_column_name(st.handle(), c));
        if (decl) {
            defs << fieldFromDecl(name, QString::fromUtf8(decl), false);
        } else {
            FieldDef f;
            f.name = name;
            // sqlite3_column_type has a meaning only while the statement stands on a row.
            f.type = haveRow ? typeOfValue(sqlite3_column_type(st.handle(), c)) : FieldType::Memo;
            defs << f;
        }
    }
    setDataFields(defs);
}

void Query::loadFieldDefs()
{
    auto conn = folderConnection();
    // Prepared but not stepped, so no parameter needs a value, and undeclared columns come out as
    // Memo.
    Stmt st = conn->prepare(selectText(), ErrorTableName());
    describe(st, false);
}

void Query::openCursor()
{
    // Set before run, which works on *conn_. When run throws it is dropped again, as
    // folderConnection would otherwise keep handing it out for a query that did not open.
    conn_ = folderConnection();
    try {
        run(true);
    } catch (...) {
        conn_.reset();
        rows_.clear();
        throw;
    }
    conn_->attach(this);
    if (Session *session = Session::Find(sessionName_))
        session->attach(this);
    if (master_ && !masterLink_)
        masterLink_ = QObject::connect(master_.data(), &DataSource::dataEvent,
                                       [this](DataEvent event, Field *) {
                                           // Close drops this very link and Open makes a new one.
                                           // A FieldChange in the master does not open the query
                                           // again.
                                           if (event != DataEvent::FieldChange && Active()) {
                                               Close();
                                               Open();
                                           }
                                       });
}

void Query::closeCursor()
{
    // The link was made without a context object, so Qt would not end it along with the query,
    // while its lambda holds this.
    if (masterLink_)
        QObject::disconnect(masterLink_);
    masterLink_ = {};
    if (conn_)
        conn_->detach(this);
    if (Session *session = Session::Find(sessionName_))
        session->detach(this);
    conn_.reset();
    rows_.clear();
}

void Query::SetMasterSource(DataSource *source)
{
    if (master_ == source)
        return;
    master_ = source;
    // Opening again binds the new source's values and moves the link over to it.
    if (Active()) {
        Close();
        Open();
    }
}

int Query::positionOf(qint64 key)
{
    // A key holds only until the next run, which may put another row at the same index.
    return key >= 0 && key < qint64(rows_.size()) ? int(key) : -1;
}

// The second argument plays no part, the rows being in memory already. The pointer is good until
// rows_ is next cleared or filled.
const RowValues *Query::fetchRow(qint64 key, bool)
{
    if (key < 0 || key >= qint64(rows_.size()))
        return nullptr;
    return &rows_[size_t(key)];
}

qint64 Query::insertRow(std::vector<QVariant> &)
{
    throwError(dbmsg::readOnlyDataSet());
}

bool Query::updateRow(qint64, const std::vector<QVariant> &, const std::vector<bool> &)
{
    throwError(dbmsg::readOnlyDataSet());
}

void Query::deleteRow(qint64)
{
    throwError(dbmsg::readOnlyDataSet());
}

void Query::rowsChanged()
{
    if (!conn_)
        return;
    // Must come before run, which empties rows_. Passing false keeps an existing field layout.
    holdRow();
    run(false);
}

void Query::ExecSQL()
{
    auto conn = folderConnection();
    Stmt st = conn->prepare(selectText(), ErrorTableName());
    bindParams(st);
    st.exec();
    // Read straight after the statement, since a later change on the same connection could replace
    // the count.
    rowsAffected_ = conn->changes();
    conn->schemaChanged();
}
