#pragma once

#include "core/Fixed.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

#include <QDialog>

namespace Ui {
class TFrSisan;
}
class QTreeWidgetItem;

// 金額設定プレビュー: the estimate, unchanged, beside its adjusted scratch copy, level by level,
// with the totals before and after and their difference. 確定 closes it accepted, キャンセル
// rejected. It only reads tables.
class TFrSisan : public QDialog {
    Q_OBJECT
public:
    // estimateKey: the estimate the window shows; scratchKey: its adjusted copy.
    TFrSisan(const QString &estimateKey, const QString &scratchKey, QWidget *parent = nullptr);
    ~TFrSisan() override;

    Ui::TFrSisan *ui;
    Table TblMei7; // the estimate's lines, ranged on the level shown
    Table TblMei8; // the copy's lines, looked up for the after-values
    DataSource DsrMei7;

    // 0: prices and amounts (見積金額), 1: cost prices and cost amounts (原価金額).
    int ShowCost = 0;

    // The tree: a root with the caption and the estimate's levels below it, all expanded.
    void FillPreviewTree(const QString &rootCaption);
    void ShowTotals();
    void ShowPreviewLevel(int level);
    // Selects the node of the level (the root for 0), which shows the level.
    void SelectLevel(int level);
    void TreeView1Change(QTreeWidgetItem *node);
    void BtDspClick();

private:
    Fixed coverFigure(const QString &key, const char *field) const;
    void TblMei7CalcFields(DataSet &lines);
    QString estimateKey_;
    QString scratchKey_;
};
