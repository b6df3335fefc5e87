#pragma once

#include <QDialog>
#include <QStringList>

namespace Ui {
class TFrmJyou;
}
class QButtonGroup;
class QTreeWidgetItem;
class TFrmDbm;

// The conditions of the material summary (材料集計条件設定): how labour hours are computed,
// how composite lines are valued, and which levels enter, chosen in a tree of the estimate's
// levels (image 0 chosen, 1 not chosen).
class TFrmJyou : public QDialog {
    Q_OBJECT
public:
    // The estimate's levels read through the data module's tables; the three conditions as
    // the estimate window keeps them.
    TFrmJyou(TFrmDbm &dbm, const QString &key, quint8 labourBase, quint8 compositeMode,
             const QStringList &levels, QWidget *parent = nullptr);
    ~TFrmJyou() override;

    Ui::TFrmJyou *ui;
    // The conditions OK wrote (unchanged after Cancel).
    quint8 LabourBase = 0;
    quint8 CompositeMode = 0;
    QStringList Levels; // empty: every level (all chosen, or none)

    void TreeView1KeyPress(int key);
    void SpeedButton1Click(); // the selected node and everything below it chosen
    void SpeedButton2Click(); // … not chosen
    void Button4Click(bool choose); // every node chosen (全て選択) or not (全て解除)
    void Button1Click();

    static bool Chosen(const QTreeWidgetItem *node);
    static QString LevelNumberOf(const QTreeWidgetItem *node);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AddLevelNodes(TFrmDbm &dbm, const QString &key, int level, QTreeWidgetItem *parent,
                       QSet<int> &visited);
    void MarkSubtree(QTreeWidgetItem *node, bool chosen);
    void MarkChosenLevels(const QStringList &levels);
    void ShowChosenCount();
    void setState(QTreeWidgetItem *node, bool chosen);
    QList<QTreeWidgetItem *> nodes() const; // depth first, parents before children

    QButtonGroup *labour_ = nullptr;
    QButtonGroup *composite_ = nullptr;
};
