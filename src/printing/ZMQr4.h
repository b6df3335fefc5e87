#pragma once

#include "platform/db/Table.h"
#include "printing/ZMQr0.h"

#include <QSet>
#include <QString>

// The item-master list (品名マスターリスト): the items of the item master in use over a code
// range, one detail row each, through a layout of report kind 4. Each classification (item
// code div 1000) starts on a page of its own; its last page is filled with blank rows.
class TFrmQr4 : public TFrmQr0, private ReportPages {
    Q_OBJECT
public:
    // Opens the item tables of the item master in use and the list of item masters.
    explicit TFrmQr4(QObject *parent = nullptr);
    ~TFrmQr4() override;

    Table TblHin; // the items printed, ranged to the code range
    Table TblHin0; // the items of the range, counted

    // Ranges the items to from..to; a `to` of 0 becomes 99999, in the caller's variable too.
    void SetCodeRange(int &from, int &to);
    // Runs the report; leaves Tag 0 (done), 1 (cancelled) or 4 (print asked for from the
    // preview). The item tables are closed afterwards, whatever happened.
    void Execute();

    void DrawPageHeader(int y) override;
    // The row of the current item when it belongs to the page's classification; a blank
    // row (its number only) otherwise.
    void DrawDetailRow(int y, int classification, int pageClassification);
    void DrawPageFooter(int y) override;
    void FillDetailItems(int design);
    // The page items of band 1 or 3 for its design kind: date, page number, the item master,
    // the classification of the page and the item counts.
    void FillPageItems(int band, int design);
    // A number item: nothing for 0 with BlankZeroPrice, else the number rule with the
    // unit-price decimals.
    void SetItemNumber(int bandKind, int code, qint64 value);

    // The classification of the page's items; blank when the classification has no row.
    QString ClassificationName, ClassificationKind;

private:
    // A classification begins a page of its own and goes on over as many as it takes.
    Next NextPage() override;
    // The row of the current item, then the next item; once the classification changes or
    // the items end, the rows left are blank.
    void DrawRow(int y) override;
    void close();
    void readMaster();
    void locateClassification(int classification);
    int itemClassification();
    print::Rect clipRect(double left, int y, int height) const;

    Table hik_; // Z9hink.DB, the item masters
    Table hme_; // Z9HIMST.DB, the classifications
    QSet<int> itemCodes_; // band kind × 1000 + code of the layout's row items
    QString masterCode_, masterName_;
    int classification_ = 0; // of the current item
    int pageClassification_ = -1; // of the page's items
    int rangeCount_ = 0;
    int masterCount_ = 0;
    bool rangeEmpty_ = true;
};
