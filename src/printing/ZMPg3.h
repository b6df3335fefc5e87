#pragma once

#include <QDialog>
#include <QList>
#include <QPageSize>

namespace Ui {
class TFrmPg3;
}
struct MasterListKind;

// The print dialog of the fixed master lists (kinds 5 … 19 of the 帳票 menu): the printer and
// its paper, a code range, the column count and, for customers and item kinds, the A4 short
// form or the B4 landscape form with every field.
class TFrmPg3 : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPg3(QWidget *parent = nullptr);
    ~TFrmPg3() override;

    Ui::TFrmPg3 *ui;
    qint16 ListKind = 0;
    int Tag = 0; // the last list form's Tag

    // What the menu sets before showing: the kind, its caption, and the column box (hidden
    // for customers and item kinds, which list in one column) or the form choice (cut off
    // for every other kind).
    void SetListKind(int kind);
    void FillPaperList();
    void cPNameChange(int index);
    void BtnSetClick();
    // Print (true) or preview (false); the preview's print button prints the same range and
    // columns at once.
    void BtnPreClick(bool print);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void run(const MasterListKind &kind, bool print, int from, int to, int columns);

    QList<QPageSize> papers_;
    bool showHandlerAttached_ = true;
};

// The master-list item of the 帳票 menu (kind 5 … 19): the dialog shown modally.
void ShowMasterListDialog(int kind, QWidget *parent);
