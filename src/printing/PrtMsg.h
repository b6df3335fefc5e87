#pragma once

#include <QDialog>

namespace Ui {
class TFrmPMsg;
}
class TFrmQr0;

// The small window shown without blocking while a report is drawn: the printer, the
// report's name, the page being processed and Cancel.
class TFrmPMsg : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPMsg(QWidget *parent = nullptr);
    ~TFrmPMsg() override;

    // "現在 " + n + " ﾍﾟｰｼﾞを処理中です。"
    void ShowPageNo(int n);
    void SetReportName(const QString &name);
    QString PageText() const;
    QString PrinterText() const;

    // The base window's own report (none in this program).
    TFrmQr0 *PrintingReport = nullptr;

protected:
    virtual void Button1Click();
    Ui::TFrmPMsg *ui;
};

// The progress window of the program's report runs: Cancel, Enter and Space stop the
// report form it runs.
class TFrmPMsg2 : public TFrmPMsg {
    Q_OBJECT
public:
    explicit TFrmPMsg2(QWidget *parent = nullptr);
    ~TFrmPMsg2() override;

    TFrmQr0 *RunningForm = nullptr;

    // Creates the running window into FrmPMsg2 and shows it without blocking.
    static TFrmPMsg2 *Start(const QString &caption, const QString &reportName,
                            QWidget *owner = nullptr);
    // Frees the running window and empties FrmPMsg2.
    static void Release();

    // Takes the window's pending input while pages are drawn.
    void Poll();
    void Cancel();

protected:
    void Button1Click() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override { }
};

// The running progress window; empty when none is shown.
extern TFrmPMsg2 *FrmPMsg2;
