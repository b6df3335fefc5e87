// The picture panel of the item master window: the picture of the current item, loaded from
// a file or pasted, stored as JPEG data, deleted, copied and shown at its actual size.

#include "masters/ItemPicture.h"
#include "masters/ui/Image1.h"
#include "masters/ui/MasterDialogs.h"
#include "masters/ui/ZMHin.h"
#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

#include "ui_ZMHin.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMimeData>
#include <QPixmap>
#include <QToolButton>

// Wires the panel's buttons from one table of button and method pairs. A further button needs only
// a line there.
void TFrmHin::setUpPicturePanel()
{
    const std::pair<QToolButton *, void (TFrmHin::*)()> buttons[] = {
        {ui->SpGFile, &TFrmHin::SpGFileClick},   {ui->SpGCopy, &TFrmHin::SpGCopyClick},
        {ui->SpGPaste, &TFrmHin::SpGPasteClick}, {ui->SpGDsp, &TFrmHin::SpGDspClick},
        {ui->SpGOk, &TFrmHin::SpGOkClick},       {ui->SpGCancel, &TFrmHin::SpGCancelClick},
        {ui->SpGDel, &TFrmHin::SpGDelClick},
    };
    // The init-capture copies the method pointer into the lambda, because C++17 does not let a
    // structured binding be captured directly.
    for (const auto &[button, work] : buttons)
        connect(button, &QToolButton::clicked, this,
                [this, work = work] { ui::guarded([this, work] { (this->*work)(); }); });
    connect(ui->SpPic, &QToolButton::clicked, this,
            [this] { ui::guarded([this] { SpPicClick(); }); });
    // The panel follows the current item while the table browses.
    connect(&DsrHin, &DataSource::dataChange, this, [this](Field *field) {
        // A null field reports a change of the record and not of one field. Outside the browse
        // state the panel is left alone, so a picture chosen but not yet stored is not replaced
        // while the item is being edited.
        if (field == nullptr && ui->SpPic->isChecked() && TblHin.Active()
            && TblHin.State() == DataSetState::Browse)
            ui::guarded([this] { ShowItemPicture(); });
    });
}

// Sets the panel's buttons in one call. OK and Cancel share one flag, since both make sense only
// while a picture waits to be stored. The file button is not touched.
void TFrmHin::enablePictureButtons(bool copy, bool paste, bool actualSize, bool remove, bool store)
{
    ui->SpGCopy->setEnabled(copy);
    ui->SpGPaste->setEnabled(paste);
    ui->SpGDsp->setEnabled(actualSize);
    ui->SpGDel->setEnabled(remove);
    ui->SpGOk->setEnabled(store);
    ui->SpGCancel->setEnabled(store);
}

// Keeps the image at full size in shownPicture_ and scales only what the label draws. Copying,
// storing and the actual size view all use the kept image, so they lose nothing to the panel's
// size.
void TFrmHin::showPanelPicture(const QImage &image)
{
    shownPicture_ = image;
    if (image.isNull()) {
        ui->Image1->clear();
        return;
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    const QSize box = ui->Image1->size();
    // Pictures are only ever made smaller: in a box of 200 x 150 one of 400 x 200 is drawn at 200
    // x 100, while one of 100 x 80 keeps its size.
    ui->Image1->setPixmap(pixmap.width() > box.width() || pixmap.height() > box.height()
                              ? pixmap.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : pixmap);
}

// Loads the current item's picture into the panel and discards a choice not yet stored. It does
// nothing while the panel is switched off; SpPicClick calls it when the panel is switched on.
void TFrmHin::ShowItemPicture()
{
    if (!ui->SpPic->isChecked())
        return;
    // Source, file path and picture are reset together, so SpGOkClick cannot combine the row's
    // picture with the path of an earlier file.
    const auto fromRow = [this](const QImage &image) {
        PictureSource = picture::FromRow;
        chosenFile_.clear();
        showPanelPicture(image);
    };
    if (!TblHin.Active() || TblHin.IsEmpty() || TblHin.FieldByName("fImage").IsNull()) {
        fromRow({});
        // An item without a picture offers only pasting, besides loading from a file.
        enablePictureButtons(false, true, false, false, false);
        return;
    }
    QByteArray stored;
    try {
        stored = TblHin.FieldByName("fImage").AsBytes();
    } catch (const DbError &) {
        // A picture that cannot be read empties the panel, and the buttons stay as they were.
        fromRow({});
        return;
    }
    // A picture field of no bytes leaves the panel as it is, what it shows and where that
    // came from together.
    if (stored.isEmpty())
        return;
    fromRow(picture::Decode(stored));
    enablePictureButtons(true, true, true, true, false);
}

void TFrmHin::SpPicClick()
{
    ui->PnImage->setVisible(ui->SpPic->isChecked());
    if (ui->SpPic->isChecked())
        ShowItemPicture();
}

// Shows a picture file as a candidate. The item does not change until SpGOkClick; SpGCancelClick
// goes back to the stored picture.
void TFrmHin::SpGFileClick()
{
    ui::FileDialog dialog(ui::FileDialog::Open);
    dialog.filter = QStringLiteral("画像ファイル (*.jpg;*.bmp)|*.jpg;*.bmp");
    if (!dialog.execute(this))
        return;
    const QString path = dialog.fileName;
    if (!QFileInfo::exists(path))
        return;
    const auto chosen = picture::LoadFile(path);
    if (chosen) {
        showPanelPicture(chosen->image);
        PictureSource = chosen->source;
        chosenFile_ = chosen->path;
    } else {
        PictureSource = picture::FromRow; // another kind of file: nothing to store
    }
    // Copy and paste are given back their present state, and the other buttons are enabled.
    enablePictureButtons(ui->SpGCopy->isEnabled(), ui->SpGPaste->isEnabled(), true, true, true);
}

void TFrmHin::SpGPasteClick()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull())
        return;
    showPanelPicture(image);
    PictureSource = picture::Bitmap;
    // A pasted picture has no file, so the path of one chosen earlier must not reach ToStore with
    // it.
    chosenFile_.clear();
    enablePictureButtons(ui->SpGCopy->isEnabled(), ui->SpGPaste->isEnabled(), true, true, true);
}

// Writes the candidate into the item's row, which is left in edit state for the normal post. When
// ToStore returns no bytes, the field keeps its former picture.
void TFrmHin::SpGOkClick()
{
    if (!TblHin.Active() || TblHin.IsEmpty())
        return;
    picture::Chosen chosen;
    chosen.image = shownPicture_;
    chosen.source = picture::Source(PictureSource);
    chosen.path = chosenFile_;
    const QByteArray stored = picture::ToStore(chosen);
    if (TblHin.State() == DataSetState::Browse)
        TblHin.Edit();
    if (!stored.isEmpty())
        TblHin.FieldByName("fImage").SetAsBytes(stored);
    ui->SpGOk->setEnabled(false);
    ui->SpGCancel->setEnabled(false);
}

void TFrmHin::SpGCancelClick()
{
    // The two buttons are switched off first because ShowItemPicture can return without setting
    // any button, for example when the stored field holds no bytes.
    ui->SpGOk->setEnabled(false);
    ui->SpGCancel->setEnabled(false);
    ShowItemPicture();
}

// Removes the picture from the row after a confirmation. The row is left unposted, so the deletion
// is saved or given up together with the item's other changes.
void TFrmHin::SpGDelClick()
{
    if (!TblHin.Active() || TblHin.IsEmpty())
        return;
    if (ui::alert(ui::Beep::Information, QStringLiteral("この画像を削除しますか？"),
                  ui::BoxKind::Confirmation, ui::Buttons::YesNo, this)
        != ui::Answer::Yes)
        return;
    if (TblHin.State() == DataSetState::Browse)
        TblHin.Edit();
    TblHin.FieldByName("fImage").Clear();
    showPanelPicture({});
    PictureSource = picture::FromRow;
    // The same button state as ShowItemPicture sets for an item without a picture.
    enablePictureButtons(false, true, false, false, false);
}

void TFrmHin::SpGCopyClick()
{
    if (!shownPicture_.isNull())
        QApplication::clipboard()->setImage(shownPicture_);
}

void TFrmHin::SpGDspClick()
{
    if (shownPicture_.isNull())
        return;
    TFrImage viewer(this);
    // The item's name goes with the picture; it is read only while the table is open.
    viewer.ShowPlain(shownPicture_,
                     TblHin.Active() ? TblHin.FieldByName("fMei").AsString() : QString());
    masterdlg::centreOnScreen(viewer); // once it has the picture's size
    viewer.exec();
}
