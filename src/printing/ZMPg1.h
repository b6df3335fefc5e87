#pragma once

#include "platform/ui/Dialogs.h"
#include "printing/ZMQrItem.h"

#include <QDialog>
#include <QPageSize>

#include <array>
#include <functional>

namespace Ui {
class TFrmPg1;
}
class QComboBox;
class QLabel;
class Table;
class TFrmQr0;
struct LayoutHeader;

// What the print dialog takes of the estimate window it prints.
struct EstimatePrintTarget {
    ReportEstimate estimate;
    Table *cover = nullptr; // the window's cover row (report slots, last slots, print date)
    Table *levels = nullptr; // the window's level rows, refreshed before a run
    bool summaryShown = false; // the window shows its material summary
    // Shows the text of the last print in the window's status bar.
    std::function<void(const QString &)> showPrintDate;
};

// The estimate print dialog: the estimate's ten report slots (layout files by base name in
// the report folder), the paper of the current printer, the print options, and print,
// preview or output of the pages to an .emf file through the chosen slot's layout.
class TFrmPg1 : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPg1(const EstimatePrintTarget &target, QWidget *parent = nullptr);
    ~TFrmPg1() override;

    Ui::TFrmPg1 *ui;
    // The report kind: '1' estimate, '2' material summary, '3' cost detail, '5' purchase
    // order.
    QChar PrintKind;
    std::array<bool, 10> StoreFlags {};
    // Per slot: base name, extension found, found, design-resolution option, report kind,
    // paper.
    QString RepGrd1[10][6];
    ui::FileDialog OpenDlg1 {ui::FileDialog::Open};
    ui::FileDialog SaveDialog1 {ui::FileDialog::Save};
    int Tag = 0; // the last report form's Tag

    // The printer set-up (the main window's, print::choosePrinter); returns whether the
    // printer was chosen. Its page range and copies apply to the next run only.
    static std::function<bool(QWidget *parent)> SelectPrinter;

    void FormShow();
    void ReadSlotHeaders();
    void ListBox1Click();
    void Button6Click();
    void BtnDelClick();
    void BtInitClick();
    void BtnOkClick();
    void Button2Click();
    void FillPaperList();
    void cPNameChange(int index);
    void Button1Click();
    void cbOutClick();
    void CbFu1Click();
    void shFu1MouseUp();
    // Print (BtnPrt) or preview (BtnPre) with the selected slot.
    void BtnPreClick(bool print);

    int SelectedSlot() const; // 0 … 9, -1 none
    QColor NegativeColor() const;
    void SetNegativeColor(const QColor &color);
    // The texts of the ten slots as the list shows them.
    QStringList SlotTexts() const;
    // Whether the slot's file was found and is of the dialog's kind.
    bool SlotPrintable(int slot) const;
    // The last slot used for the dialog's kind (the cover's fPPatNo, fZPatNo, fGPatNo), -1
    // for none.
    int LastUsedSlot() const;
    // The slot the dialog chooses when the user has chosen none.
    int OfferedSlot() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void setSlotText(int slot, const QString &baseName);
    bool slotShowsBalance(int slot) const;
    void paintSlot(int slot);
    QString reportFolder() const;
    bool runReport(bool print);
    void configure(TFrmQr0 &form, bool print);

    EstimatePrintTarget target_;
    bool showHandlerAttached_ = true;
    QList<QPageSize> papers_;
};

extern TFrmPg1 *FrmPg1;

// The print dialogs' printer box: the current printer's name and papers, its paper chosen
// (none when the printer lacks it). Returns the papers in the order listed.
QList<QPageSize> FillPrinterPapers(QLabel &printerName, QComboBox &papers);

// The frame of a print dialog's run: the progress window ("印刷中..." or "ﾌﾟﾚﾋﾞｭｰ準備中..."),
// the dialog stepped aside with its show handler detached; at the end, whatever ended the
// run, the dialog back, the progress window gone and the next run on all pages, one copy.
class PrintDialogRun {
public:
    PrintDialogRun(QDialog &dialog, bool &showHandlerAttached, bool print);
    ~PrintDialogRun();
    PrintDialogRun(const PrintDialogRun &) = delete;
    PrintDialogRun &operator=(const PrintDialogRun &) = delete;

private:
    QDialog &dialog_;
    bool &showHandlerAttached_;
};

// The print dialogs' printer set-up: the dialog steps aside with its show handler detached,
// the next run's page range is reset and TFrmPg1::SelectPrinter runs; the dialog comes back
// whatever happens. True when a printer was chosen.
bool RunPrinterSetUp(QDialog &dialog, bool &showHandlerAttached);

// The paper of a layout as the print dialogs show it: "B5" … "A3横", "10×11ｲﾝﾁ", "15×11ｲﾝﾁ",
// "ｶｽﾀﾑ " width "×" length in millimetres; empty for any other paper code.
QString LayoutPaperText(const LayoutHeader &header);

// The command that opens the print dialog of an estimate window: it fixes the report kind and
// the options the dialog offers.
enum class EstimatePrintRoad {
    PrintCommand, // 印刷: the estimate, or the material summary while the window shows it
    SummaryButton, // the summary page's 印刷...: the material summary, negatives in black
    CostDetail, // 原価明細表: the cost detail, with the labour-factor choice shown
    PurchaseOrder, // 発注書: the purchase order, negatives in black
};

// The print dialog of an estimate window, created, shown modally and freed.
void ShowEstimatePrintDialog(const EstimatePrintTarget &target, EstimatePrintRoad road,
                             QWidget *parent);
