#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"

#include <QPointer>

class Connection;

// A parameter of a query (":name" in the SQL text).
class Param {
public:
    const QString &Name() const { return name_; }
    bool IsNull() const { return !value_.isValid() || value_.isNull(); }
    bool IsBound() const { return bound_; }
    QVariant Value() const { return value_; }
    void SetValue(const QVariant &value);
    void SetAsString(const QString &value) { SetValue(value); }
    void SetAsInteger(int value) { SetValue(value); }
    void SetAsFloat(double value) { SetValue(value); }
    void SetAsBoolean(bool value) { SetValue(value); }
    void Clear();

private:
    friend class Query;
    explicit Param(const QString &name) : name_(name) { }
    QString name_;
    QVariant value_;
    bool bound_ = false;
};

// A read-only query in the local SQL the system writes: table names as file names
// ("from Z9HINMEI.DB"), integer division ("fCD / 1000"), like, order by, ":name"
// parameters. Every value from a user or a file goes in as a parameter, never into the text.
// Parameters not set take the same-named field of the master source's current record,
// and the query opens again whenever that record changes.
class Query : public DataSet {
public:
    Query();
    ~Query() override;

    QString SessionName() const { return sessionName_; }
    void SetSessionName(const QString &name) { sessionName_ = name; }
    QString DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString &name) { databaseName_ = name; }

    // The SQL text, line by line; change it while the query is closed.
    QStringList &SQL() { return sql_; }
    const QStringList &SQL() const { return sql_; }
    void SetSQL(const QString &text);

    int ParamCount();
    Param &Params(int index);
    Param &ParamByName(const QString &name); // DbError when the text has no such parameter

    void SetMasterSource(DataSource *source);
    DataSource *MasterSource() const { return master_; }

    // Runs a statement that returns no rows (insert, update, delete).
    void ExecSQL();
    int RowsAffected() const { return rowsAffected_; }

    QString ErrorTableName() const override;
    QString ErrorFolder() const override;

    // The SQLite text of a local SQL text (exposed for tests and diagnostics).
    static QString TranslateSql(const QString &localSql);

protected:
    void openCursor() override;
    void closeCursor() override;
    void loadFieldDefs() override;
    int rowCount() override { return int(rows_.size()); }
    qint64 rowKey(int pos) override { return pos; }
    int positionOf(qint64 key) override;
    const RowValues *fetchRow(qint64 key, bool fresh = false) override;
    qint64 insertRow(std::vector<QVariant> &values) override;
    bool updateRow(qint64 key, const std::vector<QVariant> &values,
                   const std::vector<bool> &changed) override;
    void deleteRow(qint64 key) override;
    void rowsChanged() override;
    std::shared_ptr<Connection> folderConnection() override;
    bool canModify() const override { return false; }

private:
    void parseParams();
    void bindParams(class Stmt &stmt);
    QString selectText();
    void run(bool opening);
    void describe(class Stmt &stmt, bool haveRow);

    QString sessionName_;
    QString databaseName_;
    QStringList sql_;
    QString parsedText_;
    std::vector<std::unique_ptr<Param>> params_;
    QPointer<DataSource> master_;
    QMetaObject::Connection masterLink_;
    std::shared_ptr<Connection> conn_;
    std::vector<RowValues> rows_;
    QByteArray layout_; // the declared columns the fields were made for
    int rowsAffected_ = 0;
};

// Escapes "\", "%" and "_" of typed text for a like pattern written with escape '\':
// "fTei1 like :p escape '\'" with p = "%" + LikeEscape(text) + "%".
QString LikeEscape(QStringView text);
