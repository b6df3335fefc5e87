/*
 * Builds a read-only looking table dialog from a set of money figures. The constructor sets up the
 * form and passes the figures once to FormCreate, which turns them into caption and value rows
 * through AmountDisplayRows and then sizes the window around the grid. Nothing is kept afterwards,
 * so other figures need a new dialog.
 */
#include "tools/ui/ZMKin.h"

#include "platform/ui/FormRelease.h"

#include "ui_ZMKin.h"

#include <QHeaderView>
#include <QTableWidgetItem>

namespace {

constexpr int RowHeight = 24;

// Rows 5-12 (the cost categories) and 15-18 (labour) show on green, the others on navy.
bool greenRow(int row)
{
    // Row numbers count from 0 and follow the order of AmountDisplayRows; a row added or moved
    // there shifts the colours unless these bounds change too.
    return (row >= 5 && row <= 12) || (row >= 15 && row <= 18);
}

} // namespace

TFrmKinH::TFrmKinH(const AmountFigures &figures, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrmKinH)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    connect(ui->BtClose, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate(figures);
}

TFrmKinH::~TFrmKinH()
{
    ui::releaseForm(this, ui);
}

void TFrmKinH::FormCreate(const AmountFigures &figures)
{
    const std::vector<AmountDisplayRow> rows = AmountDisplayRows(figures);
    QTableWidget *grid = ui->StrKinH;
    grid->setRowCount(int(rows.size()));
    grid->setColumnWidth(0, 100);
    grid->setColumnWidth(1, 120);
    // Must come before the rows are sized: Qt raises a height below the header's minimum section
    // size to that minimum.
    grid->verticalHeader()->setMinimumSectionSize(RowHeight);
    const QColor face = palette().color(QPalette::Button);
    for (int r = 0; r < int(rows.size()); ++r) {
        grid->setRowHeight(r, RowHeight);
        auto *caption = new QTableWidgetItem(rows[r].caption);
        caption->setBackground(face);
        caption->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        grid->setItem(r, 0, caption);
        auto *value = new QTableWidgetItem(rows[r].value);
        value->setBackground(greenRow(r) ? QColor(Qt::darkGreen) : QColor(0, 0, 128));
        value->setForeground(Qt::white);
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(r, 1, value);
    }
    // The grid shows every row without scrolling; the button sits 8 pixels below it.
    const int frame = 2 * grid->frameWidth();
    // Header lengths are the sums of the section sizes, so ten rows would give 240 pixels plus the
    // frame.
    grid->setGeometry(0, 0, grid->horizontalHeader()->length() + frame,
                      grid->verticalHeader()->length() + frame);
    ui->BtClose->move((grid->width() - ui->BtClose->width()) / 2, grid->height() + 8);
    setFixedSize(grid->width(), grid->height() + 40);
}
