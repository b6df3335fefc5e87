// The estimate window's saving and closing: 上書き保存, 名前を付けて保存 with the safe
// replacement of the target through a work file, and the save question at close.
#include "estimate/ZM50Mis.h"

#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/links/GuideLink.h"
#include "core/links/MainWindowHost.h"
#include "estimate/EstimateRoads.h"
#include "files/SaveLeftovers.h"
#include "files/Zmio7.h"
#include "platform/db/DbError.h"
#include "platform/sys/IoError.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

#include "ui_ZM50Mis.h"

#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

#include <cerrno>
#include <unistd.h>

namespace {

const QString Zk7 = QStringLiteral(".zk7");

QString lowerSuffix(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

// The name with its extension replaced (or added when it has none).
QString withExtension(const QString &name, const QString &extension)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.left(dot)) + extension;
}

bool isReadOnlyFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
}

void errorBox(const QString &text)
{
    ui::alert(ui::Beep::Information, text, ui::BoxKind::Error);
}

TFileOperation &fileOperation()
{
    static TFileOperation standalone;
    if (TFrmMis::FileOperations)
        return *TFrmMis::FileOperations;
    return mainWindowHost() ? mainWindowHost()->FileOperations() : standalone;
}

// The extra options of the file operation and its lists go again however the save ends.
class FileOperationScope {
public:
    FileOperationScope() : op_(fileOperation()), options_(op_.Options) { }
    ~FileOperationScope()
    {
        op_.Options = options_;
        op_.FromFiles.clear();
        op_.ToFiles.clear();
    }
    FileOperationScope(const FileOperationScope &) = delete;
    FileOperationScope &operator=(const FileOperationScope &) = delete;

    bool deleteToTrash(const QString &path)
    {
        op_.Options = options_ | fofSilent | fofNoConfirmation | fofNoErrorUI;
        op_.FromFiles = {path};
        op_.ToFiles.clear();
        op_.Delete();
        return !QFileInfo::exists(path);
    }

private:
    TFileOperation &op_;
    TFileOpFlags options_;
};

// The target also under the former version's name: a hard link, or a copy where the disk
// knows no links. 0, or the system's error number.
int keepFormerVersion(const QString &target, const QString &former)
{
    const QByteArray from = QFile::encodeName(target);
    const QByteArray to = QFile::encodeName(former);
    if (::link(from.constData(), to.constData()) == 0)
        return 0;
    if (errno == EEXIST || errno == ENOENT || errno == ENAMETOOLONG || errno == ENOSPC
        || errno == EDQUOT || errno == EROFS || errno == EACCES)
        return errno;
    try {
        QFile source(target);
        if (!source.open(QIODevice::ReadOnly))
            return EIO;
        filewrite::WorkFile copy(former);
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(1 << 20);
            if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
                return EIO;
            copy.write(chunk);
        }
        copy.finish();
        copy.replace();
    } catch (const IoError &e) {
        return e.systemError() != 0 ? e.systemError() : EIO;
    }
    return 0;
}

// Restores what 上書き保存 suspends, also when a step fails.
struct SaveScope {
    TFrmMis &window;
    ui::BusyCursor busy;
    explicit SaveScope(TFrmMis &w) : window(w) { window.TblMei.DisableControls(); }
    ~SaveScope()
    {
        UndoAvailable = false;
        window.LineGrid()->SelectedRows().Clear();
        window.TblMei.EnableControls();
    }
    SaveScope(const SaveScope &) = delete;
    SaveScope &operator=(const SaveScope &) = delete;
};

} // namespace

TFrmMis::WorkFileWriter TFrmMis::WriteWorkFile;
std::function<void(TFrmMis::SaveStep)> TFrmMis::SaveStepReached;
TFileOperation *TFrmMis::FileOperations = nullptr;

void TFrmMis::postPending()
{
    if (TblMei.Active()) {
        if (TblMei.State() == DataSetState::Insert
            && TblMei.FieldByName("fHinCD").AsString().isEmpty())
            TblMei.Cancel();
        else if (TblMei.State() == DataSetState::Edit || TblMei.State() == DataSetState::Insert)
            TblMei.Post();
    }
    for (Table *table : {&TblKbn, &TblMem}) {
        if (table->Active()
            && (table->State() == DataSetState::Edit || table->State() == DataSetState::Insert))
            table->Post();
    }
}

bool TFrmMis::mayOverwrite(const QString &target, FileStamp &seen)
{
    if (!seen.isOf(target) || !seen.changedOnDisk())
        return true;
    const bool agreed
        = ui::alert(ui::Beep::Information,
                    QStringLiteral("\r\nﾌｧｲﾙ %1 は、この画面で開いたか保存した後に、\r\nほかの人"
                                   "またはほかのﾌﾟﾛｸﾞﾗﾑが変更しています。\r\n上書きすると、その"
                                   "変更は失われます。上書きしますか？\r\n\r\nﾌｫﾙﾀﾞ：%2")
                        .arg(QFileInfo(target).fileName(),
                             QDir::toNativeSeparators(QFileInfo(target).absolutePath())),
                    ui::BoxKind::Confirmation, ui::Buttons::YesNo, this)
        == ui::Answer::Yes;
    if (agreed)
        seen = FileStamp::of(target);
    return agreed;
}

// Writes the estimate into a work file beside the target, keeps the former version in the
// trash (a link made under "~=変更前_" + name and moved there, so that the target itself is
// never renamed away), and renames the complete work file over the target in one step: at
// every instant the target's name holds the old or the new file whole. A target that
// someone else has changed since this window read or saved it is written over only once the
// user agrees, asked before the work file is written and again, should another save have
// landed meanwhile, before it takes the name. Each step that fails tells why, naming the
// estimate, and ends the replacement; the work file goes then, and the window keeps its
// changes.
TFrmMis::SaveResult TFrmMis::replaceSafely(const QString &target, bool saveAs)
{
    FileStamp seen = document_->FileOnDisk();
    if (!mayOverwrite(target, seen))
        return SaveResult::Cancelled;
    SaveGridLayout();
    FrmDbm->ClearFlagsByAncestors(Key());
    TblKbn.Refresh();

    const QString shownTarget = QDir::toNativeSeparators(target);
    const auto reached = [](SaveStep step) {
        if (SaveStepReached)
            SaveStepReached(step);
    };
    const std::unique_ptr<filewrite::WorkFile> work = WriteWorkFile
        ? WriteWorkFile(target, Key(), Context().state)
        : zmio::SaveEstimateWorkFile(target, Key(), Context().state);
    reached(SaveStep::WorkFileWritten);
    if (work->size() / zmio::Zk7RecordSize == 0) {
        errorBox((saveAs ? QStringLiteral(
                      "ファイルの保存に失敗しました。ワークファイルを作成できませんでした。")
                         : QStringLiteral("ファイルの上書きに失敗しました。ワークファイルを作成で"
                                          "きませんでした。"))
                 + QStringLiteral("\r\n") + shownTarget);
        return SaveResult::Failed;
    }
    if (!mayOverwrite(target, seen))
        return SaveResult::Cancelled;
    // What the target will hold, taken before it does: a save landing right after this one
    // is then still a change.
    const FileStamp written = FileStamp::of(work->workPath(), target);

    FileOperationScope files;
    if (QFileInfo::exists(target)) {
        const QString prefix = saveAs ? QStringLiteral("上書前") : QStringLiteral("修正前");
        // A file under the former version's name is not ours to remove: another user's save
        // may be writing it. This program's own, left by a save that was killed, goes at the
        // next start.
        const QString former = zmio::FormerVersionPath(target);
        if (QFileInfo::exists(former)) {
            errorBox(prefix
                     + QStringLiteral("ファイルのファイル名の変更に失敗しました。同じ名前のファイル"
                                      "が存在します。\r\n")
                     + QDir::toNativeSeparators(former));
            return SaveResult::Failed;
        }
        // Noted until it is in the trash, so that a start after a kill in between removes it.
        const filewrite::LeftFileNote note(former, target);
        if (const int error = keepFormerVersion(target, former); error != 0) {
            errorBox(prefix + QStringLiteral("ファイルのファイル名の変更に失敗しました。\r\n")
                     + filewrite::writeFailure(shownTarget, error));
            return SaveResult::Failed;
        }
        reached(SaveStep::FormerVersionLinked);
        if (!files.deleteToTrash(former)) {
            QFile::remove(former);
            errorBox(QStringLiteral("古いファイルを削除できませんでした。\r\n")
                     + QDir::toNativeSeparators(former));
            return SaveResult::Failed;
        }
        reached(SaveStep::FormerVersionTrashed);
    }
    try {
        work->replace();
    } catch (const IoError &e) {
        errorBox(QStringLiteral("ファイル名の変更に失敗しました。\r\n") + e.message());
        return SaveResult::Failed;
    }
    document_->SetFileOnDisk(written);
    reached(SaveStep::Replaced);
    return SaveResult::Saved;
}

bool TFrmMis::takeTypedText()
{
    try {
        TblMei.UpdateRecord();
        return true;
    } catch (...) {
        ui::ErrorHandler::show(std::current_exception());
        return false;
    }
}

TFrmMis::SaveResult TFrmMis::Save1Click()
{
    // A figure still in a cell's editor is saved with its line: the save below posts the
    // line with the grid's controls disabled, which would leave the typed text behind.
    if (!takeTypedText())
        return SaveResult::Failed;
    const QString path = document_->FilePath();
    if (path.isEmpty() || lowerSuffix(path) != Zk7
        || windowTitle().startsWith(QLatin1StringView("~=")))
        return SaveAs1Click();

    SaveResult result = SaveResult::Failed;
    {
        SaveScope scope(*this);
        try {
            TblKen.Edit();
            TblKen.FieldByName("fEdDate").SetAsDateTime(QDateTime::currentDateTime());
            TblKen.Post();
            postPending();
            if (isReadOnlyFile(path)) {
                errorBox(QStringLiteral("このファイルは読み取り専用ファイルです。読み取り専用ファイ"
                                        "ルには保存できません。"));
                result = SaveResult::ReadOnly;
            } else {
                result = replaceSafely(path, false);
                if (result == SaveResult::Saved)
                    setStatusDates();
            }
        } catch (...) {
            ui::ErrorHandler::show(std::current_exception());
        }
    }
    // Only a whole save clears the mark: while the renames have not all been done, the
    // estimate's only good copy may be the work file, and closing must still ask.
    if (result == SaveResult::Saved)
        document_->SetModified(false);
    return result;
}

TFrmMis::SaveResult TFrmMis::SaveAs1Click()
{
    if (!takeTypedText())
        return SaveResult::Failed;
    if (CheckTotals())
        return SaveResult::Failed;
    static ui::FileDialog standalone(ui::FileDialog::Save);
    ui::FileDialog &dialog = mainWindowHost() ? mainWindowHost()->SaveDialog() : standalone;
    dialog.initialDir = QDir::currentPath();
    dialog.filter = QStringLiteral("ｻﾞﾑﾘｵ 7 (*.zk7)|*.zk7|");
    dialog.defaultExt = QStringLiteral("zk7");

    const QString path = document_->FilePath();
    QString proposed
        = dialog.fileName.isEmpty() ? QString() : QFileInfo(dialog.fileName).fileName();
    switch (IniFName) {
    case 0:
        proposed = TblKen.FieldByName("fMisNo2").AsString();
        break;
    case 1:
        proposed = TblKen.FieldByName("fKMei").AsString();
        break;
    case 2:
        proposed.clear();
        break;
    case 3:
        proposed = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        break;
    case 4:
        proposed = path.isEmpty() ? windowTitle() : QFileInfo(path).fileName();
        break;
    default:
        break;
    }
    if (!path.isEmpty() && lowerSuffix(path) != Zk7)
        proposed = QFileInfo(path).fileName();
    if (!MainWindowHost::IsValidFileName(proposed)) {
        QStringList characters;
        for (QChar c : MainWindowHost::InvalidFileNameCharacters)
            characters.append(c);
        ui::alert(ui::Beep::Information,
                  proposed + QStringLiteral(" にはﾌｧｲﾙ名として使用できない文字が含まれています\r\n")
                      + QStringLiteral("ﾌｧｲﾙ名には次の文字は使用できません\r\n    ")
                      + characters.join(u' '),
                  ui::BoxKind::Warning);
        proposed = QStringLiteral("無題");
    }
    if (lowerSuffix(proposed) != Zk7)
        proposed = withExtension(proposed, Zk7);
    // A copy or a carry-over has its original's number and subject: it proposes its own
    // caption rather than the original's file.
    if (path.isEmpty() && !windowTitle().startsWith(QStringLiteral("無題"))
        && QFileInfo::exists(QDir(dialog.initialDir).filePath(proposed))
        && MainWindowHost::IsValidFileName(windowTitle()))
        proposed = windowTitle() + Zk7;
    dialog.fileName = proposed;
    dialog.filterIndex = 1;
    dialog.overwritePrompt = false; // asked below, of the name with its extension
    if (!dialog.execute(this))
        return SaveResult::Cancelled;

    QString chosen = dialog.fileName;
    if (lowerSuffix(chosen) != Zk7)
        chosen += Zk7;
    const QString chosenName = QFileInfo(chosen).fileName();
    if (chosenName.startsWith(QStringLiteral("無題"))) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n無題 はﾌｧｲﾙ名に使用できません"),
                  ui::BoxKind::Warning);
        return SaveResult::Failed;
    }
    static const QStringList bareExtensions {QStringLiteral(".zka"), QStringLiteral(".zk3"),
                                             QStringLiteral(".zk4"), QStringLiteral(".zk5"),
                                             QStringLiteral(".zk6"), QStringLiteral(".zk7")};
    if (bareExtensions.contains(chosenName)) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\nﾌｧｲﾙ名を入力してください"),
                  ui::BoxKind::Warning);
        return SaveResult::Failed;
    }
    // A file another window has open stays its window's, as opening it again is refused.
    if (const TFrmMis *holder = WindowOfFile(chosen); holder && holder != this) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("ﾌｧｲﾙ ") + chosenName + QStringLiteral(" は既に開かれています"),
                  ui::BoxKind::Warning, ui::Buttons::Yes);
        return SaveResult::Failed;
    }
    if (QFileInfo::exists(chosen) && !isReadOnlyFile(chosen)
        && ui::alert(ui::Beep::Information,
                     QStringLiteral("\r\n") + chosenName
                         + QStringLiteral(" は既に存在します。\r\n上書きしますか？"),
                     ui::BoxKind::Confirmation, ui::Buttons::YesNo)
            != ui::Answer::Yes)
        return SaveResult::Cancelled;

    try {
        TblKen.Edit();
        const QDateTime now = QDateTime::currentDateTime();
        Field &created = TblKen.FieldByName("fCrDate");
        if (!path.isEmpty()) {
            if (created.IsNull() || created.AsFloat() == 0)
                created.SetAsDateTime(now);
            TblKen.FieldByName("fEdDate").SetAsDateTime(now);
        } else {
            created.SetAsDateTime(now);
        }
        TblKen.Post();
        postPending();
        if (isReadOnlyFile(chosen)) {
            errorBox(QStringLiteral("このファイルは読み取り専用ファイルです。読み取り専用ファイルに"
                                    "は保存できません。"));
            return SaveResult::ReadOnly;
        }
        if (const SaveResult replaced = replaceSafely(chosen, true); replaced != SaveResult::Saved)
            return replaced;
    } catch (...) {
        ui::ErrorHandler::show(std::current_exception());
        return SaveResult::Failed;
    }
    UndoAvailable = false;
    document_->SetModified(false);
    if (chosen != path) {
        const auto beforePost = std::exchange(TblKen.BeforePost, nullptr);
        struct Restore {
            Table &table;
            std::function<void(DataSet &)> handler;
            ~Restore() { table.BeforePost = handler; }
        } restore {TblKen, beforePost};
        TblKen.Edit();
        TblKen.FieldByName("fPass").SetAsString(chosen);
        TblKen.Post();
        document_->SetFilePath(chosen);
        RenameWindow(chosenName.left(chosenName.size() - 4));
        document_->SetModified(false);
        setStatusDates();
    }
    return SaveResult::Saved;
}

// ---- Closing -------------------------------------------------------------------------------

void TFrmMis::closeEvent(QCloseEvent *event)
{
    if (released_) {
        event->accept();
        return;
    }
    if (document_->IsModified()) {
        const ui::Answer answer
            = ui::alert(ui::Beep::Default,
                        QStringLiteral("\r\n'") + windowTitle()
                            + QStringLiteral("' は変更されています。保存しますか？"),
                        ui::BoxKind::Confirmation, ui::Buttons::YesNoCancel, this);
        if (answer == ui::Answer::Cancel) {
            event->ignore();
            return;
        }
        if (answer == ui::Answer::Yes) {
            if (CheckTotals()) {
                event->ignore();
                return;
            }
            // A refused read-only target keeps the window too: closing would drop the
            // changes the user just asked to keep.
            if (Save1Click() != SaveResult::Saved) {
                event->ignore();
                return;
            }
        }
    }
    if (ui->PgcMis->currentWidget() == ui->Tbs1)
        ui->EditMisNo2->setFocus();
    MainWindowHost *main = mainWindowHost();
    QMdiArea *area = main ? main->MdiClient() : nullptr;
    const bool last = !area || area->subWindowList().size() <= 1;
    if (last) {
        if (main) {
            main->DisableEstimateButtons();
            if (const QAction *autoGuide = main->Command(QStringLiteral("MnAutoG"));
                autoGuide && autoGuide->isChecked()) {
                for (guide::GuideWindow *guide :
                     {static_cast<guide::GuideWindow *>(guide::codeGuide()),
                      static_cast<guide::GuideWindow *>(guide::materialGuide())}) {
                    if (guide)
                        guide->Window()->hide();
                }
            }
            main->StatusPanel(0)->clear();
            main->StatusPanel(1)->clear();
        }
        FrmMis = nullptr;
    } else if (FrmMis == this) {
        FrmMis = nullptr;
    }
    releaseEstimate();
    event->accept();
}
