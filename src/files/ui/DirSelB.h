#pragma once

#include "platform/db/DataSource.h"

#include <QDate>
#include <QDialog>

#include <memory>

namespace Ui {
class TFrmSibo;
}
class QLineEdit;
class TFrmDbm;

// The filter of the estimate list: order status, estimate kind, a submission-date range,
// customer, staff, own company and the file kinds. It starts from the open list's values
// (FrmHyo3) and writes the checked values back on OK; the list then rescans.
class TFrmSibo : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSibo(TFrmDbm &dbm, QWidget *parent = nullptr);
    ~TFrmSibo() override;

    DataSource DsrTis;
    DataSource DsrTnt;
    DataSource DsrSya;

    // Today's date for 前月 and 当月 (tests set another).
    static QDate (*Today)();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void BtZenClick();
    void BtCleClick();
    void Button1Click();

private:
    void masterRowChanged(int which);
    void masterCellClick(int which);
    bool codeBoxLeft(int which);
    bool rangeBoxLeft(QLineEdit *box);
    QLineEdit *codeBox(int which) const;
    void refuse(const QString &text, QLineEdit *box);

    std::unique_ptr<Ui::TFrmSibo> ui;
    TFrmDbm &dbm_;
    bool checking_ = false;
};
