#pragma once

#include "files/ZMio.h"
#include "platform/ui/Dialogs.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TFrmCvt1;
}
class QButtonGroup;

// 見積書変換: saves the estimate of a window in one of seven other formats, the earlier
// versions of the system's own files and the sibling products' files. The kind chosen gives
// the save dialog its extension; the writer follows the extension of the name the save
// dialog returns, so a name typed with another of the seven extensions is written in that
// format.
class TFrmCvt1 : public QDialog {
    Q_OBJECT
public:
    // The estimate of the key, with what its window shows (the line grid's columns for the
    // formats that keep them).
    TFrmCvt1(TFrmDbm &dbm, const QString &key, const zmio::EstimateWindowContext &window,
             QWidget *parent = nullptr);
    ~TFrmCvt1() override;

    // The caller puts the name part of the estimate's file into its file name.
    ui::FileDialog SaveDialog1 {ui::FileDialog::Save};

    int ItemIndex() const; // of RgFile1
    void SetItemIndex(int index);
    // Leaves only the first kind (.zk6) selectable, for an estimate whose level numbers go
    // to 200 or beyond; the chosen item stays.
    void DisableOldFormats();
    // OK: the save dialog for the chosen kind, then the writer of the name's extension;
    // the dialog closes once the file is written.
    void Button1Click();

private:
    std::unique_ptr<Ui::TFrmCvt1> ui;
    QButtonGroup *items_;
    TFrmDbm &dbm_;
    QString key_;
    zmio::EstimateWindowContext window_;
};
