/*
 * Lets the user choose and order the cover and line items of an estimate, then writes them to a
 * file or sends them by mail. The choices live in choices_, and showLists draws the controls from
 * it; the kind and the cover option are changed in the controls first, so code that redraws after
 * a user's edit copies those two back beforehand. Request joins the lists and the live controls
 * for the writers. Mail goes through sendMail, which takes one function that yields a file and one
 * that yields text, and calls just the one it needs. The two small dialogs at the end ask for the
 * mail's form and offer a save before sending.
 */
#include "exchange/ui/ZMExp.h"

#include "core/ZMTbl.h"
#include "core/links/MainWindowHost.h"
#include "exchange/EstimateWorkbook.h"
#include "platform/mail/Mail.h"
#include "platform/sys/FileWrite.h"
#include "platform/sys/SystemErrors.h"
#include "platform/text/Cp932.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"

#include "ui_SelMail.h"
#include "ui_ZMDummy.h"
#include "ui_ZMExp.h"

#include <QButtonGroup>
#include <QDir>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Indexed by the kind, so the order must agree with the numbers of the rKind buttons and with the
// filters in AskFileName.
const char *const KindExtensions[] = {".txt", ".csv", ".htm", ".xls"};

// Collects the buttons named name0, name1 and so on, with that number as the id, which is what
// Kind and Attachment read. The search ends at the first missing number, so a gap would leave the
// later buttons out of the group. The box owns the group.
QButtonGroup *radioItems(QWidget *box, const QString &name)
{
    auto *group = new QButtonGroup(box);
    for (int n = 0;; ++n) {
        auto *button = box->findChild<QRadioButton *>(name + QString::number(n));
        if (!button)
            break;
        group->addButton(button, n);
    }
    return group;
}

void setUpList(QTableWidget *grid, bool chosen)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->horizontalHeader()->setStretchLastSection(true);
    if (chosen) {
        grid->setColumnCount(2);
        grid->setHorizontalHeaderLabels({QStringLiteral("出力順"), QStringLiteral("項目名")});
        grid->setColumnWidth(0, 40);
        // The rows are dragged to a new place by their grip at the left.
        grid->verticalHeader()->setSectionsMovable(true);
        grid->verticalHeader()->setFixedWidth(12);
    } else {
        grid->setColumnCount(1);
        grid->setHorizontalHeaderLabels({QStringLiteral("項目名")});
        grid->setColumnWidth(0, 108);
        grid->verticalHeader()->hide();
    }
}

void fillOffered(QTableWidget *grid, const QList<ExportItem> &items)
{
    grid->setRowCount(int(items.size()));
    for (int r = 0; r < items.size(); ++r) {
        auto *cell = new QTableWidgetItem(items[r].label);
        // The field travels hidden behind the label; offeredItem reads it back from here.
        cell->setData(Qt::UserRole, items[r].field);
        grid->setItem(r, 0, cell);
    }
    if (!items.isEmpty())
        grid->setCurrentCell(0, 0);
}

// The lists of a page are as wide as their widest label, and the grip as wide as the highest
// row number, in the fonts this system has.
void fitLists(QTableWidget *offered, QTableWidget *chosen)
{
    // SetUpLists calls this after the offered list is filled, because its labels set the widths of
    // both grids. The chosen list draws on the same labels, so it will need no more room however
    // many are added.
    QStyle *style = offered->style();
    const int cellMargins
        = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, offered) + 1) + 1;
    const QFontMetricsF metrics(offered->font());
    qreal widest = 0;
    for (int r = 0; r < offered->rowCount(); ++r)
        widest = std::max(widest, metrics.horizontalAdvance(offered->item(r, 0)->text()));
    const int label = int(std::ceil(widest)) + cellMargins;
    offered->setColumnWidth(0, std::max(offered->columnWidth(0), label));
    const int chrome = 2 * offered->frameWidth()
        + style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, offered);
    offered->setMinimumWidth(offered->columnWidth(0) + chrome);
    QHeaderView *grip = chosen->verticalHeader();
    const int number = QFontMetrics(grip->font())
                           .horizontalAdvance(QString::number(std::max(1, offered->rowCount())));
    // Never narrower than the 12 pixels given in setUpList. With 25 offered items the text
    // measured is "25".
    grip->setFixedWidth(
        std::max(12, number + 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grip) + 1));
    chosen->setMinimumWidth(grip->width() + chosen->columnWidth(0) + label + chrome + 2);
}

// Without a current cell the item comes back with an empty label and field, which BtnAddClick
// takes as nothing to add.
ExportItem offeredItem(const QTableWidget *grid)
{
    const QTableWidgetItem *cell = grid->item(grid->currentRow(), 0);
    if (!cell)
        return {};
    return {cell->text(), cell->data(Qt::UserRole).toString()};
}

} // namespace

// ---- TFrmExp ---------------------------------------------------------------------------------

TFrmExp::TFrmExp(const ExportTarget &target, ui::FileDialog &saveDialog, QWidget *parent)
    : TFrmExp(target, saveDialog, parent, true)
{ }

// With create false the controls are wired but FormCreate is not run: no lists are filled and no
// choices file is read until someone does so.
TFrmExp::TFrmExp(const ExportTarget &target, ui::FileDialog &saveDialog, QWidget *parent,
                 bool create)
    : QDialog(parent), ui(new Ui::TFrmExp), target_(target), saveDialog_(saveDialog)
{
    ui->setupUi(this);
    kinds_ = radioItems(ui->rKind, QStringLiteral("rKind"));
    for (QTableWidget *grid : {ui->InGrd1, ui->InGrd2})
        setUpList(grid, false);
    for (QTableWidget *grid : {ui->ExpGrd1, ui->ExpGrd2})
        setUpList(grid, true);
    const auto guardedClick = [this](QPushButton *button, void (TFrmExp::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { ui::guarded([this, handler] { (this->*handler)(); }); });
    };
    guardedClick(ui->BtnOk, &TFrmExp::BtnOkClick);
    guardedClick(ui->BtnMail, &TFrmExp::BtnMailClick);
    guardedClick(ui->BtnAdd, &TFrmExp::BtnAddClick);
    guardedClick(ui->BtnDel, &TFrmExp::BtnDelClick);
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::reject);
    for (QTableWidget *grid : {ui->InGrd1, ui->InGrd2})
        connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { BtnAddClick(); });
    for (QTableWidget *grid : {ui->ExpGrd1, ui->ExpGrd2}) {
        connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { BtnDelClick(); });
        // Dragging a grip reports visual positions, and rowMoved takes the old and the new one.
        connect(grid->verticalHeader(), &QHeaderView::sectionMoved, this,
                [this, grid](int, int from, int to) { rowMoved(grid, from, to); });
    }
    if (create)
        FormCreate();
}

TFrmExp::~TFrmExp()
{
    ui::detachChildren(this);
}

// The defaults go in before the file is read, because reading starts from the current choices. The
// guard keeps a file that cannot be read from stopping the dialog's construction.
void TFrmExp::FormCreate()
{
    ChoicesFile = AliasDir(QStringLiteral("ZMROINI7")) + QStringLiteral("ExpMei50.dat");
    ExportChoices defaults;
    defaults.cover = ExportChoiceList(ExportCoverItems());
    defaults.lines = ExportChoiceList(target_.defaultLines);
    SetUpLists(target_.offeredLines, ExportCoverItems(), defaults);
    ui::guarded([this] { LoadOrSaveChoices(true); });
}

void TFrmExp::SetUpLists(const QList<ExportItem> &lines, const QList<ExportItem> &cover,
                         const ExportChoices &defaults)
{
    fillOffered(ui->InGrd1, lines);
    fillOffered(ui->InGrd2, cover);
    fitLists(ui->InGrd1, ui->ExpGrd1);
    fitLists(ui->InGrd2, ui->ExpGrd2);
    // choices_ and the page must both be set before showLists, which draws from the one and
    // enables the delete button by the other.
    choices_ = defaults;
    ui->PgCtrl1->setCurrentWidget(ui->TabSheet1);
    showLists();
}

bool TFrmExp::KindOffered(int kind) const
{
    // The workbook writer is always there; mail carries text only.
    return kind >= 0 && kind <= 3 && !(MailMode == 1 && kind >= 2);
}

int TFrmExp::Kind() const
{
    // checkedId gives -1 when no button is checked, which becomes kind 0.
    return qMax(kinds_->checkedId(), 0);
}

// The lists come from choices_ and the other two from the controls, since a click on a radio
// button or the check box does not write to choices_ by itself.
ExportChoices TFrmExp::Choices() const
{
    ExportChoices choices = choices_;
    choices.kind = Kind();
    choices.coverOption = ui->CbHyousi->isChecked();
    return choices;
}

void TFrmExp::SetChoices(const ExportChoices &choices)
{
    choices_ = choices;
    // A kind that cannot be used here falls back to 1, the .csv kind: a stored 3 becomes 1 when
    // MailMode is 1.
    if (!KindOffered(choices_.kind))
        choices_.kind = 1;
    showLists();
}

void TFrmExp::showList(QTableWidget *grid, const ExportChoiceList &list)
{
    const QList<ExportItem> &rows = list.rows();
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        auto *number = new QTableWidgetItem(QString::number(r + 1));
        // The number cell is enabled but not selectable, so a selection rests on the label.
        number->setFlags(Qt::ItemIsEnabled);
        grid->setItem(r, 0, number);
        auto *label = new QTableWidgetItem(rows[r].label);
        label->setData(Qt::UserRole, rows[r].field);
        grid->setItem(r, 1, label);
    }
    // The current row outlives a redraw while it still exists; otherwise the first row takes over.
    if (grid->currentRow() < 0 || grid->currentRow() >= grid->rowCount())
        grid->setCurrentCell(0, 1);
}

// Overwrites the controls with choices_. A caller acting on a user's edit must first store Kind()
// and the check box there, or the user's setting jumps back to the old one.
void TFrmExp::showLists()
{
    if (QAbstractButton *kind = kinds_->button(choices_.kind))
        kind->setChecked(true);
    ui->CbHyousi->setChecked(choices_.coverOption);
    showList(ui->ExpGrd2, choices_.cover);
    showList(ui->ExpGrd1, choices_.lines);
    const ExportChoiceList &shown = linesPage() ? choices_.lines : choices_.cover;
    ui->BtnDel->setEnabled(!shown.isEmpty());
}

// The numbers cross over: the lines are on TabSheet2 but use InGrd1 and ExpGrd1, while the cover
// uses InGrd2 and ExpGrd2.
bool TFrmExp::linesPage() const
{
    return ui->PgCtrl1->currentWidget() == ui->TabSheet2;
}

void TFrmExp::RenumberRows()
{
    QTableWidget *grid = linesPage() ? ui->ExpGrd1 : ui->ExpGrd2;
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (QTableWidgetItem *number = grid->item(r, 0))
            number->setText(QString::number(r + 1));
    }
}

void TFrmExp::BtnAddClick()
{
    const bool lines = linesPage();
    ExportItem item = offeredItem(lines ? ui->InGrd1 : ui->InGrd2);
    if (item.field.isEmpty() && item.label.isEmpty())
        return;
    // Labels of lines lose their full-width and half-width spaces on being chosen; cover labels
    // keep theirs.
    if (lines)
        item.label.remove(QStringLiteral("　")).remove(u' ');
    ExportChoiceList &list = lines ? choices_.lines : choices_.cover;
    // Reading the kind and the option from the controls keeps what the user set.
    choices_.kind = Kind();
    choices_.coverOption = ui->CbHyousi->isChecked();
    // A refused item leaves the grids undrawn, though the kind and option stored above stay.
    if (!list.add(item))
        return;
    showLists();
    ui->BtnDel->setEnabled(true);
}

void TFrmExp::BtnDelClick()
{
    const bool lines = linesPage();
    QTableWidget *grid = lines ? ui->ExpGrd1 : ui->ExpGrd2;
    ExportChoiceList &list = lines ? choices_.lines : choices_.cover;
    choices_.kind = Kind();
    choices_.coverOption = ui->CbHyousi->isChecked();
    // With no current row the first one is removed.
    const int row = qMax(grid->currentRow(), 0);
    list.remove(row);
    showLists();
    // The selection stays at the same place, or moves to the new last row: after removing index 2
    // of three rows, min(2, 1) selects index 1.
    grid->setCurrentCell(qMin(row, grid->rowCount() - 1), 1);
    RenumberRows();
    ui->BtnDel->setEnabled(!list.isEmpty());
}

void TFrmExp::rowMoved(QTableWidget *grid, int from, int to)
{
    // The header shows the new order; the list takes it, and the header its plain order.
    QHeaderView *header = grid->verticalHeader();
    {
        const QSignalBlocker block(header);
        // Undoes the drag in the header, so that visual and logical rows agree again and the next
        // drag's positions are valid list indexes. Signals are blocked because this move would
        // otherwise report itself and call rowMoved again. Dragging row 0 to 2 is put back here as
        // 2 to 0, and then the list makes the move.
        header->moveSection(to, from);
    }
    ExportChoiceList &list = grid == ui->ExpGrd1 ? choices_.lines : choices_.cover;
    list.move(from, to);
    choices_.kind = Kind();
    choices_.coverOption = ui->CbHyousi->isChecked();
    showLists();
    grid->setCurrentCell(to, 1);
    RenumberRows();
}

// Reads or writes ChoicesFile. When MailMode is 1 it does neither, so the choices made for a mail
// leave the stored ones alone.
void TFrmExp::LoadOrSaveChoices(bool read)
{
    if (MailMode == 1)
        return;
    if (read) {
        ExportChoices choices = choices_;
        // What was read until a damaged line stays.
        struct Show {
            TFrmExp *dialog;
            ExportChoices &choices;
            // The destructor also runs when ReadExportChoices throws, so the lines taken before
            // the failure reach the controls while the exception goes on to the caller.
            ~Show() { dialog->SetChoices(choices); }
        } show {this, choices};
        ReadExportChoices(ChoicesFile, choices);
        return;
    }
    choices_.kind = Kind();
    choices_.coverOption = ui->CbHyousi->isChecked();
    WriteExportChoices(ChoicesFile, choices_);
}

EstimateExportRequest TFrmExp::Request() const
{
    EstimateExportRequest request;
    request.key = target_.key;
    request.kind = Kind();
    request.coverOption = ui->CbHyousi->isChecked();
    // isEmpty decides, so an empty choice reaches the writers as a list with no items.
    request.coverItems = choices_.cover.isEmpty() ? QList<ExportItem>() : choices_.cover.rows();
    request.lineItems = choices_.lines.isEmpty() ? QList<ExportItem>() : choices_.lines.rows();
    request.windowTexts = target_.windowTexts;
    return request;
}

// Returns an empty string on cancel. The filter picked in the dialog does not change the kind:
// what gets written follows the radio buttons, whatever extension the name has.
QString TFrmExp::AskFileName(bool workbook)
{
    const int kind = Kind();
    saveDialog_.filter = workbook
        ? QStringLiteral("ﾃｷｽﾄ (ﾀﾌﾞ区切り) (*.txt)|*.txt|CSV (ｶﾝﾏ区切り) (*.csv)|*.csv|"
                         "webﾍﾟｰｼﾞ (*.htm)|*.htm|ｴｸｾﾙﾌｧｲﾙ (*.xls)|*.xls|全てのﾌｧｲﾙ (*.*)|*.*")
        : QStringLiteral("ﾃｷｽﾄ (ﾀﾌﾞ区切り) (*.txt)|*.txt|CSV (ｶﾝﾏ区切り) (*.csv)|*.csv|"
                         "webﾍﾟｰｼﾞ (*.htm)|*.htm|全てのﾌｧｲﾙ (*.*)|*.*");
    // The kind's extension is added to a name typed without one before the dialog asks
    // about replacing a file, so that the question names the file written.
    saveDialog_.defaultExt = QString::fromLatin1(KindExtensions[kind] + 1);
    saveDialog_.fileName.clear();
    // Filters count from 1, so kind 1 selects the second, CSV. Without the workbook filter, kind 3
    // would land on the entry for all files.
    saveDialog_.filterIndex = kind + 1;
    saveDialog_.overwritePrompt = true;
    if (!saveDialog_.execute(this))
        return {};
    return saveDialog_.fileName;
}

// The name is asked first, so a cancel returns before any flag is cleared. Then the flags are
// cleared, the levels refreshed and the file written, in that order. A writer that throws skips
// the saving of the choices and leaves the dialog open.
bool TFrmExp::RunExport()
{
    const QString fileName = AskFileName(true);
    if (fileName.isEmpty())
        return false;
    const int kind = Kind();

    ui::BusyCursor busy;
    FrmDbm->ClearFlagsByAncestors(target_.key);
    if (target_.refreshLevels)
        target_.refreshLevels();
    const EstimateExportRequest request = Request();
    if (kind == 2) {
        WriteEstimateWebPage(*FrmDbm, request, fileName);
    } else if (kind == 3) {
        EstimateWorkbookRequest book;
        book.key = request.key;
        book.coverSheet = request.coverOption;
        book.coverItems = request.coverItems;
        book.lineItems = request.lineItems;
        book.windowTexts = request.windowTexts;
        book.fileName = fileName;
        WriteEstimateWorkbook(*FrmDbm, book);
    } else {
        // Kinds 0 and 1 share this writer, which finds the kind in the request.
        WriteEstimateText(*FrmDbm, request, fileName);
    }
    LoadOrSaveChoices(false);
    return true;
}

void TFrmExp::BtnOkClick()
{
    if (RunExport())
        accept();
}

void TFrmExp::ShowAsMailSettings()
{
    setWindowTitle(QStringLiteral("ﾒｰﾙ送信設定"));
    ui->BtnOk->hide();
    ui->BtnMail->setDefault(true);
    ui->BtnOk->setDefault(false);
    ui->BtnMail->setFocus();
    const int kind = Kind();
    ui->rKind2->hide();
    ui->rKind3->hide();
    // Hiding a button does not uncheck it, and Kind() would go on returning 2 or 3; the check is
    // moved to the .csv kind.
    if (kind >= 2)
        ui->rKind1->setChecked(true);
}

void TFrmExp::BtnMailClick()
{
    // Built when sendMail calls it, so the lists and kind are those of that moment and no text is
    // made for an attachment.
    const auto text = [this] {
        const EstimateExportRequest request = Request();
        return request.kind == 2 ? EstimateWebPageBytes(*FrmDbm, request)
                                 : EstimateTextBytes(*FrmDbm, request);
    };
    if (MailMode == 1) {
        // The send command chose the form: the estimate file, or the export in the body.
        sendMail(
            MailAttachment,
            [this] { return target_.estimateFile ? target_.estimateFile() : QString(); }, text);
        return;
    }
    // An empty name from a cancelled export makes sendMail stop without sending.
    SendExport([this] { return RunExport() ? saveDialog_.fileName : QString(); }, text);
}

void TFrmExp::SendExport(const std::function<QString()> &write,
                         const std::function<QByteArray()> &text)
{
    TFrSelMail select(this);
    // Mode 0 lets the selection dialog accept directly, without the save prompt of Button1Click.
    // The file is written after the choice is made, through write.
    select.MailMode = 0;
    if (select.exec() != QDialog::Accepted)
        return;
    sendMail(select.Attachment(), write, text);
}

QStringList TFrmExp::BodyLines(const QByteArray &bytes)
{
    QString body = cp932::toUnicode(bytes);
    // The closing line break goes first, or split would add an empty last line: "a\r\nb\r\n" gives
    // the two lines a and b.
    if (body.endsWith(QStringLiteral("\r\n")))
        body.chop(2);
    return body.split(QStringLiteral("\r\n"));
}

// Sends either the file that write returns or the text in the body, then stores the choices and
// closes the dialog. With no main window or no file name it returns early, and the dialog stays
// open for another try.
void TFrmExp::sendMail(bool attachment, const std::function<QString()> &write,
                       const std::function<QByteArray()> &text)
{
    MainWindowHost *main = mainWindowHost();
    if (!main)
        return;
    const QString subject = target_.subject ? target_.subject() : QString();
    if (attachment) {
        const QString file = write();
        if (file.isEmpty())
            return;
        if (mail::client().canCompose()) {
            main->SendMapiMail({}, subject, MainWindowHost::MailContent::Attachment, file);
        } else if (main->SendMailto({}, subject, MainWindowHost::MailContent::Attachment, file)) {
            // A "mailto:" address carries no file: the user attaches it by hand (not after a
            // failure, which has said so: no mail is open to attach it to).
            ui::messageDlg(QStringLiteral("ﾒｰﾙｿﾌﾄにﾌｧｲﾙを添付できません。次のﾌｧｲﾙを添付して"
                                          "ください。\r\n")
                               + QDir::toNativeSeparators(file),
                           ui::BoxKind::Information, ui::Buttons::Ok, this);
        }
    } else {
        QStringList body;
        {
            // The export in a file of its own for the time of the send; it goes however the
            // send ends.
            QTemporaryFile temporary(QDir::tempPath() + QStringLiteral("/ZROXXXXXX.tmp"));
            if (!temporary.open())
                throw std::runtime_error(QStringLiteral("一時ﾌｧｲﾙを作成できません: %1")
                                             .arg(syserr::fileText(temporary))
                                             .toStdString());
            if (!filewrite::writeWhole(temporary, text()) || !filewrite::flushWhole(temporary))
                throw std::runtime_error(
                    filewrite::writeFailure(temporary.fileName(), temporary).toStdString());
            // Writing left the position at the end, where readAll would find nothing. The lines
            // are copied into body because the file is removed when this block closes, ahead of
            // SendMailto.
            temporary.seek(0);
            body = BodyLines(temporary.readAll());
        }
        main->SendMailto(body, subject, MainWindowHost::MailContent::Body, {});
    }
    LoadOrSaveChoices(false);
    accept();
}

// ---- TFrSelMail ------------------------------------------------------------------------------

TFrSelMail::TFrSelMail(QWidget *parent) : QDialog(parent)
{
    // The form object holds just pointers; the widgets belong to the dialog and outlive it. kinds_
    // is kept for the later queries.
    Ui::TFrSelMail form;
    form.setupUi(this);
    kinds_ = radioItems(form.RbMail, QStringLiteral("RbMail"));
    connect(form.Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    connect(form.Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrSelMail::~TFrSelMail() = default;

bool TFrSelMail::Attachment() const
{
    // Button 1 stands for the attachment; button 0, or none checked, means the body.
    return kinds_->checkedId() == 1;
}

void TFrSelMail::SetAttachment(bool attachment)
{
    kinds_->button(attachment ? 1 : 0)->setChecked(true);
}

void TFrSelMail::Button1Click()
{
    // The prompt to save comes up just for an attachment outside mode 0. In the other cases the
    // choice is accepted as it is.
    if (MailMode == 0 || !Attachment()) {
        accept();
        return;
    }
    TFrDummy prompt(this);
    prompt.save = save;
    prompt.send = send;
    // Sized before the move, which needs its final width and height. The prompt is centred and
    // overlaps the dialog's top edge by 10 pixels: at y 400 with a height of 120 it goes to 290
    // and ends at 410.
    prompt.adjustSize();
    prompt.move(x() + (width() - prompt.width()) / 2, y() - prompt.height() + 10);
    if (prompt.exec() == QDialog::Accepted)
        accept();
}

// ---- TFrDummy --------------------------------------------------------------------------------

TFrDummy::TFrDummy(QWidget *parent) : QDialog(parent)
{
    Ui::TFrDummy form;
    form.setupUi(this);
    connect(form.Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    connect(form.Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrDummy::~TFrDummy() = default;

// Saves, then sends; an unset function is skipped. The prompt is hidden before send so that it
// does not stand in front while the mail is made. An exception from send skips accept, and the
// selection dialog behind then stays open too.
void TFrDummy::Button1Click()
{
    if (save && !save())
        return; // a cancelled or failed save keeps the prompt; nothing is sent
    hide();
    if (send)
        send();
    accept();
}
