/*
 * Lists the estimate files of a folder in a grid and hands the chosen ones to the opener.
 * RefreshList starts a FolderWalk, ScanSlice reads it in short slices from the event loop, and
 * found rows wait in pending_ until flushRows gives them to the model. Scanning, Paused and
 * ScanEnded say where the scan stands; at a pause or the end the rows are sorted and the buttons
 * and texts follow. Commands that need a settled list call EndScan, which may sort again, so row
 * numbers taken before it may no longer hold. The dialog counts rows from 1, the model from 0.
 */
#include "files/ui/DirSel3.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "core/controls/NewCtrls.h"
#include "core/controls/myLib50Ui.h"
#include "files/DirSel3Settings.h"
#include "files/SaveLeftovers.h"
#include "files/ui/DirSelB.h"
#include "files/ui/ZMPg7.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"
#include "ui_DirSel3.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace estlist;

// Points to the dialog made last; the destructor clears it only if it still names the dialog being
// destroyed, so an older one going away leaves a newer one's pointer alone.
TFrmHyo3 *FrmHyo3 = nullptr;

namespace {

struct ColumnInfo {
    const char16_t *caption;
    int width;
};

// Columns 1 to 13 (column 0 is the row number, 24 pixels).
constexpr ColumnInfo Columns[] = {
    {u"ファイル名", 180},     {u"見積No.", 80}, {u"工 事 名", 210}, {u"提 出 先（上）", 210},
    {u"提 出 先（下）", 210}, {u"提出日", 70},  {u"担当者", 70},    {u"受区", 32},
    {u"見積区分", 64},        {u"作成日", 70},  {u"修正日", 70},    {u"印刷日", 70},
    {u"フォルダ名", 256},
};
// Cells carry the number column as index 0, the model does not: cell column 3 is model column 2,
// so passing between the two adds or takes off 1.
constexpr int DataColumns = ColumnCount - 1;
constexpr int NumberColumnWidth = 24;
constexpr int RowHeight = 16;

// A slice of the scan ends after this many milliseconds, so that the window answers
// between slices.
constexpr int SliceMilliseconds = 30;

} // namespace

// The rows of the list: the cells of columns 1 to 13 (view columns 0 to 12) and a mark per
// row; the row numbers are the vertical header.
class EstimateListModel : public QAbstractTableModel {
public:
    struct Row {
        ListRow cells;
        bool marked = false;
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : DataColumns;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const Row &row = rows[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return row.cells[size_t(index.column() + 1)];
        case Qt::BackgroundRole:
            if (row.marked)
                return QApplication::palette().brush(QPalette::Highlight);
            return {};
        case Qt::ForegroundRole:
            if (row.marked)
                return QApplication::palette().brush(QPalette::HighlightedText);
            return {};
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::TextAlignmentRole)
            return int(orientation == Qt::Vertical ? Qt::AlignCenter
                                                   : Qt::AlignLeft | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        // The number is the row's present position, so rows are renumbered by themselves after a
        // sort or a deletion.
        if (orientation == Qt::Vertical)
            return section + 1;
        return QString::fromUtf16(Columns[section].caption);
    }

    void clear()
    {
        beginResetModel();
        rows.clear();
        endResetModel();
    }
    void append(std::vector<ListRow> &&cells)
    {
        // An empty batch must stop here: the range announced below would end before it starts.
        // With 3 rows present and 2 arriving, rows 3 to 4 are announced.
        if (cells.empty())
            return;
        beginInsertRows({}, int(rows.size()), int(rows.size() + cells.size()) - 1);
        for (ListRow &c : cells)
            rows.push_back(Row {std::move(c), false});
        endInsertRows();
        cells.clear();
    }
    void remove(int row)
    {
        beginRemoveRows({}, row, row);
        rows.erase(rows.begin() + row);
        endRemoveRows();
    }
    // Keeps the rows at the positions given (ascending), in their order.
    void keepOnly(const std::vector<int> &positions)
    {
        // A reset also drops the view's current cell, so with rows left CurrentRow answers 1 until
        // a cell is chosen again.
        beginResetModel();
        std::vector<Row> kept;
        kept.reserve(positions.size());
        for (int p : positions)
            kept.push_back(std::move(rows[size_t(p)]));
        rows = std::move(kept);
        endResetModel();
    }
    void marksChanged()
    {
        if (!rows.empty())
            emit dataChanged(index(0, 0), index(int(rows.size()) - 1, DataColumns - 1));
    }
    // Rows in a new order: order[i] is the old position of the new row i.
    void reorder(const std::vector<int> &order)
    {
        // A layout change, unlike a reset, lets the view keep its current cell: the persistent
        // indexes are read before the rows move and are mapped to their new rows afterwards. With
        // order {2, 0, 1}, old row 2 becomes row 0, so newPosition is {1, 2, 0}.
        emit layoutAboutToBeChanged();
        const QModelIndexList before = persistentIndexList();
        std::vector<int> newPosition(rows.size());
        std::vector<Row> sorted;
        sorted.reserve(rows.size());
        for (size_t i = 0; i < order.size(); ++i) {
            newPosition[size_t(order[i])] = int(i);
            sorted.push_back(std::move(rows[size_t(order[i])]));
        }
        rows = std::move(sorted);
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &i : before)
            after << index(newPosition[size_t(i.row())], i.column());
        changePersistentIndexList(before, after);
        emit layoutChanged();
    }

    // Open to the dialog, which sets marks here directly and then has to call marksChanged for the
    // view to repaint.
    std::vector<Row> rows;
};

// ---- Creation ------------------------------------------------------------------------

TFrmHyo3::TFrmHyo3(TFrmDbm &dbm, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrmHyo3), dbm_(dbm), model_(new EstimateListModel(this))
{
    ui->setupUi(this);
    FrmHyo3 = this;
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);

    QTableView *grid = ui->StrGrd1;
    grid->setModel(model_);
    grid->verticalHeader()->setDefaultSectionSize(RowHeight);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setMinimumWidth(NumberColumnWidth);
    grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Mouse presses reach a view's viewport, not the view, while keys reach the view itself, hence
    // the three filters.
    grid->verticalHeader()->viewport()->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    grid->installEventFilter(this);
    grid->setCornerButtonEnabled(false);
    grid->horizontalHeader()->setDefaultSectionSize(70);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setSectionsClickable(false);
    auto *corner = new QLabel(QStringLiteral("No."), grid);
    corner->setObjectName(QStringLiteral("LbNo"));
    corner->setAlignment(Qt::AlignCenter);
    for (int c = 1; c <= DataColumns; ++c) {
        auto *button = new QToolButton(grid->horizontalHeader());
        // SpBtnClick reads the column back from this name, so the digits must stay right after the
        // five letters.
        button->setObjectName(QStringLiteral("SpBtn%1").arg(c));
        button->setText(QString::fromUtf16(Columns[c - 1].caption));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(button, &QToolButton::clicked, this, &TFrmHyo3::SpBtnClick);
        headerButtons_ << button;
    }
    // The header buttons are plain child widgets, so they are laid out again after a width change,
    // a new header geometry and a sideways scroll.
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            &TFrmHyo3::placeHeaderButtons);
    connect(grid->horizontalHeader(), &QHeaderView::geometriesChanged, this,
            &TFrmHyo3::placeHeaderButtons);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TFrmHyo3::placeHeaderButtons);

    auto *panel = new QLabel(ui->StatusBar1);
    panel->setObjectName(QStringLiteral("Panel0"));
    ui->StatusBar1->addWidget(panel, 1);
    auto *progress = new QLabel(ui->StatusBar1);
    progress->setObjectName(QStringLiteral("Panel1"));
    progress->setMinimumWidth(160);
    ui->StatusBar1->addPermanentWidget(progress);

    connect(ui->btnOpen, &QPushButton::clicked, this, &TFrmHyo3::btnOpenClick);
    connect(grid, &QTableView::doubleClicked, this, &TFrmHyo3::btnOpenClick);
    connect(ui->btnFolder, &QPushButton::clicked, this, &TFrmHyo3::btnFolderClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TFrmHyo3::btnDeleteClick);
    connect(ui->btnKen, &QPushButton::clicked, this, &TFrmHyo3::btnKenClick);
    connect(ui->btnClear, &QPushButton::clicked, this, &TFrmHyo3::btnClearClick);
    connect(ui->BtnIniHaba, &QPushButton::clicked, this, &TFrmHyo3::SetDefaultWidths);
    // activated comes from a user's choice only. The setCurrentIndex calls in this file move the
    // box without sorting; otherwise a click on a header button would sort twice and come out
    // reversed.
    connect(ui->cbSort, &QComboBox::activated, this, &TFrmHyo3::cbSortChange);
    connect(ui->btnPrt, &QPushButton::clicked, this, &TFrmHyo3::btnPrtClick);
    connect(ui->btnPlay, &QPushButton::clicked, this, &TFrmHyo3::btnPlayClick);
    connect(ui->btnEnd, &QPushButton::clicked, this, &TFrmHyo3::btnEndClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &TFrmHyo3::btnCloseClick);
    connect(ui->eFldName, &QComboBox::activated, this, &TFrmHyo3::eFldNameChange);
    // Leaving the box reports an edit as well; eFldNameChange ignores a folder already listed, so
    // a second report does not scan again.
    connect(ui->eFldName->lineEdit(), &QLineEdit::editingFinished, this, &TFrmHyo3::eFldNameChange);
    ui->eFldName->lineEdit()->installEventFilter(this);
    connect(ui->CbSubFld, &QCheckBox::clicked, this, &TFrmHyo3::CbSubFldClick);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmHyo3::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TFrmHyo3::Button2Click);

    // Defaults go in first because loadSettings returns early or skips values when a file is
    // missing or a value is out of range.
    Kinds = QString::fromLatin1(DefaultKinds);
    SetDefaultWidths();
    ui->cbSort->setCurrentIndex(0);
    loadSettings();
    ShowConditions();
    UpdateButtons();
}

TFrmHyo3::~TFrmHyo3()
{
    // Closing the dialog after this body hides the grid, and its header would still lay out the
    // header buttons of a list already gone.
    ui->StrGrd1->horizontalHeader()->disconnect(this);
    ui->StrGrd1->horizontalScrollBar()->disconnect(this);
    ui::detachChildren(this);
    if (FrmHyo3 == this)
        FrmHyo3 = nullptr;
}

QString TFrmHyo3::settingsPath(const char *file) const
{
    // Empty when AliasDir gives no folder, which the callers take as nothing to read or write. The
    // file name is joined without a separator, so the folder has to end with one.
    const QString work = AliasDir(dbm_, ZMROINI7.toString());
    return work.isEmpty() ? QString() : work + QString::fromLatin1(file);
}

// The history of folders and the choices of the last use. Either file missing or damaged
// leaves the defaults: the list always opens.
void TFrmHyo3::loadSettings()
{
    const QString history = settingsPath(FolderHistoryFile);
    if (!history.isEmpty()) {
        if (const std::optional<QStringList> folders = ReadFolderHistory(history)) {
            ui->eFldName->addItems(*folders);
        } else {
            // Without a readable history the data folder of the INI file becomes its first entry,
            // stored without trailing slashes; a lone "/" stays.
            QString datDir = IniFile(AppFolders::iniFilePath())
                                 .readString(QStringLiteral("Path"), QStringLiteral("DatDir"));
            while (datDir.size() > 1 && datDir.endsWith(u'/'))
                datDir.chop(1);
            if (!datDir.isEmpty()) {
                ui->eFldName->addItem(datDir);
                ui::guarded([&] { WriteFolderHistory(history, {datDir}); });
            }
        }
        ui->eFldName->setCurrentIndex(-1);
    }

    const QString path = settingsPath(ListSettingsFile);
    const std::optional<ListSettings> s = path.isEmpty() ? std::nullopt : ReadListSettings(path);
    if (!s)
        return;
    // Only the combo box is set: pauseScan and finishScan take the column to sort by from it.
    // Column 1 is entry 0.
    if (s->sortColumn >= 1 && s->sortColumn <= DataColumns)
        ui->cbSort->setCurrentIndex(s->sortColumn - 1);
    for (int c = 1; c <= ListSettings::WidthCount; ++c) {
        // A width of 0 would hide its column for good: such a record keeps the default.
        if (const int width = s->widths[size_t(c - 1)]; width > 0)
            SetColumnWidth(c, width);
    }
    Filter = s->filter;
    Kinds = s->kinds();
    ui->CbSubFld->setChecked(s->subfolders);
    FilterOn = s->filtered();
}

void TFrmHyo3::saveSettings()
{
    const QString path = settingsPath(ListSettingsFile);
    if (path.isEmpty())
        return;
    ListSettings s;
    s.sortColumn = SortColumn;
    s.sortReverse = quint8(SortReverse);
    for (int c = 1; c <= ListSettings::WidthCount; ++c)
        s.widths[size_t(c - 1)] = quint16(std::clamp(ColumnWidth(c), 0, 0xffff));
    s.filter = Filter;
    s.currentKinds = Kinds.contains(QLatin1StringView(".zk7"));
    s.olderKinds = Kinds.contains(QLatin1StringView(".zk6"));
    s.subfolders = ui->CbSubFld->isChecked();
    ui::guarded([&] { WriteListSettings(path, s); });
}

void TFrmHyo3::SetDefaultWidths()
{
    for (int c = 1; c <= DataColumns; ++c)
        SetColumnWidth(c, Columns[c - 1].width);
}

int TFrmHyo3::ColumnWidth(int column) const
{
    return ui->StrGrd1->columnWidth(column - 1);
}

QString TFrmHyo3::FolderText() const
{
    return ui->eFldName->currentText();
}

void TFrmHyo3::SetColumnWidth(int column, int width)
{
    // A date column holds a whole date, however wide this system's digits are.
    if (column == ColSubmitted || column == ColCreated || column == ColEdited
        || column == ColPrinted) {
        const QTableView *grid = ui->StrGrd1;
        // The date is rounded up to whole pixels and given the cell's margins. With a focus margin
        // of 2 they are 2 * (2 + 1) + 1 = 7, so a date of 66.2 pixels needs 67 + 7 = 74 and widens
        // a requested 70, while one of 59.3 needs 67 and leaves it.
        const int margins
            = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 1;
        const qreal date
            = QFontMetricsF(grid->font()).horizontalAdvance(QStringLiteral("0000/00/00"));
        width = std::max(width, int(std::ceil(date)) + margins);
    }
    ui->StrGrd1->setColumnWidth(column - 1, width);
}

// ---- Showing and closing -------------------------------------------------------------

void TFrmHyo3::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    placeHeaderButtons();
    // The window is on screen while the first scan reads; an opener that filled the list
    // before showing it keeps what it read.
    if (!started_) {
        // RefreshList sets this flag too, so an opener that called it earlier prevents a second
        // scan here. The call is queued so that it runs once the show event has returned.
        started_ = true;
        QMetaObject::invokeMethod(
            this, [this] { ui::guarded([this] { RefreshList(); }); }, Qt::QueuedConnection);
    }
}

void TFrmHyo3::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeHeaderButtons();
}

void TFrmHyo3::done(int result)
{
    // The scan is ended first so that no queued slice goes on reading after the window has closed.
    EndScan();
    saveSettings();
    QDialog::done(result);
}

// The header buttons lie over their header cells (1 pixel in, 2 pixels narrower) and hide
// while their column is out of view.
void TFrmHyo3::placeHeaderButtons()
{
    QHeaderView *header = ui->StrGrd1->horizontalHeader();
    for (int c = 0; c < headerButtons_.size(); ++c) {
        QToolButton *button = headerButtons_[c];
        const int x = header->sectionViewportPosition(c);
        const int width = header->sectionSize(c);
        // Positions are in viewport coordinates and may be negative. A column 80 wide at -50 still
        // shows 30 pixels and keeps its button; at -80 its right edge is 0 and the button hides.
        if (header->isSectionHidden(c) || x + width <= 0 || x >= header->width()) {
            button->hide();
            continue;
        }
        button->setGeometry(x + 1, 0, std::max(0, width - 2), header->height());
        button->show();
    }
    if (auto *corner = ui->StrGrd1->findChild<QLabel *>(QStringLiteral("LbNo"))) {
        const int frame = ui->StrGrd1->frameWidth();
        corner->setGeometry(frame, frame, ui->StrGrd1->verticalHeader()->width(), header->height());
        corner->raise();
    }
}

// ---- The grid ------------------------------------------------------------------------

int TFrmHyo3::RowCount() const
{
    // Counts the heading as row 0 and is at least 2: 5 files give 6, none gives 2. Loops from 1 to
    // below it therefore see one row of empty cells in an empty list.
    return std::max(2, int(model_->rows.size()) + 1);
}

QString TFrmHyo3::Cell(int column, int row) const
{
    if (row < 1 || row > int(model_->rows.size()) || column < 0 || column >= ColumnCount)
        return {};
    if (column == ColNo)
        return QString::number(row);
    return model_->rows[size_t(row - 1)].cells[size_t(column)];
}

bool TFrmHyo3::Marked(int row) const
{
    return row >= 1 && row <= int(model_->rows.size()) && model_->rows[size_t(row - 1)].marked;
}

int TFrmHyo3::CurrentRow() const
{
    if (model_->rows.empty())
        return 0;
    // 0 means an empty list. With rows but no current cell the view answers row -1, which becomes
    // row 1.
    return std::max(0, ui->StrGrd1->currentIndex().row()) + 1;
}

void TFrmHyo3::SetCurrentRow(int row)
{
    if (row < 1 || row > int(model_->rows.size()))
        return;
    const int column = std::max(0, ui->StrGrd1->currentIndex().column());
    ui->StrGrd1->setCurrentIndex(model_->index(row - 1, column));
}

void TFrmHyo3::PressRowMark(int row, Qt::KeyboardModifiers modifiers)
{
    std::vector<EstimateListModel::Row> &rows = model_->rows;
    // Row 0, or one past the end, means a press outside the row numbers: it clears the marks and
    // the anchor, so that a following Shift press marks a single row.
    if (row < 1 || row > int(rows.size())) {
        for (auto &r : rows)
            r.marked = false;
        anchor_ = 0;
        model_->marksChanged();
        return;
    }
    // Shift adds the rows between the anchor and this one without clearing others, and the anchor
    // then moves here. After a press on 3, Shift on 6 marks 3 to 6, and Shift on 8 adds 7 and 8.
    if (modifiers.testFlag(Qt::ShiftModifier) && anchor_ >= 1 && anchor_ <= int(rows.size())) {
        for (int r = std::min(anchor_, row); r <= std::max(anchor_, row); ++r)
            rows[size_t(r - 1)].marked = true;
    } else {
        if (!modifiers.testFlag(Qt::ControlModifier)) {
            for (auto &r : rows)
                r.marked = false;
        }
        rows[size_t(row - 1)].marked = true;
    }
    SetCurrentRow(row);
    anchor_ = row;
    model_->marksChanged();
}

bool TFrmHyo3::eventFilter(QObject *watched, QEvent *event)
{
    QTableView *grid = ui->StrGrd1;
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (watched == grid->verticalHeader()->viewport()) {
            // Below the last row the section is -1, which arrives in PressRowMark as row 0 and
            // clears the marks.
            const int section = grid->verticalHeader()->logicalIndexAt(mouse->position().toPoint());
            PressRowMark(section + 1, mouse->modifiers());
            return true;
        }
        // A press in the cells clears the marks but goes on to the grid, which still moves its
        // current cell; a double click therefore opens the one row under it.
        if (watched == grid->viewport())
            PressRowMark(0, mouse->modifiers());
    } else if (event->type() == QEvent::KeyPress && watched == ui->eFldName->lineEdit()) {
        // Enter in the folder box takes the folder; it must not reach the default button.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            eFldNameChange();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress && watched == grid) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is masked out so that Ctrl+Del works from the numeric keypad too; any
        // further modifier rules the command out.
        if (key->key() == Qt::Key_Delete
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            btnDeleteClick();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && ui::plainKey(*key)) {
            btnOpenClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Sorts the rows by the texts of one column with the locale's comparison, without regard to
// case; a repeated sort of the same column runs the other way. Marks move with their rows,
// and the current row stays on its file.
void TFrmHyo3::SortByColumn(int column)
{
    std::vector<EstimateListModel::Row> &rows = model_->rows;
    // The direction is settled before SortReverse changes. First sort of a column: ascending,
    // SortReverse 1; second: descending, SortReverse 0; third: ascending again.
    const bool reverse = column == SortColumn && SortReverse == 1;
    SortReverse = column == SortColumn ? SortReverse ^ 1 : 1;
    SortColumn = column;
    if (rows.size() < 2 || column < 1 || column > DataColumns)
        return;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(rows.size());
    for (const auto &r : rows)
        keys.push_back(collator.sortKey(r.cells[size_t(column)]));
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Positions are sorted, not rows, and equal texts keep their order; a descending run reverses
    // the whole result, equal texts included.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    if (reverse)
        std::reverse(order.begin(), order.end());
    model_->reorder(order);
}

void TFrmHyo3::SpBtnClick()
{
    const QString name = sender()->objectName();
    // "SpBtn12" without its first five letters is column 12, entry 11 of the combo box.
    const int column = name.mid(5).toInt();
    SortByColumn(column);
    ui->cbSort->setCurrentIndex(column - 1);
}

void TFrmHyo3::cbSortChange(int index)
{
    // Entry 0 is column 1. Choosing the entry already shown sorts again, the other way round.
    SortByColumn(index + 1);
}

// ---- Scanning ------------------------------------------------------------------------

// An estimate whose name an interrupted save of an earlier version of the program left
// empty is brought back from its copy under a "~=" name once the user agrees; a copy still
// changing is not offered. Nothing else under a "~=" name is touched: another user's save may
// be writing it.
void TFrmHyo3::offerSaveLeftovers()
{
    if (BackupMode)
        return;
    for (const zmio::SaveLeftovers &leftovers : zmio::FindSaveLeftovers(Folder)) {
        ui::setBusyCursor(false);
        if (ui::alert(ui::Beep::Information, zmio::RestoreLeftoverQuestion(leftovers),
                      ui::BoxKind::Confirmation, ui::Buttons::YesNo, this)
                == ui::Answer::Yes
            && !zmio::RestoreSaveLeftover(leftovers))
            ui::alert(ui::Beep::Information, zmio::RestoreLeftoverFailure(leftovers),
                      ui::BoxKind::Error, ui::Buttons::Ok, this);
    }
}

void TFrmHyo3::RefreshList()
{
    // Comes before the walk is made, so that an estimate brought back here can be listed by this
    // scan.
    offerSaveLeftovers();
    started_ = true;
    // An unfinished earlier scan is dropped with its waiting rows; a slice still queued for it
    // then reads the new walk.
    walk_.reset();
    pending_.clear();
    ReadCount = 0;
    RowTotal = 0;
    ScanEnded = false;
    Paused = false;
    Scanning = true;
    ui::setBusyCursor(true);
    while (Folder.size() > 1 && Folder.endsWith(u'/'))
        Folder.chop(1);
    ui->eFldName->setEditText(Folder);
    model_->clear();
    anchor_ = 0;
    ListRules rules;
    rules.kinds = Kinds;
    rules.backupMode = BackupMode;
    // The filter counts only while FilterOn is set; the text searches are not among the rules, so
    // rows they removed can come back with a rescan.
    if (FilterOn)
        rules.filter = Filter;
    walk_ = std::make_unique<FolderWalk>(Folder, ui->CbSubFld->isChecked(), std::move(rules));
    Folder = walk_->folder();
    UpdateButtons();
    ShowConditions();
    showProgress();
    scheduleSlice();
}

void TFrmHyo3::RunScan()
{
    // Runs the scan to its end or pause without returning to the event loop. Slices still queue a
    // successor; at most one waits, and it returns at once when it finds the scan over or paused.
    while (Scanning && !Paused)
        ScanSlice();
}

void TFrmHyo3::scheduleSlice()
{
    // At most one slice is queued, so pressing the resume button twice or scanning again does not
    // start a second chain of slices.
    if (slicePending_)
        return;
    slicePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the slice runs, as the slice queues its successor itself; left set,
            // the scan would stop after one slice.
            slicePending_ = false;
            ScanSlice();
        },
        Qt::QueuedConnection);
}

// Reads entries for a short while, then lets the window's events run before the next
// slice. A file that cannot be read ends the scan with its message; the rows listed so far
// stay.
void TFrmHyo3::ScanSlice()
{
    // A slice may be run after the scan was paused or ended, since queued calls are not taken
    // back.
    if (!Scanning || Paused || ScanEnded || !walk_)
        return;
    QElapsedTimer clock;
    clock.start();
    try {
        // The clock is read between entries, so one slow file can stretch a slice; entries that
        // are not listed use up its time as well.
        while (clock.elapsed() < SliceMilliseconds) {
            ListRow row;
            const FolderWalk::Step step = walk_->next(&row);
            if (step == FolderWalk::Step::Done) {
                finishScan();
                return;
            }
            if (step != FolderWalk::Step::Listed)
                continue;
            pending_.push_back(std::move(row));
            ++ReadCount;
            ++RowTotal;
            // ReadCount counts since the start or the last resume, RowTotal over the whole scan; a
            // MaxCount of 0 sets no limit. With MaxCount 100 the scan pauses at 100 rows, and
            // after a resume at 200.
            if (MaxCount > 0 && ReadCount >= MaxCount) {
                pauseScan();
                return;
            }
        }
    } catch (...) {
        // The scan is ended before the message appears, so the buttons and the rows read so far
        // are in order behind the box.
        finishScan();
        ui::ErrorHandler::show(std::current_exception());
        return;
    }
    flushRows();
    showProgress();
    scheduleSlice();
}

void TFrmHyo3::flushRows()
{
    model_->append(std::move(pending_));
    pending_.clear();
    if (!model_->rows.empty()) {
        // Only a grid without a current cell gets one, so later batches leave the user's row
        // alone. Open is enabled during the scan: a listed file need not wait for the rest.
        if (!ui->StrGrd1->currentIndex().isValid())
            ui->StrGrd1->setCurrentIndex(model_->index(0, 0));
        ui->btnOpen->setEnabled(true);
    }
}

void TFrmHyo3::pauseScan()
{
    // Scanning stays set, which tells a pause from an end: btnPlayClick can go on from the same
    // walk, and EndScan still has something to finish.
    Paused = true;
    flushRows();
    // 99 is no column, so SortByColumn takes the next sort as a first one and runs it ascending,
    // whatever direction was used last.
    SortColumn = 99;
    if (model_->rows.size() > 1)
        SortByColumn(ui->cbSort->currentIndex() + 1);
    ui::setBusyCursor(false);
    UpdateButtons();
    ShowConditions();
    showProgress();
}

void TFrmHyo3::btnPlayClick()
{
    if (!Scanning || ScanEnded)
        return;
    // A fresh count allows another MaxCount rows before the next pause. Rows read after this are
    // appended below the sorted ones and sorted with them at the next pause or end.
    ReadCount = 0;
    Paused = false;
    ui::setBusyCursor(true);
    UpdateButtons();
    ShowConditions();
    scheduleSlice();
}

void TFrmHyo3::EndScan()
{
    // Commands and done call this without asking whether a scan runs; a second call finds nothing
    // to do.
    if (ScanEnded && !Scanning)
        return;
    ScanEnded = true;
    if (Scanning)
        finishScan();
    UpdateButtons();
}

void TFrmHyo3::btnEndClick()
{
    EndScan();
}

// The end of a scan, whether the folder is exhausted, a command ended it or a file could
// not be read: the rows are sorted by the chosen column, ascending.
void TFrmHyo3::finishScan()
{
    // Keeps the ending from starting again inside itself, should a step below lead back here.
    if (finishing_)
        return;
    finishing_ = true;
    walk_.reset();
    flushRows();
    if (!model_->rows.empty()) {
        SortColumn = 99;
        if (model_->rows.size() > 1)
            SortByColumn(ui->cbSort->currentIndex() + 1);
    }
    ui::setBusyCursor(false);
    Scanning = false;
    Paused = false;
    // The flags are set before the three refreshes below, which read them.
    ScanEnded = true;
    UpdateButtons();
    ShowConditions();
    showProgress();
    finishing_ = false;
}

void TFrmHyo3::showProgress()
{
    auto *panel = ui->StatusBar1->findChild<QLabel *>(QStringLiteral("Panel1"));
    const int shown = int(model_->rows.size() + pending_.size());
    if (Scanning && !Paused)
        panel->setText(QStringLiteral("読込中… %1件").arg(shown));
    else
        panel->setText(QStringLiteral("%1件").arg(shown));
}

void TFrmHyo3::UpdateButtons()
{
    const bool hasRows = !Cell(ColFile, 1).isEmpty();
    // Folder, search and option controls wait for the end of the scan, so a pause keeps them
    // locked; resume and end are offered just until then.
    for (QWidget *w : std::initializer_list<QWidget *> {ui->btnFolder, ui->btnKen, ui->btnClear,
                                                        ui->eFldName, ui->CbSubFld})
        w->setEnabled(ScanEnded);
    ui->btnPrt->setEnabled(ScanEnded && hasRows);
    ui->btnOpen->setEnabled(hasRows);
    ui->btnPlay->setEnabled(!ScanEnded);
    ui->btnEnd->setEnabled(!ScanEnded);
}

// ---- Conditions ----------------------------------------------------------------------

// The name of a filter code in its master (1 customer, 2 staff, 3 own company); empty when
// the master lacks it.
QString TFrmHyo3::masterName(int which, int code) const
{
    Table &table = which == 1 ? dbm_.TblTis : which == 2 ? dbm_.TblTnt : dbm_.TblSya;
    const char *key = which == 1 ? "fTeiCD" : which == 2 ? "fTanCD" : "fCD";
    if (!table.Active())
        table.Open();
    if (!table.Locate(QString::fromLatin1(key), {code}))
        return {};
    if (which == 1) {
        const QString name = table.FieldByName(QStringLiteral("fTei1")).AsString();
        return name.isEmpty() ? table.FieldByName(QStringLiteral("fTei2")).AsString() : name;
    }
    return table.FieldByName(QString::fromLatin1(which == 2 ? "fTMei" : "fMei1")).AsString();
}

void TFrmHyo3::ShowConditions()
{
    QString text;
    if (FilterOn) {
        static const char16_t *const statuses[] = {u"未定） ", u"受注） ", u"失注） "};
        static const char16_t *const kinds[] = {u"見積） ", u"請求） ", u"その他） "};
        if (Filter.jyuKu >= 1 && Filter.jyuKu <= 3)
            text += QStringLiteral("（受注区分：") + QString::fromUtf16(statuses[Filter.jyuKu - 1]);
        else if (Filter.jyuKu != 0)
            text += QStringLiteral("（受注区分：");
        if (Filter.pHyo >= 1 && Filter.pHyo <= 3)
            text += QStringLiteral("（見積区分：") + QString::fromUtf16(kinds[Filter.pHyo - 1]);
        else if (Filter.pHyo != 0)
            text += QStringLiteral("（見積区分：");
        if (Filter.from != 0) {
            // Dates are numbers whose last four digits are month and day: one ending in 0704 is
            // shown as /7/4, without leading zeros.
            const auto date = [](qint32 v, const char16_t *yearSeparator) {
                return QString::number(v / 10000) + QString::fromUtf16(yearSeparator)
                    + QString::number(v / 100 % 100) + u'/' + QString::number(v % 100);
            };
            text += QStringLiteral("（提出日：") + date(Filter.from, u"/") + QStringLiteral("～")
                + date(Filter.to, u" /") + QStringLiteral("） ");
        }
        const auto named = [&](const char16_t *prefix, int which, int code) {
            if (code == 0)
                return;
            text += QString::fromUtf16(prefix);
            const QString name = masterName(which, code);
            if (!name.isEmpty())
                text += name + QStringLiteral("） ");
        };
        named(u"（提出先：", 1, Filter.teiCD);
        named(u"（担当：", 2, Filter.tanCD);
        named(u"（自社：", 3, Filter.syaCD);
        if (!SubjectSearch.isEmpty())
            text += QStringLiteral("（工事名：") + SubjectSearch + QStringLiteral("）");
        if (!CustomerSearch.isEmpty())
            text += QStringLiteral("（提出先名：") + CustomerSearch + QStringLiteral("）");
        if (Kinds == QLatin1StringView(CurrentKinds))
            text += QStringLiteral("（ﾌｧｲﾙの種類：Ver.7）");
        else if (Kinds == QLatin1StringView(OlderKinds))
            text += QStringLiteral("（ﾌｧｲﾙの種類：Ver.1～6）");
    }
    const QString pause = Paused
        ? QStringLiteral("　１回の読込件数最大%1件(読込再開ボタン…次へ、読込終了ボタン…終了")
              .arg(MaxCount)
        : QString();
    auto *panel = ui->StatusBar1->findChild<QLabel *>(QStringLiteral("Panel0"));
    if (!text.isEmpty()) {
        text += pause;
        panel->setText(text);
        ui->StHyoji1->setText(QStringLiteral("　表示設定中　") + text);
        ui->StHyoji1->setVisible(true);
    } else {
        panel->setText(QStringLiteral("全て表示") + pause);
        ui->StHyoji1->setVisible(false);
    }
}

// ---- Commands ------------------------------------------------------------------------

// Keeps the folder in the history: a folder not yet among the drop-down items goes first.
void TFrmHyo3::updateFolderHistory()
{
    const QString text = ui->eFldName->currentText();
    if (text.isEmpty())
        return;
    QStringList items;
    for (int i = 0; i < ui->eFldName->count(); ++i)
        items << ui->eFldName->itemText(i);
    if (items.contains(text, Qt::CaseInsensitive))
        return;
    const QString path = settingsPath(FolderHistoryFile);
    // The new folder and the first ten entries make at most eleven, so an eleventh old entry drops
    // out. This window's drop-down is not changed; the file is read when the dialog is next made.
    if (!path.isEmpty())
        ui::guarded([&] { WriteFolderHistory(path, QStringList {text} + items.mid(0, 10)); });
}

void TFrmHyo3::btnOpenClick()
{
    const int current = CurrentRow();
    if (current == 0 || Cell(ColFile, current).isEmpty()) {
        ui::beep();
        return;
    }
    // The files are taken now: ending a paused scan sorts the rows again.
    ChosenFiles.clear();
    for (int row = 1; row < RowCount(); ++row) {
        if (Marked(row))
            ChosenFiles << Cell(ColFolder, row) + Cell(ColFile, row);
    }
    // The folder cell has to end with a separator, as the name is put straight behind it.
    // CurrentFile is kept apart because the current row need not be among the marked ones.
    CurrentFile = Cell(ColFolder, current) + Cell(ColFile, current);
    if (ChosenFiles.isEmpty())
        ChosenFiles << CurrentFile;
    updateFolderHistory();
    EndScan();
    accept();
}

void TFrmHyo3::btnCloseClick()
{
    EndScan();
    reject();
}

// A change of folder or of the subfolder option lists every file of the folder again:
// the searches no longer apply.
void TFrmHyo3::rescanAfterChange()
{
    SubjectSearch.clear();
    CustomerSearch.clear();
    ShowConditions();
    RefreshList();
}

void TFrmHyo3::btnFolderClick()
{
    QString path = ui->eFldName->currentText();
    if (!BrowseFolder(this, path))
        return;
    Folder = path;
    rescanAfterChange();
}

void TFrmHyo3::eFldNameChange()
{
    if (!ScanEnded)
        return;
    const auto withSeparator = [](QString s) { return s.endsWith(u'/') ? s : s + u'/'; };
    const QString text = ui->eFldName->currentText();
    // "est" and "est/" name the same folder, so only a real change starts a scan; this also
    // absorbs the repeated signals of one edit.
    if (withSeparator(text) == withSeparator(Folder))
        return;
    Folder = text;
    rescanAfterChange();
}

void TFrmHyo3::CbSubFldClick()
{
    rescanAfterChange();
}

void TFrmHyo3::btnKenClick()
{
    TFrmSibo dialog(dbm_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    FilterOn = true;
    SubjectSearch.clear();
    CustomerSearch.clear();
    ShowConditions();
    RefreshList();
}

void TFrmHyo3::btnClearClick()
{
    EndScan();
    FilterOn = false;
    Filter = {};
    Kinds = QString::fromLatin1(AllKinds);
    SubjectSearch.clear();
    CustomerSearch.clear();
    ShowConditions();
    RefreshList();
}

void TFrmHyo3::btnPrtClick()
{
    // The print dialog is given this window and events keep running while it is open, so the scan
    // is ended first and adds no rows meanwhile.
    EndScan();
    ui::guarded([this] {
        TFrmPg7 dialog(*this, this);
        dialog.exec();
    });
}

// Deletes the current row's file to the trash after the shell's question; marks play no
// part. The row goes only when the file is gone.
void TFrmHyo3::btnDeleteClick()
{
    const int current = CurrentRow();
    if (current == 0 || Cell(ColFile, 1).isEmpty())
        return;
    ui::beep(ui::Beep::Information);
    const QString path = Cell(ColFolder, current) + Cell(ColFile, current);
    TFileOperation operation(this);
    operation.Options = fofAllowUndo | fofFilesOnly;
    const bool aborted = operation.Execute(TFileOperation::FO_DELETE, {path}, {});
    if (!aborted && !QFileInfo::exists(path)) {
        model_->remove(current - 1);
        --RowTotal;
        // Rows below the deleted one have new numbers, so the anchor is given up.
        anchor_ = 0;
    }
    // Ended after the removal, because ending a scan sorts the rows and current could then name
    // another file.
    EndScan();
    UpdateButtons();
    showProgress();
}

void TFrmHyo3::searchRows(bool customer)
{
    const QString caption
        = customer ? QStringLiteral("提出先名検索") : QStringLiteral("工事名検索");
    const QString prompt = customer
        ? QStringLiteral("提出先名上、下に含まれる文字を入力して下さい。")
        : QStringLiteral("工事名に含まれる文字を入力して下さい。");
    QString &last = customer ? CustomerSearch : SubjectSearch;
    const std::optional<QString> text = ui::inputQuery(caption, prompt, last, this);
    if (!text)
        return;
    last = *text;
    // ShowConditions names the searches only while FilterOn is set.
    FilterOn = true;
    // An empty text is contained nowhere: it leaves no row.
    const auto contains = [&](const QString &cell) {
        return !text->isEmpty() && cell.contains(*text, Qt::CaseSensitive);
    };
    // Rows still waiting are searched too. The search works on the rows now in the list, so a
    // subject search followed by a customer search leaves those that match both.
    flushRows();
    std::vector<int> keep;
    for (int r = 0; r < int(model_->rows.size()); ++r) {
        const ListRow &cells = model_->rows[size_t(r)].cells;
        if (customer ? contains(cells[ColCustomer1]) || contains(cells[ColCustomer2])
                     : contains(cells[ColSubject]))
            keep.push_back(r);
    }
    // Reckoned before keepOnly, which changes the size: 50 rows with 8 kept lower RowTotal by 42.
    RowTotal -= int(model_->rows.size() - keep.size());
    model_->keepOnly(keep);
    anchor_ = 0;
    ShowConditions();
    // Ended so that no further rows join the list unsearched.
    EndScan();
    showProgress();
}

void TFrmHyo3::Button1Click()
{
    searchRows(false);
}

void TFrmHyo3::Button2Click()
{
    searchRows(true);
}
