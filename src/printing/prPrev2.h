#pragma once

#include <QDialog>
#include <QFile>
#include <QImage>
#include <QStringList>

namespace Ui {
class TFrmPrv2;
}

// The print preview: the pages of the preview page file, one at a time, on a white sheet
// at a chosen zoom. Print closes it with mrRetry, which makes the caller print the report.
class TFrmPrv2 : public QDialog {
    Q_OBJECT
public:
    enum { mrCancel = 2, mrRetry = 4 };

    explicit TFrmPrv2(QWidget *parent = nullptr);
    ~TFrmPrv2() override;

    // The sheet at 100 %: the paper in screen pixels.
    void SetPaper(int width100, int height100);
    // Opens the page file read-only and loads its first page; without a file the sheet
    // stays empty and the navigation does nothing.
    void OpenPages(const QString &fileName);

    QStringList PageOffsets; // start of each page in the file, decimal text
    int ZoomPercent = 100;
    int CurrentPage = 1;
    int PageWidth100 = 794;
    int PageHeight100 = 1123;
    int ZoomMode = 3; // 1 whole page, 2 100 %, 3 window width

    QString PageText() const;
    // The page as shown (at the current zoom).
    QImage PageImage() const { return shown_; }

    void FormShow();
    void BtnFitClick();
    void BtnOrgClick();
    void BtnHabaClick();
    void BtnNextClick();
    void BtnPrevClick();
    void SpeedButton1Click();
    void SpeedButton2Click();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool loadPage(); // from the file's current position
    void renderPage();
    void applyZoomMode();

    Ui::TFrmPrv2 *ui;
    QFile pageStream_;
    QByteArray page_;
    QSize pageSize_; // the page's own size, pixels
    QImage shown_;
};

extern TFrmPrv2 *FrmPrv2;
