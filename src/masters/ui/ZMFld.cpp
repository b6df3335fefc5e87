/*
 * Lets the user pick a folder, make one, or copy an item master from one folder to another.
 * FolderList keeps one current directory that changes only in SetDirectory: double clicks, the
 * drive box, new folders and the start folder all go through it, and it rebuilds list, label and
 * drive box together. The first dialog hands back the folder chosen; the second holds two such
 * lists and copies only after its checks have passed in order.
 */
#include "masters/ui/ZMFld.h"

#include "core/ZMTbl.h"
#include "masters/ItemMasterFolders.h"
#include "masters/ui/MasterDialogs.h"
#include "platform/db/Database.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"

#include "ui_ZMFld.h"
#include "ui_ZMFld2.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QStorageInfo>

namespace {

// Brings a path to the one form that the comparisons in FolderList rely on: cleaned, with forward
// slashes and none at the end. On Windows "C:\Data\" becomes "C:/Data"; a lone "/" stays, because
// the loop stops at one character.
QString withoutTrailingSeparator(QString folder)
{
    folder = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

} // namespace

FolderList::FolderList(QListWidget *list, QComboBox *drives, QLabel *label, QObject *parent)
    : QObject(parent), list_(list), drives_(drives), label_(label)
{
    fillDrives();
    // toString gives a copy of the path, which matters because SetDirectory clears the list and so
    // deletes the item that was clicked.
    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { SetDirectory(item->data(Qt::UserRole).toString()); });
    // activated fires on the user's choice only, so the setCurrentIndex at the end of SetDirectory
    // does not come back here.
    connect(drives_, &QComboBox::activated, this,
            [this](int index) { SetDirectory(drives_->itemData(index).toString()); });
}

void FolderList::fillDrives()
{
    QStringList roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        // Volumes that are not ready, such as a drive without a disc, are left out.
        if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir())
            roots << withoutTrailingSeparator(volume.rootPath());
    }
    // The root is added in any case, so the box has an entry even when no volume passes the test;
    // removeDuplicates drops it when it was already there.
    roots << withoutTrailingSeparator(QDir::rootPath());
    roots.removeDuplicates();
    roots.sort();
    for (const QString &root : roots)
        drives_->addItem(QDir::toNativeSeparators(root), root);
}

void FolderList::SetDirectory(const QString &folder)
{
    QString target = withoutTrailingSeparator(folder);
    // A folder that is gone gives way to its nearest existing parent.
    while (!QFileInfo(target).isDir() && target != QDir::rootPath()) {
        const QString up = withoutTrailingSeparator(QFileInfo(target).path());
        // A path that is its own parent cannot be climbed any further; without this break the loop
        // would not end.
        if (up == target)
            break;
        target = up;
    }
    if (!QFileInfo(target).isDir())
        target = QDir::rootPath();
    directory_ = target;

    list_->clear();
    // The ancestors are found from the folder upwards and prepended, so the top comes first. For
    // /home/data the chain is "/", "/home", "/home/data", shown with 0, 2 and 4 blanks; the
    // subfolders follow with 6.
    QStringList chain;
    for (QString at = target;;) {
        chain.prepend(at);
        const QString up = withoutTrailingSeparator(QFileInfo(at).path());
        if (up == at || at == QDir::rootPath())
            break;
        at = up;
    }
    int depth = 0;
    for (const QString &at : chain) {
        const QString name = depth == 0 ? QDir::toNativeSeparators(at) : QFileInfo(at).fileName();
        auto *item = new QListWidgetItem(QString(depth * 2, u' ') + name, list_);
        // The row's text is only an indented name; the full path that a double click opens is kept
        // in UserRole.
        item->setData(Qt::UserRole, at);
        ++depth;
    }
    // The subfolders are not in the list yet, so the last row is the folder itself. Moved below
    // the next loop, this would select the last subfolder.
    list_->setCurrentRow(list_->count() - 1);
    const QStringList subfolders
        = QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &sub : subfolders) {
        auto *item = new QListWidgetItem(QString(depth * 2, u' ') + sub, list_);
        item->setData(Qt::UserRole, QDir(target).filePath(sub));
    }
    if (label_) {
        // A long path gives up its middle, as a folder label does, to stay on its line.
        const QString shown = QDir::toNativeSeparators(target);
        label_->setText(label_->fontMetrics().elidedText(shown, Qt::ElideMiddle, label_->width()));
        label_->setToolTip(shown);
    }

    // The drive box shows the volume that holds the folder.
    int best = -1;
    // Several roots can hold the folder, and the longest wins: for /mnt/usb/x both "/" (1
    // character) and "/mnt/usb" (8) match, and the second is chosen.
    qsizetype bestLength = -1;
    for (int i = 0; i < drives_->count(); ++i) {
        const QString root = drives_->itemData(i).toString();
        // The added slash keeps /mnt/usb from matching /mnt/usb2.
        const bool holds = root == u"/" || target == root || target.startsWith(root + u'/');
        if (holds && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    // When no root holds the folder, best is still -1, which leaves the box without a selection.
    drives_->setCurrentIndex(best);
}

QString AskNewFolder(const QString &current, QWidget *parent)
{
    const auto answer
        = ui::inputQuery(QStringLiteral("新規ﾌｫﾙﾀﾞ作成"), QStringLiteral("ﾌｫﾙﾀﾞ名を入力して下さい"),
                         hinfolders::Normalized(current), parent);
    if (!answer || answer->trimmed().isEmpty())
        return {};
    // A relative answer is placed inside current, an absolute one stands as typed: with /data
    // open, "new" gives /data/new.
    const QString folder = withoutTrailingSeparator(
        QDir(current).absoluteFilePath(QDir::fromNativeSeparators(*answer)));
    // exists is true for a file as well, so a file of that name also refuses the folder.
    if (QFileInfo::exists(folder)) {
        ui::alert(ui::Beep::Information, QStringLiteral("ﾌｫﾙﾀﾞが既に存在します"),
                  ui::BoxKind::Error, ui::Buttons::Ok, parent);
        return {};
    }
    // mkdir makes one level only: "a/b" is refused when "a" does not exist yet.
    if (!QDir().mkdir(folder)) {
        ui::alert(ui::Beep::Information, QStringLiteral("ﾌｫﾙﾀﾞを作成できません"),
                  ui::BoxKind::Error, ui::Buttons::Ok, parent);
        return {};
    }
    return folder;
}

// ---- ﾌｫﾙﾀﾞ選択 ------------------------------------------------------------------------------

TFrmFld::TFrmFld(const QString &startFolder, QWidget *parent) : QDialog(parent), ui(new Ui::TFrmFld)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(size());
    Folders = new FolderList(ui->DList1, ui->DriveComboBox1, ui->Label1, this);
    Folders->SetDirectory(startFolder.isEmpty() ? QDir::currentPath() : startFolder);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button3, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button3Click(); }); });
    masterdlg::centreOnScreen(*this);
}

TFrmFld::~TFrmFld()
{
    ui::releaseForm(this, ui);
}

QString TFrmFld::Folder() const
{
    return hinfolders::Normalized(Folders->Directory());
}

void TFrmFld::Button3Click()
{
    const QString made = AskNewFolder(Folders->Directory(), this);
    // An empty result means a cancel or a refusal already shown, and the list stays where it was.
    if (!made.isEmpty())
        Folders->SetDirectory(made);
}

// ---- 品名ﾏｽﾀ ｺﾋﾟｰ ---------------------------------------------------------------------------

TFrmFld2::TFrmFld2(const QString &startFolder, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrmFld2)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(size());
    const QString start = startFolder.isEmpty() ? QDir::currentPath() : startFolder;
    Source = new FolderList(ui->DList1, ui->DriveComboBox1, ui->LdName1, this);
    Source->SetDirectory(start);
    Target = new FolderList(ui->DList2, ui->DriveComboBox2, ui->LdName2, this);
    // Both lists start in the same folder, so OK with neither list touched ends in one of the
    // refusals in Button1Click.
    Target->SetDirectory(start);
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button3, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button3Click(); }); });
    masterdlg::centreOnScreen(*this);
}

TFrmFld2::~TFrmFld2()
{
    ui::releaseForm(this, ui);
}

void TFrmFld2::Button3Click()
{
    const QString made = AskNewFolder(Target->Directory(), this);
    if (!made.isEmpty())
        Target->SetDirectory(made);
}

void TFrmFld2::Button1Click()
{
    // Source and target both go through Normalized, because the checks below compare folders as
    // plain text.
    const QString from = hinfolders::Normalized(Source->Directory());
    if (!hinfolders::HoldsItemMaster(from)) {
        ui::alert(ui::Beep::Information, QStringLiteral("転送元に品名ﾏｽﾀが存在しません"),
                  ui::BoxKind::Error, ui::Buttons::Ok, this);
        return;
    }
    const QString to = hinfolders::Normalized(Target->Directory());
    const QString used = hinfolders::MasterInUseFolder();
    // This test comes before the one for equal folders, so a target in use gets its own message
    // even when it is also the source.
    if (to == used || to == hinfolders::Normalized(AliasDir(ZMROHIN7))) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("指定したﾌｫﾙﾀﾞの品名ﾏｽﾀは現在使用中です。使用中の品名ﾏｽﾀは"
                                 "入れ替えできません。"),
                  ui::BoxKind::Warning, ui::Buttons::Ok, this);
        return;
    }
    // A copy onto itself or into the work or code-master folder would destroy what it reads.
    if (to == from || hinfolders::ReservedFolder(to)) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("指定したﾌｫﾙﾀﾞには品名ﾏｽﾀをｺﾋﾟｰできません。"),
                  ui::BoxKind::Warning, ui::Buttons::Ok, this);
        return;
    }
    // The question is asked only when the target already holds an item master; any answer but OK
    // returns with nothing copied and the dialog still open.
    if (hinfolders::HoldsItemMaster(to)
        && ui::alert(ui::Beep::Information,
                     QStringLiteral("品名ﾏｽﾀが既に存在します。上書きしますか?"),
                     ui::BoxKind::Confirmation, ui::Buttons::OkCancel, this)
            != ui::Answer::Ok)
        return;
    {
        // The block ends the busy cursor before the dialog closes. Unused database connections are
        // dropped both before and after the copy.
        ui::BusyCursor busy;
        Database::DropUnusedConnections();
        hinfolders::CopyMaster(from, to);
        Database::DropUnusedConnections();
    }
    accept();
}
