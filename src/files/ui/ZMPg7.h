#pragma once

#include <QDialog>
#include <QList>
#include <QPageSize>
#include <QStringList>

#include <memory>

namespace Ui {
class TFrmPg7;
}
class TFrmHyo3;
class TFrmDbm;

// The print dialog of the subject list (件名一覧表): a layout file of report kind 6 from the
// report folder, the printer's paper, and print or preview of the estimate list's rows.
class TFrmPg7 : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPg7(TFrmHyo3 &list, QWidget *parent = nullptr);
    ~TFrmPg7() override;

    // Per listed layout: "1", "0" when the 96/120-dpi design option applies (else "1"),
    // then the paper text.
    QStringList LayoutInfo;
    int Tag = 0; // the last report form's Tag

    void FillLayoutList();
    void FillPaperList();
    void ListBox1Click();
    void cPNameChange(int index);
    void Button1Click();
    // Print (true) or preview (false) with the selected layout; the preview's print button
    // runs it again to the printer.
    void BtnPreClick(bool print);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString reportFolder() const;
    int designDpi() const;
    void run(bool print);

    std::unique_ptr<Ui::TFrmPg7> ui;
    TFrmHyo3 &list_;
    TFrmDbm &dbm_; // the list's
    QList<QPageSize> papers_;
    bool showHandlerAttached_ = true;
};
