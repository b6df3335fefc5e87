#pragma once

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

#include <QWidget>

namespace Ui {
class TFrmSet1;
}

// The set-item window "ｾｯﾄ品番登録": the set items of the item master in use above, the
// children of the chosen set item below in row order. Keeps the rows of each set numbered
// 1..n, marks each child item "2" and takes the mark away when an item is no child any more.
// Shown without blocking beside the item master window; frees itself when closed.
class TFrmSet1 : public QWidget {
    Q_OBJECT
public:
    explicit TFrmSet1(QWidget *owner = nullptr);
    ~TFrmSet1() override;

    // Reads both tables again after the item master window changed items or set rows.
    void RefreshTables();

    Table TblSet1; // Z9HINMEI.DB, the set items
    Table TblSet2; // Z9HINSET.DB, the children of TblSet1's current item
    DataSource DsrSet1;
    DataSource DsrSet2;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void setUpFields();
    Table &items(); // the item master's items, for look-ups and flags
    bool findItem(int code);
    bool childInUse(int code);
    void setChildFlag(int code, const QString &flag);
    void releaseFormerChild();
    void refreshItemWindow();
    void renumberAfterInsert();
    void renumberAfterDelete();

    void TblSet2fHinCDSetText(Field &field, const QString &text);
    void TblSet2BeforeInsert();
    void TblSet2AfterInsert();
    void TblSet2BeforePost();
    void TblSet2AfterPost();
    void TblSet2BeforeDelete();
    void TblSet2AfterDelete();
    void DsrSet2DataChange();

    Ui::TFrmSet1 *ui;
    std::unique_ptr<Table> items_;
    std::unique_ptr<Table> setLinks_;
    int insertionRow_ = 1; // the row number a row being inserted will get
    int rowBefore_ = 0; // fGyo of the row a new row goes before
    int formerChild_ = 0;
    bool renumbering_ = false;
    bool inserting_ = false; // a new row is being entered
    bool opened_ = false;
};

// The set-item window while it exists.
extern TFrmSet1 *FrmSet1;
