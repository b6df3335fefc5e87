#pragma once

#include "exchange/PriceBook.h"
#include "exchange/ui/PriceBookDialog.h"

#include <QDialog>

#include <memory>

class QLineEdit;

namespace Ui {
class TFrLoadKB;
}

// 建設物価ﾃﾞｰﾀ入力: a price-data file of the construction price book into the item master in
// use; prices (and names) of the items carrying the book's codes are updated, the other lines
// become new items under the codes the conversion table gives, or go to the log.
class TFrLoadKB : public QDialog {
    Q_OBJECT
public:
    explicit TFrLoadKB(QWidget *parent = nullptr);
    ~TFrLoadKB() override;

    void BtOpenClick();
    void ChooseFile(const QString &fileName);
    void Button1Click(); // 追加
    void Button2Click(); // 修正
    void Button3Click(); // 削除
    void StrGrd1Click();
    void Button4Click(); // 未処理表示
    void BtAddClick(); // 更新
    // Mode 1 reads hinload_KB.dat of the item master's folder, mode 0 writes it.
    void LoadOrSaveSettings(int mode);

    const pricebook::Counts &LastCounts() const { return counts_; }

private:
    std::optional<pricebook::ConversionRow> ReadRowEdits();
    pricebookui::CountLabels countLabels() const;
    void clearEdits();
    QString settingsFile() const;

    std::unique_ptr<Ui::TFrLoadKB> ui;
    QString fileName_;
    pricebook::Counts counts_;
};

// The main window's 建設物価ﾌｧｲﾙ入力.
void ShowConstructionPriceBookImport(QWidget *owner);
