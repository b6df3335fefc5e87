#pragma once

#include "platform/ui/DbGridModel.h"

#include <QFont>
#include <QHash>
#include <QPointer>
#include <QRegion>
#include <QSet>
#include <QTableView>

#include <functional>
#include <optional>

class DataSource;
class DBGrid;
class QLineEdit;

// The chosen rows of a grid with multiple selection, as bookmarks in row order. They stay
// with their records while rows come and go; a record that is gone drops out.
class DBGridBookmarks {
public:
    int Count() const { return int(list_.size()); }
    const Bookmark &operator[](int index) const { return list_.at(index); }
    const QList<Bookmark> &Items() const { return list_; }
    bool Find(const Bookmark &bookmark) const { return list_.contains(bookmark); }
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool selected);
    // Chooses the rows of the records firstRecNo to lastRecNo (from 1) beside those chosen,
    // in one step whatever their number: no record moves.
    void SelectRecords(int firstRecNo, int lastRecNo);
    void Clear();

private:
    friend class DBGrid;
    explicit DBGridBookmarks(DBGrid *grid) : grid_(grid) { }

    DBGrid *grid_;
    QList<Bookmark> list_;
};

// How a cell is about to be drawn: invalid colours keep the grid's.
struct DBGridCellStyle {
    QColor background;
    QColor foreground;
    bool bold = false;
};

struct DBGridDrawState {
    bool selected = false; // highlighted: a chosen row, or the focused cell
    bool focused = false; // the current cell of the focused grid
    bool currentRow = false;
};

// The data grid over a data source: a table view whose current row is the data set's current
// record (moving either moves the other), which edits cells in place through the fields' text
// rules (a refused entry shows its error and keeps the editor), posts a changed record when
// the user moves to another row, and with MultiSelect keeps the chosen rows as bookmarks.
// Keys as in the system's grids: Up and Down move the record (Down on the last row appends one
// while editing is allowed), Insert inserts, Ctrl+Delete deletes after asking, Escape drops
// the editor's change and then the record's, Enter and F2 open the cell editor, Tab moves
// between cells; a turn of the mouse wheel moves one row per notch.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    enum Option : unsigned {
        Editing = 0x1,
        AlwaysShowEditor = 0x2,
        Titles = 0x4,
        Indicator = 0x8,
        ColumnResize = 0x10,
        ColLines = 0x20,
        RowLines = 0x40,
        Tabs = 0x80,
        RowSelect = 0x100,
        ConfirmDelete = 0x200,
        CancelOnExit = 0x400,
        MultiSelect = 0x800,
    };
    using OptionSet = unsigned;
    static constexpr OptionSet DefaultOptions = Editing | Titles | Indicator | ColumnResize
        | ColLines | RowLines | Tabs | ConfirmDelete | CancelOnExit;

    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    ::DataSource *DataSource() const { return model_->DataSource(); }
    void SetDataSource(::DataSource *source);
    DBGridColumns &Columns() const { return model_->Columns(); }
    DBGridModel *gridModel() const { return model_; }
    OptionSet Options() const { return options_; }
    void SetOptions(OptionSet options);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    QFont TitleFont() const;
    void SetTitleFont(const QFont &font);

    // The current column (as the grid orders its columns) and its field.
    int SelectedIndex() const;
    void SetSelectedIndex(int column);
    Field *SelectedField() const;
    void SetSelectedField(const QString &fieldName);
    DBGridBookmarks &SelectedRows() { return bookmarks_; }

    // The cell editor while a cell is edited, else null.
    QLineEdit *InplaceEditor() const;
    bool EditorMode() const { return editor_ != nullptr; }
    void SetEditorMode(bool on);

    // Paints again, asking OnDrawColumnCell afresh (after the window changed what it draws).
    void Invalidate();
    // Paints again only the cells shown whose text is no longer the text they were painted
    // with: after values changed and nothing else that the cells are drawn by.
    void InvalidateChangedText();
    // The same over the rows given alone (those shown among them): the others are taken as
    // painted with their text (the caller knows which records changed).
    void InvalidateChangedText(const QList<int> &rows);
    // Opens the cell editor on the cell of the current row; a cell that cannot be edited, or
    // one already edited, is left as it is.
    void edit(const QModelIndex &index);

    // Called first for every key pressed in the grid or its cell editor; setting the key to 0
    // consumes it.
    std::function<void(int &key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
    // Called for each cell drawn, with the data set's fields showing the cell's row; it may
    // change the colours and weight the cell is drawn with. It must not move the data set.
    std::function<void(const DBGridColumn &column, int columnIndex, const DBGridDrawState &state,
                       DBGridCellStyle &style)>
        OnDrawColumnCell;

signals:
    void colEnter(); // another column became current
    void colExit(); // the current column is about to change
    void entered(); // the focus came into the grid (or its editor)
    void exited(); // the focus left the grid
    void editButtonClick(); // the "…" button of the cell editor

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class DBGridBookmarks;
    friend class DBGridSelectionModel;
    friend class DBGridDelegate;

    DataSet *dataSet() const;
    QModelIndex gateCurrentChange(const QModelIndex &to);
    bool finishEditing();
    void dropEditor(QAbstractItemDelegate::EndEditHint hint);
    void forgetReportedKey();
    bool writeEditor();
    void refusePaste(const QString &message);
    void editorCreated(QWidget *editor, QLineEdit *line);
    void editorEdited();
    bool keyDownHook(QKeyEvent *event);
    bool editorKey(QKeyEvent *event);
    void syncCurrent();
    void applyColumnLayout();
    bool currentColumnRefusesInputMethod() const;
    void applyInputMethod();
    void restoreSelection();
    void noteChosenRows();
    void focusMoved(QWidget *from, QWidget *to);
    bool contains(const QWidget *widget) const;
    void moveRows(int delta);
    bool runAction(const std::function<void(DataSet &)> &action);
    bool cellEditing() const;
    // How a cell was drawn: its text, the state it was drawn in, its colours and weight.
    struct CellLook {
        QString text;
        int state = 0;
        QColor background;
        QColor pen;
        QColor highlight;
        bool bold = false;
        bool operator==(const CellLook &) const = default;
    };
    void notePaintedLook(const QModelIndex &index, const QRect &cell, const CellLook &look);
    CellLook lookNow(const QModelIndex &index) const;
    void repaintChangedRows();
    void updateCellsUnlike(
        const QList<int> &rows,
        const std::function<bool(const QModelIndex &cell, const CellLook &painted)> &unlike);

    DBGridModel *model_;
    DBGridBookmarks bookmarks_;
    OptionSet options_ = DefaultOptions;
    bool readOnly_ = false;
    QPointer<QWidget> editor_;
    QPointer<QLineEdit> editorLine_;
    bool editorModified_ = false;
    const QWidget *startingEditor_ = nullptr; // its first change is putting its record into edit
    int editsRefused_ = 0; // edits the editor's changes could not start, counted
    bool commitFailed_ = false;
    bool showingError_ = false;
    bool refusalShown_ = false;
    bool gating_ = false;
    bool syncing_ = false;
    bool pendingSync_ = false;
    bool restoring_ = false;
    bool moveRefused_ = false;
    bool applyingLayout_ = false;
    // The widths of the texts the layout measured, in the font they were measured in: the
    // layout runs at every reload of the rows, and shaping every caption each time would
    // cost more than reading the rows.
    QFont measuredFont_;
    QHash<QString, int> measuredWidths_;
    bool writing_ = false; // the editor's text is being written into its field
    bool focusInside_ = false; // the last focus within the grid's own window was the grid's
    int wheelRemainder_ = 0;
    // The key event OnKeyDown was told of while it passes from the editor to the grid.
    const QKeyEvent *reportedKey_ = nullptr;
    QMetaObject::Connection updateDataLink_;
    // By row, how each cell was last painted (none before it was painted whole).
    QHash<int, QList<std::optional<CellLook>>> paintedLooks_;
    // Rows whose values changed, compared with how they were painted once the change is done.
    QSet<int> changedRows_;
    QRegion paintRegion_; // while painting: the region painted
};
