#pragma once

#include "exchange/PriceBook.h"
#include "exchange/ui/PriceBookDialog.h"

#include <QDialog>

#include <memory>

class QLineEdit;

namespace Ui {
class TFrLoadSK;
}

// 積算資料単価ﾃﾞｰﾀ入力: a unit-price file of the estimating-data book into the item master in
// use, as the construction price book's import does it, with keys of 分類２ and 表コード, the
// half-width choice for names and the log of names too long for the item.
class TFrLoadSK : public QDialog {
    Q_OBJECT
public:
    explicit TFrLoadSK(QWidget *parent = nullptr);
    ~TFrLoadSK() override;

    void BtOpenClick();
    void ChooseFile(const QString &fileName);
    void Button1Click(); // 追加
    void Button2Click(); // 修正
    void Button3Click(); // 削除
    void Button6Click(); // 設定を保存
    void StrGrd1Click();
    void Button4Click(); // 未処理表示
    void Button7Click(); // 品名文字数ｵｰﾊﾞｰﾃﾞｰﾀ表示
    void BtAddClick(); // 更新
    // Mode 1 reads hinload_SK.dat of the item master's folder, mode 0 writes it.
    void LoadOrSaveSettings(int mode);

    const pricebook::KeyCounts &LastCounts() const { return counts_; }

private:
    std::optional<pricebook::KeyRow> ReadRowEdits();
    pricebookui::CountLabels countLabels() const;
    void clearEdits();
    QString settingsFile() const;

    std::unique_ptr<Ui::TFrLoadSK> ui;
    QString fileName_;
    pricebook::KeyCounts counts_;
};

// The main window's 積算資材単価ﾌｧｲﾙ入力.
void ShowEstimatingBookImport(QWidget *owner);
