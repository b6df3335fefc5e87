#pragma once

#include "exchange/ItemText.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TFrmHOut;
}

// 品名ﾃｷｽﾄﾌｧｲﾙ出力: the items of a code range of the item master in use to an item text
// file, with the fields and their order chosen in the grid.
class TFrmHOut : public QDialog {
    Q_OBJECT
public:
    explicit TFrmHOut(QWidget *parent = nullptr);
    ~TFrmHOut() override;

    void BtnAddClick();
    void BtnDelClick();
    void rKindClick();
    void ShowByteSum();
    void Button1Click();
    // Mode 1 reads hinstrV6.dat of the work folder, mode 0 writes it.
    void LoadOrSaveSettings(int mode);

    int Kind() const;
    // The grid's fields in order, with their byte counts (DbError for one that is no number).
    QList<itemtext::ExportColumn> Columns(bool withBytes) const;

private:
    void appendRow(const itemtext::ExportField &field, const QString &bytes);
    void RenumberRows();
    void moveRow(int from, int to);
    QString settingsFile() const;

    std::unique_ptr<Ui::TFrmHOut> ui;
};

// The main window's 品名ﾃｷｽﾄﾌｧｲﾙ出力: the dialog, with the current folder kept.
void ShowItemTextExport(QWidget *owner);
