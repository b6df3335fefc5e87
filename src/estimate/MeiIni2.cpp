/*
 * Edits a column layout: which catalog columns the line grid shows, in what order and how wide.
 * LSrc1 lists the whole catalog, LDis1 holds the displayed captions in order, and widths_ keeps
 * the widths by catalog index, so moving a caption never touches its width. A caller opens the
 * dialog with ShowDefaultColumns for a stored default or ShowCurrentColumns for the grid on
 * screen. BtnOkClick writes the default file, while BtnViewOkClick applies the layout to the open
 * estimate. The move buttons and drag and drop both end in moveSelection.
 */
#include "estimate/MeiIni2.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "core/links/EstimateWindow.h"
#include "core/links/MainWindowHost.h"
#include "estimate/ColumnLayout.h"
#include "platform/ui/ChosenList.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"

#include "ui_MeiIni2.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>

TFrmMIni::TFrmMIni(TFrmDbm &dbm, QWidget *parent) : QDialog(parent), ui(new Ui::TFrmMIni), dbm_(dbm)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this, {{"eHaba", "項目の幅"}});
    // Row i of LSrc1 must stay entry i of the catalog: repaintSource and LSrc1Click use the row as
    // catalog index.
    for (const CatalogColumn &column : ColumnCatalog())
        ui->LSrc1->addItem(column.caption);
    // The delegate draws the mark for the drop row in place of Qt's own indicator, which is
    // switched off below.
    ui->LDis1->setItemDelegate(new DropMarkDelegate(mark_, ui->LDis1));
    ui->LDis1->setDragEnabled(true);
    ui->LDis1->setDragDropMode(QAbstractItemView::DragDrop);
    ui->LDis1->setDropIndicatorShown(false);
    ui->LDis1->viewport()->setAcceptDrops(true);
    // Drag events of an item view arrive at its viewport, so the filter sits there and not on the
    // list.
    ui->LDis1->viewport()->installEventFilter(this);
    // A width belongs to the current displayed column; without one, typing in the box is not
    // allowed.
    ui::CharacterFilter::digits(ui->eHaba, [this] { return ui->LDis1->currentItem() != nullptr; });

    connect(ui->BtnOk, &QPushButton::clicked, this, &TFrmMIni::BtnOkClick);
    connect(ui->BtnViewOk, &QPushButton::clicked, this, &TFrmMIni::BtnViewOkClick);
    connect(ui->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BtnRes, &QPushButton::clicked, this, &TFrmMIni::BtnResClick);
    connect(ui->BtMeiPat, &QPushButton::clicked, this, &TFrmMIni::BtMeiPatClick);
    connect(ui->BtnIn, &QPushButton::clicked, this, &TFrmMIni::BtnInClick);
    connect(ui->BtnOut, &QPushButton::clicked, this, &TFrmMIni::BtnOutClick);
    connect(ui->BtnUp, &QPushButton::clicked, this, &TFrmMIni::BtnUpClick);
    connect(ui->BtnDown, &QPushButton::clicked, this, &TFrmMIni::BtnDownClick);
    // Clicking the row that is already current changes no row, so the click is connected as well
    // as the row change.
    connect(ui->LSrc1, &QListWidget::itemClicked, this, &TFrmMIni::LSrc1Click);
    connect(ui->LSrc1, &QListWidget::currentRowChanged, this, &TFrmMIni::LSrc1Click);
    connect(ui->LSrc1, &QListWidget::itemDoubleClicked, this, &TFrmMIni::BtnInClick);
    connect(ui->LDis1, &QListWidget::itemClicked, this, &TFrmMIni::LDis1Click);
    connect(ui->LDis1, &QListWidget::currentRowChanged, this, &TFrmMIni::LDis1Click);
    connect(ui->LDis1, &QListWidget::itemDoubleClicked, this, &TFrmMIni::BtnOutClick);
    connect(ui->eHaba, &QLineEdit::editingFinished, this, &TFrmMIni::eHabaExit);

    SetDefaultWidths();
    repaintSource();
}

TFrmMIni::~TFrmMIni()
{
    ui::releaseForm(this, ui);
}

// Fills widths_ for the whole catalog, so a column added later from LSrc1 already has a width.
void TFrmMIni::SetDefaultWidths()
{
    const auto &catalog = ColumnCatalog();
    for (size_t i = 0; i < catalog.size(); ++i)
        widths_[i] = catalog[i].width;
}

// ---- Opening ---------------------------------------------------------------------------

void TFrmMIni::ShowDefaultColumns(int kind)
{
    kind_ = kind;
    QString suffix;
    if (kind == LayoutKind::Estimate)
        suffix = QStringLiteral(" [見積書 通常]");
    else if (kind == LayoutKind::Bill)
        suffix = QStringLiteral(" [請求書]");
    else if (kind == LayoutKind::Composite)
        suffix = QStringLiteral(" [複合単価入力用]");
    else if (LayoutKind::IsUserPattern(kind)) {
        // PatternName must be set by the caller beforehand, since it goes into the title here.
        suffix = patternSuffix();
        ui->BtMeiPat->show();
    }
    // The suffix is added to the title as it stands, so a second call would leave two suffixes.
    setWindowTitle(windowTitle() + suffix);
    // Without a stored file the list starts from the standard columns.
    if (!ReadColumnFile())
        BtnResClick();
}

void TFrmMIni::ShowCurrentColumns(int kind)
{
    kind_ = kind;
    // Makes BtnResClick go back to the default file first, and to the standard columns only when
    // there is none.
    viewMode_ = true;
    QString suffix = QStringLiteral(" [見積書]");
    if (kind == LayoutKind::Bill)
        suffix = QStringLiteral(" [請求書]");
    else if (kind == LayoutKind::Composite)
        suffix = QStringLiteral(" [複合単価入力用]");
    else if (LayoutKind::IsUserPattern(kind))
        suffix = patternSuffix();
    setWindowTitle(QStringLiteral("表示中の明細項目設定") + suffix);
    ui->Label2->setText(QStringLiteral("表示する明細項目"));
    ui->CbDef->show();
    ui->BtnViewOk->show();
    ui->BtnViewOk->setDefault(true);
    ui->BtnOk->hide();
    // Without an estimate window there is no grid to read, and the list stays empty.
    if (!FrmMis)
        return;
    const DBGrid *grid = FrmMis->LineGrid();
    const DBGridColumns &columns = grid->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        const int at = CatalogIndexOfField(columns[i].FieldName());
        // Grid columns unknown to the catalog are left out. A caption is what identifies a row in
        // LDis1, so a repeated one is left out too.
        if (at < 0 || displayed(ColumnCatalog()[size_t(at)].caption))
            continue;
        appendCaption(ColumnCatalog()[size_t(at)].caption);
        // A negative width means the column sets none of its own; the width the grid really uses
        // is taken then.
        widths_[size_t(at)] = columns[i].Width() >= 0 ? columns[i].Width() : grid->columnWidth(i);
    }
    repaintSource();
}

QString TFrmMIni::patternSuffix() const
{
    return QStringLiteral(" [見積書 ") + PatternName + QStringLiteral("]");
}

// ---- Files -----------------------------------------------------------------------------

QString TFrmMIni::defaultFilePath() const
{
    return ColumnLayoutFile::resolve(AliasDir(dbm_, ZMROINI7),
                                     ColumnLayoutFile::defaultFileName(kind_));
}

// Appends to LDis1, so callers start from an empty list. False leaves the list untouched; true
// means the file was read, even if none of its columns could be used.
bool TFrmMIni::ReadColumnFile()
{
    const std::optional<QList<LayoutColumn>> columns = ColumnLayoutFile::read(defaultFilePath());
    if (!columns)
        return false;
    for (const LayoutColumn &column : *columns) {
        const int at = CatalogIndexOfField(column.field);
        // Fields unknown to the catalog and tax-included ones are dropped, in line with LSrc1,
        // where tax-included columns cannot be added.
        if (at < 0 || IsTaxIncludedField(column.field))
            continue;
        const QString &caption = ColumnCatalog()[size_t(at)].caption;
        if (displayed(caption))
            continue;
        appendCaption(caption);
        widths_[size_t(at)] = column.width;
    }
    repaintSource();
    return true;
}

QList<LayoutColumn> TFrmMIni::DisplayedColumns() const
{
    QList<LayoutColumn> columns;
    for (int i = 0; i < ui->LDis1->count(); ++i) {
        // The index is used unchecked, so LDis1 may hold only captions the catalog knows.
        const int at = CatalogIndexOfCaption(ui->LDis1->item(i)->text());
        columns.append({ColumnCatalog()[size_t(at)].field, widths_[size_t(at)]});
    }
    return columns;
}

void TFrmMIni::WriteColumnFile(const QString &path) const
{
    ColumnLayoutFile::write(path, DisplayedColumns());
}

// ---- Buttons ---------------------------------------------------------------------------

void TFrmMIni::BtnOkClick()
{
    WriteColumnFile(defaultFilePath());
    accept();
}

void TFrmMIni::BtnViewOkClick()
{
    if (!mainWindowHost() || !FrmMis)
        return reject();
    // The layout goes to the estimate straight; only a new default is written as a file.
    if (ui->CbDef->isChecked()) {
        const QString path = defaultFilePath();
        WriteColumnFile(path);
        layout::LoadColumnFile(dbm_, path, kind_);
    } else {
        layout::LoadColumns(dbm_, DisplayedColumns(), kind_);
    }
    // Works on the layout loaded just above, so it must follow both branches.
    layout::ApplyLineGridColumns(dbm_, kind_);
    FrmMis->UpdateListPricePanel();
    accept();
}

void TFrmMIni::BtnResClick()
{
    ui->LDis1->clear();
    if (!viewMode_ || !ReadColumnFile()) {
        for (const QString &caption : StandardColumnCaptions(kind_))
            appendCaption(caption);
    }
    SetDefaultWidths();
    ui->eHaba->clear();
    repaintSource();
    // Clearing the list left no current column; this call disables the out, up and down buttons
    // accordingly.
    LDis1Click();
}

void TFrmMIni::BtMeiPatClick()
{
    const std::optional<QString> name
        = ui::inputQuery(QStringLiteral("明細パターン名入力"),
                         QStringLiteral("明細パターンの名称を入力してください。"), PatternName,
                         this, PatternNameBytes);
    // Cancel keeps the old name, while OK on an empty box gives a numbered one: kind 12 becomes
    // ユーザーパターン2.
    if (!name)
        return;
    PatternName = name->isEmpty() ? QStringLiteral("ユーザーパターン%1").arg(kind_ - 10) : *name;
    // Writes the whole title anew, so renaming twice does not pile up suffixes.
    setWindowTitle(QStringLiteral("明細項目の初期設定 [見積書 ") + PatternName
                   + QStringLiteral("]"));
}

// ---- Lists -----------------------------------------------------------------------------

bool TFrmMIni::displayed(const QString &caption) const
{
    return !ui->LDis1->findItems(caption, Qt::MatchExactly).isEmpty();
}

void TFrmMIni::appendCaption(const QString &caption)
{
    ui->LDis1->addItem(caption);
}

// Greys the entries that cannot be added. It has to run after each change in what LDis1 holds; a
// mere reordering does not need it.
void TFrmMIni::repaintSource()
{
    const QPalette palette = ui->LSrc1->palette();
    for (int i = 0; i < ui->LSrc1->count(); ++i) {
        QListWidgetItem *item = ui->LSrc1->item(i);
        const bool grey
            = displayed(item->text()) || IsTaxIncludedField(ColumnCatalog()[size_t(i)].field);
        item->setForeground(
            palette.color(grey ? QPalette::Disabled : QPalette::Active, QPalette::Text));
    }
}

void TFrmMIni::LSrc1Click()
{
    const QListWidgetItem *item = ui->LSrc1->currentItem();
    const int row = ui->LSrc1->currentRow();
    // The item is tested first: without a current one the row is -1 and must not index the
    // catalog.
    ui->BtnIn->setEnabled(item && !displayed(item->text())
                          && !IsTaxIncludedField(ColumnCatalog()[size_t(row)].field));
}

void TFrmMIni::BtnInClick()
{
    const QListWidgetItem *item = ui->LSrc1->currentItem();
    // A double click arrives here without the button, so the button's state is checked to keep a
    // displayed column from being added twice.
    if (!item || !ui->BtnIn->isEnabled())
        return;
    appendCaption(item->text());
    ui->BtnIn->setEnabled(false);
    repaintSource();
}

void TFrmMIni::LDis1Click()
{
    const QListWidgetItem *item = ui->LDis1->currentItem();
    const int row = ui->LDis1->currentRow();
    if (!item) {
        ui->BtnOut->setEnabled(false);
        ui->BtnUp->setEnabled(false);
        ui->BtnDown->setEnabled(false);
        return;
    }
    // Shows the width kept for this column; eHabaExit stores a change back at the same catalog
    // index.
    ui->eHaba->setText(QString::number(widths_[size_t(CatalogIndexOfCaption(item->text()))]));
    ui->BtnOut->setEnabled(!IsProtectedCaption(item->text()));
    ui->BtnUp->setEnabled(row > 0);
    ui->BtnDown->setEnabled(row < ui->LDis1->count() - 1);
}

void TFrmMIni::BtnOutClick()
{
    const QListWidgetItem *item = ui->LDis1->currentItem();
    // Tested again because a double click gets here even while the button is disabled.
    if (!item || IsProtectedCaption(item->text()))
        return;
    // takeItem hands the item over to the caller, who must delete it.
    delete ui->LDis1->takeItem(ui->LDis1->currentRow());
    repaintSource();
    // Taking the row can make a neighbour current, and LDis1Click then fills the box and enables
    // the button; both are reset until a column is chosen again.
    ui->eHaba->clear();
    ui->BtnOut->setEnabled(false);
}

// Gathers the selected rows into one block in front of row before, counted in the list as it
// stands; before equal to the count means the end. Rows selected apart from each other end up
// adjacent. Callers make sure that something is selected.
void TFrmMIni::moveSelection(int before)
{
    QListWidget *list = ui->LDis1;
    QStringList moved;
    QStringList kept;
    int insertAt = -1;
    for (int i = 0; i < list->count(); ++i) {
        // Counts just the unselected rows ahead, since the selected ones are taken out. In A B C D
        // with B selected and before = 3, kept holds A and C, insertAt is 2, and the result is A C
        // B D.
        if (i == before)
            insertAt = int(kept.size());
        if (list->item(i)->isSelected())
            moved.append(list->item(i)->text());
        else
            kept.append(list->item(i)->text());
    }
    if (insertAt < 0)
        insertAt = int(kept.size());
    QStringList order = kept;
    for (int i = 0; i < moved.size(); ++i)
        order.insert(insertAt + i, moved[i]);
    // Clearing destroys the items and their selection, so the list is refilled from the saved
    // texts and the moved block selected again.
    list->clear();
    list->addItems(order);
    for (int i = 0; i < moved.size(); ++i)
        list->item(insertAt + i)->setSelected(true);
    // NoUpdate sets the current row without dropping the selection just restored.
    list->setCurrentRow(insertAt, QItemSelectionModel::NoUpdate);
    LDis1Click();
}

void TFrmMIni::BtnUpClick()
{
    const QListWidget *list = ui->LDis1;
    if (list->count() == 0 || list->item(0)->isSelected())
        return;
    int top = 0;
    while (top < list->count() && !list->item(top)->isSelected())
        ++top;
    // One row above the first selected one: with rows 2 and 3 selected, before is 1 and the block
    // lands on rows 1 and 2.
    if (top < list->count())
        moveSelection(top - 1);
}

void TFrmMIni::BtnDownClick()
{
    const QListWidget *list = ui->LDis1;
    if (list->count() == 0 || list->item(list->count() - 1)->isSelected())
        return;
    int top = 0;
    while (top < list->count() && !list->item(top)->isSelected())
        ++top;
    // Finds the first unselected row below the topmost block, which the block has to pass. With
    // row 1 of four selected, below is 2 and before is 3, so the row lands on row 2.
    int below = top + 1;
    while (below < list->count() && list->item(below)->isSelected())
        ++below;
    if (below < list->count())
        moveSelection(below + 1);
}

// ---- Drag and drop and the width edit --------------------------------------------------

void TFrmMIni::setMark(int row)
{
    // Drag moves come in quick succession; repainting is limited to a change of the marked row. -1
    // means no mark.
    if (row == mark_)
        return;
    mark_ = row;
    ui->LDis1->viewport()->update();
}

// Accepts drags that began in this list and are over a row. Returning true in both cases keeps the
// list's own drag handling out.
bool TFrmMIni::dragOver(QEvent *event)
{
    auto *drag = static_cast<QDragMoveEvent *>(event);
    const QListWidgetItem *item = ui->LDis1->itemAt(drag->position().toPoint());
    if (drag->source() != ui->LDis1 || !item) {
        setMark(-1);
        drag->ignore();
        return true;
    }
    setMark(ui->LDis1->row(item));
    drag->setDropAction(Qt::MoveAction);
    drag->accept();
    return true;
}

bool TFrmMIni::drop(QEvent *event)
{
    auto *dropped = static_cast<QDropEvent *>(event);
    setMark(-1);
    QListWidgetItem *target = ui->LDis1->itemAt(dropped->position().toPoint());
    // After a drag that reports a move, the source view removes the dragged rows itself. Reporting
    // IgnoreAction prevents that, as moveSelection rebuilds the list.
    dropped->setDropAction(Qt::IgnoreAction);
    dropped->accept();
    if (dropped->source() != ui->LDis1 || !target || target->isSelected())
        return true;
    const int row = ui->LDis1->row(target);
    int top = 0;
    // Ends without a bound check because a drag from this list carries selected rows, so at least
    // one exists.
    while (!ui->LDis1->item(top)->isSelected())
        ++top;
    // Dragging down drops behind the target, dragging up in front of it: row 1 onto row 3 gives
    // before = 4, row 3 onto row 1 gives before = 1.
    moveSelection(top < row ? row + 1 : row);
    return true;
}

bool TFrmMIni::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->LDis1->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            return dragOver(event);
        case QEvent::DragLeave:
            setMark(-1);
            // Only the mark is removed; false lets the list handle the leave event itself.
            return false;
        case QEvent::Drop:
            return drop(event);
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmMIni::eHabaExit()
{
    const QListWidgetItem *item = ui->LDis1->currentItem();
    bool isNumber = false;
    const int width = ui->eHaba->text().toInt(&isNumber);
    // Text that is not a number, or no current column, leaves the stored width as it was.
    if (item && isNumber)
        widths_[size_t(CatalogIndexOfCaption(item->text()))] = width;
}
