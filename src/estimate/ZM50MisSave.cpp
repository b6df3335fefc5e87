// The estimate window's saving and closing: 上書き保存, 名前を付けて保存 with the safe
// replacement of the target through a work file, and the save question at close.
#include "estimate/ZM50Mis.h"

#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/links/GuideLink.h"
#include "core/links/MainWindowHost.h"
#include "estimate/EstimatePromptBoxes.h"
#include "estimate/EstimateRoads.h"
#include "files/EstimateReaders.h"
#include "platform/sys/FileWrite.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

#include "ui_ZM50Mis.h"

#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

namespace {

const QString Zk7 = QStringLiteral(".zk7");

// The name with its extension replaced (or added when it has none).
QString withExtension(const QString &name, const QString &extension)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.left(dot)) + extension;
}

TFileOperation &fileOperation(MainWindowHost *main)
{
    static TFileOperation standalone;
    return main ? main->FileOperations() : standalone;
}

// The extra options of the file operation and its lists go again however the save ends.
class FileOperationScope {
public:
    explicit FileOperationScope(MainWindowHost *main)
        : op_(fileOperation(main)), options_(op_.Options)
    { }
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

// What 上書き保存 leaves of the grid: no rows selected, also when a step fails.
class SelectionCleared {
public:
    explicit SelectionCleared(TFrmMis &window) : window_(window) { }
    ~SelectionCleared() { window_.LineGrid()->SelectedRows().Clear(); }
    SelectionCleared(const SelectionCleared &) = delete;
    SelectionCleared &operator=(const SelectionCleared &) = delete;

private:
    TFrmMis &window_;
    ui::BusyCursor busy_;
};

} // namespace

bool TFrmMis::MoveToTrash(const QString &path)
{
    return FileOperationScope(host()).deleteToTrash(path);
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
    if (path.isEmpty() || zmio::FileExtension(path) != Zk7
        || windowTitle().startsWith(QLatin1StringView("~=")))
        return SaveAs1Click();

    SaveResult result = SaveResult::Failed;
    {
        SelectionCleared cleared(*this);
        EstimatePromptBoxes prompts(this);
        try {
            result = document_->Save(prompts);
        } catch (...) {
            ui::ErrorHandler::show(std::current_exception());
        }
    }
    if (result == SaveResult::Saved)
        setStatusDates();
    return result;
}

TFrmMis::SaveResult TFrmMis::SaveAs1Click()
{
    if (!takeTypedText())
        return SaveResult::Failed;
    if (CheckTotals())
        return SaveResult::Failed;
    static ui::FileDialog standalone(ui::FileDialog::Save);
    ui::FileDialog &dialog = host() ? host()->SaveDialog() : standalone;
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
    if (!path.isEmpty() && zmio::FileExtension(path) != Zk7)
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
    if (zmio::FileExtension(proposed) != Zk7)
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
    if (zmio::FileExtension(chosen) != Zk7)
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
    if (QFileInfo::exists(chosen) && !filewrite::isReadOnlyFile(chosen)
        && ui::alert(ui::Beep::Information,
                     QStringLiteral("\r\n") + chosenName
                         + QStringLiteral(" は既に存在します。\r\n上書きしますか？"),
                     ui::BoxKind::Confirmation, ui::Buttons::YesNo)
            != ui::Answer::Yes)
        return SaveResult::Cancelled;

    SaveResult result = SaveResult::Failed;
    try {
        EstimatePromptBoxes prompts(this);
        result = document_->SaveAs(chosen, prompts);
    } catch (...) {
        ui::ErrorHandler::show(std::current_exception());
        return SaveResult::Failed;
    }
    if (result == SaveResult::Saved && chosen != path) {
        RenameWindow(chosenName.left(chosenName.size() - 4));
        setStatusDates();
    }
    return result;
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
    // What is still typed in a box goes with the window unsaved: the focus leaving it stores
    // nothing and asks nothing (a code to register) of an estimate being closed.
    for (Table *table : {&TblKen, &TblMem}) {
        if (table->Active() && table->State() != DataSetState::Browse)
            table->Cancel();
    }
    if (ui->PgcMis->currentWidget() == ui->Tbs1)
        ui->EditMisNo2->setFocus();
    MainWindowHost *main = host();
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
