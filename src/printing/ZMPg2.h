#pragma once

#include <QDialog>
#include <QStringList>

#include <optional>

namespace Ui {
class TFrmPg2;
}
class QLineEdit;

// The print dialog of the item-master list (品名ﾏｽﾀ 印刷): a range of item codes and a
// layout file of report kind 4 from the report folder, printed or previewed.
class TFrmPg2 : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPg2(QWidget *parent = nullptr);
    ~TFrmPg2() override;

    Ui::TFrmPg2 *ui;
    qint16 ListKind = 4; // the report kind listed and printed
    // Per entry of ListBox1: "1" (printable), "1" when the 96/120-dpi design option does not
    // apply to the layout and "0" when it does, then the paper text.
    QStringList LayoutEntryInfo;
    int Tag = 0; // the last report form's Tag

    // Lists the layouts of ListKind in the report folder; the first is selected.
    void ListLayoutFiles();
    void ListBox1Click();
    void BtnSetClick();
    // Print (true) or preview (false) the range with the selected layout; the preview's print
    // button runs it again to the printer.
    void BtnPreClick(bool print);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString reportFolder() const;
    int screenDpi() const;
    void run(bool print, int from, int to);

    bool showHandlerAttached_ = true;
};

// The range boxes of the list dialogs: an empty box is 0; nothing for a text that is no
// whole number (pasted), which the dialogs refuse as a wrong range.
std::optional<int> RangeBoxValue(const QLineEdit &box);

// 品名ﾏｽﾀ(&H) of the 帳票 menu: the dialog on kind 4, shown modally.
void ShowItemListDialog(QWidget *parent);
