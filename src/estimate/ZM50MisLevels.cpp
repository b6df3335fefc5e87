// The print settings of the shown level: its page layout and whether its breakdown prints.
#include "estimate/ZM50Mis.h"

#include "core/ZMTbl.h"
#include "core/links/MainWindowHost.h"
#include "estimate/SelLayout.h"

#include "ui_ZM50Mis.h"

#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

// The engine marked a level below another (LevelMarked): its node shows picture 52, or none
// for 0.
void TFrmMis::markLevelNode(int level, int value)
{
    for (QTreeWidgetItemIterator node(LevelTree()); *node; ++node) {
        // Top nodes have no parent and are passed over, even if their stored number equals the
        // level. The walk ends at the first match.
        if ((*node)->parent() && (*node)->data(0, Qt::UserRole).toInt() == level) {
            const int image = value != 0 ? 52 : 0;
            (*node)->setData(0, ImageIndexRole, image);
            (*node)->setData(0, SelectedIndexRole, image);
            if (MainWindowHost *main = host())
                (*node)->setIcon(0, main->Image(image));
            return;
        }
    }
}

void TFrmMis::MnLayoutClick()
{
    const int level = ShownLevel();
    // Puts the cursor on the level's record, which the dialog then works on through the same
    // table.
    if (!TblKbn.FindKey({Key(), level}))
        return;
    TFrmLay dialog(TblKbn, ui->LKouName->text(), this);
    if (dialog.exec() == QDialog::Accepted)
        ShowLevelPrintInfo();
}

void TFrmMis::MnPrtFlgClick()
{
    const bool on = ui->PgcMis->currentWidget() == ui->Tbs2 && ShownLevel() > 0
        && !ui->LKouNo->text().isEmpty();
    // The level is looked up only when the items are enabled; a level without a record counts as
    // flag 0, which checks MnPrtYes.
    const int flag = on && TblKbn.FindKey({Key(), ShownLevel()})
        ? TblKbn.FieldByName("fPrtFlg").AsInteger()
        : 0;
    for (const char *name : {"MnPrtYes", "MnPrtNo"})
        EnableItem(name, on);
    // When the items are disabled their check marks stay as they were.
    if (on)
        Item(flag == 0 ? "MnPrtYes" : "MnPrtNo")->setChecked(true);
}

void TFrmMis::PopMn3Popup()
{
    const bool on = ShownLevel() > 0 && !ui->LKouNo->text().isEmpty();
    const int flag = on && TblKbn.FindKey({Key(), ShownLevel()})
        ? TblKbn.FieldByName("fPrtFlg").AsInteger()
        : 0;
    QAction *yes = PopMn3->findChild<QAction *>(QStringLiteral("MnPrtYes2"));
    QAction *no = PopMn3->findChild<QAction *>(QStringLiteral("MnPrtNo2"));
    EnableItem(yes, on);
    EnableItem(no, on);
    if (on) {
        // Both marks are set outright, and any flag other than 0 counts as no.
        yes->setChecked(flag == 0);
        no->setChecked(flag != 0);
    }
}

void TFrmMis::MnPrtYesClick(QAction *item)
{
    const int level = ShownLevel();
    const int flag = item == Item("MnPrtYes") ? 0 : 1;
    if (level <= 0 || !TblKbn.FindKey({Key(), level}))
        return;
    item->setChecked(true);
    // The item that already carried the check mark changes nothing.
    if (TblKbn.FieldByName("fPrtFlg").AsInteger() == flag
        && !TblKbn.FieldByName("fPrtFlg").IsNull())
        return;
    // An empty flag also gets this far although it reads as 0, so choosing yes on it stores a real
    // 0.
    document_->SetLevelPrinted(level, flag);
    if (MainWindowHost *main = host()) {
        // Lives to the end of this block, so this window is the current estimate while the main
        // window marks the node.
        AsCurrentEstimate current(this);
        main->MarkLevelNode(level, flag);
    }
    ShowLevelPrintInfo();
}

void TFrmMis::A1Click()
{
    document_->PrintEveryLevel();
    // The print information is shown again for the level on display, except when the label reads
    // 0.
    if (ui->LKouNo->text() != QStringLiteral("0"))
        ShowLevelPrintInfo();
}
