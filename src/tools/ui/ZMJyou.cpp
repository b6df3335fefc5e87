/*
 * Builds a tree of an estimate's levels from the database, lets nodes be switched between chosen
 * and not chosen, and collects the result on OK. The constructor fills the tree through
 * AddLevelNodes and then applies the choice passed in. Buttons and the space key change nodes
 * through setState, which keeps the stored state and the icon together, and then refresh the count
 * with ShowChosenCount. After construction the three public conditions are written by Button1Click
 * alone, so leaving by Cancel keeps them.
 */
#include "tools/ui/ZMJyou.h"

#include "core/ZMTbl.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"

#include "ui_ZMJyou.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSet>

#include <memory>

namespace {

constexpr int StateRole = Qt::UserRole;

// Finds the buttons by name, the box's own name followed by 0, 1, 2 and so on, and stops at the
// first number missing. For RadioGroup1 these are RadioGroup10, RadioGroup11 and so on. The number
// becomes the id that checkedId() returns in Button1Click, so names and stored values must stay in
// step.
QButtonGroup *radioItems(QGroupBox *box)
{
    auto *group = new QButtonGroup(box);
    for (int n = 0;; ++n) {
        auto *button = box->findChild<QRadioButton *>(box->objectName() + QString::number(n));
        if (!button)
            break;
        group->addButton(button, n);
    }
    return group;
}

// Pictures 0 (chosen: a ticked box) and 1 (not chosen: an empty box) of ImageList1.
QIcon stateImage(bool chosen)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(2, 2, 11, 11);
    if (chosen) {
        p.setPen(QPen(QColor(0, 128, 0), 2));
        p.drawLine(4, 8, 7, 11);
        p.drawLine(7, 11, 12, 4);
    }
    return QIcon(picture);
}

// Gives a table object of its own on the same data, so searching and reading here do not move the
// data module's table. It is returned closed; the caller opens it.
std::unique_ptr<Table> tableLikeFor(const Table &other, const QString &index = QString())
{
    auto table = std::make_unique<Table>();
    table->SetSessionName(other.SessionName());
    table->SetDatabaseName(other.DatabaseName());
    table->SetTableName(other.TableName());
    table->SetIndexName(index);
    return table;
}

} // namespace

TFrmJyou::TFrmJyou(TFrmDbm &dbm, const QString &key, quint8 labourBase, quint8 compositeMode,
                   const QStringList &levels, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrmJyou), LabourBase(labourBase), CompositeMode(compositeMode),
      Levels(levels)
{
    ui->setupUi(this);
    setFixedSize(size());
    labour_ = radioItems(ui->RadioGroup1);
    composite_ = radioItems(ui->RadioGroup2);
    // A value other than 1 selects the first button.
    labour_->button(labourBase == 1 ? 1 : 0)->setChecked(true);
    composite_->button(compositeMode == 1 ? 1 : 0)->setChecked(true);
    ui->SpeedButton1->setIcon(stateImage(true));
    ui->SpeedButton2->setIcon(stateImage(false));
    ui->TreeView1->installEventFilter(this);

    connect(ui->SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(ui->SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(ui->Button4, &QPushButton::clicked, this, [this] { Button4Click(true); });
    connect(ui->Button5, &QPushButton::clicked, this, [this] { Button4Click(false); });
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);

    // The root stands for level 0 and carries the subject.
    QString subject;
    {
        // The inner block ends this table's life before the tree is read. If the key is not found,
        // the subject stays empty.
        auto cover = tableLikeFor(dbm.TblKen);
        cover->Open();
        if (cover->FindKey({key}))
            subject = cover->FieldByName(QStringLiteral("fKMei")).AsString();
    }
    auto *root = new QTreeWidgetItem(ui->TreeView1);
    root->setText(0, QStringLiteral("0  ") + subject);
    setState(root, true);
    // Level 0 counts as visited from the start, so a row leading back to it gets a node but is not
    // entered.
    QSet<int> visited {0};
    AddLevelNodes(dbm, key, 0, root, visited);
    ui->TreeView1->expandAll();
    ui->TreeView1->setCurrentItem(root);
    // An empty list means no restriction. Passing it to MarkChosenLevels would clear all nodes, so
    // they keep the chosen state they were built with.
    if (!levels.isEmpty())
        MarkChosenLevels(levels);
    ShowChosenCount();
}

TFrmJyou::~TFrmJyou()
{
    ui::releaseForm(this, ui);
}

void TFrmJyou::AddLevelNodes(TFrmDbm &dbm, const QString &key, int level, QTreeWidgetItem *parent,
                             QSet<int> &visited)
{
    // The level rows of the level in line order; a level reached twice (a damaged level
    // graph) is not entered again.
    std::vector<std::pair<int, QString>> rows;
    {
        // The rows are collected first and the table is released before the recursion, so nested
        // levels do not each hold one open.
        auto lines = tableLikeFor(dbm.TblMei);
        lines->Open();
        const int code = lines->FieldByName(QStringLiteral("fHinCD")).Index();
        const int name = lines->FieldByName(QStringLiteral("fMei")).Index();
        Table::Reader reader(*lines, {key, level});
        while (reader.next()) {
            bool ok = false;
            const int n = reader.value(code).toString().trimmed().toInt(&ok);
            // A code that reads as 1 to 999 marks a level row; other lines are left out. Three
            // digits are also all that the node text reserves for the number.
            if (ok && n > 0 && n < 1000)
                rows.emplace_back(n, reader.value(name).toString());
        }
    }
    for (const auto &[code, name] : rows) {
        auto *node = new QTreeWidgetItem(parent);
        // Padding to three places fixes where the number ends: level 7 becomes "7", two spaces,
        // then a space and the name. LevelNumberOf relies on this.
        QString text = QString::number(code).leftJustified(3, u' ');
        if (!name.isEmpty())
            text += u' ' + name;
        node->setText(0, text);
        setState(node, true);
        // The node already exists at this point, so a repeated level still appears, but as a leaf.
        // The set is shared by the whole tree, so this also applies to a level reached from two
        // different parents.
        if (!visited.contains(code)) {
            visited.insert(code);
            AddLevelNodes(dbm, key, code, node, visited);
        }
    }
}

bool TFrmJyou::Chosen(const QTreeWidgetItem *node)
{
    // A node whose role was never set also reads as 0, that is, as chosen.
    return node->data(0, StateRole).toInt() == 0;
}

QString TFrmJyou::LevelNumberOf(const QTreeWidgetItem *node)
{
    // The level number is recovered from the displayed text, so changing the text format in
    // AddLevelNodes or of the root breaks the choice. "12" padded and followed by a name gives
    // "12", the root gives "0".
    return node->text(0).left(3).trimmed();
}

void TFrmJyou::setState(QTreeWidgetItem *node, bool chosen)
{
    node->setData(0, StateRole, chosen ? 0 : 1);
    node->setIcon(0, stateImage(chosen));
}

QList<QTreeWidgetItem *> TFrmJyou::nodes() const
{
    QList<QTreeWidgetItem *> out;
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *node) {
        out.append(node);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    for (int i = 0; i < ui->TreeView1->topLevelItemCount(); ++i)
        walk(ui->TreeView1->topLevelItem(i));
    return out;
}

void TFrmJyou::MarkSubtree(QTreeWidgetItem *node, bool chosen)
{
    setState(node, chosen);
    for (int i = 0; i < node->childCount(); ++i)
        MarkSubtree(node->child(i), chosen);
}

void TFrmJyou::MarkChosenLevels(const QStringList &levels)
{
    // Sets unlisted nodes to not chosen as well. A level shown by two nodes gets the same state in
    // both.
    for (QTreeWidgetItem *node : nodes())
        setState(node, levels.contains(LevelNumberOf(node)));
}

void TFrmJyou::ShowChosenCount()
{
    const QList<QTreeWidgetItem *> all = nodes();
    const auto chosen = std::count_if(all.begin(), all.end(), &TFrmJyou::Chosen);
    ui->lSelCnt->setText(chosen == all.size() ? QStringLiteral("全工事項目")
                                              : QString::number(chosen) + QStringLiteral(" 件"));
}

void TFrmJyou::TreeView1KeyPress(int key)
{
    QTreeWidgetItem *node = ui->TreeView1->currentItem();
    if (key != Qt::Key_Space || !node)
        return;
    // The new state is the opposite of the node's own and is given to everything below it, so a
    // mixed subtree becomes uniform.
    MarkSubtree(node, !Chosen(node));
    ShowChosenCount();
}

bool TFrmJyou::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->TreeView1 && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        TreeView1KeyPress(Qt::Key_Space);
        // The key is consumed here, so the tree does not also act on the space bar.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmJyou::SpeedButton1Click()
{
    if (QTreeWidgetItem *node = ui->TreeView1->currentItem())
        MarkSubtree(node, true);
    ShowChosenCount();
}

void TFrmJyou::SpeedButton2Click()
{
    if (QTreeWidgetItem *node = ui->TreeView1->currentItem())
        MarkSubtree(node, false);
    ShowChosenCount();
}

void TFrmJyou::Button4Click(bool choose)
{
    for (QTreeWidgetItem *node : nodes())
        setState(node, choose);
    ShowChosenCount();
}

void TFrmJyou::Button1Click()
{
    // checkedId() is -1 when no button is checked; qMax turns that into 0.
    LabourBase = quint8(qMax(0, labour_->checkedId()));
    CompositeMode = quint8(qMax(0, composite_->checkedId()));
    Levels.clear();
    const QList<QTreeWidgetItem *> all = nodes();
    // One entry per chosen node, even if two nodes carry the same level. That keeps the comparison
    // with the node count below valid.
    for (const QTreeWidgetItem *node : all) {
        if (Chosen(node))
            Levels.append(LevelNumberOf(node));
    }
    // Every level chosen is kept as no choice at all.
    if (Levels.size() == all.size())
        Levels.clear();
    accept();
}
