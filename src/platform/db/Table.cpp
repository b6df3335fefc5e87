#include "Table.h"

#include "Collation.h"
#include "Connection.h"
#include "DataSource.h"
#include "Database.h"
#include "DbError.h"
#include "FilterExpr.h"
#include "RecordLocks.h"
#include "RowChanges.h"
#include "Session.h"

#include "platform/text/Cp932.h"

#include <QDir>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Row-value comparison "(a, b) >= (?, ?)".
QString tuple(const QStringList &exprs, const char *op)
{
    return QLatin1Char('(') + exprs.join(QLatin1Char(',')) + QStringLiteral(") ")
        + QLatin1String(op) + QStringLiteral(" (")
        + QStringList(exprs.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
}

// "expr = ?" with the stored value bound, "expr IS NULL" for null.
QString equalTo(const QString &expr, const QVariant &value, QVariantList &params)
{
    if (isNullValue(value))
        return expr + QStringLiteral(" IS NULL");
    params << value;
    return expr + QStringLiteral(" = ?");
}

constexpr int kMaxCachedRows = 4096;

} // namespace

// The statements on the rows of an order under one text of conditions (values are bound, so
// the ranges of one kind share a text): made once for every component that opens them.
struct WhereStatements {
    SqlText rowsSql; // the rowids in order
    SqlText countSql; // the number of rows
    SqlText rowsWithValuesSql; // the rowids and rows in order
    QHash<QString, SqlText> matchSql; // the first match, by the added condition
    // The rows from a position on with some columns, by the columns (data fields, in order;
    // none: every one). Walks of many kinds could pile them up: the map starts over now and then.
    std::map<std::vector<int>, SqlText> rowsFromSql;
    static constexpr size_t kMaxRowsFrom = 32;
};

// Conditions joined by AND as they are added, after the text's first start characters. The
// shape, when asked for, notes what decides the text (which conditions, null or not, how many
// fields each bound compares), so that conditions of a shape met before take its text and
// only their values are gathered (text null).
struct CondText {
    QString *text;
    qsizetype start = 0;
    std::string *shape = nullptr;
    QString &next()
    {
        if (text->size() > start)
            *text += QLatin1String(" AND ");
        return *text;
    }
    void mark(char c)
    {
        if (shape)
            *shape += c;
    }
};

struct TableOrder {
    QStringList fields; // the index fields, as stored
    std::vector<int> idx; // their positions among the data fields
    QStringList exprs; // each as the index compares it
    std::vector<bool> text;
    bool descending = false;
    bool caseInsensitive = false;
    QString orderBy;
    std::vector<bool> ordering; // per data field: decides the order of rows
    // By the conditions' text (" WHERE ..." or ""). Texts of filters could pile up: the map
    // starts over now and then (components keep what they hold).
    mutable QHash<QString, std::shared_ptr<WhereStatements>> byWhere;
    static constexpr int kMaxWheres = 64;
};

namespace {

// A number kept as decimal text, read as plain ASCII ("-12.5", no blanks), within its rule's
// range and decimals (also where a text may stand in its place): decided without building the
// text. False sends the value the whole way,
// where every other form is judged.
bool plainNumberFits(const FieldDomain &d, QByteArrayView bytes)
{
    if (d.kind != FieldDomain::Kind::Number || !d.hasRange() || bytes.isEmpty())
        return false;
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    const bool negative = *p == '-';
    p += negative ? 1 : 0;
    // The whole digits (at most 14), then a point and the decimals the field keeps (one at
    // least), and nothing else.
    qint64 whole = 0;
    const char *const wholeStart = p;
    for (; p != end && unsigned(*p - '0') < 10; ++p) {
        if (p - wholeStart == 14)
            return false;
        whole = whole * 10 + (*p - '0');
    }
    if (p == wholeStart)
        return false;
    qint64 fraction = 0;
    int decimals = 0;
    if (p != end) {
        if (*p != '.')
            return false;
        const char *const fractionStart = ++p;
        const int kept = std::clamp(d.decimals, 0, 4);
        for (; p != end && unsigned(*p - '0') < 10; ++p) {
            if (p - fractionStart == kept)
                return false;
            fraction = fraction * 10 + (*p - '0');
        }
        decimals = int(p - fractionStart);
        if (p != end || decimals == 0)
            return false;
    }
    static constexpr qint64 scale[] = {10000, 1000, 100, 10, 1};
    const qint64 magnitude = whole * 10000 + fraction * scale[decimals];
    const qint64 units = negative ? -magnitude : magnitude;
    return d.inRange(units);
}

// A whole number or a real well within its rule (a number's range and decimals, a code of its
// list): decided without building a value to judge. False sends it the whole way.
bool plainIntegerFits(const FieldDomain &d, qint64 value)
{
    if (d.zeroIsEmpty && value == 0)
        return true;
    if (d.kind == FieldDomain::Kind::Number) {
        qint64 units = 0;
        return !__builtin_mul_overflow(value, qint64(10000), &units) && d.inRange(units);
    }
    if (d.kind != FieldDomain::Kind::Code || value < 0)
        return false;
    char16_t digits[24];
    qsizetype n = 0;
    do {
        digits[n++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    std::reverse(digits, digits + n);
    const QStringView code(digits, n);
    return std::any_of(d.choices.begin(), d.choices.end(),
                       [code](const FieldChoice &c) { return c.code == code; });
}

bool plainRealFits(const FieldDomain &d, double value)
{
    if (d.kind != FieldDomain::Kind::Number)
        return false;
    const double scaled = value * 10000.0;
    if (!(scaled > -9.2e18 && scaled < 9.2e18))
        return false;
    static constexpr qint64 steps[] = {10000, 1000, 100, 10, 1};
    const qint64 units = qint64(std::nearbyint(scaled));
    return d.inRange(units) && units % steps[std::clamp(d.decimals, 0, 4)] == 0;
}

// A code read as plain ASCII that is one of its list's codes, or a code of digits that holds
// only digits: decided without building the text.
bool plainCodeFits(const FieldDomain &d, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return false;
    if (d.kind == FieldDomain::Kind::Code) {
        for (const FieldChoice &c : d.choices) {
            if (c.code.size() != bytes.size())
                continue;
            qsizetype i = 0;
            while (i < bytes.size() && c.code[i].unicode() == char16_t(quint8(bytes[i])))
                ++i;
            if (i == bytes.size())
                return !d.digitsOnly || std::all_of(bytes.begin(), bytes.end(), [](char b) {
                    return b >= '0' && b <= '9';
                });
        }
        return false;
    }
    return d.digitsOnly
        && std::all_of(bytes.begin(), bytes.end(), [](char b) { return b >= '0' && b <= '9'; });
}

// "SELECT rowid FROM <table><where> ORDER BY <order>", with every column after the rowid
// when withValues: made once.
const SqlText &selectInOrder(SqlText &sql, bool withValues, const QString &where,
                             const TableSchema &schema, const TableOrder &order)
{
    if (sql.isEmpty())
        sql = SqlText(QStringLiteral("SELECT rowid")
                      + (withValues ? QLatin1Char(',') + schema.columns : QString())
                      + QStringLiteral(" FROM ") + quoteIdent(schema.name) + where
                      + QStringLiteral(" ORDER BY ") + order.orderBy);
    return sql;
}

// "SELECT rowid,<columns> FROM <table><where> ORDER BY <order> LIMIT -1 OFFSET ?": the rows of
// the order from a position on with the columns (data fields; none: every one), made once for
// each set of columns under the conditions.
const SqlText &rowsFromSql(WhereStatements &statements, const std::vector<int> &columns,
                           const QString &where, const TableSchema &schema, const TableOrder &order)
{
    auto &texts = statements.rowsFromSql;
    if (const auto it = texts.find(columns); it != texts.end())
        return it->second;
    if (texts.size() >= WhereStatements::kMaxRowsFrom)
        texts.clear();
    QString sql = QStringLiteral("SELECT rowid,");
    if (columns.empty()) {
        sql += schema.columns;
    } else {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                sql += QLatin1Char(',');
            sql += quoteIdent(schema.fields[columns[i]].name);
        }
    }
    sql += QStringLiteral(" FROM ") + quoteIdent(schema.name) + where + QStringLiteral(" ORDER BY ")
        + order.orderBy + QStringLiteral(" LIMIT -1 OFFSET ?");
    return texts.emplace(columns, SqlText(std::move(sql))).first->second;
}

// "expr = ?" with the stored value bound, "expr IS NULL" for null.
void addEqual(CondText &conds, const QString &expr, const QVariant &value, QVariantList &params)
{
    const bool null = isNullValue(value);
    conds.mark(null ? 'n' : 'v');
    if (!null)
        params << value;
    if (!conds.text)
        return;
    QString &text = conds.next();
    text += expr;
    text += null ? QLatin1String(" IS NULL") : QLatin1String(" = ?");
}

// A number bound as a double, read straight from the kinds a field converts to.
double number(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
        return *static_cast<const int *>(v.constData());
    case QMetaType::LongLong:
        return double(*static_cast<const qlonglong *>(v.constData()));
    case QMetaType::Double:
        return *static_cast<const double *>(v.constData());
    default:
        return v.toDouble();
    }
}

// Rows a cursor let go, kept with their room for the rows cursors read next: a walk reads its
// rows into them without allocating. The pool is never destroyed: a cursor closed while the
// process exits (one held by a static) still hands its rows to it.
constexpr size_t kSpareRows = 512;

std::vector<RowCache::Node> &spareRows()
{
    static auto *spare = new std::vector<RowCache::Node>;
    return *spare;
}

void letGo(RowCache::Node node)
{
    auto &spare = spareRows();
    if (spare.size() < kSpareRows)
        spare.push_back(std::move(node));
}

// A forward read narrows to the columns read once this many rows were read whole, when they
// read no more than this share of the columns.
constexpr int kRowsReadWhole = 2;

// A walk forward keeps this many of the rows it passed: each row it reads takes the room of the
// one that falls out of the window, so that a long walk allocates no rows and its cache stays
// small. The window fits in the spare rows, so a row let go is a row reused.
constexpr int kWalkWindow = int(kSpareRows) / 2;
constexpr int kNarrowAtMostPercent = 60;
constexpr int kNarrowedStatements = 4; // then every column again

// An automatic number is drawn (the greatest one + 1) and inserted under one write lock, so
// that no other connection, of this machine or another, draws the same number in between.
// Outside a transaction of its own caller the draw takes one for itself.
class AutoIncDraw {
public:
    explicit AutoIncDraw(Connection &conn) : conn_(conn) { }
    ~AutoIncDraw()
    {
        if (began_)
            conn_.rollback();
    }
    AutoIncDraw(const AutoIncDraw &) = delete;
    AutoIncDraw &operator=(const AutoIncDraw &) = delete;

    void begin()
    {
        if (began_ || conn_.inTransaction())
            return;
        conn_.begin();
        began_ = true;
    }
    void commit()
    {
        if (!began_)
            return;
        began_ = false;
        conn_.commit();
    }

private:
    Connection &conn_;
    bool began_ = false;
};

} // namespace

Table::Table() = default;

Table::Table(const QString &databaseName, const QString &tableName, const QString &indexName)
    : databaseName_(databaseName), tableName_(tableName), indexName_(indexName)
{ }

Table::~Table()
{
    Close();
}

// ---- properties

void Table::SetSessionName(const QString &name)
{
    if (Active())
        throwError(QStringLiteral("開いているテーブルのセッションは変更できません。"));
    forgetPlace();
    if (name.compare(sessionName_, Qt::CaseInsensitive) != 0)
        forgetLayout();
    sessionName_ = name;
}

void Table::SetDatabaseName(const QString &name)
{
    if (Active())
        throwError(QStringLiteral("開いているテーブルのエリアスは変更できません。"));
    forgetPlace();
    if (name.compare(databaseName_, Qt::CaseInsensitive) != 0)
        forgetLayout();
    databaseName_ = name;
}

void Table::SetTableName(const QString &name)
{
    if (Active())
        throwError(QStringLiteral("開いているテーブルの名前は変更できません。"));
    if (name.compare(tableName_, Qt::CaseInsensitive) != 0)
        forgetLayout();
    tableName_ = name;
}

void Table::forgetLayout()
{
    openedSchema_.reset();
    forgetFieldLayout();
}

void Table::SetIndexName(const QString &name)
{
    openedSchema_.reset();
    indexName_ = name;
    indexFieldNames_.clear();
    orderChanged();
}

void Table::SetIndexFieldNames(const QString &fields)
{
    openedSchema_.reset();
    indexFieldNames_ = fields;
    indexName_.clear();
    orderChanged();
}

// Another index: the range is dropped, the current record stays current.
void Table::orderChanged()
{
    if (!Active())
        return;
    checkBrowse();
    resolveOrder();
    range_.reset();
    applyMasterRange();
    dropRead();
    rowsValid_ = false;
    counted_ = -1;
    resyncAfterRowsChanged();
}

// The session, the folder and the journal are looked up when first needed and again after a
// session or an alias changed: every open asks for them.
const Table::Place &Table::place() const
{
    if (place_.generation == Session::generation())
        return place_;
    Place found;
    found.session = Session::Find(sessionName_);
    if (QDir::isAbsolutePath(databaseName_)) {
        found.folder = databaseName_;
    } else {
        if (!found.session)
            throw DbError(QStringLiteral("セッション '%1' が見つかりません。").arg(sessionName_),
                          tableName_);
        found.folder = found.session->AliasPath(databaseName_);
        if (found.folder.isEmpty())
            throw DbError(QStringLiteral("エリアス '%1' が見つかりません。").arg(databaseName_),
                          tableName_);
    }
    found.journal = journalFor(sessionName_, databaseName_);
    found.generation = Session::generation();
    place_ = std::move(found);
    return place_;
}

void Table::forgetPlace()
{
    place_ = Place();
}

QString Table::Folder() const
{
    return place().folder;
}

QString Table::ErrorFolder() const
{
    try {
        return Folder();
    } catch (const DbError &) {
        return databaseName_;
    }
}

// The journal an alias asks for; a folder named directly keeps what its database has.
Journal journalFor(const QString &sessionName, const QString &databaseName)
{
    if (QDir::isAbsolutePath(databaseName))
        return Journal::Keep;
    const Session *session = Session::Find(sessionName);
    if (!session)
        return Journal::Keep;
    const QString journal = session->AliasParam(databaseName, QStringLiteral("JOURNAL"));
    return journal.compare(QLatin1String("WAL"), Qt::CaseInsensitive) == 0 ? Journal::Wal
                                                                           : Journal::Rollback;
}

std::shared_ptr<Connection> Table::folderConnection()
{
    return conn_ ? conn_ : openConnection();
}

// The connection of the folder while it is open (a connection no one uses is let go, and a
// folder's next one is opened afresh).
std::shared_ptr<Connection> Table::openConnection() const
{
    const Place &at = place();
    if (auto conn = at.conn.lock()) {
        conn->setJournal(at.journal, tableName_);
        return conn;
    }
    auto conn = Connection::get(at.folder, false, at.journal, tableName_);
    place_.conn = conn;
    return conn;
}

Connection &Table::connection() const
{
    if (!conn_)
        throwError(dbmsg::closed());
    return *conn_;
}

std::shared_ptr<TableSchema> Table::schema() const
{
    if (!schema_)
        schema_ = (conn_ ? conn_ : openConnection())->requireSchema(tableName_);
    return schema_;
}

bool Table::Exists() const
{
    return Database::TableExists(Folder(), tableName_);
}

// ---- opening

void Table::loadFieldDefs()
{
    openedSchema_.reset();
    schema_.reset();
    setDataFields(schema()->fields);
}

void Table::openCursor()
{
    conn_ = openConnection(); // a missing session or alias is an error here
    try {
        schema_ = conn_->requireSchema(tableName_);
        // The structure the last open found (the same schema object: a changed table has a
        // new one) keeps the fields and the order laid out then.
        if (schema_ != openedSchema_) {
            openedSchema_.reset();
            setDataFields(schema_->fields);
            resolveOrder();
            openedSchema_ = schema_;
        } else {
            conditionsChanged();
        }
    } catch (...) {
        conn_.reset();
        schema_.reset();
        throw;
    }
    range_.reset();
    dropRead();
    rowsValid_ = false;
    counted_ = -1;
    rows_.clear();
    rowPos_.clear();
    forgetRows();
    conn_->attach(this);
    attachedTo_ = place().session;
    if (attachedTo_)
        attachedTo_->attach(this);
    linkMaster();
    applyMasterRange();
}

void Table::closeCursor()
{
    releaseRecord();
    unlinkMaster();
    dropRead();
    if (conn_) {
        conn_->releaseSchemaRead();
        conn_->detach(this);
    }
    if (attachedTo_)
        attachedTo_->detach(this);
    attachedTo_ = nullptr;
    conn_.reset();
    schema_.reset();
    range_.reset();
    masterRange_.reset();
    rows_.clear();
    rowPos_.clear();
    forgetRows();
    rowsValid_ = false;
    counted_ = -1;
    conditionsChanged();
}

void Table::resolveOrder()
{
    conditionsChanged();
    base_.shape.clear(); // the conditions' text names the order's fields
    const auto sch = schema();
    // The same index gives the same order to every component on the table.
    const QString key = indexFieldNames_.isEmpty() ? QLatin1Char('I') + indexName_.toUpper()
                                                   : QLatin1Char('F') + indexFieldNames_;
    if (auto known = sch->orders.value(key)) {
        order_ = std::move(known);
        return;
    }
    auto order = std::make_shared<TableOrder>();
    const IndexSchema *primary = sch->primary();
    if (!indexFieldNames_.isEmpty()) {
        order->fields = splitFields(indexFieldNames_);
        for (const IndexSchema &ix : sch->indexes) {
            if (ix.fields.size() >= order->fields.size()
                && std::equal(order->fields.begin(), order->fields.end(), ix.fields.begin(),
                              [](const QString &a, const QString &b) {
                                  return a.compare(b, Qt::CaseInsensitive) == 0;
                              })) {
                order->caseInsensitive = ix.caseInsensitive;
                order->descending = ix.descending;
                break;
            }
        }
    } else if (const IndexSchema *ix = sch->index(indexName_)) {
        order->fields = ix->fields;
        order->caseInsensitive = ix->caseInsensitive;
        order->descending = ix->descending;
    } else if (!indexName_.isEmpty()) {
        throwError(dbmsg::indexNotFound(indexName_));
    }
    order->ordering.assign(size_t(sch->fields.size()), false);
    const char *dir = order->descending ? " DESC" : "";
    QStringList terms;
    for (QString &name : order->fields) {
        const int i = sch->fieldIndex(name);
        if (i < 0)
            throwError(dbmsg::fieldNotFound(name));
        name = sch->fields[i].name;
        const bool text = isTextType(sch->fields[i].type);
        QString expr = quoteIdent(name);
        if (text && order->caseInsensitive)
            expr += QStringLiteral(" COLLATE ") + QLatin1String(collation::kNoCase);
        order->idx.push_back(i);
        order->text.push_back(text);
        order->exprs << expr;
        order->ordering[size_t(i)] = true;
        terms << expr + QLatin1String(dir);
    }
    // Equal keys keep primary-key order, so that walks are the same every time.
    if (primary) {
        for (const QString &name : primary->fields) {
            const int i = sch->fieldIndex(name);
            if (i < 0 || order->ordering[size_t(i)])
                continue;
            order->ordering[size_t(i)] = true;
            terms << quoteIdent(sch->fields[i].name) + QLatin1String(dir);
        }
    }
    terms << QStringLiteral("rowid") + QLatin1String(dir);
    order->orderBy = terms.join(QLatin1Char(','));
    sch->orders.insert(key, order);
    order_ = std::move(order);
}

// ---- rows

Table::BaseConditions &Table::baseConditions()
{
    if (!base_.valid) {
        // A range of the shape the conditions had keeps their text and statements: only the
        // values are bound anew (SetRange after SetRange on one key).
        base_.params.clear();
        std::string shape;
        CondText values {nullptr, 0, &shape};
        addConditions(values, base_.params);
        if (shape.empty() || shape != base_.shape) {
            base_.params.clear();
            base_.where = QStringLiteral(" WHERE ");
            CondText conds {&base_.where, base_.where.size()};
            addConditions(conds, base_.params);
            if (base_.where.size() == conds.start)
                base_.where.clear();
            base_.statements.reset();
            base_.shape = std::move(shape);
        }
        base_.valid = true;
    }
    return base_;
}

WhereStatements &Table::whereStatements()
{
    BaseConditions &base = baseConditions();
    if (!base.statements) {
        auto &byWhere = order_->byWhere;
        auto it = byWhere.constFind(base.where);
        if (it == byWhere.constEnd()) {
            if (byWhere.size() >= TableOrder::kMaxWheres)
                byWhere.clear();
            it = byWhere.insert(base.where, std::make_shared<WhereStatements>());
        }
        base.statements = *it;
    }
    return *base.statements;
}

const SqlText &Table::rowsWithValuesSql()
{
    return selectInOrder(whereStatements().rowsWithValuesSql, true, base_.where, *schema_, *order_);
}

void Table::addConditions(CondText &conds, QVariantList &params)
{
    if (master_ && !masterFields_.isEmpty()) {
        if (!masterRange_) {
            conds.mark('0');
            if (conds.text)
                conds.next() += QLatin1Char('0');
        } else {
            conds.mark('M');
            addKeyEquals(conds, masterRange_->start, params);
        }
    }
    if (range_) {
        conds.mark('R');
        addRange(conds, range_->start, range_->end, params);
    }
    if (auto filter = compiledFilter()) {
        if (conds.shape)
            conds.shape->clear(); // a filter's text is its own: no shape stands for it
        conds.shape = nullptr;
        if (!filter->sql.isEmpty() && conds.text)
            conds.next() += filter->sql;
        params << filter->params;
    }
}

QString Table::keyEquals(const QVariantList &values, QVariantList &params)
{
    QString text;
    CondText conds {&text, 0};
    addKeyEquals(conds, values, params);
    return text;
}

void Table::addKeyEquals(CondText &conds, const QVariantList &values, QVariantList &params)
{
    const int n = std::min(int(values.size()), int(order_->idx.size()));
    for (int i = 0; i < n; ++i)
        addEqual(conds, order_->exprs[i], Fields(order_->idx[size_t(i)]).convert(values[i]),
                 params);
}

void Table::addRange(CondText &conds, const QVariantList &start, const QVariantList &end,
                     QVariantList &params)
{
    const int nIdx = int(order_->idx.size());
    const int a = std::min(int(start.size()), nIdx);
    const int b = std::min(int(end.size()), nIdx);
    QVarLengthArray<QVariant, 8> s, e;
    for (int i = 0; i < a; ++i)
        s.push_back(Fields(order_->idx[size_t(i)]).convert(start[i]));
    for (int i = 0; i < b; ++i)
        e.push_back(Fields(order_->idx[size_t(i)]).convert(end[i]));
    auto same = [&](int i) {
        if (isNullValue(s[i]) || isNullValue(e[i]))
            return isNullValue(s[i]) && isNullValue(e[i]);
        if (order_->text[size_t(i)])
            return collation::compare(s[i].toString(), e[i].toString(), order_->caseInsensitive)
                == 0;
        return number(s[i]) == number(e[i]);
    };
    int k = 0;
    for (; k < a && k < b && same(k); ++k)
        addEqual(conds, order_->exprs[k], s[k], params);
    conds.mark('|');
    // A null bound ends the compared part: nulls sort first, so it bounds nothing further.
    // Row-value comparison "(a, b) >= (?, ?)".
    auto bound = [&](const QVarLengthArray<QVariant, 8> &vals, int count, const char *op) {
        int m = k;
        while (m < count && !isNullValue(vals[m]))
            ++m;
        conds.mark(char('a' + (m - k)));
        if (m == k)
            return;
        if (!conds.text) {
            for (int i = k; i < m; ++i)
                params << vals[i];
            return;
        }
        QString &text = conds.next();
        text += QLatin1Char('(');
        for (int i = k; i < m; ++i) {
            if (i > k)
                text += QLatin1Char(',');
            text += order_->exprs[i];
            params << vals[i];
        }
        text += QLatin1String(") ") + QLatin1String(op) + QLatin1String(" (");
        for (int i = k; i < m; ++i)
            text += i > k ? QLatin1String(",?") : QLatin1String("?");
        text += QLatin1Char(')');
    };
    bound(s, a, order_->descending ? "<=" : ">=");
    bound(e, b, order_->descending ? ">=" : "<=");
}

// The whole list of rows. A forward read still open goes on giving the rows after the ones it
// gave, each checked against the list.
void Table::buildRows()
{
    BaseConditions &base = baseConditions();
    if (const auto *read = conn_->forwardRead(this); read && (!read->stmt || hasRecordFilter()))
        dropRead();
    rows_.clear();
    if (hasRecordFilter()) {
        // Rows a record filter lets through are known only by reading them: every row of the
        // order comes in one statement and is tested as it comes; only the rows that pass
        // stay in the cache.
        Stmt st = connection().prepare(rowsWithValuesSql(), tableName_);
        st.bindAll(base.params);
        RowValues row;
        while (st.step()) {
            row.read(st.handle(), 1, int(schema_->fields.size()));
            if (!recordPasses(row))
                continue;
            const qint64 key = st.int64(0);
            rows_.push_back(key);
            if (cache_.size() >= kMaxCachedRows)
                forgetRows();
            rowSlot(key) = std::move(row);
        }
    } else {
        Stmt st = connection().prepare(
            selectInOrder(whereStatements().rowsSql, false, base.where, *schema_, *order_),
            tableName_);
        st.bindAll(base.params);
        while (st.step())
            rows_.push_back(st.int64(0));
    }
    rowPos_.clear();
    rowsValid_ = true;
}

void Table::ensureRows()
{
    if (!rowsValid_)
        buildRows();
}

// The number of rows is counted by the statement while the list of rows is not needed, so
// that a grid over a large table shows its first page and its scroll range without reading
// every rowid. A record filter is known only by reading the rows.
int Table::rowCount()
{
    if (rowsValid_ || hasRecordFilter()) {
        ensureRows();
        return int(rows_.size());
    }
    if (counted_ < 0) {
        const BaseConditions &base = baseConditions();
        SqlText &sql = whereStatements().countSql;
        if (sql.isEmpty())
            sql = SqlText(QStringLiteral("SELECT count(*) FROM ") + quoteIdent(schema_->name)
                          + base.where);
        Stmt st = connection().prepare(sql, tableName_);
        st.bindAll(base.params);
        counted_ = st.step() ? int(st.int64(0)) : 0;
    }
    return counted_;
}

qint64 Table::rowKey(int pos)
{
    // The rows a forward read gave are known before the list is.
    if (!rowsValid_ && !(pos < int(rows_.size()) && conn_ && conn_->forwardRead(this)))
        buildRows();
    return rows_.at(size_t(pos));
}

int Table::positionOf(qint64 key)
{
    ensureRows();
    if (rows_.size() < 64) {
        const auto it = std::find(rows_.begin(), rows_.end(), key);
        return it == rows_.end() ? -1 : int(it - rows_.begin());
    }
    if (rowPos_.empty()) {
        rowPos_.reserve(rows_.size());
        for (size_t i = 0; i < rows_.size(); ++i)
            rowPos_.emplace(rows_[i], int(i));
    }
    const auto it = rowPos_.find(key);
    return it == rowPos_.end() ? -1 : it->second;
}

// The current record may be shown straight from a cached row: before that row is changed or
// dropped, the record keeps a copy.
void Table::forgetRow(qint64 key)
{
    if (!freshRows_.keys.empty())
        freshRows_.keys.erase(key);
    // Taken out first (one look-up): the row stays where it is until the node is let go.
    RowCache::Node node = cache_.extract(key);
    if (!node)
        return;
    if (showsRow(*node))
        holdRow();
    letGo(std::move(node));
    if (liveRow_ == key)
        liveRow_.reset();
}

void Table::forgetRows()
{
    freshRows_.keys.clear();
    holdRow();
    cache_.clear(letGo);
    partial_.clear();
    liveRow_.reset();
}

RowValues &Table::rowSlot(qint64 key)
{
    RowValues &row = cache_.slot(key, spareRows());
    if (showsRow(row))
        holdRow();
    return row;
}

RowValues &Table::cacheRow(qint64 key, const Stmt &st, int firstColumn)
{
    RowValues &row = rowSlot(key);
    row.read(st.handle(), firstColumn, int(schema_->fields.size()));
    if (const quint64 transaction = conn_ ? conn_->writeTransaction() : 0) {
        if (!freshRowsHold()) {
            freshRows_.keys.clear();
            freshRows_.transaction = transaction;
            freshRows_.changes = conn_->totalChanges();
        }
        freshRows_.keys.insert(key);
    }
    return row;
}

bool Table::freshRowsHold() const
{
    return conn_ && freshRows_.transaction != 0
        && conn_->writeTransaction() == freshRows_.transaction
        && conn_->totalChanges() == freshRows_.changes;
}

bool Table::readInThisTransaction(qint64 key) const
{
    if (!freshRows_.keys.contains(key) || !freshRowsHold())
        return false;
    const RowValues *row = cache_.find(key);
    return row && row->complete();
}

// The rest of a row a narrowed forward read gave, by its rowid, while the read holds the state
// of the database the row was read in (every write here and the event loop end the read first).
// The first row of a read takes its columns one by one from the statement standing on it.
void Table::complete(RowValues &row, size_t column)
{
    narrow_.filledIn = true;
    if (liveRow_ && *liveRow_ == row.key())
        if (const auto *read = conn_ ? conn_->forwardRead(this) : nullptr; read && read->stmt) {
            row.fillColumn(read->stmt->handle(), 1, column);
            return;
        }
    Stmt st = connection().prepare(schema_->selectByRowid, tableName_);
    st.bind(1, row.key());
    row.fillIn(st.step() ? st.handle() : nullptr, 0);
}

// Before the forward read's statement moves on from the first row, the row takes the columns
// it has not read yet.
void Table::settleLiveRow()
{
    if (!liveRow_)
        return;
    const auto *read = conn_ ? conn_->forwardRead(this) : nullptr;
    if (RowValues *row = cache_.find(*liveRow_); row && !row->complete() && read && read->stmt)
        row->fillIn(read->stmt->handle(), 1);
    liveRow_.reset();
}

// The rows read with columns left out are dropped before their read ends (the current record
// keeps its values whole); read again, they are read whole.
void Table::endPartialRows()
{
    if (partial_.empty())
        return;
    const std::vector<qint64> keys = std::move(partial_);
    partial_.clear();
    for (qint64 key : keys)
        if (const RowValues *row = cache_.find(key); row && !row->complete())
            forgetRow(key);
    liveRow_.reset();
}

// The read ends under the component (a write, the event loop): the first row stays read whole.
void Table::forwardReadEnds()
{
    settleLiveRow();
    endPartialRows();
}

void Table::dropRead()
{
    if (!conn_)
        return;
    endPartialRows();
    conn_->dropForwardRead(this);
}

void Table::narrowForwardRead(std::unique_ptr<Stmt> &stmt, std::unique_ptr<Stmt> &guard, int at)
{
    const int n = int(schema_->fields.size());
    Narrowing &w = narrow_;
    if (at == 0) {
        w = Narrowing();
        w.wanted.assign(size_t(n), 0);
        return;
    }
    if (w.prepared > 0 && !w.layout)
        return; // whole
    // Only a row filled in can add columns to a narrow read.
    if (w.prepared > 0 && !std::exchange(w.filledIn, false))
        return;
    int added = 0;
    // A row read narrow that was not filled in had none of its other columns read: only the
    // rows read whole and the rows filled in can add columns.
    if (w.hasLast)
        if (const RowValues *row = cache_.find(w.lastKey);
            row && (w.prepared == 0 || row->complete()))
            added = row->addColumnsRead(w.wanted);
    if (at < kRowsReadWhole || (w.prepared > 0 && added == 0))
        return;
    std::vector<int> columns;
    for (int c = 0; c < n; ++c)
        if (w.wanted[size_t(c)])
            columns.push_back(c);
    if (w.prepared == 0) {
        if (columns.size() * 100 > size_t(n) * kNarrowAtMostPercent)
            w.prepared = kNarrowedStatements; // reads most columns: stays whole
        else if (columns.empty())
            columns.push_back(0);
    }
    if (w.prepared >= kNarrowedStatements) {
        if (!w.layout)
            return;
        columns.clear(); // widened too often: every column from here on
    }
    // The rows from at on, under the same conditions and order: the statements before stay
    // open until this one stepped, so it reads the same state of the database.
    const BaseConditions &base = baseConditions();
    const SqlText &sql = rowsFromSql(whereStatements(), columns, base.where, *schema_, *order_);
    auto next = std::make_unique<Stmt>(connection().prepare(sql, tableName_));
    next->bindAll(base.params);
    next->bindInt64(int(base.params.size()) + 1, at);
    if (!guard)
        guard = std::move(stmt);
    stmt = std::move(next);
    ++w.prepared;
    w.layout = columns.empty()
        ? nullptr
        : std::make_shared<const RowValues::Layout>(std::move(columns), size_t(n));
}

// A row read in the write transaction open now, with nothing else written since, is the row
// as stored: read again, it would read the same.
const RowValues *Table::fetchRow(qint64 key, bool fresh)
{
    if (!fresh || readInThisTransaction(key)) {
        if (const RowValues *row = cache_.find(key))
            return row;
    }
    Stmt st = connection().prepare(schema_->selectByRowid, tableName_);
    st.bind(1, key);
    if (!st.step()) {
        forgetRow(key);
        return nullptr;
    }
    if (cache_.size() >= kMaxCachedRows)
        forgetRows();
    return &cacheRow(key, st, 0);
}

// A range is read forward by one statement that gives each row with its values, so that a
// walk from the first row reads every row once and an open range shows its first record after
// one step. The whole list of rows is read only when a caller needs it (the count, a record
// number, a bookmark, a move backwards, a row far ahead). Null when no row stands at pos.
const RowValues *Table::fetchRowAt(int pos)
{
    if (pos < 0)
        return nullptr;
    Connection &conn = connection();
    Connection::ForwardRead *read = conn.forwardRead(this);
    if (!rowsValid_ && !read && pos < TableSchema::kPageRows && !hasRecordFilter()) {
        rows_.clear();
        rowPos_.clear();
        BaseConditions &base = baseConditions();
        read = &conn.startForwardRead(this, conn.prepare(rowsWithValuesSql(), tableName_));
        read->stmt->bindAll(base.params);
    }
    const RowValues *readLast = nullptr; // the row at pos when the read gave it last
    if (read && read->stmt && pos >= read->at) {
        settleLiveRow();
        // A folder other machines share is not held between moves: there the statement reads
        // on to the end of a page of rows and ends; the rows after it are found by the list.
        const bool keepOpen = conn.keepsReadsOpen();
        const int until
            = keepOpen ? pos : (pos / TableSchema::kPageRows + 1) * TableSchema::kPageRows - 1;
        if (pos - read->at >= TableSchema::kPageRows) // far ahead: the list and a read by rowid
            read->stmt.reset();
        while (read && read->stmt && read->at <= until) {
            readLast = nullptr; // what the steps after it do may let it go
            bool row = false;
            try {
                if (keepOpen)
                    narrowForwardRead(read->stmt, read->guard, read->at);
                row = read->stmt->step();
            } catch (...) {
                try {
                    dropRead();
                } catch (const DbError &) {
                    // the first failure is the one reported
                }
                rowsValid_ = false;
                counted_ = -1;
                throw;
            }
            if (!row) {
                if (!rowsValid_ && read->at == int(rows_.size()))
                    rowsValid_ = true; // the rows are all known now
                if (read->guard) {
                    read->stmt.reset(); // the rows left partial are read in the same state
                } else {
                    dropRead();
                }
                read = nullptr;
                break;
            }
            const qint64 key = read->stmt->int64(0);
            if (read->at < int(rows_.size())) {
                if (rows_[size_t(read->at)] != key) { // the list was read since and differs
                    read->stmt.reset();
                    break;
                }
            } else {
                rows_.push_back(key);
            }
            ++read->at;
            if (read->at > kWalkWindow)
                forgetRow(rows_[size_t(read->at - 1 - kWalkWindow)]);
            if (cache_.size() >= kMaxCachedRows)
                forgetRows();
            RowValues *slot;
            if (keepOpen && readsNarrow()) {
                slot = &rowSlot(key);
                slot->readSome(read->stmt->handle(), 1, narrow_.layout, int(schema_->fields.size()),
                               this, key);
                partial_.push_back(key);
            } else if (keepOpen && read->at == 1 && pos == 0) {
                // The first row, for an open or a range that shows it: its columns are taken
                // as they are read while the statement stands on it.
                slot = &rowSlot(key);
                slot->readSome(read->stmt->handle(), 1, nullptr, int(schema_->fields.size()), this,
                               key);
                partial_.push_back(key);
                liveRow_ = key;
            } else {
                slot = &cacheRow(key, *read->stmt, 1);
            }
            readLast = read->at - 1 == pos ? slot : nullptr;
            narrow_.lastKey = key;
            narrow_.hasLast = true;
        }
        if (read && !keepOpen)
            read->stmt.reset();
    }
    if (!rowsValid_ && pos >= int(rows_.size()))
        buildRows();
    if (pos >= int(rows_.size()))
        return nullptr;
    const qint64 key = rows_[size_t(pos)];
    const bool walking = pos > 0 && pos == lastFetched_ + 1;
    lastFetched_ = pos;
    if (readLast)
        return readLast;
    if (const RowValues *row = cache_.find(key))
        return row;
    if (!walking)
        return fetchRow(key);
    // A walk forward (a Next after reading the row before) reads this row and the next ones
    // not read yet in one statement.
    std::vector<qint64> keys {key};
    for (size_t p = size_t(pos) + 1; p < rows_.size() && keys.size() < TableSchema::kPageRows; ++p)
        if (!cache_.contains(rows_[p]))
            keys.push_back(rows_[p]);
    if (keys.size() == 1)
        return fetchRow(key);
    for (int p = pos - kWalkWindow; p > pos - kWalkWindow - int(keys.size()) && p >= 0; --p)
        forgetRow(rows_[size_t(p)]);
    if (cache_.size() + keys.size() > kMaxCachedRows)
        forgetRows();
    Stmt st = connection().prepare(schema_->selectPage, tableName_);
    for (int i = 0; i < TableSchema::kPageRows; ++i)
        st.bind(i + 1, size_t(i) < keys.size() ? QVariant(keys[size_t(i)]) : QVariant());
    while (st.step())
        cacheRow(st.int64(0), st, 1);
    return cache_.find(key);
}

std::shared_ptr<RowChanges> Table::WatchRows(size_t maxRows)
{
    checkActive();
    return conn_->watchRows(schema_->name, maxRows);
}

void Table::rowWritten(qint64 key)
{
    connection().rowWritten(this, schema_->name, key);
}

void Table::rowWrittenElsewhere(const QString &tableName, qint64 key)
{
    if ((cache_.empty() && !held_ && !isCurrentKey(key)) || !schema_
        || tableName.compare(schema_->name, Qt::CaseInsensitive) != 0)
        return;
    rowWrittenHere(key);
    forgetRow(key);
    if (held_ && held_->key == key)
        held_->writtenHere = true;
}

// On a folder other machines may share, the record is held while it is edited; the work
// folder of the user alone needs neither the hold nor the check of the post.
void Table::holdRecord(qint64 key)
{
    releaseRecord();
    Connection &conn = connection();
    RecordLocks *locks = conn.recordLocks();
    if (!locks)
        return;
    // Before the record is read: a commit between the two is seen as a change at the post
    // and compared there, never missed.
    const qint64 version = conn.dataVersion();
    if (!locks->hold(schema_->name, key))
        throw RecordConflict(dbmsg::recordLocked(), tableName_, ErrorFolder());
    held_ = HeldRecord {key, version, false};
}

bool Table::othersMayWrite()
{
    return conn_ && conn_->recordLocks();
}

void Table::releaseRecord()
{
    if (!held_)
        return;
    const qint64 key = held_->key;
    held_.reset();
    if (conn_ && schema_)
        if (RecordLocks *locks = conn_->recordLocks())
            locks->release(schema_->name, key);
}

qint64 Table::insertRow(std::vector<QVariant> &values)
{
    Connection &conn = connection();
    const int n = int(schema_->fields.size());
    std::vector<int> filled; // auto-increment values taken now, given back when refused
    AutoIncDraw draw(conn);
    try {
        for (int i = 0; i < n; ++i) {
            if (schema_->fields[i].type != FieldType::AutoInc || !isNullValue(values[size_t(i)]))
                continue;
            draw.begin();
            values[size_t(i)] = QVariant(nextAutoIncValue(i));
            filled.push_back(i);
        }
        Stmt st = conn.prepare(schema_->insertRow, tableName_);
        for (int i = 0; i < n; ++i)
            st.bindStored(i + 1, values[size_t(i)]);
        st.exec();
        draw.commit();
    } catch (...) {
        for (int i : filled)
            values[size_t(i)] = QVariant();
        throw;
    }
    reloadRowList();
    const qint64 key = conn.lastInsertRowid();
    rowWritten(key);
    return key;
}

qint64 Table::nextAutoIncValue(int field)
{
    Stmt st = connection().prepare(
        QStringLiteral("SELECT coalesce(max(%1),0)+1 FROM %2")
            .arg(quoteIdent(schema_->fields[field].name), quoteIdent(schema_->name)),
        tableName_);
    st.step();
    return st.int64(0);
}

bool Table::updateRow(qint64 key, const std::vector<QVariant> &values,
                      const std::vector<bool> &changed)
{
    QByteArray mask(qsizetype(changed.size()), '0');
    bool reorders = hasRecordFilter() || (Filtered() && !Filter().trimmed().isEmpty());
    for (size_t i = 0; i < changed.size(); ++i) {
        if (changed[i]) {
            mask[qsizetype(i)] = '1';
            reorders = reorders || order_->ordering[i];
        }
    }
    SqlText &sql = schema_->updateByRowid[mask];
    if (sql.isEmpty()) {
        QStringList sets;
        for (size_t i = 0; i < changed.size(); ++i)
            if (changed[i])
                sets << quoteIdent(schema_->fields[int(i)].name) + QStringLiteral("=?");
        sql = SqlText(QStringLiteral("UPDATE ") + quoteIdent(schema_->name)
                      + QStringLiteral(" SET ") + sets.join(QLatin1Char(','))
                      + QStringLiteral(" WHERE rowid=?"));
    }
    Connection &conn = connection();
    // The check and the write under one write lock: no other program writes between them.
    const bool checks = held_ && held_->key == key;
    const bool own = checks && conn.beginOwnWrite();
    // The rows read before stay as stored when this write is the only one since.
    const bool freshBefore = freshRowsHold();
    try {
        if (checks && !held_->writtenHere && conn.dataVersion() != held_->dataVersion)
            checkStillAsRead(key);
        Stmt st = conn.prepare(sql, tableName_);
        int n = 0;
        for (size_t i = 0; i < changed.size(); ++i)
            if (changed[i])
                st.bindStored(++n, values[i]);
        st.bind(n + 1, key);
        st.exec();
        if (conn.changes() == 0) {
            forgetRow(key);
            dropRead();
            rowsValid_ = false;
            counted_ = -1;
            throwError(dbmsg::recordGone());
        }
        if (own)
            conn.endOwnWrite(true);
    } catch (...) {
        if (own)
            conn.endOwnWrite(false);
        throw;
    }
    freshRows_.keys.erase(key); // what was written, not what a read gives back
    if (freshBefore && conn.totalChanges() == freshRows_.changes + 1)
        ++freshRows_.changes;
    RowValues &row = rowSlot(key);
    row.assign(values.begin(), values.begin() + qsizetype(changed.size()));
    rowWritten(key);
    if (reorders)
        reloadRowList();
    return reorders;
}

// The record as stored against the record as its edit read it: RecordConflict when another
// program changed it, with the record forgotten so that it is read again.
void Table::checkStillAsRead(qint64 key)
{
    const std::vector<QVariant> &read = editOriginal();
    Stmt st = connection().prepare(schema_->selectByRowid, tableName_);
    st.bind(1, key);
    if (!st.step())
        return; // gone: the write finds so and says it
    bool same = true;
    for (size_t i = 0; same && i < read.size(); ++i)
        same = sameValue(st.value(int(i)), read[i]);
    if (same)
        return;
    forgetRow(key);
    throw RecordConflict(dbmsg::recordChanged(), tableName_, ErrorFolder());
}

void Table::deleteRow(qint64 key)
{
    if (RecordLocks *locks = connection().recordLocks();
        locks && locks->heldElsewhere(schema_->name, key))
        throw RecordConflict(dbmsg::recordLocked(), tableName_, ErrorFolder());
    counted_ = -1;
    Stmt st = connection().prepare(schema_->deleteByRowid, tableName_);
    st.bind(1, key);
    st.exec();
    forgetRow(key);
    rowWritten(key);
    if (rowsValid_ || conn_->forwardRead(this)) {
        const auto it = std::find(rows_.begin(), rows_.end(), key);
        if (it != rows_.end())
            rows_.erase(it);
        rowPos_.clear();
    }
}

void Table::rowsChanged()
{
    conditionsChanged();
    dropRead();
    rowsValid_ = false;
    counted_ = -1;
    rows_.clear();
    rowPos_.clear();
    forgetRows();
}

void Table::reloadRowList()
{
    dropRead();
    rowsValid_ = false;
    counted_ = -1;
    rowPos_.clear();
}

// ---- index, ranges and searching

QStringList Table::GetIndexNames()
{
    QStringList names;
    for (const IndexSchema &ix : schema()->indexes)
        if (!ix.name.isEmpty())
            names << ix.name;
    return names;
}

int Table::IndexFieldCount()
{
    checkActive();
    return int(order_->idx.size());
}

Field &Table::IndexFields(int index)
{
    checkActive();
    if (index < 0 || index >= int(order_->idx.size()))
        throwError(QStringLiteral("インデックス項目番号 %1 は範囲外です。").arg(index));
    return Fields(order_->idx[size_t(index)]);
}

void Table::setRange(std::optional<Range> range)
{
    checkActive();
    checkBrowse();
    range_ = std::move(range);
    conditionsChanged();
    reloadRowList();
    First();
    notify(DataEvent::DataSetChange);
}

void Table::SetRange(const QVariantList &start, const QVariantList &end)
{
    setRange(Range {start, end});
}

void Table::CancelRange()
{
    setRange(std::nullopt);
}

int Table::DeleteRange(const QVariantList &start, const QVariantList &end)
{
    checkActive();
    checkBrowse();
    if (!canModify())
        throwError(dbmsg::readOnlyDataSet());
    range_ = Range {start, end};
    conditionsChanged();
    Connection &conn = connection();
    std::vector<qint64> gone;
    if (hasRecordFilter()) {
        // Rows a record filter lets through are known only by reading them.
        reloadRowList();
        ensureRows();
        for (qint64 key : rows_) {
            Stmt st = conn.prepare(schema_->deleteByRowid, tableName_);
            st.bind(1, key);
            st.exec();
            gone.push_back(key);
        }
    } else {
        const BaseConditions &base = baseConditions();
        Stmt st = conn.prepare(QStringLiteral("DELETE FROM ") + quoteIdent(schema_->name)
                                   + base.where + QStringLiteral(" RETURNING rowid"),
                               tableName_);
        st.bindAll(base.params);
        while (st.step())
            gone.push_back(st.int64(0));
    }
    if (conn.inUse())
        for (qint64 key : gone)
            rowWritten(key);
    // The cursor's rows go in one step: the range is empty now.
    forgetRows();
    dropRead();
    rows_.clear();
    rowPos_.clear();
    rowsValid_ = true;
    lastFetched_ = -1;
    resyncAfterRowsChanged();
    return int(gone.size());
}

void Table::startKeyEditing(bool start)
{
    checkActive();
    if (State() == DataSetState::SetKey)
        (editingStart_ ? startKey_ : endKey_) = {keyBuffer(), keyAssigned()};
    else
        checkBrowse();
    editingStart_ = start;
    const size_t n = size_t(FieldCount());
    keyBuffer().assign(n, QVariant());
    keyAssigned().assign(n, false);
    setState(DataSetState::SetKey);
}

void Table::SetRangeStart()
{
    startKeyEditing(true);
}

void Table::SetRangeEnd()
{
    startKeyEditing(false);
}

void Table::ApplyRange()
{
    checkActive();
    if (State() == DataSetState::SetKey)
        (editingStart_ ? startKey_ : endKey_) = {keyBuffer(), keyAssigned()};
    setState(DataSetState::Browse);
    // The bound is the leading index fields that were assigned.
    auto values = [this](const KeyBuffer &key) {
        QVariantList list;
        for (int i : order_->idx) {
            if (size_t(i) >= key.assigned.size() || !key.assigned[size_t(i)])
                break;
            list << key.values[size_t(i)];
        }
        return list;
    };
    setRange(Range {values(startKey_), values(endKey_)});
}

QString Table::selectSql(const QString &columns, const QString &condition)
{
    const BaseConditions &base = baseConditions();
    QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ")
        + quoteIdent(schema_->name) + base.where;
    if (!condition.isEmpty())
        sql += (base.where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND "))
            + condition;
    return sql + QStringLiteral(" ORDER BY ") + order_->orderBy;
}

std::optional<qint64> Table::firstMatch(const QString &condition, const QVariantList &params)
{
    const BaseConditions &base = baseConditions();
    if (!hasRecordFilter()) {
        // The row comes with its values: moving there reads nothing more.
        SqlText &sql = whereStatements().matchSql[condition];
        if (sql.isEmpty())
            sql = SqlText(selectSql(QStringLiteral("rowid,") + schema_->columns, condition)
                          + QStringLiteral(" LIMIT 1"));
        Stmt st = connection().prepare(sql, tableName_);
        st.bindAll(base.params);
        st.bindAll(params, int(base.params.size()) + 1);
        if (!st.step())
            return std::nullopt;
        const qint64 key = st.int64(0);
        if (cache_.size() >= kMaxCachedRows)
            forgetRows();
        cacheRow(key, st, 1);
        return key;
    }
    std::vector<qint64> keys;
    {
        Stmt st = connection().prepare(selectSql(QStringLiteral("rowid"), condition), tableName_);
        st.bindAll(base.params);
        st.bindAll(params, int(base.params.size()) + 1);
        while (st.step())
            keys.push_back(st.int64(0));
    }
    for (qint64 key : keys)
        if (const auto *data = fetchRow(key); data && recordPasses(*data))
            return key;
    return std::nullopt;
}

bool Table::FindKey(const QVariantList &values)
{
    checkActive();
    checkBrowse();
    if (values.isEmpty() || order_->idx.empty())
        return false;
    QVariantList params;
    const QString cond = keyEquals(values, params);
    const auto key = firstMatch(cond, params);
    if (!key)
        return false;
    gotoKey(*key);
    return true;
}

void Table::FindNearest(const QVariantList &values)
{
    checkActive();
    checkBrowse();
    QVariantList params;
    QStringList exprs;
    const int n = std::min(int(values.size()), int(order_->idx.size()));
    for (int i = 0; i < n; ++i) {
        const QVariant v = Fields(order_->idx[size_t(i)]).convert(values[i]);
        if (isNullValue(v))
            break;
        exprs << order_->exprs[i];
        params << v;
    }
    const auto key = firstMatch(
        exprs.isEmpty() ? QString() : tuple(exprs, order_->descending ? "<=" : ">="), params);
    if (key)
        gotoKey(*key);
    else
        Last();
}

std::optional<qint64> Table::locateRow(const QStringList &fields, const QVariantList &values,
                                       LocateOptions options)
{
    QStringList conds;
    QVariantList params;
    for (int i = 0; i < fields.size(); ++i) {
        Field *f = FindField(fields[i]);
        if (!f || f->Kind() != FieldKind::Data)
            return DataSet::locateRow(fields, values, options);
        const QString col = quoteIdent(f->FieldName());
        if (f->IsText()) {
            const QString s = values.value(i).toString();
            if (s.isEmpty()) {
                conds << col + QStringLiteral(" IS NULL");
                continue;
            }
            const QString coll = QStringLiteral(" COLLATE ")
                + QLatin1String((options & LocateCaseInsensitive) ? collation::kNoCase
                                                                  : collation::kCp932);
            if (options & LocatePartialKey) {
                conds << QStringLiteral("substr(") + col + QStringLiteral(",1,?)") + coll
                        + QStringLiteral(" = ?");
                params << QVariant(qint64(s.toUcs4().size())) << s;
            } else {
                conds << col + coll + QStringLiteral(" = ?");
                params << s;
            }
            continue;
        }
        conds << equalTo(col, f->convert(values.value(i)), params);
    }
    return firstMatch(conds.join(QStringLiteral(" AND ")), params);
}

// ---- master link

void Table::SetMasterSource(DataSource *source)
{
    if (master_ == source)
        return;
    unlinkMaster();
    master_ = source;
    if (!Active())
        return;
    linkMaster();
    refreshMasterRange();
}

void Table::SetMasterFields(const QString &fields)
{
    masterFields_ = fields;
    if (Active())
        refreshMasterRange();
}

void Table::linkMaster()
{
    if (!master_)
        return;
    masterLink_
        = QObject::connect(master_.data(), &DataSource::dataEvent,
                           [this](DataEvent event, Field *field) { masterEvent(event, field); });
}

void Table::unlinkMaster()
{
    if (masterLink_)
        QObject::disconnect(masterLink_);
    masterLink_ = {};
}

void Table::masterEvent(DataEvent event, Field *field)
{
    if (!Active())
        return;
    if (event == DataEvent::FieldChange) {
        if (!field)
            return;
        const QStringList names = splitFields(masterFields_);
        if (!names.contains(field->FieldName(), Qt::CaseInsensitive))
            return;
    }
    const auto before = masterRange_;
    applyMasterRange();
    if (before.has_value() == masterRange_.has_value()
        && (!before || before->start == masterRange_->start))
        return;
    checkBrowse();
    reloadRowList();
    First();
    notify(DataEvent::DataSetChange);
}

void Table::refreshMasterRange()
{
    checkBrowse();
    applyMasterRange();
    reloadRowList();
    First();
    notify(DataEvent::DataSetChange);
}

void Table::applyMasterRange()
{
    conditionsChanged();
    masterRange_.reset();
    if (!master_ || masterFields_.isEmpty())
        return;
    DataSet *master = master_->DataSet();
    if (!master || !master->Active())
        return;
    QVariantList values;
    for (const QString &name : splitFields(masterFields_))
        values << master->FieldByName(name).Value();
    masterRange_ = Range {values, values};
}

void Table::onNewRecord()
{
    if (!masterRange_)
        return;
    const size_t n = std::min(size_t(masterRange_->start.size()), order_->idx.size());
    for (size_t i = 0; i < n; ++i)
        Fields(order_->idx[i]).SetValue(masterRange_->start[int(i)]);
}

// ---- structure

void Table::CreateTable(const TableDef &definition)
{
    if (Active())
        throwError(QStringLiteral("開いているテーブルは作り直せません。"));
    TableDef def = definition;
    if (!tableName_.isEmpty())
        def.fileName = tableName_;
    auto conn
        = Connection::get(Folder(), true, journalFor(sessionName_, databaseName_), def.fileName);
    createTableOn(*conn, def);
    forgetLayout();
}

void Table::AddIndex(const QString &name, const QString &fields, IndexOptions options)
{
    auto conn = folderConnection();
    IndexDef def;
    def.name = name;
    def.fields = splitFields(fields);
    def.primary = options & IndexPrimary;
    def.unique = options & IndexUnique;
    def.caseInsensitive = options & IndexCaseInsensitive;
    def.descending = options & IndexDescending;
    createIndexOn(*conn, tableName_, def);
    if (Active())
        schema_ = conn->requireSchema(tableName_);
}

void Table::DeleteIndex(const QString &name)
{
    auto conn = folderConnection();
    const IndexSchema *ix = conn->requireSchema(tableName_)->index(name);
    if (!ix || name.isEmpty())
        throwError(dbmsg::indexNotFound(name));
    conn->exec(QStringLiteral("DROP INDEX ") + quoteIdent(ix->sqlName), tableName_);
    conn->schemaChanged();
    if (Active())
        schema_ = conn->requireSchema(tableName_);
}

void Table::EmptyTable()
{
    if (Active())
        checkBrowse();
    auto conn = folderConnection();
    emptyTableOn(*conn, tableName_);
}

void Table::DeleteTable()
{
    if (Active())
        throwError(QStringLiteral("開いているテーブルは削除できません。"));
    Database::DeleteTable(Folder(), tableName_);
    forgetLayout();
}

TableDef Table::Definition() const
{
    return Database::Definition(Folder(), tableName_);
}

// ---- appending

Table::Appender::Appender(Table &table) : table_(table)
{
    table.checkActive();
    conn_ = table.conn_;
    insert_ = std::make_unique<Stmt>(conn_->prepare(table.schema_->insertRow, table.tableName_));
    const int n = int(table.schema_->fields.size());
    for (int i = 0; i < n; ++i) {
        Field &f = table.Fields(i);
        fields_.push_back(&f);
        const Check check = f.keep_ == Field::Keep::Values ? Check::Values
            : f.keep_ == Field::Keep::Characters           ? Check::Characters
                                                           : Check::None;
        checks_.push_back(check);
        if (f.type_ == FieldType::AutoInc)
            autoIncrements_.push_back(size_t(i));
        else if (f.required_)
            required_.push_back(size_t(i));
    }
    values_.resize(size_t(n));
}

Table::Appender::~Appender() = default;

Field &Table::Appender::writable(int field) const
{
    Field &f = *fields_[size_t(field)];
    if (f.readOnly_)
        table_.throwError(f.MessageSubject() + QStringLiteral(" は変更できません。"));
    return f;
}

void Table::Appender::keep(const Field &field, const QVariant &stored) const
{
    const QString why = field.writeRefusal(stored);
    if (!why.isEmpty())
        field.refuseDomain(why);
}

void Table::Appender::setInteger(int field, qint64 value)
{
    Field &f = writable(field);
    switch (f.type_) {
    case FieldType::Short:
    case FieldType::Integer:
    case FieldType::AutoInc:
        f.checkRange(double(value));
        if (checks_[size_t(field)] == Check::Values && !plainIntegerFits(*f.domain_, value))
            keep(f, QVariant(value));
        break;
    case FieldType::Boolean:
        value = value != 0;
        break;
    default:
        setValue(field, QVariant(value));
        return;
    }
    Value &v = values_[size_t(field)];
    v.kind = Value::Integer;
    v.integer = value;
}

void Table::Appender::setFloat(int field, double value)
{
    Field &f = writable(field);
    const bool number = f.type_ == FieldType::Float || f.type_ == FieldType::Currency;
    if (!(number && std::isfinite(value)) && f.type_ != FieldType::DateTime) {
        setValue(field, QVariant(value));
        return;
    }
    if (number && (f.minValue_ != 0 || f.maxValue_ != 0))
        f.checkRange(value);
    if (number && checks_[size_t(field)] == Check::Values && !plainRealFits(*f.domain_, value))
        keep(f, QVariant(value));
    Value &v = values_[size_t(field)];
    v.kind = Value::Float;
    v.real = value;
}

void Table::Appender::setText(int field, QStringView text)
{
    Field &f = writable(field);
    if (!isTextType(f.type_)) {
        setValue(field, QVariant(text.toString()));
        return;
    }
    QString cut;
    if (f.type_ == FieldType::String && f.size_ > 0 && text.size() * 2 > f.size_
        && cp932::byteLength(text) > f.size_) {
        // Refused as an assignment refuses it where the field has a declared rule.
        cut = f.convert(QVariant(text.toString()), true).toString();
        text = cut;
    }
    switch (checks_[size_t(field)]) {
    case Check::None:
        break;
    case Check::Characters:
        if (cp932::firstUnencodable(text) < 0)
            break;
        [[fallthrough]];
    case Check::Values:
        if (!text.isEmpty())
            keep(f, QVariant(text.toString()));
        break;
    }
    Value &v = values_[size_t(field)];
    if (text.isEmpty()) {
        v.kind = Value::Null;
        return;
    }
    const qsizetype at = qsizetype(texts_.size());
    texts_.resize(size_t(at + text.size() * 3));
    qsizetype bytes = utf8OfBasicPlane(text, texts_.data() + at);
    if (bytes < 0) {
        const QByteArray utf8 = text.toUtf8();
        texts_.resize(size_t(at));
        texts_.append(utf8.constData(), size_t(utf8.size()));
        bytes = utf8.size();
    }
    texts_.resize(size_t(at + bytes));
    v.kind = Value::Text;
    v.text = at;
    v.bytes = bytes;
}

void Table::Appender::setCp932(int field, QByteArrayView bytes)
{
    Field &f = writable(field);
    if (!isTextType(f.type_)) {
        setValue(field, QVariant(cp932::toUnicode(bytes)));
        return;
    }
    const bool wide = f.type_ == FieldType::String && f.size_ > 0 && bytes.size() > f.size_;
    if ((wide && f.domain_ && !f.domain_->keepsWhatFits)
        || (checks_[size_t(field)] == Check::Values && !bytes.isEmpty()
            && (wide
                || !(plainNumberFits(*f.domain_, bytes) || plainCodeFits(*f.domain_, bytes))))) {
        // Read whole and refused as an assignment refuses it (CP932 bytes hold no other
        // characters: a text of no list needs no further look).
        setText(field, cp932::toUnicode(bytes));
        return;
    }
    const qsizetype at = qsizetype(texts_.size());
    texts_.resize(size_t(at + bytes.size() * 3));
    const qsizetype n = cp932::toUtf8(bytes, texts_.data() + at, wide ? f.size_ : -1);
    texts_.resize(size_t(at + n));
    Value &v = values_[size_t(field)];
    v.kind = n > 0 ? Value::Text : Value::Null;
    v.text = at;
    v.bytes = n;
}

void Table::Appender::setBytes(int field, const QByteArray &bytes)
{
    setValue(field, QVariant(bytes));
}

void Table::Appender::setValue(int field, const QVariant &value)
{
    const Field &f = writable(field);
    QVariant stored = f.convert(value, true);
    if (checks_[size_t(field)] != Check::None && stored.isValid())
        keep(f, stored);
    Value &v = values_[size_t(field)];
    if (!stored.isValid()) {
        v.kind = Value::Null;
        return;
    }
    v.kind = Value::Stored;
    v.stored = stored_.size();
    stored_.push_back(std::move(stored));
}

QVariant Table::Appender::valueAt(size_t field) const
{
    const Value &v = values_[field];
    switch (v.kind) {
    case Value::Null:
        return {};
    case Value::Integer:
        return QVariant(v.integer);
    case Value::Float:
        return QVariant(v.real);
    case Value::Text:
        return QString::fromUtf8(texts_.data() + v.text, v.bytes);
    case Value::Stored:
        return stored_[v.stored];
    }
    return {};
}

void Table::Appender::keepRow() const
{
    const DataSet::RowRule &row = table_.rowRule();
    if (!row.rule)
        return;
    // The kind of row: a whole number, mostly a short text of digits, read where it stands.
    const Value &kind = values_[size_t(row.kind)];
    bool holds = true;
    if (kind.kind == Value::Integer) {
        holds = row.rule->holdsRange(kind.integer);
    } else if (kind.kind == Value::Text && kind.bytes > 0 && kind.bytes <= 18) {
        const char *digit = texts_.data() + kind.text;
        qint64 whole = 0;
        qsizetype i = 0;
        for (; i < kind.bytes && digit[i] >= '0' && digit[i] <= '9'; ++i)
            whole = whole * 10 + (digit[i] - '0');
        holds = i == kind.bytes ? row.rule->holdsRange(whole)
                                : row.rule->holdsRange(valueAt(size_t(row.kind)));
    } else if (kind.kind != Value::Null) {
        holds = row.rule->holdsRange(valueAt(size_t(row.kind)));
    }
    if (!holds)
        return;
    for (const int i : row.fields) {
        const Value &v = values_[size_t(i)];
        const FieldDomain &domain = *fields_[size_t(i)]->domain_;
        // A figure well within the range and decimals, as most are, is kept on the spot.
        if (v.kind == Value::Null
            || (v.kind == Value::Text
                && plainNumberFits(domain, QByteArrayView(texts_.data() + v.text, v.bytes)))
            || (v.kind == Value::Float && plainRealFits(domain, v.real))
            || (v.kind == Value::Integer && plainIntegerFits(domain, v.integer)))
            continue;
        const QVariant value = valueAt(size_t(i));
        QVariant rounded;
        QString why = dbdomain::refusal(domain, value, &rounded);
        if (why.isEmpty() && rounded.isValid())
            why = dbdomain::decimalsRefusal(domain, value.toString());
        if (!why.isEmpty())
            table_.refuseRow(i, why, [this](int field) { return valueAt(size_t(field)); });
    }
}

qint64 Table::Appender::append()
{
    for (size_t i : required_) {
        if (values_[i].kind == Value::Null)
            table_.throwError(fields_[i]->MessageSubject() + QStringLiteral(" には値が必要です。"));
    }
    keepRow();
    std::vector<size_t> filled; // auto-increment values taken now, given back when refused
    AutoIncDraw draw(*conn_);
    try {
        for (size_t i : autoIncrements_) {
            Value &v = values_[i];
            if (v.kind == Value::Null) {
                draw.begin();
                v.integer = table_.nextAutoIncValue(int(i));
                v.kind = Value::Integer;
                filled.push_back(i);
            }
        }
        for (size_t i = 0; i < values_.size(); ++i) {
            const Value &v = values_[i];
            const int param = int(i) + 1;
            switch (v.kind) {
            case Value::Null:
                insert_->bindNull(param);
                break;
            case Value::Integer:
                insert_->bindInt64(param, v.integer);
                break;
            case Value::Float:
                insert_->bindDouble(param, v.real);
                break;
            case Value::Text:
                insert_->bindUtf8(param, texts_.data() + v.text, v.bytes);
                break;
            case Value::Stored:
                insert_->bindStored(param, stored_[v.stored]);
                break;
            }
        }
        insert_->exec();
        insert_->reset();
        draw.commit();
    } catch (...) {
        insert_->reset();
        for (size_t i : filled)
            values_[i].kind = Value::Null;
        throw;
    }
    insert_->reset();
    const qint64 key = conn_->lastInsertRowid();
    conn_->rowWritten(nullptr, table_.schema_->name, key);
    for (Value &v : values_)
        v.kind = Value::Null;
    texts_.clear();
    stored_.clear();
    return key;
}

// ---- reading

std::unique_ptr<Stmt> Table::keySelect(const QVariantList &key, const QString &columns)
{
    return keySelect(key, columns, *conn_);
}

std::unique_ptr<Stmt> Table::keySelect(const QVariantList &key, const QString &columns,
                                       Connection &on)
{
    QVariantList params = baseConditions().params;
    const QString condition = keyEquals(key, params);
    auto select = std::make_unique<Stmt>(on.prepare(selectSql(columns, condition), tableName_));
    select->bindAll(params);
    return select;
}

bool Table::InTransaction() const
{
    checkActive();
    return !sqlite3_get_autocommit(conn_->handle());
}

Table::Reader::Reader(Table &table, const QVariantList &key) : Reader(table, key, table.conn_) { }

Table::Reader::Reader(Table &table, const QVariantList &key, const Snapshot &snapshot)
    : Reader(table, key, snapshot.conn_)
{ }

Table::Reader::Reader(Table &table, const QVariantList &key, std::shared_ptr<Connection> on)
{
    table.checkActive();
    conn_ = std::move(on);
    // The rowid after the fields, so that a field's column is its index.
    select_ = table.keySelect(key, table.schema_->columns + QStringLiteral(",rowid"), *conn_);
    for (const FieldDef &f : table.schema_->fields)
        types_.push_back(f.type);
}

std::unique_ptr<Table::Snapshot> Table::Snapshot::Take(Table &table)
{
    table.checkActive();
    if (!table.conn_->keepsReadsOpen())
        return nullptr;
    return std::unique_ptr<Snapshot>(new Snapshot(table.conn_->readSnapshot(table.tableName_)));
}

std::unique_ptr<Table::Snapshot> Table::Snapshot::TakeBrief(Table &table)
{
    table.checkActive();
    return std::unique_ptr<Snapshot>(new Snapshot(table.conn_->readSnapshot(table.tableName_)));
}

Table::Snapshot::~Snapshot() = default;

Table::Reader::Reader(Table &table, qint64 rowid)
{
    table.checkActive();
    conn_ = table.conn_;
    select_ = std::make_unique<Stmt>(conn_->prepare(
        QStringLiteral("SELECT ") + table.schema_->columns + QStringLiteral(",rowid FROM ")
            + quoteIdent(table.schema_->name) + QStringLiteral(" WHERE rowid=?"),
        table.tableName_));
    select_->bindInt64(1, rowid);
    for (const FieldDef &f : table.schema_->fields)
        types_.push_back(f.type);
}

Table::Reader::~Reader() = default;

bool Table::Reader::next()
{
    return select_->step();
}

Table::Reader::Value Table::Reader::at(int field) const
{
    sqlite3_value *stored = sqlite3_column_value(select_->handle(), field);
    const int storedType = sqlite3_value_type(stored);
    Value v;
    if (storedType == SQLITE_NULL)
        return v;
    v.kind = Value::Other;
    switch (types_[size_t(field)]) {
    case FieldType::Boolean:
        if (storedType == SQLITE_INTEGER) {
            v.kind = Value::Flag;
            v.flag = sqlite3_value_int64(stored) != 0;
        }
        break;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        if (storedType == SQLITE_INTEGER || storedType == SQLITE_FLOAT) {
            v.kind = Value::Days;
            v.real = sqlite3_value_double(stored);
        }
        break;
    case FieldType::Short:
    case FieldType::Integer:
    case FieldType::AutoInc:
        if (storedType == SQLITE_INTEGER) {
            v.kind = Value::Integer;
            v.integer = sqlite3_value_int64(stored);
        }
        break;
    case FieldType::Float:
    case FieldType::Currency:
        if (storedType == SQLITE_INTEGER || storedType == SQLITE_FLOAT) {
            v.kind = Value::Float;
            v.real = sqlite3_value_double(stored);
        }
        break;
    default:
        // Texts and BLOBs give what is stored, whatever it is.
        switch (storedType) {
        case SQLITE_INTEGER:
            v.kind = Value::Integer;
            v.integer = sqlite3_value_int64(stored);
            break;
        case SQLITE_FLOAT:
            v.kind = Value::Float;
            v.real = sqlite3_value_double(stored);
            break;
        case SQLITE_TEXT:
            v.kind = Value::Text;
            v.text = QByteArrayView(reinterpret_cast<const char *>(sqlite3_value_text(stored)),
                                    sqlite3_value_bytes(stored));
            break;
        default:
            v.kind = Value::Bytes;
            v.text = QByteArrayView(static_cast<const char *>(sqlite3_value_blob(stored)),
                                    sqlite3_value_bytes(stored));
            break;
        }
    }
    return v;
}

QVariant Table::Reader::value(int field) const
{
    return Field::valueOf(types_[size_t(field)], select_->value(field));
}

bool Table::Reader::seek(qint64 rowid)
{
    select_->reset();
    select_->bindInt64(1, rowid);
    return select_->step();
}

qint64 Table::Reader::rowid() const
{
    return select_->int64(int(types_.size()));
}

// ---- walking with the fields

Table::RowWalk::RowWalk(Table &table, const QVariantList &key,
                        const std::vector<const Field *> &fields)
    : conn_((table.checkActive(), table.conn_)), shown_(table)
{
    select_ = table.keySelect(key, selected(table, fields));
}

Table::RowWalk::RowWalk(Table &table, const QVariantList &key, const std::vector<qint64> &rowids,
                        const std::vector<const Field *> &fields)
    : conn_((table.checkActive(), table.conn_)), shown_(table)
{
    // One statement for any number of rows: the rowids go in as one JSON array, which
    // SQLite walks first, finding each row by its rowid (in no particular order). The select
    // reads the array where it is bound, so the walk keeps it until the select is gone.
    QByteArray &list = rowidList_;
    list = "[";
    for (qint64 rowid : rowids) {
        if (list.size() > 1)
            list += ',';
        list += QByteArray::number(rowid);
    }
    list += ']';
    const QString columns = selected(table, fields);
    const Table::BaseConditions &base = table.baseConditions();
    QVariantList params = base.params;
    const QString condition = table.keyEquals(key, params);
    const QString name = quoteIdent(table.schema_->name);
    QString sql = QStringLiteral("SELECT ") + columns
        + QStringLiteral(" FROM json_each(?) AS rowids_ CROSS JOIN ") + name
        + QStringLiteral(" ON ") + name + QStringLiteral(".rowid=rowids_.value") + base.where;
    if (!condition.isEmpty())
        sql += (base.where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND "))
            + condition;
    select_ = std::make_unique<Stmt>(table.conn_->prepare(sql, table.tableName_));
    select_->bindUtf8(1, list.constData(), list.size());
    select_->bindAll(params, 2);
}

// The rowid and the named data fields, as columns of the select.
QString Table::RowWalk::selected(Table &table, const std::vector<const Field *> &fields)
{
    QStringList names {quoteIdent(table.schema_->name) + QStringLiteral(".rowid")};
    for (const Field *f : fields) {
        if (&f->Owner() != &table || f->Kind() != FieldKind::Data)
            table.throwError(dbmsg::fieldNotFound(f->FieldName()));
        columns_.push_back(f->Index());
        names << quoteIdent(table.schema_->fields[f->Index()].name);
    }
    row_ = RowValues(std::vector<QVariant>(table.schema_->fields.size()));
    return names.join(QLatin1Char(','));
}

Table::RowWalk::~RowWalk() = default;

namespace {

// A column as Stmt::value gives it, written over the value of the row before: a number
// keeps its storage where the type stays.
void readInto(sqlite3_stmt *stmt, int column, QVariant &out)
{
    sqlite3_value *v = sqlite3_column_value(stmt, column);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        out.setValue(qint64(sqlite3_value_int64(v)));
        break;
    case SQLITE_FLOAT:
        out.setValue(sqlite3_value_double(v));
        break;
    case SQLITE_TEXT:
        out.setValue(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                       sqlite3_value_bytes(v)));
        break;
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_value_blob(v));
        const int size = sqlite3_value_bytes(v);
        out.setValue(size > 0 ? QByteArray(data, size) : QByteArray(""));
        break;
    }
    default:
        if (out.isValid())
            out = QVariant();
    }
}

} // namespace

bool Table::RowWalk::next()
{
    if (!select_->step())
        return false;
    for (size_t c = 0; c < columns_.size(); ++c)
        readInto(select_->handle(), int(c) + 1, row_.at(size_t(columns_[c])));
    shown_.show(row_);
    return true;
}

qint64 Table::RowWalk::rowid() const
{
    return select_->int64(0);
}

// ---- OpenedTable ---------------------------------------------------------------------------

OpenedTable::OpenedTable(Table &table) : table_(table), close_(!table.Active())
{
    if (close_)
        table_.Open();
}

OpenedTable::~OpenedTable()
{
    try {
        if (close_)
            table_.Close();
    } catch (...) {
        // The error that ended the look-up, if any, is the one to show.
    }
}
