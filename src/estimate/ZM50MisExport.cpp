// The estimate window's exports and mail: the export dialog and the send command.
#include "estimate/ZM50Mis.h"

#include "core/links/MainWindowHost.h"
#include "core/myLib50.h"
#include "exchange/ui/ZMExpHat.h"
#include "exchange/ui/ZMExpZai.h"
#include "platform/db/Field.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/DbGridModel.h"

#include "ui_ZM50Mis.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace {

// The line fields no export offers.
bool notOffered(const QString &field, bool gridColumn)
{
    // Left out of both lists, the fields on offer and those chosen at the start.
    static const char *const always[]
        = {"fMisNo", "fSHin", "fHikCD", "fKake1", "fTanStr", "fKinStr", "fImage"};
    // Left out of the fields on offer only. The grid's columns never reach this list, so fRouTan
    // is refused when gridColumn is false and let through when it is true.
    static const char *const offered[]
        = {"fRouTan", "fRouGen", "fFSiki1", "fFSiki2", "fFTanCD", "fHinSu"};
    for (const char *name : always) {
        if (field == QLatin1String(name))
            return true;
    }
    // With fKouNo it is the other way round: it is on offer, but a grid column showing it is not
    // taken as a default.
    if (gridColumn)
        return field == u"fKouNo";
    for (const char *name : offered) {
        if (field == QLatin1String(name))
            return true;
    }
    return false;
}

QString strippedLabel(const Field &field)
{
    // The spaces are stripped from a local copy, so the field keeps its own label.
    QString label = field.DisplayLabel();
    StripSpaces(label);
    return label;
}

// Collects what an export dialog needs. The box texts are copied now, while the functions set at
// the end read the window when called. They hold it by reference, so the target must not outlive
// the window.
ExportTarget exportTargetOf(TFrmMis &window, const QString &submissionDate)
{
    ExportTarget target;
    target.key = window.Key();
    Table &lines = window.Document().TblMei;
    // The line table's own fields in their order, the supplier's name after its code.
    for (int i = 0; i < lines.FieldCount(); ++i) {
        const Field &field = lines.Fields(i);
        const QString name = field.FieldName();
        // The supplier's name is passed over at its own position, because it is added right after
        // fHatCD below. Without this it would be listed twice.
        if (name == u"fHatMei" || notOffered(name, false))
            continue;
        target.offeredLines.append({strippedLabel(field), name});
        if (name == u"fHatCD") {
            if (const Field *supplier = lines.FindField("fHatMei"))
                target.offeredLines.append({strippedLabel(*supplier), supplier->FieldName()});
        }
    }
    // The starting choice follows the grid's columns in their present order, and a column without
    // a field in the line table is skipped. With no grid the list stays empty.
    if (const DBGrid *grid = window.LineGrid()) {
        const DBGridColumns &columns = grid->Columns();
        for (int c = 0; c < columns.Count(); ++c) {
            const QString name = columns[c].FieldName();
            const Field *field = lines.FindField(name);
            if (!field || notOffered(name, true))
                continue;
            target.defaultLines.append({strippedLabel(*field), name});
        }
    }
    const auto text = [&window](const char *name) {
        const auto *edit = window.findChild<QLineEdit *>(QString::fromLatin1(name));
        // A box that is not found gives an empty text.
        return edit ? edit->text() : QString();
    };
    target.windowTexts.submissionDate = submissionDate;
    target.windowTexts.rounding = text("EditTanHa");
    target.windowTexts.orderStatus = text("EditJMei");
    target.windowTexts.taxHandling = text("EditZei");
    target.windowTexts.taxRounding = text("EditHaName");
    target.windowTexts.ownCompany = text("DbSyaMei");
    target.windowTexts.priceBasis = text("EditTankaMei");
    target.subject
        = [&window] { return window.Document().TblKen.FieldByName("fMisNo2").AsString(); };
    target.estimateFile = [&window] { return window.Document().FilePath(); };
    target.refreshLevels = [&window] {
        if (window.Document().TblKbn.Active())
            window.Document().TblKbn.Refresh();
    };
    return target;
}

// The summary exports take the summary grid as it stands when they write.
SummaryExportTarget summaryTargetOf(TFrmMis &window, const QString &submissionDate)
{
    SummaryExportTarget target;
    target.estimate = exportTargetOf(window, submissionDate);
    QTableWidget *grid = window.ui->StrGrd1;
    // The rows and column widths are gathered at each call, whereas the level's number and name
    // below are copied once, when the target is built.
    target.grid = [&window, grid] {
        SummaryGrid shown;
        shown.rows = window.SummaryRows();
        for (int c = 0; c < grid->columnCount(); ++c)
            shown.columnWidths.append(grid->columnWidth(c));
        return shown;
    };
    target.levelNumber = window.ui->LKouNo->text();
    target.levelName = window.ui->LKouName->text();
    return target;
}

} // namespace

void TFrmMis::MnExp3Click()
{
    MainWindowHost *main = host();
    // The summary page must be showing, the same condition FileMenuOpened uses to enable the item.
    if (!main || ui->PgcMis->currentWidget() != ui->Tbs4)
        return;
    TFrmExp3 dialog(summaryTargetOf(*this, SubmissionDateText()), main->SaveDialog(), this);
    dialog.exec();
}

bool TFrmMis::OrderExportOffered() const
{
    // The first entry of the box has index 0 and an empty choice has -1; neither offers the order
    // export, so it takes an entry from the second on.
    return ui->PgcMis->currentWidget() == ui->Tbs4 && ui->CbHat->currentIndex() > 0;
}

void TFrmMis::MnExp2Click()
{
    MainWindowHost *main = host();
    if (!main || !OrderExportOffered())
        return;
    TFrmExp2 dialog(summaryTargetOf(*this, SubmissionDateText()), main->SaveDialog(), this);
    dialog.exec();
}

void TFrmMis::FileMenuOpened()
{
    // Set when the menu opens, since the page and the box's choice can change between two
    // openings.
    EnableItem("MnExp2", OrderExportOffered());
    EnableItem("MnExp3", ui->PgcMis->currentWidget() == ui->Tbs4);
}

void TFrmMis::MnExpClick()
{
    MainWindowHost *main = host();
    if (!main)
        return;
    // Pending edits of the cover and then of the lines are posted before the totals are checked,
    // so that the check and the export find them in the tables.
    if (TblKen.State() != DataSetState::Browse)
        TblKen.Post();
    if (TblMei.State() != DataSetState::Browse)
        TblMei.Post();
    // A true result ends the command before the dialog is built.
    if (CheckTotals())
        return;
    TFrmExp dialog(exportTargetOf(*this, SubmissionDateText()), main->SaveDialog(), this);
    dialog.MailMode = 0;
    dialog.LoadOrSaveChoices(true);
    dialog.exec();
}

void TFrmMis::Send1Click()
{
    MainWindowHost *main = host();
    if (!main)
        return;
    // One exporter serves both ways of mailing: the selection dialog calls it through its send
    // function, or it is shown itself further down. It is declared before that dialog because the
    // function holds a reference to it.
    TFrmExp exporter(exportTargetOf(*this, SubmissionDateText()), main->SaveDialog(), this);
    exporter.MailMode = 1;
    TFrSelMail select(this);
    select.SetAttachment(true);
    select.MailMode = 1;
    // The estimate goes as its file: saved first when it has changes or no file yet.
    select.save = [this] {
        const QString &file = document_->FilePath();
        // Saving is skipped only if all three hold: no changes, a path, and a file at that path.
        // An unchanged estimate whose file has been deleted is therefore saved again, and anything
        // but Saved counts as failure.
        if (!document_->IsModified() && !file.isEmpty() && QFileInfo::exists(file))
            return true;
        return Save1Click() == SaveResult::Saved;
    };
    select.send = [&exporter] {
        exporter.MailAttachment = true;
        exporter.BtnMailClick();
    };
    // Only an accepted dialog with the attachment switched off goes on to the exporter's own
    // dialog; cancelling, or sending as an attachment, ends here.
    if (select.exec() != QDialog::Accepted || select.Attachment())
        return;
    if (TblKen.State() != DataSetState::Browse)
        TblKen.Post();
    if (TblMei.State() != DataSetState::Browse)
        TblMei.Post();
    // Set back because the send function above may have switched it on for this same exporter.
    exporter.MailAttachment = false;
    exporter.ShowAsMailSettings();
    exporter.exec();
}
