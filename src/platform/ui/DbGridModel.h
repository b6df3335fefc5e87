#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class DBGridColumns;
class DBGridModel;

// How the cell editor of a column takes input: the input method left as it is, switched off
// (text typed with plain keys; the user may still open it for words), on (names), or refused
// outright (codes and numbers: the keys always arrive plain). A number column closed or left
// as it is refuses it too.
enum class ImeMode { DontCare, Closed, Hiragana, Disabled };

// One column of a data grid: the field it shows and how. A colour left invalid, a font not
// set and an alignment not set take the grid's (numbers right-aligned).
class DBGridColumn {
public:
    QString FieldName() const { return fieldName_; }
    void SetFieldName(const QString &name);
    Field *field() const; // the field in the grid's data set, or null
    int Width() const { return width_; } // pixels; -1 until set: from the field's display width
    void SetWidth(int pixels);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    QColor Color() const { return color_; } // cell background
    void SetColor(const QColor &color);
    QColor FontColor() const { return fontColor_; }
    void SetFontColor(const QColor &color);
    std::optional<QFont> Font() const { return font_; }
    void SetFont(const QFont &font);
    void ResetFont();
    std::optional<Qt::Alignment> Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment alignment);
    // The title: the field's display label unless a caption is given.
    QString TitleCaption() const;
    void SetTitleCaption(const QString &caption);
    Qt::Alignment TitleAlignment() const { return titleAlignment_; }
    void SetTitleAlignment(Qt::Alignment alignment);
    ::ImeMode ImeMode() const { return imeMode_; }
    void SetImeMode(::ImeMode mode) { imeMode_ = mode; }
    // A "…" button in the cell editor (the grid's editButtonClick) and a drop-down of
    // entries to pick from: a cell with one takes nothing but an entry or its code.
    bool EllipsisButton() const { return ellipsis_; }
    void SetEllipsisButton(bool on) { ellipsis_ = on; }
    QStringList PickList() const { return pickList_; }
    void SetPickList(const QStringList &entries) { pickList_ = entries; }
    // Takes every setting of another column (of this grid or another).
    void Assign(const DBGridColumn &other);

private:
    friend class DBGridColumns;
    explicit DBGridColumn(DBGridColumns *owner) : owner_(owner) { }
    void changed(bool layout);

    DBGridColumns *owner_;
    QString fieldName_;
    int width_ = -1;
    bool visible_ = true;
    bool readOnly_ = false;
    QColor color_;
    QColor fontColor_;
    std::optional<QFont> font_;
    std::optional<Qt::Alignment> alignment_;
    QString titleCaption_;
    Qt::Alignment titleAlignment_ = Qt::AlignLeft;
    ::ImeMode imeMode_ = ::ImeMode::DontCare;
    bool ellipsis_ = false;
    QStringList pickList_;
};

// The columns of a grid in their order. Until a column is added (or after Clear) the grid
// shows one default column per field of its data set.
class DBGridColumns {
public:
    int Count() const { return int(columns_.size()); }
    DBGridColumn &operator[](int index) const { return *columns_.at(index); }
    DBGridColumn &Add();
    DBGridColumn &Insert(int index);
    void Delete(int index);
    void Clear();
    // The columns become copies of another grid's columns.
    void Assign(const DBGridColumns &other);
    int IndexOf(const QString &fieldName) const; // -1 when no column shows the field
    bool Customized() const { return customized_; }
    // Between BeginUpdate and EndUpdate (they nest) the grid hears of the columns' changes
    // once, at the last EndUpdate: setting up many columns lays the grid out once, not once
    // per column and setting. Update does both for a scope.
    void BeginUpdate();
    void EndUpdate();
    class Update {
    public:
        explicit Update(DBGridColumns &columns) : columns_(columns) { columns_.BeginUpdate(); }
        ~Update() { columns_.EndUpdate(); }
        Update(const Update &) = delete;
        Update &operator=(const Update &) = delete;

    private:
        DBGridColumns &columns_;
    };

private:
    friend class DBGridModel;
    friend class DBGridColumn;
    explicit DBGridColumns(DBGridModel *model) : model_(model) { }
    void setDefaults(const QList<QString> &fieldNames);

    DBGridModel *model_;
    std::vector<std::unique_ptr<DBGridColumn>> columns_;
    bool customized_ = false;
};

// The rows of a data set as a table model, in the data set's order under its index, range and
// filter: row r is record r + 1, and while a record is inserted it is the row it is shown at.
// Only the rows asked for are read (the data set shows each through a RecordScope), so a grid
// over many thousands of rows costs no more than the rows on the screen.
class DBGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DBGridModel(QObject *parent = nullptr);
    ~DBGridModel() override;

    ::DataSource *DataSource() const { return source_; }
    void SetDataSource(::DataSource *source);
    ::DataSet *DataSet() const;
    bool Active() const;
    DBGridColumns &Columns() { return columns_; }
    const DBGridColumns &Columns() const { return columns_; }
    // Cells can be edited (the grid's editing option, not read-only).
    void SetEditable(bool editable);
    // The size of every row's indicator, as the grid lays them out.
    void SetRowIndicatorSize(const QSize &size) { rowIndicatorSize_ = size; }

    // The row of the current record; -1 when there is none.
    int currentRow() const { return shape_.currentRow; }
    // The record number of a row for the data set's moves and scopes; 0 for the record
    // being inserted.
    int recNoOfRow(int row) const;
    // The row at which a record number is shown.
    int rowOfRecNo(int recNo) const;
    // Runs f with the data set's fields showing the row.
    template<class F>
    decltype(auto) withRow(int row, F &&f) const;
    // While painting, the record of the row last read stays loaded for the next cells.
    void beginPaint() { holdScope_ = true; }
    void endPaint();

    // Writes an edited cell of the current row through the field's text rules, putting the
    // record into edit first. Throws what the field or the data set throws.
    void setCellText(int column, const QString &text);
    bool cellEditable(const QModelIndex &index) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // The current record changed or the rows were read again: the view follows.
    void currentRecordChanged();
    // Widths or visibility of columns changed.
    void columnLayoutChanged();
    // The row indicator of a row changed (the current row, or its record's state): it is
    // painted again. Told apart from a header change, which makes a view lay out its rows.
    void indicatorChanged(int row);

private:
    friend class DBGridColumns;
    friend class DBGridColumn;
    struct Shape {
        bool active = false;
        int rows = 0;
        int insertRow = -1;
        int currentRow = -1;
        DataSetState state = DataSetState::Inactive;
        friend bool operator==(const Shape &, const Shape &) = default;
    };
    Shape readShape() const;
    void reload();
    void endReset();
    void refresh();
    void stateChanged();
    void dataEvent(DataEvent event, Field *field);
    void releaseScope() const;
    void columnsChanged(bool layout);
    void columnsUpdated();
    Field *fieldOf(int column) const;

    QPointer<::DataSource> source_;
    DBGridColumns columns_;
    bool editable_ = true;
    QSize rowIndicatorSize_;
    bool openedOrClosed_ = false; // the last state change read the rows of an opening or closing
    Shape shape_;
    QList<QMetaObject::Connection> connections_;
    bool holdScope_ = false;
    // While the columns are updated: their changes so far, and whether the reset they call for
    // has begun (it ends at the update's end).
    int columnUpdates_ = 0;
    bool columnsLookChanged_ = false;
    bool columnResetOpen_ = false;
    mutable int scopedRow_ = -1;
    mutable std::optional<DataSet::RecordScope> scope_;
};

template<class F>
decltype(auto) DBGridModel::withRow(int row, F &&f) const
{
    if (row == shape_.currentRow) {
        releaseScope();
        return f();
    }
    if (holdScope_) {
        if (scopedRow_ != row) {
            releaseScope();
            scope_.emplace(*DataSet(), recNoOfRow(row));
            scopedRow_ = row;
        }
        return f();
    }
    DataSet::RecordScope scope(*DataSet(), recNoOfRow(row));
    return f();
}
