/*
 * Keeps a process-wide registry of named sessions and, in each session, a map of aliases first
 * loaded from the per-user INI file. Names are stored under trimmed upper-case keys; look-ups
 * compare without regard to case and make a key only for names beyond ASCII. Changes to sessions,
 * names or aliases raise a shared generation number, by which Table knows when the folder it
 * looked up must be looked up again. Data sets attach themselves while open, so that closing a
 * session can close them.
 */
#include "Session.h"

#include "Connection.h"
#include "DataSet.h"
#include "DbError.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace {

QHash<QString, Session *> &sessions()
{
    static QHash<QString, Session *> byName;
    return byName;
}

QString key(const QString &name)
{
    return name.trimmed().toUpper();
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

const QString kPath = QStringLiteral("PATH");
const QString kDefault = QStringLiteral("Default");

} // namespace

Session::Session(const QString &sessionName)
{
    changed();
    loadConfig();
    if (!sessionName.isEmpty())
        SetSessionName(sessionName);
}

Session::~Session()
{
    changed();
    Close();
    // Another session may have taken the name since; its entry must stay.
    if (!name_.isEmpty() && sessions().value(key(name_)) == this)
        sessions().remove(key(name_));
}

Session &Session::Default()
{
    // The constructor registers the name, so the registry's static is complete before this one and
    // is destroyed after it; the destructor can still use it at exit.
    static Session session(kDefault);
    return session;
}

Session *Session::Find(const QString &sessionName)
{
    // Every open asks: names are compared where they stand, without making keys.
    const QStringView name = QStringView(sessionName).trimmed();
    if (name.isEmpty() || name.compare(kDefault, Qt::CaseInsensitive) == 0)
        return &Default();
    const auto &all = sessions();
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (name.compare(it.key(), Qt::CaseInsensitive) == 0)
            return it.value();
    // Letters whose upper case is longer ("ß") fold otherwise: the key as made.
    return isAscii(name) ? nullptr : all.value(key(sessionName), nullptr);
}

const Session::Alias *Session::findAlias(const QString &alias) const
{
    const QStringView name = QStringView(alias).trimmed();
    for (auto it = aliases_.cbegin(); it != aliases_.cend(); ++it)
        if (name.compare(it.key(), Qt::CaseInsensitive) == 0)
            return &it.value();
    // For ASCII a miss above is final. Other names are tried by key: "Maß" has the key "MASS",
    // which a comparison without case does not match.
    if (isAscii(name))
        return nullptr;
    const auto it = aliases_.constFind(key(alias));
    return it == aliases_.cend() ? nullptr : &it.value();
}

QString Session::ConfigFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/zmro/aliases.ini");
}

void Session::SetSessionName(const QString &name)
{
    changed();
    if (!name_.isEmpty() && sessions().value(key(name_)) == this)
        sessions().remove(key(name_));
    name_ = name;
    // Replaces the entry of any other session of this name: Find then gives this one, while the
    // other lives on unregistered.
    if (!name_.isEmpty())
        sessions().insert(key(name_), this);
}

void Session::loadConfig()
{
    if (!QFileInfo::exists(ConfigFileName()))
        return;
    QSettings ini(ConfigFileName(), QSettings::IniFormat);
    for (const QString &alias : ini.childGroups()) {
        ini.beginGroup(alias);
        Alias entry;
        // Upper-cased as in AddAlias and ModifyAlias, because AliasParam looks a parameter up
        // exactly as given.
        for (const QString &param : ini.childKeys())
            entry.params.insert(param.toUpper(), ini.value(param).toString());
        ini.endGroup();
        aliases_.insert(key(alias), entry);
        aliasNames_.insert(key(alias), alias);
    }
}

bool Session::IsAlias(const QString &alias) const
{
    return findAlias(alias) != nullptr;
}

QStringList Session::GetAliasNames() const
{
    return aliasNames_.values();
}

QMap<QString, QString> Session::GetAliasParams(const QString &alias) const
{
    const Alias *found = findAlias(alias);
    return found ? found->params : QMap<QString, QString>();
}

QString Session::AliasParam(const QString &alias, const QString &param) const
{
    const Alias *found = findAlias(alias);
    return found ? found->params.value(param) : QString();
}

QString Session::AliasPath(const QString &alias) const
{
    return AliasParam(alias, kPath);
}

void Session::AddStandardAlias(const QString &alias, const QString &path, const QString &driver)
{
    QMap<QString, QString> params;
    params.insert(kPath, path);
    if (!driver.isEmpty())
        params.insert(QStringLiteral("DRIVER"), driver);
    AddAlias(alias, params);
}

// Replaces an existing alias whole, its old parameters included, and the mode set at this moment
// decides whether SaveConfigFile writes it.
void Session::AddAlias(const QString &alias, const QMap<QString, QString> &params)
{
    changed();
    Alias entry;
    for (auto it = params.begin(); it != params.end(); ++it)
        entry.params.insert(it.key().toUpper(), it.value());
    entry.sessionOnly = configMode_ == ConfigMode::SessionOnly;
    aliases_.insert(key(alias), entry);
    aliasNames_.insert(key(alias), alias);
}

void Session::ModifyAlias(const QString &alias, const QMap<QString, QString> &params)
{
    changed();
    auto it = aliases_.find(key(alias));
    if (it == aliases_.end()) {
        AddAlias(alias, params);
        return;
    }
    // Parameters not named stay, as does sessionOnly: PATH=/a with JOURNAL=WAL, given PATH=/b,
    // keeps its JOURNAL.
    for (auto p = params.begin(); p != params.end(); ++p)
        it->params.insert(p.key().toUpper(), p.value());
}

void Session::DeleteAlias(const QString &alias)
{
    changed();
    aliases_.remove(key(alias));
    aliasNames_.remove(key(alias));
}

void Session::SaveConfigFile() const
{
    QDir().mkpath(QFileInfo(ConfigFileName()).absolutePath());
    QSettings ini(ConfigFileName(), QSettings::IniFormat);
    // The file is written anew from the map; without this, deleted aliases would stay in it.
    ini.clear();
    for (auto it = aliases_.begin(); it != aliases_.end(); ++it) {
        if (it->sessionOnly)
            continue;
        ini.beginGroup(aliasNames_.value(it.key()));
        for (auto p = it->params.begin(); p != it->params.end(); ++p)
            ini.setValue(p.key(), p.value());
        ini.endGroup();
    }
    // Writes now, so that status() can report a failure; left to the destructor, the error would
    // go unseen.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw DbError(QStringLiteral("エリアスの設定ファイルに書き込めません。"), QString(),
                      QFileInfo(ConfigFileName()).absolutePath());
}

void Session::Close()
{
    // A copy, because a table's Close detaches it and so erases it from open_, which would break a
    // loop over open_ itself.
    const std::set<DataSet *> open = open_;
    for (DataSet *ds : open)
        ds->Close();
    open_.clear();
    active_ = false;
}

void Session::DropConnections()
{
    Connection::dropUnused();
}
