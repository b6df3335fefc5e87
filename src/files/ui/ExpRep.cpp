/*
 * Unpacks the report layouts stored inside a saved estimate file. The constructor reads them once
 * into layouts_ and shows their names as ticked items; the two write buttons then walk layouts_
 * and ask IsChecked by name which ones are wanted. One button writes straight into the chosen
 * folder and asks before replacing a file, the other opens a save dialog for each layout.
 */
#include "files/ui/ExpRep.h"

#include "core/controls/myLib50Ui.h"
#include "files/KeptLayouts.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"

#include "ui_ExpRep.h"

#include <QFileInfo>
#include <QListWidget>

TFrExpRep::TFrExpRep(const QString &estimatePath, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrExpRep>()), estimatePath_(estimatePath)
{
    ui->setupUi(this);
    // BtSaveAsClick relies on this for the question about an existing file; it makes no test
    // itself.
    SaveDialog1.overwritePrompt = true;
    ReadKind();
    for (int i = 0; i < ui->List1->count(); ++i)
        ui->List1->item(i)->setCheckState(Qt::Checked);
    ui->BtOk->setEnabled(ui->List1->count() > 0);
    ui->BtSaveAs->setEnabled(ui->List1->count() > 0);
    // Connected after the ticks are set, so filling the list does not run the handler for each
    // item.
    connect(ui->List1, &QListWidget::itemChanged, this, [this] { List1ClickCheck(); });
    connect(ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ui->BtOk, &QPushButton::clicked, this, [this] { BtOkClick(); });
    connect(ui->BtSaveAs, &QPushButton::clicked, this, [this] { BtSaveAsClick(); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrExpRep::~TFrExpRep()
{
    ui::detachChildren(this);
}

void TFrExpRep::ReadKind()
{
    ui->EdFld->setText(IniFile(AppFolders::iniFilePath())
                           .readString(QStringLiteral("Path"), QStringLiteral("RepDir")));
    ListChunks();
}

void TFrExpRep::ListChunks()
{
    // An estimate never saved has no file to read; the list stays empty and both write buttons
    // stay disabled.
    if (estimatePath_.isEmpty())
        return;
    layouts_ = zmio::ReadKeptLayoutFiles(estimatePath_);
    for (const zmio::EmbeddedLayout &layout : std::as_const(layouts_))
        ui->List1->addItem(layout.fileName);
}

bool TFrExpRep::IsChecked(const QString &name) const
{
    for (int i = 0; i < ui->List1->count(); ++i) {
        const QListWidgetItem *item = ui->List1->item(i);
        if (item->text().compare(name, Qt::CaseInsensitive) == 0)
            return item->checkState() == Qt::Checked;
    }
    return false;
}

void TFrExpRep::List1ClickCheck()
{
    bool any = false;
    for (int i = 0; i < ui->List1->count(); ++i)
        any = any || ui->List1->item(i)->checkState() == Qt::Checked;
    ui->BtOk->setEnabled(any);
    ui->BtSaveAs->setEnabled(any);
}

void TFrExpRep::Button1Click()
{
    QString folder = ui->EdFld->text();
    if (BrowseFolder(this, folder))
        ui->EdFld->setText(folder);
}

void TFrExpRep::writeLayout(const QString &path, const QByteArray &data) const
{
    // Through a work file beside it: a layout that cannot be written leaves the file as it
    // was.
    zmio::WriteFileSafely(path, data);
}

void TFrExpRep::BtOkClick()
{
    ui::guarded([this] {
        const QString folder = withTrailingSeparator(ui->EdFld->text());
        for (const zmio::EmbeddedLayout &layout : std::as_const(layouts_)) {
            if (!IsChecked(layout.fileName))
                continue;
            const QString path = folder + layout.fileName;
            // Any answer but Yes skips this one file and goes on with the next.
            if (QFileInfo::exists(path)
                && ui::alert(ui::Beep::Information,
                             path + QStringLiteral("は既に存在します。上書きしますか？"),
                             ui::BoxKind::Confirmation, ui::Buttons::YesNo, this)
                    != ui::Answer::Yes)
                continue;
            writeLayout(path, layout.data);
        }
        // Reached when every file was skipped as well, but not when a write throws: the dialog
        // then stays open, with the files before it already written.
        accept();
    });
}

void TFrExpRep::BtSaveAsClick()
{
    ui::guarded([this] {
        const QString folder = withTrailingSeparator(ui->EdFld->text());
        for (const zmio::EmbeddedLayout &layout : std::as_const(layouts_)) {
            if (!IsChecked(layout.fileName))
                continue;
            // For Cover.rp6 the suffix is rp6 and the filter reads ﾚﾎﾟｰﾄﾌｧｲﾙ(*.rp6)|*.rp6; a name
            // without a suffix gives (*)|*.
            const QString suffix = QFileInfo(layout.fileName).suffix();
            const QString extension = suffix.isEmpty() ? QString() : u'.' + suffix;
            // Set anew for each layout, since the dialog object is shared and its fileName holds
            // the path chosen last.
            SaveDialog1.fileName = folder + layout.fileName;
            SaveDialog1.filter
                = QStringLiteral("ﾚﾎﾟｰﾄﾌｧｲﾙ(*") + extension + QStringLiteral(")|*") + extension;
            SaveDialog1.defaultExt = suffix.left(3);
            // Cancel passes over this layout only.
            if (!SaveDialog1.execute(this))
                continue;
            writeLayout(SaveDialog1.fileName, layout.data);
        }
        accept();
    });
}
