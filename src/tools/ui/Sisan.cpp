#include "tools/ui/Sisan.h"

#include "core/FieldNumbers.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "core/controls/ZMGrid.h"
#include "core/links/MainWindowHost.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"

#include "ui_Sisan.h"

#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>

#include <functional>

namespace {

void onWorkTable(Table &table)
{
    table.SetSessionName(QStringLiteral("Session0"));
    table.SetDatabaseName(ZMROINI7.toString());
    table.SetTableName(QStringLiteral("Z9meisai.DB"));
}

// Numbers with thousands separators and up to three decimals, nothing for zero or null.
void numberText(Field &field, QString &text, bool)
{
    if (field.IsNull()) {
        text.clear();
        return;
    }
    text = fmt::formatScaledBlankZero(u",#.###", engine::fixedOf(field).raw());
}

struct GridColumn {
    const char *field;
    const char *title;
    int width; // characters
};

constexpr GridColumn Columns[] = {
    {"fGyoNo", "行", 4},
    {"fHinCD", "コード", 7},
    {"fMei", "品名", 40},
    {"fMSu", "数量", 8},
    {"fTani", "単位", 3},
    {"fMTan", "単価（前）", 11},
    {"fNewMTan", "単価（後）", 11},
    {"fKin", "金額（前）", 11},
    {"fNewKin", "金額（後）", 11},
    {"fMGen", "原価（前）", 11},
    {"fNewMGen", "原価（後）", 11},
    {"fGen", "原価金額（前）", 11},
    {"fNewGen", "原価金額（後）", 11},
};

bool isNumberField(QLatin1StringView name)
{
    for (const char *n : {"fMSu", "fGSu", "fMTan", "fMGen", "fKin", "fGen", "fNewMTan", "fNewKin",
                          "fNewMGen", "fNewGen"}) {
        if (name == QLatin1StringView(n))
            return true;
    }
    return false;
}

} // namespace

TFrSisan::TFrSisan(const QString &estimateKey, const QString &scratchKey, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrSisan), estimateKey_(estimateKey), scratchKey_(scratchKey)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMaximizeButtonHint);
    ui->TreeView1->setMinimumWidth(60);
    ui->Splitter1->setSizes({169, width() - 169});
    ui->Splitter1->setStretchFactor(1, 1);

    onWorkTable(TblMei8);
    onWorkTable(TblMei7);
    // Wide enough for any amount's text: a cut figure would show other digits.
    for (const char *name : {"fNewMTan", "fNewKin", "fNewMGen", "fNewGen"})
        TblMei7.AddCalcField(QString::fromLatin1(name), FieldType::String, 24);
    TblMei7.OnCalcFields = [this](DataSet &lines) { TblMei7CalcFields(lines); };
    TblMei8.Open();
    TblMei7.Open();
    for (const GridColumn &c : Columns) {
        Field &field = TblMei7.FieldByName(QString::fromLatin1(c.field));
        field.SetDisplayLabel(QString::fromUtf8(c.title));
        field.SetDisplayWidth(c.width);
        if (isNumberField(QLatin1StringView(c.field)))
            field.OnGetText
                = [](Field &f, QString &text, bool display) { numberText(f, text, display); };
    }
    for (const char *name : {"fGSu"})
        TblMei7.FieldByName(QString::fromLatin1(name)).OnGetText
            = [](Field &f, QString &text, bool display) { numberText(f, text, display); };
    DsrMei7.SetDataSet(&TblMei7);
    TZMGrid *grid = ui->MeiGrd1;
    grid->SetReadOnly(true);
    grid->SetOptions(grid->Options() & ~DBGrid::Editing);
    DBGridColumns &columns = grid->Columns();
    columns.Clear();
    for (const GridColumn &c : Columns) {
        DBGridColumn &column = columns.Add();
        column.SetFieldName(QString::fromLatin1(c.field));
        if (isNumberField(QLatin1StringView(c.field)))
            column.SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    grid->SetDataSource(&DsrMei7);

    const Fixed before = coverFigure(estimateKey_, "fKin");
    const Fixed after = coverFigure(scratchKey_, "fKin");
    ui->EdOldKin->SetText(before.toString());
    ui->EdNewKin->SetText(after.toString());
    ui->EdHasu->SetText((after - before).toString());

    connect(ui->TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        ui::guarded([this, node] { TreeView1Change(node); });
    });
    connect(ui->BtDsp, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtDspClick(); }); });
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrSisan::~TFrSisan()
{
    ui->MeiGrd1->SetDataSource(nullptr);
    TblMei7.Close();
    TblMei8.Close();
    ui::releaseForm(this, ui);
}

Fixed TFrSisan::coverFigure(const QString &key, const char *field) const
{
    Table cover;
    cover.SetSessionName(QStringLiteral("Session0"));
    cover.SetDatabaseName(ZMROINI7.toString());
    cover.SetTableName(QStringLiteral("Z9KENMEI.DB"));
    cover.Open();
    return cover.FindKey({key}) ? engine::fixedOf(cover.FieldByName(QString::fromLatin1(field)))
                                : Fixed();
}

void TFrSisan::TblMei7CalcFields(DataSet &lines)
{
    const QVariantList key {scratchKey_, lines.FieldByName(QStringLiteral("fKouNo")).AsInteger(),
                            lines.FieldByName(QStringLiteral("fGyoNo")).AsInteger()};
    if (!TblMei8.FindKey(key))
        return;
    const std::pair<const char *, const char *> pairs[]
        = {{"fNewMTan", "fMTan"}, {"fNewKin", "fKin"}, {"fNewMGen", "fMGen"}, {"fNewGen", "fGen"}};
    for (const auto &[target, source] : pairs) {
        const Field &from = TblMei8.FieldByName(QString::fromLatin1(source));
        if (!from.IsNull())
            lines.FieldByName(QString::fromLatin1(target))
                .SetAsString(engine::fixedOf(from).toString());
    }
}

void TFrSisan::FillPreviewTree(const QString &rootCaption)
{
    QTreeWidget *tree = ui->TreeView1;
    tree->clear();
    auto *root = new QTreeWidgetItem(tree, {rootCaption});
    root->setData(0, Qt::UserRole, 0);
    TFrmDbm::LevelTreeNode levels;
    FrmDbm->FillLevelTree(estimateKey_, levels, 0);
    const std::function<void(QTreeWidgetItem *, const TFrmDbm::LevelTreeNode &)> add
        = [&](QTreeWidgetItem *parent, const TFrmDbm::LevelTreeNode &node) {
              for (const TFrmDbm::LevelTreeNode &child : node.children) {
                  auto *item = new QTreeWidgetItem(parent, {child.text});
                  item->setData(0, Qt::UserRole, child.level);
                  if (MainWindowHost *main = mainWindowHost())
                      item->setIcon(0, main->Image(child.imageIndex));
                  add(item, child);
              }
          };
    add(root, levels);
    tree->expandAll();
}

void TFrSisan::ShowTotals()
{
    const char *field = ShowCost == 0 ? "fKin" : "fGenka";
    const Fixed before = coverFigure(estimateKey_, field);
    const Fixed after = coverFigure(scratchKey_, field);
    ui->EdOldKin->SetText(before.toString());
    ui->EdNewKin->SetText(after.toString());
    ui->EdHasu->SetText((after - before).toString());
    const bool cost = ShowCost != 0;
    const QString beforeCaption
        = cost ? QStringLiteral("原価金額（訂正前）") : QStringLiteral("見積金額（訂正前）");
    ui->Label1->setText(beforeCaption);
    ui->Label4->setText(beforeCaption);
    ui->Label5->setText(cost ? QStringLiteral("原価金額（訂正後）")
                             : QStringLiteral("見積金額（訂正後）"));
    ui->StTan->setText(cost ? QStringLiteral("原価金額") : QStringLiteral("見積金額"));
    ui->StTan->setStyleSheet(
        cost ? QStringLiteral("QLabel { background: #008000; color: #ffffff; }")
             : QStringLiteral("QLabel { background: #0000ff; color: #ffffff; }"));
    DBGridColumns &columns = ui->MeiGrd1->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        DBGridColumn &column = columns[i];
        const QString name = column.FieldName();
        if (name == u"fMTan" || name == u"fKin" || name == u"fNewMTan" || name == u"fNewKin")
            column.SetVisible(!cost);
        else if (name == u"fMGen" || name == u"fGen" || name == u"fNewMGen" || name == u"fNewGen")
            column.SetVisible(cost);
    }
    ui->MeiGrd1->Invalidate();
}

void TFrSisan::ShowPreviewLevel(int level)
{
    DsrMei7.SetEnabled(false);
    struct Enable {
        DataSource &source;
        ~Enable() { source.SetEnabled(true); }
    } enable {DsrMei7};
    ui->LKouNo7->setText(QString::number(level));
    const char *price = ShowCost == 0 ? "fMTan" : "fMGen";
    Fixed before = Fixed::parse(ui->EdOldKin2->GetText().isEmpty() ? QStringLiteral("0")
                                                                   : ui->EdOldKin2->GetText());
    Fixed after = Fixed::parse(ui->EdNewKin2->GetText().isEmpty() ? QStringLiteral("0")
                                                                  : ui->EdNewKin2->GetText());
    if (level != 0) {
        // The level rows of both estimates, by the level's code.
        Table rows;
        onWorkTable(rows);
        rows.SetIndexName(QStringLiteral("MeiIX2"));
        rows.Open();
        if (rows.FindKey({estimateKey_, QString::number(level)})) {
            ui->LKouName7->setText(rows.FieldByName(QStringLiteral("fMei")).AsString());
            before = engine::fixedOf(rows.FieldByName(QString::fromLatin1(price)));
            if (rows.FindKey({scratchKey_, QString::number(level)}))
                after = engine::fixedOf(rows.FieldByName(QString::fromLatin1(price)));
        }
    } else {
        const char *field = ShowCost == 0 ? "fKin" : "fGenka";
        Table cover;
        cover.SetSessionName(QStringLiteral("Session0"));
        cover.SetDatabaseName(ZMROINI7.toString());
        cover.SetTableName(QStringLiteral("Z9KENMEI.DB"));
        cover.Open();
        if (cover.FindKey({estimateKey_})) {
            ui->LKouName7->setText(cover.FieldByName(QStringLiteral("fKMei")).AsString());
            before = engine::fixedOf(cover.FieldByName(QString::fromLatin1(field)));
        }
        if (cover.FindKey({scratchKey_}))
            after = engine::fixedOf(cover.FieldByName(QString::fromLatin1(field)));
    }
    ui->EdOldKin2->SetText(before.toString());
    ui->EdNewKin2->SetText(after.toString());
    ui->EdHasu2->SetText((after - before).toString());
    TblMei7.SetRange({estimateKey_, level}, {estimateKey_, level});
}

void TFrSisan::SelectLevel(int level)
{
    QTreeWidget *tree = ui->TreeView1;
    QTreeWidgetItem *root = tree->topLevelItem(0);
    if (!root)
        return;
    QTreeWidgetItem *chosen = root;
    if (level != 0) {
        for (QTreeWidgetItemIterator it(root); *it; ++it) {
            if (*it != root && (*it)->text(0).left(3).trimmed().toInt() == level) {
                chosen = *it;
                break;
            }
        }
    }
    if (tree->currentItem() == chosen)
        TreeView1Change(chosen);
    else
        tree->setCurrentItem(chosen);
}

void TFrSisan::TreeView1Change(QTreeWidgetItem *node)
{
    if (!node)
        return;
    ui::BusyCursor busy;
    const int level = node->parent() ? node->text(0).left(3).trimmed().toInt() : 0;
    if (ui->LKouNo7->text() != QString::number(level))
        ShowPreviewLevel(level);
}

void TFrSisan::BtDspClick()
{
    ShowCost = 1 - ShowCost;
    ShowTotals();
    ShowPreviewLevel(ui->LKouNo7->text().toInt());
}
