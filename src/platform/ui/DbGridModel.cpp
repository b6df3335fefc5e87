/*
 * Presents a data set's records to Qt's views as a table, one row per record plus one for a record
 * being inserted. The counts, the current row and the state come from shape_, a snapshot taken by
 * readShape, while cell texts are read from the fields on demand. Events of the data source end in
 * refresh, which repaints the current row when the snapshot's rows still fit, or in reload, which
 * resets the model. Changes to the columns arrive through columnsChanged; between BeginUpdate and
 * EndUpdate they are gathered into one reset or one repaint.
 */
#include "platform/ui/DbGridModel.h"

#include "platform/db/DbError.h"

#include "platform/db/DataSource.h"
#include "platform/ui/DbUiSupport.h"

#include <QScopeGuard>

#include <utility>

// DBGridColumn

void DBGridColumn::changed(bool layout)
{
    // True means columns came, went or show another field, which resets the model; false means
    // only their look changed, which repaints header and cells.
    owner_->model_->columnsChanged(layout);
}

void DBGridColumn::SetFieldName(const QString &name)
{
    fieldName_ = name;
    changed(true);
}

// Looked up by name at each call, so no pointer is kept that could outlive the data set's fields.
// Callers must expect null.
Field *DBGridColumn::field() const
{
    DataSet *ds = owner_->model_->DataSet();
    if (!ds)
        return nullptr;
    // A closed data set whose table is missing has no fields to show; the header and the
    // cells are painted without them rather than failing.
    try {
        return ds->FindField(fieldName_);
    } catch (const DbError &) {
        return nullptr;
    }
}

void DBGridColumn::SetWidth(int pixels)
{
    if (pixels == width_)
        return;
    width_ = pixels;
    changed(false);
}

void DBGridColumn::SetVisible(bool visible)
{
    visible_ = visible;
    changed(false);
}

void DBGridColumn::SetReadOnly(bool readOnly)
{
    // Nothing is signalled: cellEditable reads the mark each time it is asked, and no text or
    // colour given out by the model depends on it.
    readOnly_ = readOnly;
}

void DBGridColumn::SetColor(const QColor &color)
{
    color_ = color;
    changed(false);
}

void DBGridColumn::SetFontColor(const QColor &color)
{
    fontColor_ = color;
    changed(false);
}

void DBGridColumn::SetFont(const QFont &font)
{
    font_ = font;
    changed(false);
}

void DBGridColumn::ResetFont()
{
    font_.reset();
    changed(false);
}

void DBGridColumn::SetAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    changed(false);
}

QString DBGridColumn::TitleCaption() const
{
    // An empty caption means none set, so setting an empty one brings back the field's label, or
    // the field name while there is no field.
    if (!titleCaption_.isEmpty())
        return titleCaption_;
    const Field *f = field();
    return f ? f->DisplayLabel() : fieldName_;
}

void DBGridColumn::SetTitleCaption(const QString &caption)
{
    titleCaption_ = caption;
    changed(false);
}

void DBGridColumn::SetTitleAlignment(Qt::Alignment alignment)
{
    titleAlignment_ = alignment;
    changed(false);
}

void DBGridColumn::Assign(const DBGridColumn &other)
{
    // The assignment copies owner_ as well; without putting it back, this column would report its
    // changes to the other collection's model.
    DBGridColumns *owner = owner_;
    *this = other;
    owner_ = owner;
    changed(true);
}

// DBGridColumns

DBGridColumn &DBGridColumns::Add()
{
    return Insert(Count());
}

DBGridColumn &DBGridColumns::Insert(int index)
{
    // The first column added by hand replaces all the default ones. With five default columns,
    // Insert(3) leaves a single column at index 0.
    if (!customized_) {
        columns_.clear();
        customized_ = true;
        index = 0;
    }
    index = qBound(0, index, Count());
    columns_.insert(columns_.begin() + index,
                    std::unique_ptr<DBGridColumn>(new DBGridColumn(this)));
    model_->columnsChanged(true);
    // Columns are held by pointer, so the reference stays good while others are added or removed,
    // until this column itself goes.
    return *columns_.at(index);
}

void DBGridColumns::Delete(int index)
{
    // The index must be that of an existing column; it is not bounded here as in Insert.
    columns_.erase(columns_.begin() + index);
    model_->columnsChanged(true);
}

void DBGridColumns::Clear()
{
    columns_.clear();
    // No longer customized, so the reset fills in one column per field of the open data set.
    // Within an update that waits for its end.
    customized_ = false;
    model_->reload();
}

void DBGridColumns::Assign(const DBGridColumns &other)
{
    // The copies are complete before the old columns go, so a collection can be assigned to
    // itself. Each copy gets this collection as owner, since the copied one names the other.
    std::vector<std::unique_ptr<DBGridColumn>> copies;
    for (const auto &c : other.columns_) {
        auto copy = std::unique_ptr<DBGridColumn>(new DBGridColumn(*c));
        copy->owner_ = this;
        copies.push_back(std::move(copy));
    }
    columns_ = std::move(copies);
    // Copied columns count as customized even if the source held defaults, so a later reload does
    // not replace them.
    customized_ = true;
    model_->columnsChanged(true);
}

void DBGridColumns::BeginUpdate()
{
    // Updates nest: only the EndUpdate that brings the count back to 0 signals the changes, and
    // one without a matching begin does nothing.
    ++model_->columnUpdates_;
}

void DBGridColumns::EndUpdate()
{
    if (model_->columnUpdates_ > 0 && --model_->columnUpdates_ == 0)
        model_->columnsUpdated();
}

int DBGridColumns::IndexOf(const QString &fieldName) const
{
    for (int i = 0; i < Count(); ++i) {
        if (columns_.at(i)->fieldName_.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void DBGridColumns::setDefaults(const QList<QString> &fieldNames)
{
    columns_.clear();
    for (const QString &name : fieldNames) {
        auto column = std::unique_ptr<DBGridColumn>(new DBGridColumn(this));
        // Written directly and not through SetFieldName, which would begin another reset inside
        // the one endReset is about to end.
        column->fieldName_ = name;
        columns_.push_back(std::move(column));
    }
}

// DBGridModel

DBGridModel::DBGridModel(QObject *parent) : QAbstractTableModel(parent), columns_(this) { }

DBGridModel::~DBGridModel()
{
    releaseScope();
}

void DBGridModel::SetDataSource(::DataSource *source)
{
    // Without this, events of the former source would go on refreshing the model.
    for (const QMetaObject::Connection &c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    source_ = source;
    if (source) {
        connections_ << connect(source, &::DataSource::dataEvent, this, &DBGridModel::dataEvent)
                     << connect(source, &::DataSource::stateChange, this,
                                &DBGridModel::stateChanged)
                     << connect(source, &QObject::destroyed, this, &DBGridModel::reload);
    }
    reload();
}

::DataSet *DBGridModel::DataSet() const
{
    return source_ ? source_->DataSet() : nullptr;
}

bool DBGridModel::Active() const
{
    // Asks the source as it is now, whereas shape_.active tells how it was when the rows were last
    // read.
    const ::DataSet *ds = DataSet();
    return ds && ds->Active() && source_->Enabled();
}

void DBGridModel::SetEditable(bool editable)
{
    editable_ = editable;
}

DBGridModel::Shape DBGridModel::readShape() const
{
    Shape s;
    ::DataSet *ds = DataSet();
    if (!ds || !ds->Active() || !source_->Enabled())
        return s;
    s.active = true;
    s.state = ds->State();
    s.rows = ds->RecordCount();
    const int recNo = ds->RecNo();
    if (s.state == DataSetState::Insert) {
        // The inserted record is not in RecordCount, so it gets a row of its own. With 5 records
        // and RecNo 3, insertRow and currentRow are 2 and rows is 6. The upper bound is the count
        // itself, which allows a row after the last record.
        s.insertRow = qBound(0, recNo - 1, s.rows);
        s.currentRow = s.insertRow;
        ++s.rows;
    } else {
        // In the other states RecNo 3 gives row 2; an empty data set has no current row, told by
        // -1.
        s.currentRow = s.rows > 0 ? qBound(0, recNo - 1, s.rows - 1) : -1;
    }
    return s;
}

int DBGridModel::recNoOfRow(int row) const
{
    // Rows below the inserted one are shifted by one. With insertRow 2, rows 0 and 1 are records 1
    // and 2, row 2 gives 0 for no record yet, and row 3 is record 3.
    if (shape_.insertRow >= 0) {
        if (row == shape_.insertRow)
            return 0;
        if (row > shape_.insertRow)
            return row;
    }
    return row + 1;
}

int DBGridModel::rowOfRecNo(int recNo) const
{
    // The reverse of recNoOfRow, except that 0 gives -1 and not the insert row. With insertRow 2,
    // record 2 is row 1 and record 3 is row 3.
    if (recNo <= 0)
        return -1;
    if (shape_.insertRow >= 0 && recNo > shape_.insertRow)
        return recNo;
    return recNo - 1;
}

void DBGridModel::releaseScope() const
{
    scope_.reset();
    scopedRow_ = -1;
}

void DBGridModel::endPaint()
{
    holdScope_ = false;
    releaseScope();
}

void DBGridModel::reload()
{
    releaseScope();
    // A full read makes the skip noted by stateChanged void; stateChanged sets its mark after this
    // has run.
    openedOrClosed_ = false;
    if (columnUpdates_ > 0) {
        // The update's end resets the view once, with the rows read then.
        if (!columnResetOpen_) {
            // Begun once and left open: Qt wants every begin paired with one end, and that end
            // comes from columnsUpdated.
            beginResetModel();
            columnResetOpen_ = true;
        }
        return;
    }
    beginResetModel();
    endReset();
}

// Reads the rows' shape (and the default columns) afresh and ends the reset begun.
void DBGridModel::endReset()
{
    // Read before the default columns are made, as these depend on shape_.active: a closed data
    // set gets none.
    shape_ = readShape();
    if (!columns_.customized_) {
        QList<QString> names;
        if (::DataSet *ds = DataSet(); ds && shape_.active) {
            for (int i = 0; i < ds->FieldCount(); ++i)
                names << ds->Fields(i).FieldName();
        }
        columns_.setDefaults(names);
    }
    endResetModel();
    emit columnLayoutChanged();
    emit currentRecordChanged();
}

// A change that leaves the rows as they were repaints the current row; any other reads the
// rows again.
void DBGridModel::refresh()
{
    releaseScope();
    if (columnResetOpen_)
        return; // the update of the columns reads the rows at its end
    const Shape now = readShape();
    // Equal counts are not enough. With 5 records and one being inserted there are 6 rows, and 6
    // again once it is posted, but insertRow goes back to -1 and the row numbers map to records
    // differently.
    if (now.active != shape_.active || now.rows != shape_.rows
        || now.insertRow != shape_.insertRow) {
        reload();
        return;
    }
    const Shape before = shape_;
    // Stored before the signals, because views answer them by asking rowCount and headerData,
    // which read shape_.
    shape_ = now;
    // The row indicator changes only where the current row or its state does; it keeps its
    // size, so the view paints it again without laying out its rows.
    const bool moved = before.currentRow != now.currentRow;
    if (moved && before.currentRow >= 0 && before.currentRow < now.rows)
        emit indicatorChanged(before.currentRow);
    if (now.currentRow >= 0) {
        emit dataChanged(index(now.currentRow, 0), index(now.currentRow, columnCount() - 1));
        if (moved || before.state != now.state)
            emit indicatorChanged(now.currentRow);
    }
    emit currentRecordChanged();
}

// A data set that opens or closes tells its new state and at once that its rows changed: the
// rows read at the state are not read a second time.
void DBGridModel::stateChanged()
{
    const bool wasActive = shape_.active;
    refresh();
    // Set after refresh, since a reload within it clears the mark.
    openedOrClosed_ = shape_.active != wasActive;
}

void DBGridModel::dataEvent(DataEvent event, Field *)
{
    // The mark is taken by whatever event comes next, so only a change that follows the opening or
    // closing directly is skipped; a later one reloads as usual.
    if (std::exchange(openedOrClosed_, false) && event == DataEvent::DataSetChange)
        return;
    if (event == DataEvent::DataSetChange)
        reload();
    else
        refresh();
}

void DBGridModel::columnsChanged(bool layout)
{
    if (columnUpdates_ > 0) {
        if (layout && !columnResetOpen_) {
            beginResetModel();
            columnResetOpen_ = true;
        }
        columnsLookChanged_ = true;
        return;
    }
    if (layout) {
        // The rows are not read again here, as a change of columns leaves the records alone.
        beginResetModel();
        endResetModel();
        emit currentRecordChanged();
    } else if (columnCount() > 0) {
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
    emit columnLayoutChanged();
}

// The end of an update of the columns: one reset when columns came or went (the rows read
// afresh), else one change of the header and the cells.
void DBGridModel::columnsUpdated()
{
    // Both marks are cleared before anything is signalled, so a change made in answer to the
    // signals starts afresh. A reset covers a changed look too.
    const bool lookChanged = std::exchange(columnsLookChanged_, false);
    if (std::exchange(columnResetOpen_, false)) {
        releaseScope();
        endReset();
    } else if (lookChanged) {
        columnsChanged(false);
    }
}

Field *DBGridModel::fieldOf(int column) const
{
    if (column < 0 || column >= columns_.Count())
        return nullptr;
    return columns_[column].field();
}

void DBGridModel::setCellText(int column, const QString &text)
{
    Field *f = fieldOf(column);
    ::DataSet *ds = DataSet();
    if (!f || !ds)
        return;
    // A record already being edited or inserted is written to as it is; only one in browse state
    // must first be put into edit.
    if (ds->State() == DataSetState::Browse)
        ds->EditShown();
    // A column with a pick list takes the entries alone (or their codes).
    const DBGridColumn &c = columns_[column];
    const auto write = [&] {
        f->SetText(c.PickList().isEmpty() ? text : dbui::listEntry(*f, c.PickList(), text));
    };
    // A refusal names the field by the column's title when nothing else names it.
    const QString title = c.TitleCaption().trimmed();
    // A field with a label for its messages keeps it, and without a title there is nothing to
    // lend.
    if (!f->MessageLabel().isEmpty() || title.isEmpty()) {
        write();
        return;
    }
    f->SetDisplayLabel(title);
    // Takes the lent title back even when write throws; the exception goes on to the caller.
    const auto unnamed = qScopeGuard([f] { f->SetDisplayLabel({}); });
    write();
}

bool DBGridModel::cellEditable(const QModelIndex &index) const
{
    if (!editable_ || !shape_.active || !index.isValid())
        return false;
    const DBGridColumn &c = columns_[index.column()];
    const Field *f = c.field();
    // The grid, the column and the field must all allow the edit, and a field of any kind other
    // than Data is refused.
    return f && !c.ReadOnly() && !f->ReadOnly() && f->Kind() == FieldKind::Data;
}

int DBGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shape_.rows;
}

int DBGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns_.Count();
}

QVariant DBGridModel::data(const QModelIndex &index, int role) const
{
    // An index kept from before the last reset may lie past the present rows.
    if (!index.isValid() || !shape_.active || index.row() >= shape_.rows)
        return {};
    const DBGridColumn &c = columns_[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const Field *f = c.field();
        // While the data set's controls are disabled the cell stays empty, and no row is visited
        // for its text.
        if (!f || DataSet()->ControlsDisabled())
            return {};
        try {
            // A field gives the value of one record at a time, so its text has to be read inside
            // withRow, for the row asked for.
            return withRow(index.row(), [f, role] {
                return role == Qt::DisplayRole ? f->DisplayText() : dbui::editText(*f);
            });
        } catch (...) {
            return {}; // a row gone since the rows were last read, or a failing text handler
        }
    }
    case Qt::TextAlignmentRole: {
        // The column's own alignment wins; otherwise numbers stand right and all else left,
        // centred vertically in each case.
        if (c.Alignment())
            return int(*c.Alignment() | Qt::AlignVCenter);
        const Field *f = c.field();
        const bool number = f && f->IsNumeric();
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
        // An empty answer, here and for the text colour and font, lets the view use its own.
        return c.Color().isValid() ? QVariant(c.Color()) : QVariant();
    case Qt::ForegroundRole:
        return c.FontColor().isValid() ? QVariant(c.FontColor()) : QVariant();
    case Qt::FontRole:
        return c.Font() ? QVariant(*c.Font()) : QVariant();
    default:
        return {};
    }
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columns_.Count())
            return {};
        const DBGridColumn &c = columns_[section];
        if (role == Qt::DisplayRole)
            return c.TitleCaption();
        if (role == Qt::TextAlignmentRole)
            return int(c.TitleAlignment() | Qt::AlignVCenter);
        return {};
    }
    // The row indicator's size is the grid's: its header need not measure thousands of rows.
    if (role == Qt::SizeHintRole)
        return rowIndicatorSize_.isValid() ? QVariant(rowIndicatorSize_) : QVariant();
    // The row indicator: the current row, and whether its record is edited or inserted.
    if (role == Qt::DisplayRole && section == shape_.currentRow) {
        // Told from the snapshot, so the sign changes only when refresh or reload has read the new
        // state and signalled it.
        if (shape_.state == DataSetState::Insert)
            return QStringLiteral("*");
        if (shape_.state == DataSetState::Edit)
            return QStringLiteral("I");
        return QStringLiteral("▶");
    }
    if (role == Qt::DisplayRole)
        return QString();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A cell that refuses editing can still be selected, so the user can move onto it.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (cellEditable(index))
        f |= Qt::ItemIsEditable;
    return f;
}
