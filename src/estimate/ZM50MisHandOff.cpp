// The estimate window's commands whose work another part of the program does: the window
// prepares what the target needs and opens it.
#include "estimate/ZM50Mis.h"

#include "core/ZMTbl.h"
#include "core/links/MainWindowHost.h"
#include "estimate/MeiIni2.h"
#include "files/ui/ExpRep.h"
#include "files/ui/conv1.h"
#include "masters/ui/ZMJMei.h"
#include "masters/ui/ZMPrh.h"
#include "platform/print/Printer.h"
#include "platform/sys/shell/Shell.h"
#include "platform/ui/ErrorHandler.h"
#include "spreadsheet/ui/ExpExl.h"

#include "ui_ZM50Mis.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>

// Wires the window's menu items and two of its buttons to handlers that pass work to a dialog, the
// main window or the system. A handler first settles what its target will read: it posts open
// edits, puts a table cursor on the right record or gathers values. It then runs the dialog
// modally, so objects on the handler's stack outlive the call. Handlers that need the main window
// return at once when host() gives null. FillSupplierChoice stands apart: it only fills the
// supplier combo box from the codes this estimate uses.
void TFrmMis::connectHandOffs()
{
    const auto on = [this](const char *name, void (TFrmMis::*handler)()) {
        BindItem(name, [this, handler] { (this->*handler)(); });
    };
    on("Print1", &TFrmMis::Print1Click);
    on("MnURL1", &TFrmMis::MnURL1Click);
    on("K4", &TFrmMis::K4Click);
    on("MnJyo", &TFrmMis::MnJyoClick);
    on("MnHSet", &TFrmMis::MnHSetClick);
    on("N11", &TFrmMis::N11Click);
    on("N15", &TFrmMis::N15Click);
    on("MnInpMei", &TFrmMis::MnInpMeiClick);
    on("N16", &TFrmMis::N16Click);
    on("MnExp", &TFrmMis::MnExpClick);
    on("Send1", &TFrmMis::Send1Click);
    on("MnExp3", &TFrmMis::MnExp3Click);
    on("MnExp2", &TFrmMis::MnExp2Click);
    ui->BtnTxt1->setEnabled(true);
    connect(ui->BtnTxt1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { MnExp3Click(); }); });
    // Offered as the ﾌｧｲﾙ menu opens on the summary page.
    EnableItem("MnExp2", false);
    EnableItem("MnExp3", false);
    ui->BtJyo->setEnabled(true);
    connect(ui->BtJyo, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { MnJyoClick(); }); });
    // 一覧で開く of the window's ﾌｧｲﾙ menu, which stands in for the main window's.
    MainWindowHost *main = host();
    if (QAction *list = main ? main->Command(QStringLiteral("Open2")) : nullptr;
        list && main->HasWork(list)) {
        // The action belongs to the main window, so a QPointer is captured: it turns null if the
        // action is destroyed, and the item then does nothing.
        BindItem("Open2", [list = QPointer<QAction>(list)] {
            if (list)
                list->trigger();
        });
    }
}

void TFrmMis::Print1Click()
{
    MainWindowHost *main = host();
    if (!main)
        return;
    // The setup is held by the main window and outlives this call, so both page bounds are reset
    // before SelectPrinter or an earlier range would carry over.
    main->PrinterSetup().fromPage = 0;
    main->PrinterSetup().toPage = 0;
    main->SelectPrinter();
}

void TFrmMis::N16Click()
{
    MainWindowHost *main = host();
    if (!main)
        return;
    // The target carries the key, not the rows, so open edits of the head and the lines are posted
    // before the dialog is built.
    if (TblKen.State() != DataSetState::Browse)
        TblKen.Post();
    if (TblMei.State() != DataSetState::Browse)
        TblMei.Post();
    SheetOutputTarget target;
    target.key = key_;
    target.caption = windowTitle();
    target.date = SubmissionDateText();
    // Handed over for the dialog to call back; it captures this window, which outlives the modal
    // dialog. A closed level table is left alone.
    target.refreshLevels = [this] {
        if (TblKbn.Active())
            TblKbn.Refresh();
    };
    TFrExpExl dialog(target, main->SaveDialog(), this);
    dialog.exec();
}

QString TFrmMis::SubmissionDateText() const
{
    // Edits are found by object name at run time, and a missing one counts as empty text. With 令和,
    // 6, 4 and 1 entered the result is 令和6年4月1日; with nothing entered it is still 年月日.
    const auto entry = [this](const char *name) {
        const auto *edit = findChild<QLineEdit *>(QString::fromLatin1(name));
        return edit ? edit->text() : QString();
    };
    return entry("EditTeiNengou") + entry("EditTeiYY") + QStringLiteral("年") + entry("EditTeiMM")
        + QStringLiteral("月") + entry("EditTeiDD") + QStringLiteral("日");
}

void TFrmMis::MnURL1Click()
{
    // The address comes from the line under the cursor, so there must be one. A field of blanks
    // only is trimmed to nothing and opens nothing.
    if (!TblMei.Active() || TblMei.IsEmpty())
        return;
    const QString url = TblMei.FieldByName(QStringLiteral("fURL")).AsString().trimmed();
    if (!url.isEmpty())
        shell::openDocument(url);
}

void TFrmMis::K4Click()
{
    const int kind = LayoutKind();
    TFrmMIni dialog(dbm(), this);
    if (kind > 10) {
        for (int n = 1; n <= 5; ++n) {
            QAction *item = PatternItem(n);
            // Drops the last four characters of the menu text: ten characters leave the first six.
            // qMin keeps the count within the text, as chopped() requires, so a shorter text gives
            // an empty name.
            if (item->isChecked())
                dialog.PatternName = item->text().chopped(qMin<qsizetype>(4, item->text().size()));
        }
    }
    dialog.ShowCurrentColumns(kind);
    dialog.exec();
}

void TFrmMis::MnJyoClick()
{
    TFrmJMei dialog(this);
    dialog.SetPickMode(TblKen);
    dialog.exec();
}

void TFrmMis::MnHSetClick()
{
    if (!TblKbn.IndexName().isEmpty()) // another order drops the range: only when needed
        TblKbn.SetIndexName(QString());
    // The search leaves the cursor on the shown level's record, and the dialog is given this same
    // table. Without such a record nothing opens.
    if (!TblKbn.FindKey({Key(), ShownLevel()}))
        return;
    TFrmPrh dialog(this);
    dialog.SetPickMode(TblKbn);
    if (dialog.exec() == QDialog::Accepted)
        ShowLevelPrintInfo();
}

void TFrmMis::N11Click()
{
    if (TblKen.State() == DataSetState::Edit || TblKen.State() == DataSetState::Insert)
        TblKen.Post();
    document_->PostPending(); // the writers read what is posted
    bool restricted = false;
    {
        Table &levels = dbm().TblKbn;
        const bool wasOpen = levels.Active();
        if (!wasOpen)
            levels.Open();
        // The range holds this estimate's levels in number order, so Last() lands on the highest
        // number and one read decides: 199 passes, 200 sets restricted.
        levels.SetRange({Key()}, {Key()});
        levels.Last();
        restricted
            = !levels.IsEmpty() && levels.FieldByName(QStringLiteral("fKouNo")).AsInteger() >= 200;
        // The table is shared through dbm(), so the range is lifted and the table closed only if
        // it was opened here.
        levels.CancelRange();
        if (!wasOpen)
            levels.Close();
    }
    if (restricted)
        ui::alert(ui::Beep::Information,
                  QStringLiteral("この見積書は工事項目ｺｰﾄﾞに199より大きい番号を使用しています。\n\r"
                                 "バージョン5以前の見積書に変換するには1～199の工事項目ｺｰﾄﾞを使用"
                                 "してください。"),
                  ui::BoxKind::Warning, ui::Buttons::Ok, this);
    dbm().ClearFlagsByAncestors(Key());
    // The call above works through dbm(), so the window's own table is read again to show what it
    // wrote.
    TblKbn.Refresh();
    TFrmCvt1 dialog(Document().DataModule(), Key(), Context(), this);
    // Only the name is proposed, without its folder: data/a.x becomes a.x.
    dialog.SaveDialog1.fileName = QFileInfo(document_->FilePath()).fileName();
    // The warning does not stop the conversion; the dialog still opens, with the old formats
    // disabled.
    if (restricted)
        dialog.DisableOldFormats();
    dialog.exec();
}

void TFrmMis::N15Click()
{
    TFrExpRep dialog(document_->FilePath(), this);
    dialog.exec();
}

void TFrmMis::FillSupplierChoice()
{
    QComboBox *choice = ui->CbHat;
    choice->clear();
    choice->addItem(QStringLiteral("指定無し"));
    choice->setCurrentIndex(0);
    // The supplier codes the lines use, read once.
    QSet<int> used;
    {
        Table &lines = dbm().TblMei;
        lines.Open();
        lines.SetRange({Key()}, {Key()});
        for (lines.First(); !lines.Eof(); lines.Next()) {
            // A line without a code adds nothing, and the set keeps a repeated code once.
            const Field &code = lines.FieldByName(QStringLiteral("fHatCD"));
            if (!code.IsNull())
                used.insert(code.AsInteger());
        }
        lines.CancelRange();
        lines.Close();
    }
    Table &suppliers = dbm().TblHat;
    const bool wasOpen = suppliers.Active();
    if (!wasOpen)
        suppliers.Open();
    // Walking the master rather than the set gives the entries the master's order and leaves out
    // codes it lacks. Lines using 7, 3, 7 and 9 with masters 3, 5 and 7 add two entries, 3 and 7,
    // after the first one.
    for (suppliers.First(); !suppliers.Eof(); suppliers.Next()) {
        const int code = suppliers.FieldByName(QStringLiteral("fCD")).AsInteger();
        if (used.contains(code))
            choice->addItem(QString::number(code) + u' '
                            + suppliers.FieldByName(QStringLiteral("fMei")).AsString());
    }
    if (!wasOpen)
        suppliers.Close();
}
