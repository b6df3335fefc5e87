#pragma once

#include "masters/ItemPicture.h"

#include <QDialog>

class DataSet;
namespace Ui {
class TFrImage;
}

// The picture dialog: the picture of an estimate line shown, loaded from a file, pasted,
// copied, deleted and stored into the line's fImage as JPEG data; also the plain viewer of an
// item's picture at its actual size (tool bar hidden, nothing stored).
class TFrImage : public QDialog {
    Q_OBJECT
public:
    explicit TFrImage(QWidget *parent = nullptr);
    ~TFrImage() override;

    Ui::TFrImage *ui;
    short PictureSource = picture::FromRow;

    // The line's picture (the current row of lines); rowSelect: the line grid selects whole
    // rows, so a stored picture is posted at once.
    void LoadLinePicture(DataSet &lines, bool rowSelect);
    // The plain viewer.
    void ShowPlain(const QImage &image, const QString &caption);

    void BtSelectClick();
    void BtRealClick();
    void BtCopyClick();
    void BtPasteClick();
    void BtOkClick();
    void BtDeleteClick();

private:
    void showImage(const QImage &image);
    DataSet *lines_ = nullptr;
    bool rowSelect_ = false;
    QImage shown_;
    QString chosenFile_;
    bool realSize_ = false;
};
