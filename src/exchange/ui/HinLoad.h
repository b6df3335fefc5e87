#pragma once

#include "exchange/ItemText.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TFrmHLd;
}

// 品名ﾃｷｽﾄﾌｧｲﾙ入力: an item text file (fixed records, TAB text or CSV) into the item master
// in use, each field read from the position the grid gives it; items numbered from a code
// range or coded by the file, updated when their code exists and added otherwise.
class TFrmHLd : public QDialog {
    Q_OBJECT
public:
    explicit TFrmHLd(QWidget *parent = nullptr);
    ~TFrmHLd() override;

    // ﾌｧｲﾙを開く...: the open dialog, then the kind of the file chosen; false when cancelled.
    bool Button3Click();
    // Takes the file and detects its kind, as after the open dialog.
    void ChooseFile(const QString &fileName);
    void Button1Click();
    void RbHin1Click();
    // Mode 1 reads hinload.dat of the work folder, mode 0 writes it.
    void LoadOrSaveSettings(int mode);

    itemtext::Kind Kind() const { return kind_; }
    const itemtext::Counts &LastCounts() const { return counts_; }

private:
    void applyMode(); // the code edits and the code row as the mode asks
    void showColumns(int shown); // 2: label and position; 3: with byte counts
    QList<itemtext::ImportRow> rows() const;
    QString settingsFile() const;

    std::unique_ptr<Ui::TFrmHLd> ui;
    QString fileName_;
    itemtext::Kind kind_ = itemtext::Fixed;
    bool chosen_ = false;
    itemtext::Counts counts_;
};

// The main window's 品名ﾃｷｽﾄﾌｧｲﾙ入力: the file choice, then the dialog; the current folder
// is kept.
void ShowItemTextImport(QWidget *owner);
