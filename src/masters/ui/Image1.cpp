/*
 * Keeps one picture in shown_ and displays it either scaled to the label or at its own size.
 * LoadLinePicture ties the dialog to a data set row, while ShowPlain leaves lines_ null and only
 * displays. Selecting or pasting changes just shown_, PictureSource and chosenFile_; BtOkClick
 * turns these three into the bytes written to fImage. Deleting, in contrast, writes to the row at
 * once. The data set is held by pointer and not owned, so it must outlive the dialog's use.
 */
#include "masters/ui/Image1.h"

#include "platform/db/DataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"

#include "ui_Image1.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMimeData>
#include <QToolButton>

TFrImage::TFrImage(QWidget *parent) : QDialog(parent), ui(new Ui::TFrImage)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const std::pair<QToolButton *, void (TFrImage::*)()> buttons[] = {
        {ui->BtSelect, &TFrImage::BtSelectClick}, {ui->BtReal, &TFrImage::BtRealClick},
        {ui->BtCopy, &TFrImage::BtCopyClick},     {ui->BtPaste, &TFrImage::BtPasteClick},
        {ui->BtOk, &TFrImage::BtOkClick},         {ui->BtDelete, &TFrImage::BtDeleteClick},
    };
    for (const auto &[button, work] : buttons)
        connect(button, &QToolButton::clicked, this,
                [this, work = work] { ui::guarded([this, work] { (this->*work)(); }); });
    connect(ui->BtCancel, &QToolButton::clicked, this, &QDialog::reject);
}

TFrImage::~TFrImage()
{
    ui::releaseForm(this, ui);
}

// shown_ keeps the picture at full resolution and only the label's pixmap is scaled, so copying
// and storing lose nothing to the display size. A picture of 800 x 600 in a label of 400 x 400
// appears as 400 x 300; smaller pictures are enlarged the same way.
void TFrImage::showImage(const QImage &image)
{
    shown_ = image;
    if (image.isNull()) {
        ui->Image2->clear();
        return;
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    if (realSize_) {
        ui->Image2->resize(pixmap.size());
        ui->Image2->setPixmap(pixmap);
        return;
    }
    ui->Image2->setPixmap(
        pixmap.scaled(ui->Image2->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The data set is remembered even when the row has no picture, so that one selected or pasted
// afterwards can still be stored by BtOkClick.
void TFrImage::LoadLinePicture(DataSet &lines, bool rowSelect)
{
    lines_ = &lines;
    rowSelect_ = rowSelect;
    const Field &field = lines.FieldByName("fImage");
    if (field.IsNull() || field.AsBytes().isEmpty()) {
        for (QToolButton *b : {ui->BtReal, ui->BtDelete, ui->BtCopy})
            b->setEnabled(false);
        return;
    }
    showImage(picture::Decode(field.AsBytes()));
}

void TFrImage::ShowPlain(const QImage &image, const QString &caption)
{
    // Must come before BtRealClick, which tests whether the tool bar is hidden to decide if the
    // window takes exactly the picture's size.
    ui->ToolBar1->hide();
    ui->Image2->move(0, 0);
    setWindowTitle(caption);
    showImage(image);
    BtRealClick();
}

void TFrImage::BtSelectClick()
{
    ui::FileDialog dialog(ui::FileDialog::Open);
    dialog.filter = QStringLiteral("画像ファイル (*.jpg;*.bmp)|*.jpg;*.bmp");
    if (!dialog.execute(this) || !QFileInfo(dialog.fileName).isFile())
        return;
    const auto chosen = picture::LoadFile(dialog.fileName);
    // A file that cannot be loaded leaves the previous picture, source and path together as they
    // were.
    if (chosen) {
        showImage(chosen->image);
        PictureSource = chosen->source;
        chosenFile_ = chosen->path;
    }
    for (QToolButton *b : {ui->BtOk, ui->BtCancel, ui->BtDelete, ui->BtReal, ui->BtCopy})
        b->setEnabled(true);
}

void TFrImage::BtRealClick()
{
    if (shown_.isNull())
        return;
    // Not reset anywhere, so pictures selected or pasted later are shown unscaled too.
    realSize_ = true;
    showImage(shown_);
    const QSize own = shown_.size();
    if (ui->ToolBar1->isHidden()) {
        setFixedSize(own);
        return;
    }
    const int toolBarRight = ui->BtCancel->geometry().right() + 8;
    // The window never gets narrower than it is unless the picture itself reaches past the last
    // button. With toolBarRight at 308, a picture 500 wide sets the width to 500, while one 200
    // wide keeps the present width.
    const int width = own.width() > toolBarRight ? own.width() : this->width();
    setFixedSize(width, ui->ToolBar1->height() + own.height());
    ui->Image2->move(0, ui->ToolBar1->height());
}

void TFrImage::BtCopyClick()
{
    if (!shown_.isNull())
        QApplication::clipboard()->setImage(shown_);
}

void TFrImage::BtPasteClick()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull())
        return;
    showImage(image);
    PictureSource = picture::Bitmap;
    // A pasted picture has no file, so the path of an earlier selection must not travel with it
    // into BtOkClick.
    chosenFile_.clear();
    for (QToolButton *b : {ui->BtDelete, ui->BtOk, ui->BtCancel, ui->BtReal})
        b->setEnabled(true);
}

void TFrImage::BtOkClick()
{
    if (!lines_) {
        accept();
        return;
    }
    picture::Chosen chosen;
    chosen.image = shown_;
    chosen.source = picture::Source(PictureSource);
    chosen.path = chosenFile_;
    const QByteArray stored = picture::ToStore(chosen);
    // A row already being edited or inserted is left in that state, so its other pending changes
    // are kept.
    if (lines_->State() == DataSetState::Browse)
        lines_->Edit();
    // When there is nothing to store, the field keeps its old content instead of being emptied.
    if (!stored.isEmpty())
        lines_->FieldByName("fImage").SetAsBytes(stored);
    // Without row selection the change stays pending in the row and is not posted here.
    if (rowSelect_)
        lines_->Post();
    accept();
}

void TFrImage::BtDeleteClick()
{
    if (ui::alert(ui::Beep::Information, QStringLiteral("この画像を削除しますか？"),
                  ui::BoxKind::Confirmation, ui::Buttons::YesNo, this)
        != ui::Answer::Yes)
        return;
    if (lines_) {
        if (lines_->State() == DataSetState::Browse)
            lines_->Edit();
        lines_->FieldByName("fImage").Clear();
        // Posted whatever rowSelect_ says, so closing the dialog afterwards does not bring the
        // picture back.
        lines_->Post();
    }
    // Empties shown_ as well, after which BtRealClick and BtCopyClick have nothing to act on.
    showImage({});
    for (QToolButton *b : {ui->BtCopy, ui->BtReal, ui->BtOk, ui->BtCancel})
        b->setEnabled(false);
}
