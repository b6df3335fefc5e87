#include "core/ZMTbl.h"

#include "core/TableCatalog.h"
#include "core/WorkDbRepair.h"
#include "core/ZMGlobals.h"
#include "platform/db/Database.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>

TFrmDbm *FrmDbm = nullptr;

namespace {

const QString PathSection = QStringLiteral("Path");

// Points an alias of a session at a folder, which also holds the session's control files.
// A session that does not know the alias gets it as a standard alias; extra parameters are
// added to what the session knows.
void pointAlias(Session &session, QLatin1StringView alias, const QString &folder,
                const QMap<QString, QString> &extra = {})
{
    session.Close();
    session.SetNetFileDir(folder);
    const QString name = alias.toString();
    if (session.IsAlias(name)) {
        QMap<QString, QString> params = session.GetAliasParams(name);
        params.insert(QStringLiteral("PATH"), folder);
        params.insert(extra);
        session.ModifyAlias(name, params);
    } else {
        session.AddStandardAlias(name, folder, QStringLiteral("PARADOX"));
        if (!extra.isEmpty()) {
            QMap<QString, QString> params = session.GetAliasParams(name);
            params.insert(extra);
            session.ModifyAlias(name, params);
        }
    }
}

// Deletes the rows of one estimate from an open table whose index begins with fMisNo.
void deleteRowsOfKey(Table &table, const QString &key)
{
    table.DeleteRange({key}, {key});
    table.CancelRange();
}

// Hides a folder in the file managers, which leave out the names listed in the ".hidden"
// file of the parent folder (the desktop's form of the hidden attribute).
void hideFolder(const QString &folder)
{
    const QFileInfo info(QDir::cleanPath(folder));
    QFile list(info.dir().filePath(QStringLiteral(".hidden")));
    QStringList names;
    if (list.open(QIODevice::ReadOnly | QIODevice::Text))
        names = QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts);
    list.close();
    if (names.contains(info.fileName()) || !list.open(QIODevice::Append | QIODevice::Text))
        return;
    list.write(info.fileName().toUtf8() + '\n');
}

// The folders where an item master of this user may be found, for a list that lost its
// rows: the installation's default (registry HinDir), then the item folders beside the
// work and code-master folders of the INI file.
QStringList itemMasterCandidates(const QString &workFolder, const QString &masterFolder)
{
    QStringList candidates;
    const QString installed
        = SettingsStore(SettingsStore::ReadOnly).readString(QStringLiteral("HinDir"));
    if (!installed.isEmpty())
        candidates << withTrailingSeparator(installed);
    for (const QString &folder : {workFolder, masterFolder}) {
        if (folder.isEmpty())
            continue;
        const QDir items(QDir::cleanPath(folder + QStringLiteral("/../items")));
        if (!items.exists())
            continue;
        QStringList names = items.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        // The default one first.
        if (names.removeOne(QStringLiteral("default")))
            names.prepend(QStringLiteral("default"));
        for (const QString &name : names) {
            const QString path = withTrailingSeparator(items.filePath(name));
            if (!candidates.contains(path))
                candidates << path;
        }
    }
    return candidates;
}

// A damaged, empty or missing work database (or work folder) is repaired, once the user
// agrees, before anything reads it; the repair leaves an item master listed and in use, and
// its note goes only once the user has read its report. Every other start lists the master
// the INI file keeps again when the master in use is not listed (a start cut short after it
// created missing tables). A damaged code-master database is named with the way back. False
// when the program cannot start.
bool CheckDatabasesAtStartup(TFrmDbm::StartupHost &host, const QString &workFolder,
                             const QString &masterFolder)
{
    if (const auto master = CheckWorkDatabase(masterFolder)) {
        host.ShowError(DamagedMasterMessage(masterFolder, *master));
        return false;
    }
    const auto choose
        = [&host](const QString &folder) { return host.Confirm(ItemMasterChoiceQuestion(folder)); };
    QString report;
    // A repair's note stays until its report has been shown.
    bool repairNoted = true;
    if (const auto finished = FinishWorkDbRepair(workFolder)) {
        // The user agreed to it at the start that was cut short.
        report = QStringLiteral("前回の起動で途中になった修復を終えました。\r\n")
            + WorkDbRepairReport(*finished);
    } else if (const auto damage = CheckWorkDatabase(workFolder)) {
        if (!host.Confirm(WorkDbRepairQuestion(*damage))) {
            host.ShowError(QStringLiteral("データベースファイルが壊れています。\r\n")
                           + damage->file);
            return false;
        }
        report = WorkDbRepairReport(RepairWorkDatabase(
            workFolder,
            {KeptItemMasterInUse(), itemMasterCandidates(workFolder, masterFolder), choose}));
    } else if (const QStringList missing = MissingWorkTables(workFolder); !missing.isEmpty()) {
        if (!host.Confirm(MissingWorkTablesQuestion(workFolder, missing))) {
            host.ShowError(QStringLiteral("作業ﾌｫﾙﾀﾞのテーブルが見つかりません。\r\n")
                           + workFolder);
            return false;
        }
        report = MissingWorkTablesReport(workFolder, CreateMissingWorkTables(workFolder));
        report += ItemMasterListingReport(
            EnsureItemMasterListed(workFolder, KeptItemMasterInUse(),
                                   itemMasterCandidates(workFolder, masterFolder), choose));
        repairNoted = false;
    } else {
        const auto kept = KeptItemMasterInUse();
        if (!kept)
            return true;
        const ItemMasterListing listing = EnsureItemMasterListed(workFolder, kept, {}, {});
        if (!listing.listed)
            return true;
        report = ItemMasterListedReport(*listing.listed);
        repairNoted = false;
    }
    host.ShowInformation(report);
    if (repairNoted)
        EndWorkDbRepair(workFolder);
    return true;
}

// Every table component of the module.
std::array<Table *, 29> tablesOf(TFrmDbm &m)
{
    return {&m.TblKen,  &m.TblMei,  &m.TblMei4, &m.TblKbn,  &m.TblMem, &m.TblGrd,
            &m.TblWKen, &m.TblWMei, &m.TblWKbn, &m.TblDrv,  &m.TblHik, &m.TblTis,
            &m.TblGrp,  &m.TblTnt,  &m.TblBco,  &m.TblMbc,  &m.TblTan, &m.TblKom,
            &m.TblFuk,  &m.TblKis,  &m.TblHsy,  &m.TblJMe,  &m.TblPrh, &m.TblHat,
            &m.TblSya,  &m.TblHme,  &m.TblHin,  &m.TblHin2, &m.TblSet};
}

} // namespace

TFrmDbm::TFrmDbm(QObject *parent) : QObject(parent)
{
    setUpComponents();
}

TFrmDbm::~TFrmDbm()
{
    DataModuleDestroy();
}

void TFrmDbm::DataModuleCreate(StartupHost &host)
{
    Tag = host.CheckStartup();
    if (Tag != 0 && Tag != 5)
        return;
    const bool firstRun = Tag == 5;
    Tag = 0;

    IniFile ini(AppFolders::iniFilePath());
    // An INI file that cannot be read looks like a first run; it is kept aside, and the
    // start takes the installation's folders again without touching the item-master list.
    bool keepItemMasterList = false;
    if (firstRun && ini.isUnreadable()) {
        if (const QString keptAs = KeepUnreadableIni(ini.path()); !keptAs.isEmpty()) {
            keepItemMasterList = true;
            host.ShowError(UnreadableIniMessage(ini.path(), keptAs));
        }
    }
    // The item master is known once the settings record is read: until then ZMROHIN7 names the
    // code masters.
    const QString masterFolder
        = withTrailingSeparator(ini.readString(PathSection, QStringLiteral("AliasTbl")));
    PointAtFolders(withTrailingSeparator(ini.readString(PathSection, QStringLiteral("AliasIni"))),
                   masterFolder, masterFolder);

    // The item master handed over: the installed default on a first run, else a folder
    // left in the INI file for this one start.
    QString handOver;
    if (firstRun) {
        const SettingsStore registry(SettingsStore::ReadOnly);
        handOver = registry.readString(QStringLiteral("HinDir"));
        if (handOver.isEmpty()) {
            host.ShowError(QStringLiteral("品名マスタパスの初期値が見つかりません。\r\nアップデート"
                                          "を行う場合はザムリオを管理者として実行してください。"));
            Tag = 7;
            return;
        }
        const QString workFolder = Session::Default().AliasPath(ZMROINI7.toString());
        const QString codeFolder = Session::Default().AliasPath(ZMROTBL7.toString());
        if (workFolder.isEmpty() || codeFolder.isEmpty()) {
            host.ShowError(NoAliasMessage());
            Tag = 7;
            return;
        }
        // The INI held no code-master folder for the item-master aliases either.
        PointAtFolders(withTrailingSeparator(workFolder), withTrailingSeparator(codeFolder),
                       withTrailingSeparator(codeFolder));
        ini.writeFolder(PathSection, QStringLiteral("AliasIni"), workFolder);
        ini.writeFolder(PathSection, QStringLiteral("AliasTbl"), codeFolder);
        for (const QString &name :
             {QStringLiteral("DatDir"), QStringLiteral("HbkDir"), QStringLiteral("RepDir")}) {
            if (registry.valueExists(name))
                ini.writeFolder(PathSection, name, registry.readString(name));
        }
    } else {
        handOver = ini.readString(PathSection, QStringLiteral("AliasHin"));
    }

    if (!CheckDatabasesAtStartup(host, Session0.AliasPath(ZMROINI7.toString()),
                                 Session1.AliasPath(ZMROTBL7.toString()))) {
        Tag = 7;
        return;
    }

    TblDrv.Open();
    if (keepItemMasterList) {
        TblHik.Open();
        if (!TblHik.IsEmpty())
            handOver.clear();
        TblHik.Close();
    }
    if (!handOver.isEmpty()) {
        Transaction handOverRows(TblDrv);
        TblHik.EmptyTable();
        TblHik.Open();
        TblHik.Append();
        TblHik.FieldByName(QStringLiteral("fCD")).SetAsInteger(1);
        TblHik.FieldByName(QStringLiteral("fMei")).SetAsString(QStringLiteral("ﾃﾞﾌｫﾙﾄ"));
        TblHik.FieldByName(QStringLiteral("fPath")).SetAsString(handOver);
        TblHik.Post();
        TblDrv.Edit();
        TblDrv.FieldByName(QStringLiteral("fHikCD")).SetAsInteger(1);
        TblDrv.Post();
        handOverRows.Commit();
        // Removed only once the rows are written, so that a failed start hands it over again.
        if (!firstRun)
            ini.deleteKey(PathSection, QStringLiteral("AliasHin"));
    }

    QString itemFolder = handOver;
    TblHik.Open();
    if (TblHik.Locate(QStringLiteral("fCD"),
                      {TblDrv.FieldByName(QStringLiteral("fHikCD")).Value()})) {
        itemFolder = TblHik.FieldByName(QStringLiteral("fPath")).AsString();
        KeepItemMasterInUse({TblHik.FieldByName(QStringLiteral("fCD")).AsInteger(),
                             TblHik.FieldByName(QStringLiteral("fMei")).AsString(), itemFolder});
    }
    TblHik.Close();
    TblDrv.Close();

    if (!itemFolder.isEmpty() && QFileInfo(itemFolder).isDir()) {
        PointAtItemMaster(itemFolder);
        // A damaged item master is reported; the start goes on, so that another one can be
        // chosen.
        if (const auto damage = CheckWorkDatabase(itemFolder))
            host.ShowError(ItemMasterTroubleMessage(itemFolder, damage->reason));
    } else {
        host.ShowError(QStringLiteral("品名マスタが見つかりません。品名マスタ管理で品名マスタのパス"
                                      "を確認してください。\r\n")
                       + itemFolder);
    }

    for (Table *table : {&TblKen, &TblKbn, &TblMei, &TblMem, &TblGrd}) {
        table->Close();
        table->EmptyTable();
    }

    TblDrv.Open();
    TblHsy.Open();

    BackupDir = withTrailingSeparator(Session0.NetFileDir()) + QStringLiteral("BACKUP/");
    QDir().mkpath(BackupDir);
    hideFolder(BackupDir);
}

void TFrmDbm::PointAtFolders(const QString &work, const QString &masters, const QString &items)
{
    // The work folder is this user's alone: it keeps its journal in the write-ahead log, as
    // the installation records it.
    pointAlias(Session0, ZMROINI7, work, {{QStringLiteral("JOURNAL"), QStringLiteral("WAL")}});
    pointAlias(Session1, ZMROTBL7, masters);
    // Our sessions keep aliases of their own, so Session3 is given ZMROHIN7 as well.
    pointAlias(Session3, ZMROHIN7, masters);
    PointAtItemMaster(items);
}

void TFrmDbm::PointAtItemMaster(const QString &items)
{
    pointAlias(Session2, ZMROHIN7, items);
    Session2.SetPrivateDir(AppFolders::programDir());
}

QString TFrmDbm::NoAliasMessage()
{
    return QStringLiteral("ザムリオのエリアスが見つかりません。\r\nアップデートを行う場合はザムリオ"
                          "を管理者としで実行してください。");
}

void TFrmDbm::DataModuleDestroy()
{
    for (Table *table : {&TblHme, &TblHin, &TblDrv, &TblKen, &TblMei, &TblKbn, &TblMei4})
        table->Close();
    Session1.Close();
    Session2.Close();
    Session3.Close();
}

void TFrmDbm::CloseSessionTables(int n)
{
    const QString sessionName = QStringLiteral("Session") + QString::number(n);
    for (Table *table : tablesOf(*this)) {
        if (table->SessionName() == sessionName)
            table->Close();
    }
    if (coverReader_ && coverReader_->SessionName() == sessionName)
        coverReader_->Close();
}

void TFrmDbm::DeleteEstimateRows(const QString &key)
{
    TblKen.Open();
    TblMei.Open();
    TblMei.CancelRange();
    TblKbn.Open();
    TblMem.Open();
    TblGrd.Open();
    {
        Transaction deletion(TblMei);
        deleteRowsOfKey(TblMei, key);
        deleteRowsOfKey(TblKbn, key);
        deleteRowsOfKey(TblKen, key);
        // Every memo page of the key, also when the estimate has no page 0: window names
        // are reused, and a page left behind would show in the next window of the name.
        deleteRowsOfKey(TblMem, key);
        deleteRowsOfKey(TblGrd, key);
        deletion.Commit();
    }
    for (Table *table : {&TblKen, &TblMei, &TblKbn, &TblMem, &TblGrd})
        table->Close();
}

void TFrmDbm::setUpComponents()
{
    struct Component {
        Table &table;
        const char *session;
        QLatin1StringView alias;
        const char *tableName;
        const char *indexName;
    };
    const Component components[] = {
        {TblKen, "Session0", ZMROINI7, "Z9KENMEI.DB", ""},
        {TblMei, "Session0", ZMROINI7, "Z9MEISAI.DB", ""},
        {TblMei4, "Session0", ZMROINI7, "Z9MEISAI.DB", "MeiIX4"},
        {TblKbn, "Session0", ZMROINI7, "Z9KBN.DB", ""},
        {TblMem, "Session0", ZMROINI7, "Z9memo.db", ""},
        {TblGrd, "Session0", ZMROINI7, "Z7Grid.DB", ""},
        {TblWKen, "Session0", ZMROINI7, "Z9WKEN.DB", ""},
        {TblWMei, "Session0", ZMROINI7, "Z9WMEI.DB", ""},
        {TblWKbn, "Session0", ZMROINI7, "Z9WKBN.DB", ""},
        {TblDrv, "Session0", ZMROINI7, "Z9drv.DB", ""},
        {TblHik, "Session0", ZMROINI7, "Z9hink.DB", ""},
        {TblTis, "Session1", ZMROTBL7, "Z8TIS.DB", ""},
        {TblGrp, "Session1", ZMROTBL7, "Z8GRP.DB", ""},
        {TblTnt, "Session1", ZMROTBL7, "Z6TNT.DB", ""},
        {TblBco, "Session1", ZMROTBL7, "Z6BCO.DB", ""},
        {TblMbc, "Session1", ZMROTBL7, "Z8MBC.DB", ""},
        {TblTan, "Session1", ZMROTBL7, "Z6TANI.DB", ""},
        {TblKom, "Session1", ZMROTBL7, "Z6KOM.DB", ""},
        {TblFuk, "Session1", ZMROTBL7, "Z9FUK.DB", ""},
        {TblKis, "Session1", ZMROTBL7, "Z9KIS.DB", ""},
        {TblHsy, "Session1", ZMROTBL7, "Z7HINCD.DB", ""},
        {TblJMe, "Session1", ZMROTBL7, "Z6JYOMEI.DB", ""},
        {TblPrh, "Session1", ZMROTBL7, "Z8PRH.db", ""},
        {TblHat, "Session1", ZMROTBL7, "Z6HAT.db", ""},
        {TblSya, "Session1", ZMROTBL7, "Z8SYA.db", ""},
        {TblHme, "Session2", ZMROHIN7, "Z9HIMST.DB", ""},
        {TblHin, "Session2", ZMROHIN7, "Z9HINMEI.DB", ""},
        {TblHin2, "Session2", ZMROHIN7, "Z9HINMEI.DB", "ix2"},
        {TblSet, "Session2", ZMROHIN7, "Z9HINSET.db", ""},
    };
    for (const Component &c : components) {
        c.table.SetSessionName(QString::fromLatin1(c.session));
        c.table.SetDatabaseName(c.alias.toString());
        c.table.SetTableName(QString::fromLatin1(c.tableName));
        c.table.SetIndexName(QString::fromLatin1(c.indexName));
    }
    TblTis.SetAutoCalcFields(false);

    DsrKen.SetDataSet(&TblKen);
    DsrMei.SetDataSet(&TblMei);
    DsrDrv.SetDataSet(&TblDrv);
    BMove1.Destination = &TblWMei;
}

QString AliasDir(const TFrmDbm &dbm, const QString &aliasName)
{
    const Session *session = nullptr;
    if (aliasName == ZMROINI7)
        session = &dbm.Session0;
    else if (aliasName == ZMROTBL7)
        session = &dbm.Session1;
    else if (aliasName == ZMROHIN7)
        session = &dbm.Session2;
    if (!session || !session->IsAlias(aliasName))
        return {};
    return withTrailingSeparator(session->AliasPath(aliasName));
}

QString AliasDir(const QString &aliasName)
{
    return FrmDbm ? AliasDir(*FrmDbm, aliasName) : QString();
}
