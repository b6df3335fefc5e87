#pragma once

#include "files/ZMio.h"
#include "platform/ui/Dialogs.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TFrExpRep;
}

// レポートファイル展開: writes the report-layout files an estimate file keeps back out as
// files, by default into the layout folder. It reads the saved file, so the layouts are
// those of the file's last save.
class TFrExpRep : public QDialog {
    Q_OBJECT
public:
    // The estimate's file (its whole path; empty for one never saved). Throws IoError
    // when the file cannot be read.
    explicit TFrExpRep(const QString &estimatePath, QWidget *parent = nullptr);
    ~TFrExpRep() override;

    ui::FileDialog SaveDialog1 {ui::FileDialog::Save};

    // Whether the first item of List1 with the name (without regard to case) is checked.
    bool IsChecked(const QString &name) const;
    void List1ClickCheck();
    void Button1Click(); // 参照...
    void BtOkClick(); // 展開
    void BtSaveAsClick(); // 名前を付けて保存

private:
    void ReadKind();
    void ListChunks();
    // Writes a wanted layout to the path, which the caller asked about.
    void writeLayout(const QString &path, const QByteArray &data) const;

    std::unique_ptr<Ui::TFrExpRep> ui;
    QString estimatePath_;
    QList<zmio::EmbeddedLayout> layouts_;
};
