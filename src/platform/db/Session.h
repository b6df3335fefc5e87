#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <set>

class DataSet;

// A named database session (Session0 ... Session3, and the default session) with its own
// alias map: alias name → parameters, "PATH" the folder. Alias and session names compare
// without regard to case. Every session starts with the aliases of the per-user alias
// configuration file (ConfigFileName()); changes stay in the session until SaveConfigFile.
//
// Alias parameters used by this layer: "PATH" (the folder) and "JOURNAL" = "WAL" for the
// per-user work folder (faster commits; never on folders that other machines share, which
// keep the rollback journal and wait for each other's locks).
class Session {
public:
    enum class ConfigMode { All, SessionOnly };

    explicit Session(const QString &sessionName = {});
    ~Session(); // closes its data sets
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // The default session (name "Default", also found by an empty name).
    static Session &Default();
    // The session of the name; null when none is.
    static Session *Find(const QString &sessionName);
    // The per-user alias configuration file.
    static QString ConfigFileName();

    QString SessionName() const { return name_; }
    void SetSessionName(const QString &name);

    // Aliases.
    bool IsAlias(const QString &alias) const;
    QStringList GetAliasNames() const;
    QMap<QString, QString> GetAliasParams(const QString &alias) const; // empty when none
    QString AliasPath(const QString &alias) const; // "" when none
    QString AliasParam(const QString &alias, const QString &param) const; // param upper-case
    void AddStandardAlias(const QString &alias, const QString &path, const QString &driver);
    void AddAlias(const QString &alias, const QMap<QString, QString> &params);
    void ModifyAlias(const QString &alias, const QMap<QString, QString> &params); // merges
    void DeleteAlias(const QString &alias);
    ConfigMode GetConfigMode() const { return configMode_; }
    void SetConfigMode(ConfigMode mode) { configMode_ = mode; }
    // Writes the aliases not added in session-only mode to the configuration file; DbError
    // when it cannot be written.
    void SaveConfigFile() const;

    // Folders of the original engine's control and private files; kept for the callers
    // that derive folders from them (the backup folder), nothing else uses them.
    QString NetFileDir() const { return netFileDir_; }
    void SetNetFileDir(const QString &folder) { netFileDir_ = folder; }
    QString PrivateDir() const { return privateDir_; }
    void SetPrivateDir(const QString &folder) { privateDir_ = folder; }

    // Opening a data set opens its session; closing the session closes its data sets.
    bool Active() const { return active_; }
    void Open() { active_ = true; }
    void Close();
    void DropConnections(); // lets go of folder databases no open data set uses

private:
    friend class Table;
    friend class Query;
    struct Alias {
        QMap<QString, QString> params;
        bool sessionOnly = false;
    };
    void loadConfig();
    const Alias *findAlias(const QString &alias) const;
    // Changes whenever a session comes, goes or is renamed, or an alias changes: what was
    // looked up by names before holds while it stays.
    static quint64 generation() { return generation_; }
    static void changed() { ++generation_; }
    static inline quint64 generation_ = 1;
    void attach(DataSet *dataSet)
    {
        open_.insert(dataSet);
        active_ = true;
    }
    void detach(DataSet *dataSet) { open_.erase(dataSet); }

    QString name_;
    QMap<QString, Alias> aliases_; // key: upper-case name
    QMap<QString, QString> aliasNames_; // upper-case → as written
    ConfigMode configMode_ = ConfigMode::All;
    QString netFileDir_;
    QString privateDir_;
    bool active_ = false;
    std::set<DataSet *> open_;
};
