// The main window's maintenance tools (work-folder repair, master index repair, master
// backup, display reset), the guide commands, the separate programs and the shared save
// dialog.
#include "app/ZMmain.h"

#include "app/CoolBar.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "core/links/GuideLink.h"
#include "files/create0.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/SettingsStore.h"

#include "ui_ZMmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QToolBar>

namespace {

const QString OpenEstimatesRefusal = QStringLiteral(
    "\r\n表示中の見積書があります。修復作業を行うには全ての見積書を閉じてください。");

// The separate programs of the ﾂｰﾙ menu, beside the program.
constexpr const char *ReportEditorProgram = "zmro-repedit";
constexpr const char *MasterConversionProgram = "zmro-mstconv";
constexpr const char *BulkMasterConversionProgram = "zmro-mstconvall";
constexpr const char *BulkEstimateConversionProgram = "zmro-misconvall";

QString programPath(const char *program)
{
    // The path is built from the executable's own folder, so neither the current folder nor the
    // search path decides which program is found.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(program));
}

// The code masters whose indexes the index repair builds again, in its order.
constexpr const char *IndexedMasters[]
    = {"Z6BCO.DB", "Z9FUK.DB",  "Z6HAT.db", "Z6JYOMEI.DB", "Z9KIS.DB",   "Z6KOM.DB", "Z8PRH.db",
       "Z8SYA.db", "Z6TANI.DB", "Z8TIS.DB", "Z6TNT.DB",    "Z7HINCD.DB", "Z8GRP.DB", "Z8MBC.DB"};

// Checks the master folder's database, rebuilds every index in it and adds the catalog's
// indexes a table has lost. Throws DbError when the file is damaged beyond that.
void repairMasterIndexes(const QString &folder)
{
    // The rebuild runs over the whole folder first; the loop after it then compares each master
    // with the catalog and adds only what is still absent.
    Database::RebuildIndexes(folder);
    for (const char *name : IndexedMasters) {
        const QString table = QString::fromLatin1(name);
        // A master absent from the folder is skipped, so the remaining ones still get their
        // indexes.
        if (!Database::TableExists(folder, table))
            continue;
        // Names are gathered in lower case and compared in lower case below, so an index that
        // differs from the catalog only in case is not added a second time.
        QStringList present;
        for (const IndexDef &index : Database::Definition(folder, table).indexes)
            present.append(index.name.toLower());
        Table component(folder, table);
        for (const IndexDef &index : catalogDef(table).indexes) {
            // Primary indexes are passed over even when absent from the list; only secondary ones
            // are added here.
            if (index.primary || present.contains(index.name.toLower()))
                continue;
            IndexOptions options = 0;
            if (index.unique)
                options |= IndexUnique;
            if (index.caseInsensitive)
                options |= IndexCaseInsensitive;
            if (index.descending)
                options |= IndexDescending;
            // Several fields go in as one text with semicolons: fields A and B become "A;B".
            component.AddIndex(index.name, index.fields.join(u';'), options);
        }
    }
}

// Puts a table back into the open state it had.
class KeepOpenState {
public:
    // The open state is read at construction, so the object has to be created before the table is
    // closed. It keeps a reference, so the table must outlive it.
    explicit KeepOpenState(Table &table) : table_(table), wasOpen_(table.Active()) { }
    ~KeepOpenState()
    {
        // Destructors are noexcept by default: an exception leaving this one would end the
        // program, so whatever Open throws is swallowed here.
        try {
            if (wasOpen_ && !table_.Active())
                table_.Open();
        } catch (...) {
            // The table's own error already reached the user where it mattered.
        }
    }
    KeepOpenState(const KeepOpenState &) = delete;
    KeepOpenState &operator=(const KeepOpenState &) = delete;

private:
    Table &table_;
    bool wasOpen_;
};

} // namespace

void TFrmMain::bindToolCommands()
{
    BindCommand(ui->S1, [this] { S1Click(); });
    BindCommand(ui->MnMIndex1, [this] { MnMIndex1Click(); });
    BindCommand(ui->C1, [this] { C1Click(); });
    BindCommand(ui->MnInit, [this] { MnInitClick(); });
    // Each guide command is bound only if its maker is set when this method runs; a maker set
    // later leaves the command without an action.
    if (guide::CodeGuideMaker)
        BindCommand(ui->MIGide1, [this] { MIGideClick(true); });
    if (guide::MaterialGuideMaker)
        BindCommand(ui->MIGide2, [this] { MIGideClick(false); });
    // The separate programs are not part of every installation.
    const struct {
        QAction *item;
        const char *program;
        bool closeFirst;
    } programs[] = {{ui->MnRepEdit, ReportEditorProgram, false},
                    {ui->MnMstConv, MasterConversionProgram, true},
                    {ui->MnMstConvAll, BulkMasterConversionProgram, true},
                    {ui->MnMisConvAll, BulkEstimateConversionProgram, true}};
    // The executable check is made once, here. An absent program leaves its menu item unbound, and
    // one added while the main window is running is not noticed until the commands are bound
    // again. Path and flag are captured by value because the table is local to this method.
    for (const auto &entry : programs) {
        const QString path = programPath(entry.program);
        if (QFileInfo(path).isExecutable())
            BindCommand(entry.item,
                        [this, path, close = entry.closeFirst] { startProgram(path, close); });
    }
    SaveDlg1.onTypeChange = [this](ui::FileDialog &dialog) { SaveDlg1TypeChange(dialog); };
}

// The conversion programs work on files the program holds open: they start only once the
// main window has closed, which a cancelled save question prevents.
void TFrmMain::startProgram(const QString &program, bool closeFirst)
{
    // The order matters: the user agrees, then the main window closes, and only then does the new
    // program start. A No or a refused close returns before anything is started.
    if (closeFirst) {
        if (ui::alert(
                ui::Beep::Information,
                QStringLiteral("\r\nザムリオを終了してから変換処理を行います。続行しますか？"),
                ui::BoxKind::Confirmation, ui::Buttons::YesNo, this)
            != ui::Answer::Yes)
            return;
        if (!close())
            return;
    }
    // A detached process is not tied to this one, so it goes on running after the main program has
    // ended.
    QProcess::startDetached(program, {});
}

// ---- 作業ﾌｫﾙﾀﾞ修復 ----------------------------------------------------------------------

void TFrmMain::S1Click()
{
    // RepairWorkFolder does its talking through these three callbacks, which gives its messages
    // this window as parent. Confirm is true for Yes alone; any other answer counts as a refusal.
    RepairPrompts prompts;
    prompts.warn = [this](const QString &text) {
        ui::alert(ui::Beep::Information, text, ui::BoxKind::Warning, ui::Buttons::Ok, this);
    };
    prompts.confirm = [this](const QString &question) {
        return ui::alert(ui::Beep::Information, question, ui::BoxKind::Confirmation,
                         ui::Buttons::YesNo, this)
            == ui::Answer::Yes;
    };
    prompts.inform = [this](const QString &text) {
        ui::alert(ui::Beep::Information, text, ui::BoxKind::Information, ui::Buttons::Ok, this);
    };
    // The second argument tells the repair whether estimate windows are open, so that decision is
    // left to it, whereas MnMIndex1Click refuses by itself.
    RepairWorkFolder(*FrmDbm, !EstimateWindows().isEmpty(), prompts);
}

// ---- ﾏｽﾀ ｲﾝﾃﾞｯｸｽﾌｧｲﾙ修復 -----------------------------------------------------------------

void TFrmMain::MnMIndex1Click()
{
    // Checked before the question and before any table is closed, so a refusal leaves the session
    // as it was.
    if (!EstimateWindows().isEmpty()) {
        ui::alert(ui::Beep::Information, OpenEstimatesRefusal, ui::BoxKind::Warning,
                  ui::Buttons::Ok, this);
        return;
    }
    if (ui::alert(ui::Beep::Information,
                  QStringLiteral("\r\nマスタファイルのインデックスを修復し、ザムリオを終了します。"
                                 "処理を行いますか？"),
                  ui::BoxKind::Confirmation, ui::Buttons::YesNo, this)
        != ui::Answer::Yes)
        return;
    // The session's tables are closed only after the user has agreed, and before the repair works
    // on the folder. They are not reopened here, since both outcomes below lead to close().
    FrmDbm->CloseSessionTables(1);
    const QString folder = AliasDir(ZMROTBL7.toString());
    // The program ends either way, as the question said; only a sound repair is reported
    // as one.
    try {
        repairMasterIndexes(folder);
        ui::alert(ui::Beep::Information,
                  QStringLiteral("\r\n修復処理終了。\r\nザムリオを終了します。"),
                  ui::BoxKind::Information, ui::Buttons::Ok, this);
    } catch (const DbError &e) {
        ui::alert(ui::Beep::Error,
                  QStringLiteral("\r\nマスタファイルのインデックスを修復できませんでした。\r\n")
                      + e.Message() + QStringLiteral("\r\nザムリオを終了します。"),
                  ui::BoxKind::Error, ui::Buttons::Ok, this);
    }
    close();
}

// ---- 全ﾏｽﾀﾌｧｲﾙのｺﾋﾟｰ ---------------------------------------------------------------------

namespace {

// Copies a master folder into a new dated folder: a consistent copy of its database file,
// and the side files the masks name.
void copyMasterFolder(TFileOperation &files, const QString &from, const QStringList &masks,
                      const QString &to)
{
    // An empty source folder is skipped without a message, so the caller can pass an alias folder
    // without testing it first.
    if (from.isEmpty())
        return;
    if (QFileInfo::exists(QDir(from).filePath(Database::FileName())))
        Database::BackupFolder(from, to);
    QStringList sides;
    // Only masks that match at least one file, hidden ones included, are handed on, still as
    // patterns. If "h*.*" matches and "z*h*.*" does not, FromFiles gets one entry; if nothing
    // matches, no copy is started.
    for (const QString &mask : masks) {
        if (!QDir(from).entryList({mask}, QDir::Files | QDir::Hidden).isEmpty())
            sides.append(QDir(from).filePath(mask));
    }
    if (sides.isEmpty())
        return;
    files.FromFiles = sides;
    files.ToFiles = {to};
    files.Copy();
}

} // namespace

void TFrmMain::C1Click()
{
    // The table is closed for the duration of the copy. KeepOpenState is created before Close so
    // that it sees the original state, and it reopens the table on every way out, the early
    // returns included.
    Table &kinds = FrmDbm->TblHsy;
    KeepOpenState kindsState(kinds);
    kinds.Close();

    QString folder = IniFile(AppFolders::iniFilePath())
                         .readString(QStringLiteral("Path"), QStringLiteral("HbkDir"));
    // Without a configured folder the program's own is used. A configured one gets a trailing
    // separator, because the target names below are formed by plain concatenation.
    folder = folder.isEmpty() ? AppFolders::programDir() : withTrailingSeparator(folder);
    // The destination has to exist already; only the stamped subfolders are new.
    if (!QFileInfo(folder).isDir()) {
        ui::alert(
            ui::Beep::Information,
            QStringLiteral("退避先フォルダが見つかりません。初期設定の品名退避フォルダを確認して"
                           "ください。"),
            ui::BoxKind::Warning, ui::Buttons::Ok, this);
        return;
    }
    if (ui::alert(
            ui::Beep::Information,
            QStringLiteral("品名、分類、セット品番、各種マスタファイルを退避フォルダにコピーしま"
                           "す。\r\nコピー先 ")
                + folder,
            ui::BoxKind::Information, ui::Buttons::OkCancel, this)
        != ui::Answer::Ok)
        return;

    // FileOperation1 is a member that outlives this method, so the flag added below must not stay
    // set. The options are saved first, and Restore puts them back even when a copy throws.
    const TFileOpFlags options = FileOperation1.Options;
    struct Restore {
        TFileOperation &files;
        TFileOpFlags options;
        ~Restore() { files.Options = options; }
    } restore {FileOperation1, options};
    FileOperation1.Options |= fofNoConfirmMkdir;
    // Evaluated anew for each folder: the "h" and "m" folders of one run can carry different times
    // when the first copy takes longer than a second.
    const auto stamp = [this] { return Now().toString(QStringLiteral("yyyyMMdd_HHmmss")); };
    copyMasterFolder(FileOperation1, AliasDir(ZMROHIN7.toString()),
                     {QStringLiteral("h*.*"), QStringLiteral("z*h*.*")},
                     folder + QStringLiteral("h") + stamp());
    copyMasterFolder(FileOperation1, AliasDir(ZMROTBL7.toString()),
                     {QStringLiteral("*6*.*"), QStringLiteral("*7*.*"), QStringLiteral("*8*.*"),
                      QStringLiteral("*9*.*")},
                     folder + QStringLiteral("m") + stamp());
    ui::alert(ui::Beep::Information,
              QStringLiteral("ファイルのコピーが終了しました。\r\nコピー先 ") + folder,
              ui::BoxKind::Information, ui::Buttons::Ok, this);
}

// ---- 標準に戻す -------------------------------------------------------------------------

void TFrmMain::MnInitClick()
{
    // setChecked does not emit the action's triggered signal, so the handler is called directly,
    // after the check mark is off, to work with the new state.
    if (ui->MnShowCap->isChecked()) {
        ui->MnShowCap->setChecked(false);
        MnShowCapClick();
    }
    struct StandardBand {
        int toolBar;
        bool newRow;
        int width;
    };
    // The position in the array is the band, and the first member is the number of the tool bar
    // placed there. The two differ at the end: band 3 takes tool bar 5, while band 4 takes tool
    // bar 4 and starts a new row.
    constexpr StandardBand standard[]
        = {{1, false, 172}, {2, false, 346}, {3, false, 190}, {5, false, 197}, {4, true, 788}};
    TCoolBar *bar = ui->CoolBar1;
    for (int band = 0; band < 5; ++band) {
        bar->SetBandControl(band, ToolBar(standard[band].toolBar));
        bar->SetBandBreak(band, standard[band].newRow);
        bar->SetBandWidth(band, standard[band].width);
        bar->SetBandVisible(band, true);
    }
    for (QAction *item : {ui->SBStnd, ui->SBKai, ui->SBHani, ui->SBTan, ui->SBToku})
        item->setChecked(true);

    SettingsStore registry;
    // Whether the guide was open is noted before it is destroyed, because the pointer is cleared
    // in the next step. Clearing comes before the delete, so code that runs during destruction no
    // longer finds the dying guide.
    const bool materialShown = guide::materialGuide() != nullptr;
    if (guide::MaterialGuideLink *material = guide::materialGuide()) {
        guide::setMaterialGuide(nullptr);
        delete material->Window();
    }
    // The stored values are deleted after the old window is gone and before a new one is created,
    // so the replacement starts without them.
    for (const char *value :
         {"Gide2Rect", "ZaiFont", "ZaiFSize", "ZaiFColor", "ZaiFSColor", "ZaiBColor", "Gide2Col"})
        registry.deleteValue(QString::fromLatin1(value));
    // The guide comes back only if it was open before, and it is fetched again because the earlier
    // pointer refers to a deleted object.
    if (materialShown && ShowMaterialGuide())
        showGuide(guide::materialGuide());

    const QString work = AliasDir(ZMROINI7.toString());
    // With an empty work folder the loop does not run; otherwise the bare names Z8zaicol1.dat to
    // Z8zaicol5.dat would be removed from the current folder.
    for (int n = 1; n <= 5 && !work.isEmpty(); ++n)
        QFile::remove(work + QStringLiteral("Z8zaicol%1.dat").arg(n));

    // Same sequence as for the material guide: note, clear, delete, drop the values, reopen. In
    // addition DsrGid is detached from its data set, provided the data module exists.
    const bool codeShown = guide::codeGuide() != nullptr;
    if (guide::CodeGuideLink *code = guide::codeGuide()) {
        guide::setCodeGuide(nullptr);
        delete code->Window();
        if (FrmDbm)
            FrmDbm->DsrGid.SetDataSet(nullptr);
    }
    for (const char *value :
         {"Gide1Rect", "CodeFont", "CodeFSize", "CodeFColor", "CodeFSColor", "CodeBColor"})
        registry.deleteValue(QString::fromLatin1(value));
    if (codeShown && ShowCodeGuide())
        showGuide(guide::codeGuide());
}
