#include "platform/ui/DbGrid.h"

#include "platform/db/DataSource.h"
#include "platform/text/SystemText.h"
#include "platform/ui/DbUiSupport.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>
#include <vector>

// Every change of the current cell, whoever asks for it (keys, mouse, wheel, the window),
// passes through the grid first: the cell editor's text is written, and a move to another row
// moves the data set, which posts or cancels the record left. A refusal keeps the cell.
class DBGridSelectionModel : public QItemSelectionModel {
public:
    DBGridSelectionModel(QAbstractItemModel *model, DBGrid *grid)
        : QItemSelectionModel(model, grid), grid_(grid)
    { }

    void setCurrentIndex(const QModelIndex &index, SelectionFlags command) override
    {
        if (grid_->syncing_ || grid_->gating_) {
            QItemSelectionModel::setCurrentIndex(index, command);
            return;
        }
        QModelIndex target;
        {
            QScopedValueRollback gate(grid_->gating_, true);
            target = grid_->gateCurrentChange(index);
        }
        if (index.isValid() && !target.isValid()) {
            grid_->moveRefused_ = true;
        } else {
            // Outside the gate: a column-entry handler may move on at once (skipping a
            // column), and that move passes the gate again.
            QItemSelectionModel::setCurrentIndex(target, command);
        }
        if (grid_->pendingSync_)
            grid_->syncCurrent();
    }

    // A refused move selects nothing either.
    void select(const QModelIndex &index, SelectionFlags command) override
    {
        if (!grid_->moveRefused_)
            QItemSelectionModel::select(index, command);
    }
    void select(const QItemSelection &selection, SelectionFlags command) override
    {
        if (!grid_->moveRefused_)
            QItemSelectionModel::select(selection, command);
    }

private:
    DBGrid *grid_;
};

// A column refuses the input method when it says so, and a number column unless it asks for
// it.
static bool refusesInputMethod(const DBGridColumn &column)
{
    if (column.ImeMode() == ImeMode::Disabled)
        return true;
    const Field *f = column.field();
    return column.ImeMode() != ImeMode::Hiragana && f && f->IsNumeric();
}

// Draws each cell with the colours OnDrawColumnCell chooses and makes the cell editors: a line
// edit limited to the field's width, with a "…" button or a pick list where the column has one.
class DBGridDelegate : public QStyledItemDelegate {
public:
    explicit DBGridDelegate(DBGrid *grid) : QStyledItemDelegate(grid), grid_(grid) { }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        const DBGridColumn &column = grid_->Columns()[index.column()];
        QWidget *editor;
        QLineEdit *line;
        if (!column.PickList().isEmpty()) {
            auto *combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->addItems(column.PickList());
            combo->setFrame(false);
            line = combo->lineEdit();
            editor = combo;
            connect(combo, &QComboBox::activated, grid_, &DBGrid::editorEdited);
        } else {
            line = new QLineEdit(parent);
            line->setFrame(false);
            editor = line;
            if (column.EllipsisButton()) {
                QAction *button = line->addAction(ellipsisIcon(), QLineEdit::TrailingPosition);
                connect(button, &QAction::triggered, grid_, &DBGrid::editButtonClick);
            }
        }
        // A pick list's entries ("1 ｾｯﾄ") may be wider than the code they stand for: its cell
        // takes any text, which the list's rule reads (dbui::listEntry).
        if (const Field *f = column.field();
            f && f->DataType() == FieldType::String && f->Size() > 0 && column.PickList().isEmpty())
            line->setValidator(new dbui::ByteLengthValidator(f->Size(), line));
        // A paste the field's width does not hold is refused whole, naming the column's field;
        // only what is typed stops at the width.
        if (column.PickList().isEmpty()) {
            const QPointer<DBGrid> grid(grid_);
            const int at = index.column();
            ui::PasteCheck::install(
                line,
                [grid, at](const QString &text) {
                    const Field *field = grid && at < grid->Columns().Count()
                        ? grid->Columns()[at].field()
                        : nullptr;
                    return field ? dbui::widthRefusal(*field, text) : QString();
                },
                [grid](const QString &message) {
                    if (grid)
                        grid->refusePaste(message);
                });
        }
        if (const Field *f = column.field(); f && dbui::filtersNumberKeys(*f)) {
            // A number cell takes the characters of a number, as a number box does.
            const QPointer<const DBGrid> grid(grid_);
            const int at = index.column();
            ui::CharacterFilter::install(line, [grid, at](QChar ch) {
                const Field *field
                    = grid && at < grid->Columns().Count() ? grid->Columns()[at].field() : nullptr;
                return !field || dbui::isNumberChar(*field, ch);
            });
        }
        const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        line->setAlignment(align & Qt::AlignHorizontal_Mask);
        if (refusesInputMethod(column)) {
            ui::closeInputMethod(editor);
            if (line != editor)
                ui::closeInputMethod(line);
        } else if (column.ImeMode() == ImeMode::Closed) {
            ui::foldInputMethod(line);
        }
        grid_->editorCreated(editor, line);
        return editor;
    }

    // A text the user is typing stays when the record is shown again (putting it into edit
    // reads it again).
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (editor == grid_->editor_
            && (grid_->editorModified_ || editor == grid_->startingEditor_))
            return;
        const QString text = index.data(Qt::EditRole).toString();
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // Selected, as a plain cell's text is: a key that opens the cell types over it.
            combo->setEditText(text);
            combo->lineEdit()->selectAll();
        } else if (auto *line = qobject_cast<QLineEdit *>(editor))
            dbui::showText(*line, text);
    }

    // The grid writes the editor itself (DBGrid::commitData).
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override { }

    // The option a cell is drawn with, its colours and weight as OnDrawColumnCell chooses;
    // returns how the cell looks.
    DBGrid::CellLook styled(QStyleOptionViewItem &opt, const QModelIndex &index) const
    {
        initStyleOption(&opt, index);
        DBGridDrawState state;
        state.selected = opt.state & QStyle::State_Selected;
        state.focused = opt.state & QStyle::State_HasFocus;
        if (grid_->OnDrawColumnCell) {
            state.currentRow = index.row() == grid_->model_->currentRow();
            DBGridCellStyle style;
            if (opt.backgroundBrush.style() != Qt::NoBrush)
                style.background = opt.backgroundBrush.color();
            if (index.data(Qt::ForegroundRole).isValid())
                style.foreground = opt.palette.color(QPalette::Text);
            style.bold = opt.font.bold();
            const DBGridColumn &column = grid_->Columns()[index.column()];
            try {
                if (!grid_->model_->DataSet()->ControlsDisabled())
                    grid_->model_->withRow(index.row(), [&] {
                        grid_->OnDrawColumnCell(column, index.column(), state, style);
                    });
            } catch (...) {
                // drawn as the column says
            }
            if (style.background.isValid()) {
                if (state.selected)
                    opt.palette.setColor(QPalette::Highlight, style.background);
                else
                    opt.backgroundBrush = style.background;
            }
            if (style.foreground.isValid())
                opt.palette.setColor(state.selected ? QPalette::HighlightedText : QPalette::Text,
                                     style.foreground);
            opt.font.setBold(style.bold);
        }
        const QPalette::ColorGroup group = colorGroup(opt);
        const int drawnState = int(opt.state
                                   & (QStyle::State_Selected | QStyle::State_HasFocus
                                      | QStyle::State_Enabled | QStyle::State_Active));
        return {
            opt.text,
            drawnState,
            opt.backgroundBrush.style() == Qt::NoBrush ? QColor() : opt.backgroundBrush.color(),
            opt.palette.color(group, state.selected ? QPalette::HighlightedText : QPalette::Text),
            state.selected ? opt.palette.color(group, QPalette::Highlight) : QColor(),
            opt.font.bold()};
    }

    static QPalette::ColorGroup colorGroup(const QStyleOptionViewItem &opt)
    {
        return !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
            : (opt.state & QStyle::State_Active)    ? QPalette::Normal
                                                    : QPalette::Inactive;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        const DBGrid::CellLook look = styled(opt, index);
        grid_->notePaintedLook(index, option.rect, look);
        const QWidget *widget = opt.widget;
        QStyle *s = widget ? widget->style() : QApplication::style();
        // The style paints the cell; the text goes in as the grid has always drawn it, two
        // pixels from the left edge and one from the right, so that the widths the columns
        // were laid out with hold their texts (a unit of two kanji in 28 pixels).
        const QString text = opt.text;
        opt.text.clear();
        s->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        if (text.isEmpty())
            return;
        const QRect room = opt.rect.adjusted(2, 0, -1, 0);
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(look.pen);
        painter->drawText(room, int(opt.displayAlignment) | Qt::TextSingleLine,
                          QFontMetrics(opt.font).elidedText(text, opt.textElideMode, room.width()));
        painter->restore();
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            grid_->refusalShown_ = false;
            if (grid_->keyDownHook(key) || grid_->editorKey(key))
                return true;
            // With Ctrl, Shift or Alt these are other keys: the editor has them as it has any
            // other, where the delegate would close it as for the plain key.
            if (!ui::plainKey(*key)
                && (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return
                    || key->key() == Qt::Key_Enter))
                return false;
        } else if (event->type() == QEvent::KeyRelease) {
            grid_->reportedKey_ = nullptr;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    static QIcon ellipsisIcon()
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x20, 0x20, 0x20));
        for (int x : {3, 7, 11})
            p.drawRect(x, 11, 2, 2);
        return QIcon(pixmap);
    }

    DBGrid *grid_;
};

// DBGridBookmarks

bool DBGridBookmarks::CurrentRowSelected() const
{
    DataSet *ds = grid_->dataSet();
    if (!ds || ds->State() == DataSetState::Insert || ds->IsEmpty())
        return false;
    return list_.contains(ds->GetBookmark());
}

void DBGridBookmarks::SetCurrentRowSelected(bool selected)
{
    const int row = grid_->model_->currentRow();
    if (row < 0 || !(grid_->options_ & DBGrid::MultiSelect))
        return;
    grid_->selectionModel()->select(
        grid_->model_->index(row, 0),
        (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
            | QItemSelectionModel::Rows);
}

void DBGridBookmarks::SelectRecords(int firstRecNo, int lastRecNo)
{
    const DBGridModel *model = grid_->model_;
    const int top = model->rowOfRecNo(firstRecNo);
    const int bottom = model->rowOfRecNo(lastRecNo);
    const int right = model->columnCount() - 1;
    if (!(grid_->options_ & DBGrid::MultiSelect) || top < 0 || bottom < top
        || bottom >= model->rowCount() || right < 0)
        return;
    grid_->selectionModel()->select(
        QItemSelection(model->index(top, 0), model->index(bottom, right)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void DBGridBookmarks::Clear()
{
    list_.clear();
    QScopedValueRollback restoring(grid_->restoring_, true);
    grid_->selectionModel()->clearSelection();
}

// The column titles, each measured once per text while the font and the style stay: a reset
// of the rows has the view ask the header's size again, and measuring shapes every title.
class DBGridTitles : public QHeaderView {
public:
    explicit DBGridTitles(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(true);
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        ensurePolished();
        const QAbstractItemModel *m = model();
        if (!m || m->headerData(logicalIndex, orientation(), Qt::SizeHintRole).isValid()
            || m->headerData(logicalIndex, orientation(), Qt::FontRole).isValid()
            || m->headerData(logicalIndex, orientation(), Qt::DecorationRole).isValid())
            return QHeaderView::sectionSizeFromContents(logicalIndex);
        const QString title
            = m->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        auto &sizes = sizes_[isSortIndicatorShown() ? 1 : 0];
        const auto it = sizes.constFind(title);
        if (it != sizes.constEnd())
            return *it;
        const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
        sizes.insert(title, size);
        return size;
    }
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            for (auto &sizes : sizes_)
                sizes.clear();
        QHeaderView::changeEvent(event);
    }

private:
    mutable QHash<QString, QSize> sizes_[2]; // by title, without and with the sort indicator
};

// DBGrid

DBGrid::DBGrid(QWidget *parent)
    : QTableView(parent), model_(new DBGridModel(this)), bookmarks_(this)
{
    setHorizontalHeader(new DBGridTitles(this));
    setModel(model_);
    QItemSelectionModel *plain = selectionModel();
    setSelectionModel(new DBGridSelectionModel(model_, this));
    delete plain;
    setItemDelegate(new DBGridDelegate(this));
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(fontMetrics().horizontalAdvance(u'M') + 6);
    model_->SetRowIndicatorSize(
        {verticalHeader()->minimumWidth(), verticalHeader()->defaultSectionSize()});
    verticalHeader()->setHighlightSections(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    connect(model_, &DBGridModel::currentRecordChanged, this, &DBGrid::syncCurrent);
    connect(model_, &DBGridModel::columnLayoutChanged, this, &DBGrid::applyColumnLayout);
    connect(model_, &DBGridModel::indicatorChanged, this, [this](int row) {
        QHeaderView *rows = verticalHeader();
        if (rows->isHidden() || row < 0 || row >= rows->count())
            return;
        rows->viewport()->update(0, rows->sectionViewportPosition(row), rows->viewport()->width(),
                                 rows->sectionSize(row));
    });
    connect(model_, &QAbstractItemModel::modelReset, this, &DBGrid::restoreSelection);
    // A reset lets the cell editor go (its text is in the field or given up by then): the
    // grid forgets it first, so that nothing of the reset closes it a second time nor writes
    // its text into the record now current (the one it was typed at may be gone), and takes
    // the focus from it, so that its going moves no cell.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QPointer<QWidget> editor = std::exchange(editor_, nullptr);
        editorLine_ = nullptr;
        editorModified_ = false;
        forgetReportedKey();
        if (editor && editor->hasFocus())
            setFocus();
        paintedLooks_.clear();
        changedRows_.clear();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int i, int, int size) {
        if (!applyingLayout_ && i < Columns().Count())
            Columns()[i].SetWidth(size);
    });
    connect(qApp, &QApplication::focusChanged, this, &DBGrid::focusMoved);
    SetOptions(DefaultOptions);
}

DBGrid::~DBGrid()
{
    disconnect(qApp, nullptr, this, nullptr);
}

void DBGrid::SetDataSource(::DataSource *source)
{
    disconnect(updateDataLink_);
    model_->SetDataSource(source);
    if (source) {
        // Before a post the text being typed in a cell goes into its field; a refusal stops
        // the post and keeps the editor.
        updateDataLink_ = connect(source, &::DataSource::updateData, this, [this] {
            if (!editor_ || !editorModified_ || writing_)
                return;
            try {
                QScopedValueRollback writing(writing_, true);
                model_->setCellText(currentIndex().column(), editorLine_->text());
            } catch (...) {
                editor_->setFocus();
                editorLine_->selectAll();
                throw;
            }
            editorModified_ = false;
        });
    }
}

DataSet *DBGrid::dataSet() const
{
    return model_->Active() ? model_->DataSet() : nullptr;
}

bool DBGrid::cellEditing() const
{
    return (options_ & Editing) && !(options_ & RowSelect) && !readOnly_;
}

void DBGrid::SetOptions(OptionSet options)
{
    const OptionSet before = options_;
    options_ = options;
    const bool rows = options & (RowSelect | MultiSelect);
    setSelectionBehavior(rows ? SelectRows : SelectItems);
    setSelectionMode((options & MultiSelect) ? ExtendedSelection : SingleSelection);
    setTabKeyNavigation(options & Tabs);
    horizontalHeader()->setVisible(options & Titles);
    verticalHeader()->setVisible(options & Indicator);
    setShowGrid(options & (ColLines | RowLines));
    horizontalHeader()->setSectionResizeMode((options & ColumnResize) ? QHeaderView::Interactive
                                                                      : QHeaderView::Fixed);
    model_->SetEditable(cellEditing());
    EditTriggers triggers = NoEditTriggers;
    if (cellEditing()) {
        triggers = AnyKeyPressed | EditKeyPressed | DoubleClicked;
        if (options & AlwaysShowEditor)
            triggers |= CurrentChanged | SelectedClicked;
    }
    setEditTriggers(triggers);
    if (!cellEditing())
        finishEditing();
    else if ((options & AlwaysShowEditor) && !(before & AlwaysShowEditor) && !editor_
             && contains(QApplication::focusWidget()))
        edit(currentIndex());
    if ((before ^ options) & MultiSelect) {
        bookmarks_.Clear();
        syncCurrent();
    }
}

void DBGrid::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    SetOptions(options_);
}

QFont DBGrid::TitleFont() const
{
    return horizontalHeader()->font();
}

void DBGrid::SetTitleFont(const QFont &font)
{
    horizontalHeader()->setFont(font);
}

int DBGrid::SelectedIndex() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void DBGrid::SetSelectedIndex(int column)
{
    const int row = model_->currentRow();
    if (row >= 0 && column >= 0 && column < model_->columnCount())
        setCurrentIndex(model_->index(row, column));
}

Field *DBGrid::SelectedField() const
{
    const int column = SelectedIndex();
    return column >= 0 ? Columns()[column].field() : nullptr;
}

void DBGrid::SetSelectedField(const QString &fieldName)
{
    SetSelectedIndex(Columns().IndexOf(fieldName));
}

QLineEdit *DBGrid::InplaceEditor() const
{
    return editorLine_;
}

void DBGrid::SetEditorMode(bool on)
{
    if (!on)
        finishEditing();
    else if (!editor_ && currentIndex().isValid())
        edit(currentIndex());
}

void DBGrid::Invalidate()
{
    viewport()->update();
}

// The first and last rows the viewport shows (first > last: none).
static std::pair<int, int> shownRows(const QTableView &view, int rowCount)
{
    const QRect area = view.viewport()->rect();
    if (rowCount == 0 || area.isEmpty())
        return {0, -1};
    const int last = view.rowAt(area.bottom());
    return {qMax(0, view.rowAt(area.top())), last < 0 ? rowCount - 1 : last};
}

void DBGrid::InvalidateChangedText()
{
    const auto [firstRow, lastRow] = shownRows(*this, model_->rowCount());
    QList<int> shown;
    for (int row = firstRow; row <= lastRow; ++row)
        shown << row;
    InvalidateChangedText(shown);
}

void DBGrid::InvalidateChangedText(const QList<int> &rows)
{
    const auto [firstRow, lastRow] = shownRows(*this, model_->rowCount());
    QList<int> shown;
    for (int row : rows) {
        if (row >= firstRow && row <= lastRow)
            shown << row;
    }
    if (shown.isEmpty())
        return;
    updateCellsUnlike(shown, [](const QModelIndex &cell, const CellLook &painted) {
        return painted.text != cell.data().toString();
    });
}

// Paints again the cells shown in the rows given that were never painted whole or whose look
// `unlike` finds changed.
void DBGrid::updateCellsUnlike(
    const QList<int> &rows,
    const std::function<bool(const QModelIndex &cell, const CellLook &painted)> &unlike)
{
    const QRect area = viewport()->rect();
    const int columns = model_->columnCount();
    if (columns == 0 || area.isEmpty())
        return;
    const int firstColumn = qMax(0, columnAt(area.left()));
    const int lastColumn = columnAt(area.right()) < 0 ? columns - 1 : columnAt(area.right());
    model_->beginPaint();
    for (int row : rows) {
        if (row >= model_->rowCount() || isRowHidden(row))
            continue;
        const auto painted = paintedLooks_.constFind(row);
        for (int column = firstColumn; column <= lastColumn; ++column) {
            if (isColumnHidden(column))
                continue;
            const QModelIndex cell = model_->index(row, column);
            const QRect shown = visualRect(cell) & area;
            if (shown.isEmpty())
                continue;
            if (painted == paintedLooks_.cend() || painted->size() <= column || !painted->at(column)
                || unlike(cell, *painted->at(column)))
                viewport()->update(shown);
        }
    }
    model_->endPaint();
}

QModelIndex DBGrid::gateCurrentChange(const QModelIndex &to)
{
    const QModelIndex from = currentIndex();
    if (!to.isValid())
        return model_->rowCount() == 0 ? to : QModelIndex();
    if (to == from)
        return to;
    if (!finishEditing())
        return {};
    QModelIndex target = to;
    if (to.row() != model_->currentRow()) {
        DataSet *ds = dataSet();
        const int recNo = model_->recNoOfRow(to.row());
        if (!ds || recNo == 0)
            return {};
        const bool moved = runAction([recNo](DataSet &d) {
            // A record being edited may take another place when it is posted; the bookmark
            // finds the one that was clicked.
            if (d.State() == DataSetState::Browse)
                d.SetRecNo(recNo);
            else
                d.GotoBookmark(d.BookmarkAt(recNo));
        });
        if (!moved || model_->currentRow() < 0)
            return {};
        target = model_->index(model_->currentRow(), to.column());
    }
    if (from.isValid() && target.column() != from.column())
        emit colExit();
    return target;
}

bool DBGrid::runAction(const std::function<void(DataSet &)> &action)
{
    DataSet *ds = dataSet();
    if (!ds)
        return false;
    try {
        action(*ds);
    } catch (...) {
        dbui::showError(std::current_exception());
        return false;
    }
    return true;
}

bool DBGrid::finishEditing()
{
    if (!editor_)
        return true;
    if (editorModified_ && !writeEditor())
        return false;
    dropEditor(QAbstractItemDelegate::NoHint);
    return true;
}

// Closes the cell editor without writing its text.
void DBGrid::dropEditor(QAbstractItemDelegate::EndEditHint hint)
{
    QWidget *editor = editor_;
    editor_ = nullptr;
    editorLine_ = nullptr;
    editorModified_ = false;
    forgetReportedKey();
    QTableView::closeEditor(editor, hint);
}

// The key the editor reported is known by its event only while that is delivered: once the
// editor goes, its release no longer passes the editor, and the next key's event may stand
// where that one stood (the window system builds them in one place). Taken for the key already
// told, the next would reach no OnKeyDown: the window would go on from the refused key (a row
// appended with Down would take the code a 行挿入 proposes).
void DBGrid::forgetReportedKey()
{
    reportedKey_ = nullptr;
}

void DBGrid::keyReleaseEvent(QKeyEvent *event)
{
    forgetReportedKey();
    QTableView::keyReleaseEvent(event);
}

// Shows the field's refusal with the editor kept; the error box takes the focus for a moment,
// which must not commit or close the editor again. One key or click may try the same text
// twice (the editor losing the focus, then the move): the refusal is shown once. The field's
// handlers may show a dialog of their own while the text is written (a choice to make, a
// count to give): its taking the focus neither writes the text again nor closes the editor.
bool DBGrid::writeEditor()
{
    if (!editorLine_)
        return true;
    try {
        QScopedValueRollback writing(writing_, true);
        model_->setCellText(currentIndex().column(), editorLine_->text());
    } catch (...) {
        QScopedValueRollback showing(showingError_, true);
        const QPointer<QWidget> editor = editor_;
        editor_ = nullptr;
        if (!refusalShown_)
            dbui::showError(std::current_exception());
        refusalShown_ = true;
        editor_ = editor;
        if (editor_) {
            editor_->setFocus();
            editorLine_->selectAll();
        }
        return false;
    }
    editorModified_ = false;
    return true;
}

// A paste refused in the cell editor: the editor keeps what it held, its record untouched, and
// the box taking the focus for a moment neither writes nor closes it.
void DBGrid::refusePaste(const QString &message)
{
    const QPointer<QWidget> editor = editor_;
    editor_ = nullptr;
    ui::alert(ui::Beep::Information, QStringLiteral("\r\n") + message, ui::BoxKind::Error);
    editor_ = editor;
    if (editor_)
        editor_->setFocus();
}

void DBGrid::editorCreated(QWidget *editor, QLineEdit *line)
{
    editor_ = editor;
    editorLine_ = line;
    editorModified_ = false;
    connect(line, &QLineEdit::textEdited, this, &DBGrid::editorEdited);
}

// The text becomes the user's change once its record is in edit. Until then nothing writes
// it: a refused edit may show another record in its place (the one typed at is gone), and
// what the views do as they are told of it must not put the text there.
void DBGrid::editorEdited()
{
    refusalShown_ = false;
    DataSet *ds = dataSet();
    if (ds && ds->State() == DataSetState::Browse) {
        try {
            QScopedValueRollback<const QWidget *> starting(startingEditor_, editor_);
            ds->EditShown();
        } catch (...) {
            // The editor goes before the box shows: the box taking the focus would have it
            // write the refused text, and be refused again.
            dropEditor(QAbstractItemDelegate::RevertModelCache);
            ++editsRefused_;
            dbui::showError(std::current_exception());
            return;
        }
    }
    editorModified_ = true;
}

void DBGrid::commitData(QWidget *editor)
{
    if (editor != editor_ || !editorModified_ || writing_)
        return;
    if (!writeEditor())
        commitFailed_ = true;
}

void DBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (writing_ && editor == editor_)
        return; // a dialog of the field's handlers took the focus; the write closes the editor
    if (editor == editor_) {
        if (commitFailed_) {
            commitFailed_ = false;
            editor_->setFocus();
            return;
        }
        editor_ = nullptr;
        editorLine_ = nullptr;
        editorModified_ = false;
    } else {
        // Not the grid's editor any more: an error box is shown over the kept editor, or a
        // handler of the write closed it already (the view has let it go).
        if (!editor_)
            forgetReportedKey();
        return;
    }
    reportedKey_ = nullptr;
    if (hint == QAbstractItemDelegate::EditNextItem
        || hint == QAbstractItemDelegate::EditPreviousItem) {
        // Tab moves on as the view would; the editor opens where the move ended, which a
        // column-entry handler may have carried past cells that cannot be edited.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        const QModelIndex next = moveCursor(
            hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious, Qt::NoModifier);
        if (!next.isValid())
            return;
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::NoUpdate;
        if (selectionMode() != NoSelection) {
            flags = QItemSelectionModel::ClearAndSelect;
            if (selectionBehavior() == SelectRows)
                flags |= QItemSelectionModel::Rows;
            else if (selectionBehavior() == SelectColumns)
                flags |= QItemSelectionModel::Columns;
        }
        selectionModel()->setCurrentIndex(next, flags);
        if (!(editTriggers() & CurrentChanged))
            edit(currentIndex());
        return;
    }
    QTableView::closeEditor(editor, hint);
    if (hint == QAbstractItemDelegate::SubmitModelCache && (options_ & AlwaysShowEditor)
        && hasFocus())
        edit(currentIndex());
}

void DBGrid::edit(const QModelIndex &index)
{
    if (!editor_ && index.row() == model_->currentRow() && model_->cellEditable(index))
        edit(index, AllEditTriggers, nullptr);
}

bool DBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (index.isValid() && index.row() != model_->currentRow())
        return false;
    // An editor about to open shows what is stored now: another program may have changed the
    // record since the grid read it. A key that opens it types over the text at once, so the
    // user would not see the change: the edit it starts checks the record against what the
    // cell showed instead.
    if (index.isValid() && !editor_ && state() != EditingState && trigger != AnyKeyPressed
        && (trigger == AllEditTriggers || (trigger & editTriggers())))
        if (DataSet *ds = dataSet()) {
            try {
                ds->RefreshRecord();
            } catch (...) {
                // Gone: no editor opens on the record shown in its place.
                dbui::showError(std::current_exception());
                return false;
            }
        }
    return QTableView::edit(index, trigger, event);
}

bool DBGrid::keyDownHook(QKeyEvent *event)
{
    if (!OnKeyDown || event == reportedKey_)
        return false;
    reportedKey_ = event;
    int key = event->key();
    OnKeyDown(key, event->modifiers());
    return key == 0;
}

// Escape in the cell editor: a changed text goes back to the field's; an unchanged one
// closes the editor and cancels the record's changes.
bool DBGrid::editorKey(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape || !editorLine_ || !ui::plainKey(*event))
        return false;
    if (editorModified_) {
        editorModified_ = false;
        dbui::showText(*editorLine_, currentIndex().data(Qt::EditRole).toString());
        editorLine_->selectAll();
        return true;
    }
    dropEditor(QAbstractItemDelegate::RevertModelCache);
    if (DataSet *ds = dataSet(); ds && ds->State() != DataSetState::Browse)
        runAction([](DataSet &d) { d.Cancel(); });
    return true;
}

void DBGrid::mousePressEvent(QMouseEvent *event)
{
    moveRefused_ = false;
    refusalShown_ = false;
    QTableView::mousePressEvent(event);
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    moveRefused_ = false;
    refusalShown_ = false;
    const bool consumed = keyDownHook(event);
    reportedKey_ = nullptr;
    if (consumed) {
        event->accept();
        return;
    }
    DataSet *ds = dataSet();
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = ui::plainKey(*event);
    const bool canModify = ds && cellEditing();
    // Escape, Enter and F2 name the grid's commands alone: with Ctrl, Shift or Alt they are
    // other keys, which go on to the window (the view itself would open the editor for any F2).
    const int key = event->key();
    if (!plain
        && (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter
            || key == Qt::Key_F2)) {
        event->ignore();
        return;
    }
    switch (key) {
    case Qt::Key_Escape:
        if (ds && ds->State() != DataSetState::Browse) {
            runAction([](DataSet &d) { d.Cancel(); });
            return;
        }
        break;
    case Qt::Key_Insert:
        if (plain && canModify) {
            runAction([](DataSet &d) { d.Insert(); });
            return;
        }
        break;
    case Qt::Key_Delete:
        if (modifiers == Qt::ControlModifier && ds && !readOnly_ && !ds->IsEmpty()) {
            if (!(options_ & ConfirmDelete) || dbui::confirmDelete())
                runAction([](DataSet &d) { d.Delete(); });
            return;
        }
        break;
    case Qt::Key_Down:
        // Past the last row a new record is appended, once; a text typed into the cell and
        // not yet written counts as a change.
        if (plain && canModify && model_->currentRow() == model_->rowCount() - 1
            && !(ds->State() == DataSetState::Insert && !ds->Modified() && !editorModified_)) {
            // The record is stored first; what storing it does (another set of rows shown, the
            // grid back to choosing rows) decides whether a new one still follows.
            if (finishEditing())
                runAction([this](DataSet &d) {
                    d.CheckBrowseMode();
                    if (cellEditing() && model_->currentRow() == model_->rowCount() - 1)
                        d.Append();
                });
            return;
        }
        break;
    case Qt::Key_Up:
        // Above the first row there is nowhere to go, yet the record is left as a move would
        // leave it: stored when changed, else dropped.
        if (plain && canModify && model_->currentRow() == 0
            && ds->State() != DataSetState::Browse) {
            if (finishEditing())
                runAction([](DataSet &d) { d.Modified() ? d.Post() : d.Cancel(); });
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        if (!editor_ && cellEditing() && model_->cellEditable(currentIndex())) {
            edit(currentIndex());
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::wheelEvent(QWheelEvent *event)
{
    if (const int notches = dbui::wheelNotches(wheelRemainder_, event))
        moveRows(-notches);
    event->accept();
}

void DBGrid::moveRows(int delta)
{
    const int current = model_->currentRow();
    if (current < 0)
        return;
    const int row = qBound(0, current + delta, model_->rowCount() - 1);
    const int column = qMax(0, currentIndex().column());
    if (row != current)
        setCurrentIndex(model_->index(row, column));
}

void DBGrid::paintEvent(QPaintEvent *event)
{
    paintRegion_ = event->region();
    model_->beginPaint();
    QTableView::paintEvent(event);
    model_->endPaint();
    paintRegion_ = QRegion();
}

// A cell painted in part with another look shows the look it had before in the rest: its row
// is painted whole when its looks are next compared.
void DBGrid::notePaintedLook(const QModelIndex &index, const QRect &cell, const CellLook &look)
{
    QList<std::optional<CellLook>> &painted = paintedLooks_[index.row()];
    if (painted.size() <= index.column())
        painted.resize(index.column() + 1);
    std::optional<CellLook> &known = painted[index.column()];
    if (known == look)
        return;
    const QRect shown = cell & viewport()->rect();
    const bool whole = paintRegion_.rectCount() == 1 ? paintRegion_.boundingRect().contains(shown)
                                                     : (QRegion(shown) - paintRegion_).isEmpty();
    if (whole)
        known = look;
    else
        paintedLooks_.remove(index.row());
}

// How the cell would be drawn now: the state the view draws it in, and what the delegate makes
// of it.
DBGrid::CellLook DBGrid::lookNow(const QModelIndex &index) const
{
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    opt.rect = visualRect(index);
    if (selectionModel() && selectionModel()->isSelected(index))
        opt.state |= QStyle::State_Selected;
    if ((opt.state & QStyle::State_Enabled) && !(model_->flags(index) & Qt::ItemIsEnabled))
        opt.state &= ~QStyle::State_Enabled;
    const bool focus = (hasFocus() || viewport()->hasFocus()) && currentIndex().isValid();
    if (focus && index == currentIndex())
        opt.state |= QStyle::State_HasFocus;
    return static_cast<DBGridDelegate *>(itemDelegate())->styled(opt, index);
}

// A row's values changed (a record edited or posted changes a few of its cells): its cells are
// compared with how they were painted once the change is done, as its last values may come
// later in the same event, and only those that look different are painted again.
void DBGrid::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                         const QList<int> &roles)
{
    if (topLeft == bottomRight || topLeft.row() != bottomRight.row() || !roles.isEmpty() || editor_
        || !paintedLooks_.contains(topLeft.row())) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    if (changedRows_.isEmpty())
        QMetaObject::invokeMethod(this, &DBGrid::repaintChangedRows, Qt::QueuedConnection);
    changedRows_.insert(topLeft.row());
}

void DBGrid::repaintChangedRows()
{
    const QSet<int> rows = std::exchange(changedRows_, {});
    const QRect area = viewport()->rect();
    if (!isVisible() || rows.isEmpty() || area.isEmpty())
        return;
    if (editor_ || !model_->DataSet() || model_->DataSet()->ControlsDisabled()) {
        // The open editor follows the values; with its controls off the row is painted whole.
        for (int row : rows) {
            if (row < model_->rowCount())
                QTableView::dataChanged(model_->index(row, 0),
                                        model_->index(row, model_->columnCount() - 1));
        }
        return;
    }
    updateCellsUnlike(rows.values(), [this](const QModelIndex &cell, const CellLook &painted) {
        return painted != lookNow(cell);
    });
}

// The grid itself takes the first key of a cell whose editor is not open yet: its input
// method is the current column's, so that a number or code column gets plain keys.
bool DBGrid::currentColumnRefusesInputMethod() const
{
    const int column = currentIndex().column();
    return column >= 0 && column < Columns().Count() && refusesInputMethod(Columns()[column]);
}

void DBGrid::applyInputMethod()
{
    const bool open = !currentColumnRefusesInputMethod();
    if (testAttribute(Qt::WA_InputMethodEnabled) != open)
        setAttribute(Qt::WA_InputMethodEnabled, open);
}

void DBGrid::inputMethodEvent(QInputMethodEvent *event)
{
    if (!currentColumnRefusesInputMethod()) {
        QTableView::inputMethodEvent(event);
        return;
    }
    event->accept();
    // The first key opens the cell editor; the rest go into it. Once a key's edit is refused
    // the rest were typed at a record no longer shown as it was: none goes on.
    const QString keys = systext::plainKeys(event->commitString());
    const int refusedBefore = editsRefused_;
    for (qsizetype i = 0; i < keys.size() && editsRefused_ == refusedBefore; ++i) {
        const qsizetype width = keys.at(i).isHighSurrogate() && i + 1 < keys.size() ? 2 : 1;
        QWidget *to = editorLine_ ? static_cast<QWidget *>(editorLine_) : this;
        ui::sendKeys(to, QStringView(keys).sliced(i, width));
        i += width - 1;
    }
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    applyInputMethod();
    if (!syncing_ && current.isValid() && previous.isValid()
        && current.column() != previous.column())
        emit colEnter();
}

// The chosen rows are kept as bookmarks whenever the user changes them.
void DBGrid::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    if (restoring_ || !(options_ & MultiSelect))
        return;
    noteChosenRows();
}

// The bookmarks of the chosen rows in row order, read from the selection's ranges in one pass
// over the rows: a row that a range spans whole is chosen without asking the selection again
// (asking it row by row costs as many looks at the ranges as there are ranges, each time).
void DBGrid::noteChosenRows()
{
    bookmarks_.list_.clear();
    DataSet *ds = dataSet();
    if (!ds)
        return;
    const int rows = model_->rowCount();
    const int last = model_->columnCount() - 1;
    const QItemSelectionModel *chooser = selectionModel();
    std::vector<bool> chosen(size_t(std::max(rows, 0)), false);
    int count = 0;
    for (const QItemSelectionRange &range : chooser->selection()) {
        const bool whole = range.left() == 0 && range.right() == last;
        for (int row = std::max(range.top(), 0); row <= range.bottom() && row < rows; ++row) {
            if (!chosen[size_t(row)] && (whole || chooser->isRowSelected(row))) {
                chosen[size_t(row)] = true;
                ++count;
            }
        }
    }
    bookmarks_.list_.reserve(count);
    for (int row = 0; row < rows; ++row) {
        if (!chosen[size_t(row)])
            continue;
        if (const int recNo = model_->recNoOfRow(row); recNo > 0)
            bookmarks_.list_ << ds->BookmarkAt(recNo);
    }
}

// The view follows the data set's current record.
void DBGrid::syncCurrent()
{
    if (gating_) {
        pendingSync_ = true;
        return;
    }
    pendingSync_ = false;
    const int row = model_->currentRow();
    int column = currentIndex().isValid() ? currentIndex().column() : 0;
    while (column < model_->columnCount() - 1 && isColumnHidden(column))
        ++column;
    const QModelIndex want = row >= 0 ? model_->index(row, column) : QModelIndex();
    if (want == currentIndex())
        return;
    {
        QScopedValueRollback syncing(syncing_, true);
        QItemSelectionModel::SelectionFlags command = QItemSelectionModel::NoUpdate;
        if (!(options_ & MultiSelect)) {
            command = QItemSelectionModel::ClearAndSelect;
            if (options_ & RowSelect)
                command |= QItemSelectionModel::Rows;
        }
        selectionModel()->setCurrentIndex(want, command);
    }
    if (want.isValid())
        scrollTo(want);
}

void DBGrid::restoreSelection()
{
    if (!(options_ & MultiSelect) || bookmarks_.list_.isEmpty())
        return;
    DataSet *ds = dataSet();
    QScopedValueRollback restoring(restoring_, true);
    std::vector<int> rows;
    const int last = model_->columnCount() - 1;
    for (const Bookmark &bookmark : std::as_const(bookmarks_.list_)) {
        const int recNo = ds && ds->BookmarkValid(bookmark) ? ds->RecNoOf(bookmark) : 0;
        if (recNo <= 0 || last < 0)
            continue;
        rows.push_back(model_->rowOfRecNo(recNo));
    }
    // Rows that follow one another make one range: every later look at the selection (a
    // painted cell, a click) goes through its ranges.
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    for (size_t i = 0; i < rows.size();) {
        size_t end = i + 1;
        while (end < rows.size() && rows[end] <= rows[end - 1] + 1)
            ++end;
        selection.append(
            QItemSelectionRange(model_->index(rows[i], 0), model_->index(rows[end - 1], last)));
        i = end;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    noteChosenRows(); // the records gone dropped out, the others in their rows' order
}

void DBGrid::applyColumnLayout()
{
    applyInputMethod();
    QScopedValueRollback applying(applyingLayout_, true);
    const QFontMetrics metrics = fontMetrics();
    if (measuredFont_ != font()) {
        measuredFont_ = font();
        measuredWidths_.clear();
    }
    const auto widthOf = [&](const QString &text) {
        auto known = measuredWidths_.constFind(text);
        if (known == measuredWidths_.cend())
            known = measuredWidths_.insert(text, metrics.horizontalAdvance(text));
        return *known;
    };
    const int digit = metrics.horizontalAdvance(u'0');
    for (int i = 0; i < Columns().Count(); ++i) {
        const DBGridColumn &c = Columns()[i];
        setColumnHidden(i, !c.Visible());
        int width = c.Width();
        if (width < 0) {
            const Field *f = c.field();
            const int characters = qBound(4, f ? f->DisplayWidth() : 10, 64);
            width = qMax(characters * digit, widthOf(c.TitleCaption())) + 8;
        }
        if (horizontalHeader()->sectionSize(i) != width)
            setColumnWidth(i, width);
    }
}

bool DBGrid::contains(const QWidget *widget) const
{
    return widget && (widget == this || isAncestorOf(widget));
}

// Focus moves between the grid and other controls of its window. A box or another window
// taking the focus for a while is no exit, and its giving the focus back no entry: only a
// move within the grid's own window counts, whatever had the focus in between.
void DBGrid::focusMoved(QWidget *, QWidget *to)
{
    if (to == this)
        applyInputMethod();
    if (!to || to->window() != window())
        return;
    const bool isIn = contains(to);
    if (isIn == focusInside_)
        return;
    focusInside_ = isIn;
    if (isIn) {
        emit entered();
        return;
    }
    DataSet *ds = dataSet();
    if ((options_ & CancelOnExit) && ds && ds->State() == DataSetState::Insert && !ds->Modified()
        && !editorModified_) {
        if (editor_)
            dropEditor(QAbstractItemDelegate::RevertModelCache);
        runAction([](DataSet &d) { d.Cancel(); });
    }
    emit exited();
}
