#pragma once

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

#include <QDialog>

#include <memory>

class QLabel;

namespace Ui {
class TFrmTis;
}

// The customer master (Z8TIS.DB) with its groups (Z8GRP.DB): either the plain customer grid
// in code order or, in the group view, the group grid above the customers of the selected
// group. The view is kept in the registry (GrpFlg), the grids' column layouts in the work
// folder (h1tiscol.dat, h1grpcol.dat).
class TFrmTis : public QDialog {
    Q_OBJECT
    // Declared before the tables and data sources, so that it outlives them: what their going
    // still tells the window finds its form.
    std::unique_ptr<Ui::TFrmTis> ui;
    QList<QLabel *> panels_;

public:
    explicit TFrmTis(QWidget *parent = nullptr);
    ~TFrmTis() override;

    Table TblTis;
    Table TblGrp;
    DataSource DsrTis;
    DataSource DsrGrp;
    bool LayoutReset = false; // set by 表示を初期状態に戻す: closing saves nothing

    bool GroupView() const;
    void ApplyGroupView();
    void ShowCounts();
    QString Prompt() const; // status panel 0
    QString Count() const; // status panel 1

    // The rounding kinds as the grid shows and takes them.
    static const QStringList &HasuEntries(); // "１ 四捨五入", "２ 切り捨て", "３ 切り上げ"
    static QString LayoutFile(const char *name); // in the work folder

    void done(int result) override;

private:
    void LoadLayouts();
    void SaveLayouts();
    void SpGrp1Click();
    void Button2Click();
    void gridEntered(bool groups);
    void columnEntered(bool groups);
};
