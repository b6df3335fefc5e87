/*
 * Edits the column layout of a grid through two lists: LSrc1 holds the fixed captions and LDis1
 * the chosen ones in display order. A caption's position in SourceCaptions() is the shared key:
 * widths_ and fieldNames_ are both indexed by it, so the three must stay in step. The constructor
 * leaves LDis1 empty, so LoadShownColumns() has to run before the dialog reflects the grid. Until
 * OK only the lists and widths_ change. BtnViewOkClick then builds a full column set in the hidden
 * DBGrid20 and assigns it to the real grid in one step.
 */
#include "masters/ui/HinIni.h"

#include "core/controls/ZMGrid.h"
#include "masters/ui/ZMHin.h"
#include "platform/ui/ChosenList.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"

#include "ui_HinIni.h"

#include <QKeyEvent>
#include <QListWidget>

// Captions are looked up by exact text, so each must be spelled like the grid title with its
// blanks removed, full-width and half-width forms included. Reordering the entries also shifts the
// meaning of the default widths and of fieldNames_.
const QStringList &TFrmHIni::SourceCaptions()
{
    static const QStringList captions {
        QStringLiteral("コード"),    QStringLiteral("品番"),     QStringLiteral("品名"),
        QStringLiteral("数量"),      QStringLiteral("単位"),     QStringLiteral("単価"),
        QStringLiteral("原価"),      QStringLiteral("定価"),     QStringLiteral("歩掛１"),
        QStringLiteral("歩掛２"),    QStringLiteral("歩掛３"),   QStringLiteral("歩掛４"),
        QStringLiteral("歩掛５"),    QStringLiteral("品種"),     QStringLiteral("ｾｯﾄ"),
        QStringLiteral("率１"),      QStringLiteral("率２"),     QStringLiteral("補給率"),
        QStringLiteral("URL"),       QStringLiteral("画像"),     QStringLiteral("地域名"),
        QStringLiteral("外部ｺｰﾄﾞ1"), QStringLiteral("外部ｺｰﾄﾞ2")};
    return captions;
}

// Paired with the captions by position: entry 2 (品名) gets 364 and entry 18 (URL) gets 388.
const std::array<int, TFrmHIni::ColumnCount> &TFrmHIni::DefaultWidths()
{
    static const std::array<int, ColumnCount> widths {46, 100, 364, 50, 40, 50,  50, 50,
                                                      50, 50,  50,  50, 50, 46,  46, 34,
                                                      34, 46,  388, 28, 76, 196, 196};
    return widths;
}

// Without an itemGrid the item master window's grid is used, and if that window does not exist
// either, grid_ stays null. The other methods therefore test grid_ before reading columns.
TFrmHIni::TFrmHIni(QWidget *parent, DBGrid *itemGrid)
    : QDialog(parent), ui(new Ui::TFrmHIni),
      grid_(itemGrid ? itemGrid : (FrmHin ? FrmHin->ItemGrid() : nullptr))
{
    ui->setupUi(this);
    // Never displayed: it only holds the new column set while BtnViewOkClick assembles it, so the
    // real grid is not read and rewritten at the same time.
    DBGrid20 = new DBGrid(this);
    DBGrid20->setObjectName(QStringLiteral("DBGrid20"));
    DBGrid20->hide();
    ui->LSrc1->addItems(SourceCaptions());
    mover_ = new ChosenListMover(ui->LDis1, [this] { LDis1Click(); });
    ui::CharacterFilter::digits(ui->eHaba, [this] { return ui->LDis1->currentItem() != nullptr; });
    // The labelled fields of the item table, in field order, stand for the source entries.
    if (grid_ && grid_->DataSource() && grid_->DataSource()->DataSet()) {
        DataSet &items = *grid_->DataSource()->DataSet();
        // The pairing is purely by position: the first field whose label does not start with "f"
        // answers to コード, the second to 品番, and so on. Inserting, moving or relabelling a field
        // shifts every later pair.
        for (int i = 0; i < items.FieldCount(); ++i) {
            if (!items.Fields(i).DisplayLabel().startsWith(u'f'))
                fieldNames_.append(items.Fields(i).FieldName());
        }
    }
    widths_ = DefaultWidths();

    // Both signals are needed: currentRowChanged covers keyboard moves, while itemClicked covers a
    // click on the row that is already current, which changes no row.
    connect(ui->LSrc1, &QListWidget::itemClicked, this, &TFrmHIni::LSrc1Click);
    connect(ui->LSrc1, &QListWidget::currentRowChanged, this, &TFrmHIni::LSrc1Click);
    connect(ui->LSrc1, &QListWidget::itemDoubleClicked, this, &TFrmHIni::BtnInClick);
    connect(ui->LDis1, &QListWidget::itemClicked, this, &TFrmHIni::LDis1Click);
    connect(ui->LDis1, &QListWidget::currentRowChanged, this, &TFrmHIni::LDis1Click);
    connect(ui->LDis1, &QListWidget::itemDoubleClicked, this, &TFrmHIni::BtnOutClick);
    connect(ui->BtnIn, &QPushButton::clicked, this, &TFrmHIni::BtnInClick);
    connect(ui->BtnOut, &QPushButton::clicked, this, &TFrmHIni::BtnOutClick);
    connect(ui->BtnUp, &QPushButton::clicked, this, &TFrmHIni::BtnUpClick);
    connect(ui->BtnDown, &QPushButton::clicked, this, &TFrmHIni::BtnDownClick);
    connect(ui->BtnRes, &QPushButton::clicked, this, &TFrmHIni::BtnResClick);
    connect(ui->BtnViewOk, &QPushButton::clicked, this, &TFrmHIni::BtnViewOkClick);
    connect(ui->BtnCan, &QPushButton::clicked, this, &QDialog::reject);
    // Fires when the box loses focus or Enter is pressed, and the width is filed under the entry
    // that is current at that moment.
    connect(ui->eHaba, &QLineEdit::editingFinished, this, &TFrmHIni::eHabaExit);
}

TFrmHIni::~TFrmHIni()
{
    ui::releaseForm(this, ui);
}

// Removes ordinary spaces anywhere in the title, not just at the ends, so a title spaced out as "単
// 価" becomes "単価" and is found at position 5. Full-width spaces stay.
QString TFrmHIni::withoutBlanks(QString title)
{
    return title.remove(u' ');
}

void TFrmHIni::LoadShownColumns()
{
    setWindowTitle(QStringLiteral("表示中の品名項目設定"));
    ui->Label2->setText(QStringLiteral("表示する品名項目"));
    ui->LDis1->clear();
    if (grid_) {
        const DBGridColumns &columns = grid_->Columns();
        for (int i = 0; i < columns.Count(); ++i) {
            // Hidden columns are skipped with their widths too, so an entry the user adds later
            // starts from the width already in widths_, on a first load the default one.
            if (!columns[i].Visible())
                continue;
            const QString title = withoutBlanks(columns[i].TitleCaption());
            ui->LDis1->addItem(title);
            const int at = int(SourceCaptions().indexOf(title));
            if (at >= 0 && columns[i].Width() >= 0)
                widths_[size_t(at)] = columns[i].Width();
        }
    }
    repaintSource();
}

QStringList TFrmHIni::ShownCaptions() const
{
    QStringList list;
    for (int i = 0; i < ui->LDis1->count(); ++i)
        list.append(ui->LDis1->item(i)->text());
    return list;
}

// Keeps the chosen list free of duplicates: LSrc1Click and BtnInClick both ask here before an
// entry may be added.
bool TFrmHIni::shown(const QString &caption) const
{
    return !ui->LDis1->findItems(caption, Qt::MatchExactly).isEmpty();
}

// Entries already shown are drawn grey.
void TFrmHIni::repaintSource()
{
    const QColor grey = ui->LSrc1->palette().color(QPalette::Disabled, QPalette::Text);
    const QColor normal = ui->LSrc1->palette().color(QPalette::Text);
    for (int i = 0; i < ui->LSrc1->count(); ++i) {
        QListWidgetItem *item = ui->LSrc1->item(i);
        item->setForeground(shown(item->text()) ? grey : normal);
    }
}

void TFrmHIni::LSrc1Click()
{
    const QListWidgetItem *item = ui->LSrc1->currentItem();
    ui->BtnIn->setEnabled(item && !shown(item->text()));
}

// Also reached by a double-click, which works even while the button is disabled, so the conditions
// of LSrc1Click are tested again here.
void TFrmHIni::BtnInClick()
{
    const QListWidgetItem *item = ui->LSrc1->currentItem();
    if (!item || !ui->BtnIn->isEnabled() || shown(item->text()))
        return;
    ui->LDis1->addItem(item->text());
    // Adding does not change the selection in LSrc1, so LSrc1Click would not run by itself to
    // switch the button off.
    ui->BtnIn->setEnabled(false);
    repaintSource();
}

// コード can't be removed: a double-click on it ends here without effect, just as LDis1Click keeps
// the button disabled for it.
void TFrmHIni::BtnOutClick()
{
    QListWidgetItem *item = ui->LDis1->currentItem();
    if (!item || item->text() == u"コード")
        return;
    // takeItem() hands ownership to the caller, so the item has to be deleted here.
    delete ui->LDis1->takeItem(ui->LDis1->row(item));
    repaintSource();
    // Must follow the removal: taking out the current item can move the current row, and
    // LDis1Click then fills the box and sets the buttons for the neighbour. The empty box does no
    // harm to a stored width, because eHabaExit ignores text that is not a number.
    ui->eHaba->clear();
    ui->BtnOut->setEnabled(false);
}

void TFrmHIni::LDis1Click()
{
    const int row = ui->LDis1->currentRow();
    const QListWidgetItem *item = ui->LDis1->currentItem();
    if (!item) {
        for (QPushButton *b : {ui->BtnOut, ui->BtnUp, ui->BtnDown})
            b->setEnabled(false);
        return;
    }
    int at = int(SourceCaptions().indexOf(item->text()));
    if (at < 0)
        at = 0;
    ui->eHaba->setText(QString::number(widths_[size_t(at)]));
    ui->BtnOut->setEnabled(item->text() != u"コード");
    // The first row cannot go up and the last cannot go down: with 23 entries, Up is off at row 0
    // and Down is off at row 22.
    ui->BtnUp->setEnabled(row > 0);
    ui->BtnDown->setEnabled(row < ui->LDis1->count() - 1);
}

void TFrmHIni::BtnUpClick()
{
    mover_->MoveUp();
}

void TFrmHIni::BtnDownClick()
{
    mover_->MoveDown();
}

// Puts all captions back in their fixed order with the default widths. The grid itself is
// untouched until OK, so cancelling still discards the reset.
void TFrmHIni::BtnResClick()
{
    ui->LDis1->clear();
    ui->LDis1->addItems(SourceCaptions());
    widths_ = DefaultWidths();
    repaintSource();
}

void TFrmHIni::eHabaExit()
{
    const QListWidgetItem *item = ui->LDis1->currentItem();
    bool ok = false;
    const int width = ui->eHaba->text().toInt(&ok);
    if (!item || !ok)
        return; // an empty or broken width leaves the table as it was
    int at = int(SourceCaptions().indexOf(item->text()));
    if (at < 0)
        at = 0;
    // Stored under the caption's source position, not its row in LDis1, so the width survives
    // moving the entry or removing and adding it again. Typing 120 with 品名 selected changes
    // widths_[2] from 364 to 120.
    widths_[size_t(at)] = width;
}

// Works in two passes: the first adds the chosen columns in list order, the second walks the
// grid's own columns, sets visibility and width on those already added and appends the rest
// hidden. With grid columns コード, 品番, 品名 and the choice 品名, コード, the result is 品名, コード, then 品番
// hidden.
void TFrmHIni::BtnViewOkClick()
{
    // Takes over a width still standing in the box, in case no focus change has stored it yet.
    eHabaExit();
    DBGridColumns &target = DBGrid20->Columns();
    target.Clear();
    if (grid_) {
        const DBGridColumns &columns = grid_->Columns();
        for (const QString &caption : ShownCaptions()) {
            const int at = int(SourceCaptions().indexOf(caption));
            // fieldNames_ can be shorter than the caption list, and is empty when the grid had no
            // data set at construction, so the upper bound is tested as well.
            if (at < 0 || at >= fieldNames_.size())
                continue;
            const int index = columns.IndexOf(fieldNames_[at]);
            if (index >= 0)
                target.Add().Assign(columns[index]);
        }
        for (int i = 0; i < columns.Count(); ++i) {
            const int index = target.IndexOf(columns[i].FieldName());
            if (index >= 0) {
                // A column chosen just now may have been hidden in the grid it was copied from.
                target[index].SetVisible(true);
                const int at
                    = int(SourceCaptions().indexOf(withoutBlanks(columns[i].TitleCaption())));
                if (at >= 0)
                    target[index].SetWidth(widths_[size_t(at)]);
            } else {
                DBGridColumn &hidden = target.Add();
                hidden.Assign(columns[i]);
                hidden.SetVisible(false);
            }
        }
    }
    // A null grid_ also ends here, since the target was cleared and nothing was added. This return
    // is what keeps the assignment below from using a null pointer.
    if (target.Count() == 0) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n品名項目の設定に失敗しました。"),
                  ui::BoxKind::Error, ui::Buttons::Ok, this);
        return;
    }
    grid_->Columns().Assign(target);
    accept();
}
