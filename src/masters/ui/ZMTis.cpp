/*
 * Edits customers and their groups in two grids that share one window. A checkable button chooses
 * between the plain list and a master-detail view, and ApplyGroupView closes and reopens the
 * tables to match. Grid focus steers the navigator and the prompt panel, while data events keep
 * the count panel current. The constructor prepares fields, then columns, then saved layouts, and
 * connects the data last. Closing runs through done, which posts pending edits before it stores
 * the view and the layouts.
 */
#include "masters/ui/ZMTis.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "core/controls/ZMGrid.h"
#include "masters/ui/MasterDialogs.h"
#include "platform/db/DbError.h"
#include "platform/sys/SettingsStore.h"
#include "platform/ui/DbGridColumnFile.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "ui_ZMTis.h"

#include <QFile>
#include <QLabel>
#include <QStatusBar>

#include <algorithm>

namespace {

// Built once and shared by field setup, grid columns and prompts, so the three cannot drift apart.
const QList<CodeColumn> &customerColumns()
{
    static const QList<CodeColumn> columns = [] {
        const auto col = [](const char *field, const char *label, const char *hint, ImeMode ime,
                            double min = 0, double max = 0) {
            return CodeColumn(QString::fromLatin1(field), QString::fromUtf8(label),
                              QString::fromUtf8(hint))
                .Range(min, max)
                .Ime(ime);
        };
        const auto H = ImeMode::Hiragana;
        const auto C = ImeMode::Closed;
        QList<CodeColumn> list {
            col("fTeiCD", "コード", "得意先 ｺｰﾄﾞ番号（数字４桁以内 重複はできません。）", C, 1,
                9999),
            col("fTei1", "提出先上段", "提出先名（上）入力（全角３２文字以内）", H),
            col("fTei2", "提出先下段", "提出先名（下）入力（全角３２文字以内）", H),
            col("fAdd1", "住所１", "住所１ 入力（全角３２文字以内）", H),
            col("fAdd2", "住所２", "住所２ 入力（全角３２文字以内）", H),
            col("fTel1", "電話１", "電話１ 入力（半角１５文字以内）", C),
            col("fTel2", "電話２", "電話２ 入力（半角１５文字以内）", C),
            col("fYubin", "郵便番号", "郵便番号 入力（999-9999）", C),
            col("fTRitsu", "単価率", "単価率 入力（０～３００）％", C, 0, 300),
            col("fHasu", "端数処理",
                "単価率 計算時の端数処理（１‥四捨五入／２‥切り捨て／３‥切り上げ）", C, 1, 3),
            col("fCD2", "グループ", "グループ ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）", C, 0,
                999),
        };
        // These indexes count from the list above: 0 is fTeiCD, 8 is fTRitsu and 10 is fCD2.
        // Inserting or moving a column means adjusting them.
        list[0].required = true;
        list[8].width = 40;
        list[10].width = 55;
        return list;
    }();
    return columns;
}

// Codes start at 0 here, and 0 is also what a customer without a group gets on posting. A group
// row with code 0 therefore collects those customers in the group view.
const QList<CodeColumn> &groupColumns()
{
    static const QList<CodeColumn> columns {
        CodeColumn(QStringLiteral("fCD"), QStringLiteral("コード"),
                   QStringLiteral("グループ ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"))
            .Range(0, 999)
            .Required(),
        CodeColumn(QStringLiteral("fMei"), QStringLiteral("名称"),
                   QStringLiteral("グループ名 入力（全角３２文字以内）"))
            .Ime(ImeMode::Hiragana),
    };
    return columns;
}

// The name comparison ignores case. No field, or a field without a column such as fPNo, gives an
// empty text, which columnEntered takes as leaving the prompt alone.
QString hintOf(const QList<CodeColumn> &columns, const Field *field)
{
    if (!field)
        return {};
    for (const CodeColumn &column : columns) {
        if (column.field.compare(field->FieldName(), Qt::CaseInsensitive) == 0)
            return column.hint;
    }
    return {};
}

} // namespace

// The order is fixed by the stored values: an entry's position plus 1 is what fHasu holds.
const QStringList &TFrmTis::HasuEntries()
{
    static const QStringList entries {QStringLiteral("１ 四捨五入"), QStringLiteral("２ 切り捨て"),
                                      QStringLiteral("３ 切り上げ")};
    return entries;
}

// Folder and name are joined as they are, so the folder text has to bring its own trailing
// separator.
QString TFrmTis::LayoutFile(const char *name)
{
    return AliasDir(ZMROINI7.toString()) + QString::fromLatin1(name);
}

TFrmTis::TFrmTis(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmTis)
{
    ui->setupUi(this);
    for (int n = 0; n < 2; ++n) {
        auto *panel = new QLabel(ui->StBar1);
        panel->setObjectName(QStringLiteral("StBar1Panel%1").arg(n));
        panel->setMinimumWidth(n == 0 ? 497 : 50);
        // The index doubles as the stretch factor: panel 0 keeps its width and panel 1 takes the
        // spare room.
        ui->StBar1->addWidget(panel, n);
        panels_.append(panel);
    }
    ui->Splitter1->setSizes({200, 300});

    for (auto [table, name] : {std::pair {&TblTis, "Z8TIS.DB"}, {&TblGrp, "Z8GRP.DB"}}) {
        table->SetSessionName(QStringLiteral("Session1"));
        table->SetDatabaseName(ZMROTBL7.toString());
        table->SetTableName(QString::fromLatin1(name));
    }
    DsrTis.SetDataSet(&TblTis);
    DsrGrp.SetDataSet(&TblGrp);
    masterdlg::prepareFields(TblTis, customerColumns());
    masterdlg::prepareFields(TblGrp, groupColumns());
    TblTis.FieldByName("fTeiCD").SetDisplayWidth(6);
    TblTis.FieldByName("fYubin").SetEditMask(QStringLiteral("999-9999"));
    // fPNo is not among the customer columns, so its label and range are set by hand.
    TblTis.FieldByName("fPNo").SetDisplayLabel(QStringLiteral("印刷表題No"));
    TblTis.FieldByName("fPNo").SetMinValue(0);
    TblTis.FieldByName("fPNo").SetMaxValue(255);
    TblGrp.FieldByName("fCD").SetDisplayWidth(6);

    // 端数処理 through its entries; an empty text is 1, any other text a whole number.
    Field &hasu = TblTis.FieldByName("fHasu");
    // A stored 2 shows entry 1, "２ 切り捨て". Null or a value outside 1 to 3 shows as empty, which
    // also keeps the index inside the list.
    hasu.OnGetText = [](Field &f, QString &text, bool) {
        const int value = f.AsInteger();
        text = !f.IsNull() && value >= 1 && value <= 3 ? HasuEntries()[value - 1] : QString();
    };
    hasu.OnSetText = [](Field &f, const QString &text) {
        if (text.isEmpty()) {
            f.SetAsInteger(1);
            return;
        }
        // Picking "３ 切り上げ" finds position 2 and stores 3. A typed "3" matches no entry and goes on
        // to SetAsString.
        if (const qsizetype at = HasuEntries().indexOf(text); at >= 0) {
            f.SetAsInteger(int(at) + 1);
            return;
        }
        f.SetAsString(text);
    };
    // Clearing the rate stores 100, the same value a new row starts with, instead of leaving it
    // empty.
    TblTis.FieldByName("fTRitsu").OnSetText = [](Field &f, const QString &text) {
        if (text.isEmpty())
            f.SetAsInteger(100);
        else
            f.SetAsString(text);
    };
    TblTis.OnNewRecord = [](DataSet &ds) { ds.FieldByName("fTRitsu").SetAsInteger(100); };
    // A missing group is stored as 0, so that a posted customer has a group code to be ranged by.
    TblTis.BeforePost = [](DataSet &ds) {
        if (ds.FieldByName("fCD2").IsNull())
            ds.FieldByName("fCD2").SetAsInteger(0);
    };
    TblTis.AfterPost = [this](DataSet &) { ShowCounts(); };
    TblTis.AfterDelete = [this](DataSet &) { ShowCounts(); };
    // Another group selected re-ranges the customers, which they tell as a changed data set.
    connect(&DsrGrp, &DataSource::dataChange, this, [this] { ShowCounts(); });
    connect(&DsrTis, &DataSource::dataEvent, this, [this](DataEvent event, Field *) {
        if (event == DataEvent::DataSetChange)
            ShowCounts();
    });

    for (auto [grid, columns] :
         {std::pair<DBGrid *, const QList<CodeColumn> *> {ui->DBGrd1, &customerColumns()},
          {ui->DBGrd2, &groupColumns()}}) {
        grid->SetOptions(DBGrid::DefaultOptions | DBGrid::AlwaysShowEditor);
        masterdlg::addColumns(*grid, *columns);
    }
    // The designed columns must exist by now, because the layouts are applied to them, and the
    // data sources follow once the columns are final.
    LoadLayouts();
    ui->DBGrd1->SetDataSource(&DsrTis);
    ui->DBGrd2->SetDataSource(&DsrGrp);
    ui->DBNavigator1->SetDataSource(&DsrTis);
    ui->DBNavigator1->SetShowHint(true);
    connect(ui->DBGrd1, &DBGrid::entered, this, [this] { gridEntered(false); });
    connect(ui->DBGrd2, &DBGrid::entered, this, [this] { gridEntered(true); });
    connect(ui->DBGrd1, &DBGrid::colEnter, this, [this] { columnEntered(false); });
    connect(ui->DBGrd2, &DBGrid::colEnter, this, [this] { columnEntered(true); });
    // Switching the view reopens tables and can throw. The guard catches that here, since an
    // exception must not escape from a slot into Qt's event loop.
    connect(ui->SpGrp1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { SpGrp1Click(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(ui->Button1, &QPushButton::clicked, this, &QDialog::reject);

    // setChecked does not emit clicked, so the view has to be applied explicitly below.
    ui->SpGrp1->setChecked(SettingsStore().readBool(QStringLiteral("GrpFlg"), false));
    ApplyGroupView();
    ShowCounts();
    masterdlg::centreOnScreen(*this);
}

TFrmTis::~TFrmTis()
{
    // This runs while the tables and data sources still exist, as members are destroyed after the
    // destructor body.
    ui::detachChildren(this);
}

// The saved column layouts replace the designed columns, keeping their lists and input
// methods (gridcolumns::load).
void TFrmTis::LoadLayouts()
{
    DBGridColumns &customers = ui->DBGrd1->Columns();
    // The pick list is set before loading, because loading carries over the lists the columns
    // already have.
    if (const int hasu = customers.IndexOf(QStringLiteral("fHasu")); hasu >= 0)
        customers[hasu].SetPickList(HasuEntries());
    // Without a work folder the designed columns stay in use.
    if (AliasDir(ZMROINI7.toString()).isEmpty())
        return;
    gridcolumns::load(ui->DBGrd1->Columns(), LayoutFile("h1tiscol.dat"));
    gridcolumns::load(ui->DBGrd2->Columns(), LayoutFile("h1grpcol.dat"));
}

void TFrmTis::SaveLayouts()
{
    if (AliasDir(ZMROINI7.toString()).isEmpty())
        return;
    gridcolumns::save(ui->DBGrd1->Columns(), LayoutFile("h1tiscol.dat"));
    gridcolumns::save(ui->DBGrd2->Columns(), LayoutFile("h1grpcol.dat"));
}

bool TFrmTis::GroupView() const
{
    return ui->SpGrp1->isChecked();
}

void TFrmTis::ApplyGroupView()
{
    // Both tables are closed before index and master link change. In the group view the groups
    // open first, so that the customers find a current master row when they open. In the plain
    // view TblGrp stays closed, which is why ShowCounts and done test Active.
    TblTis.Close();
    TblGrp.Close();
    if (GroupView()) {
        TblTis.SetIndexName(QStringLiteral("ix2"));
        TblTis.SetMasterSource(&DsrGrp);
        TblTis.SetMasterFields(QStringLiteral("fCD"));
        TblGrp.Open();
        TblTis.Open();
        ui->Panel2->show();
    } else {
        ui->Panel2->hide();
        TblTis.SetMasterSource(nullptr);
        TblTis.SetMasterFields(QString());
        TblTis.SetIndexName(QString());
        TblTis.Open();
    }
}

void TFrmTis::ShowCounts()
{
    // Events can arrive while ApplyGroupView has the customers closed. The old text then stays
    // until a later call.
    if (!TblTis.Active())
        return;
    if (GroupView() && TblGrp.Active())
        panels_[1]->setText(QStringLiteral("グループ件数 ") + QString::number(TblGrp.RecordCount())
                            + QStringLiteral(" 件／登録件数 ")
                            + QString::number(TblTis.RecordCount()) + QStringLiteral(" 件"));
    else
        panels_[1]->setText(QStringLiteral("登録件数 ") + QString::number(TblTis.RecordCount())
                            + QStringLiteral(" 件"));
}

QString TFrmTis::Prompt() const
{
    return panels_[0]->text();
}

QString TFrmTis::Count() const
{
    return panels_[1]->text();
}

void TFrmTis::SpGrp1Click()
{
    // The button has already toggled when clicked arrives, so GroupView gives the new state.
    ApplyGroupView();
    if (GroupView())
        ui->DBGrd2->setFocus();
    else
        ui->DBGrd1->setFocus();
    ShowCounts();
}

void TFrmTis::gridEntered(bool groups)
{
    // The navigator must follow the focus, or its buttons would act on the table of the other
    // grid. The prompt is refreshed too, because entering a grid need not change its column.
    ui->DBNavigator1->SetDataSource(groups ? &DsrGrp : &DsrTis);
    columnEntered(groups);
}

void TFrmTis::columnEntered(bool groups)
{
    DBGrid *grid = groups ? static_cast<DBGrid *>(ui->DBGrd2) : ui->DBGrd1;
    const QString hint = hintOf(groups ? groupColumns() : customerColumns(), grid->SelectedField());
    if (!hint.isEmpty())
        panels_[0]->setText(hint);
}

void TFrmTis::Button2Click()
{
    // Checked before the removal, since afterwards the file is gone either way.
    const bool customers = QFile::exists(LayoutFile("h1tiscol.dat"));
    QFile::remove(LayoutFile("h1tiscol.dat"));
    QFile::remove(LayoutFile("h1grpcol.dat"));
    if (customers) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("表示を有効にするには一旦画面を閉じてください。"),
                  ui::BoxKind::Warning, ui::Buttons::Ok, this);
        // Without this flag done would save the current columns on closing and so recreate the
        // files just removed.
        LayoutReset = true;
    }
}

// Accepting, rejecting and closing the window all end here, so no way out skips the posting.
void TFrmTis::done(int result)
{
    // An edited row is posted first; a refused post keeps the window open.
    for (Table *table : {&TblTis, &TblGrp}) {
        if (!table->Active())
            continue;
        bool posted = false;
        ui::guarded([&] {
            table->CheckBrowseMode();
            // Reached only when CheckBrowseMode did not throw. Otherwise posted stays false and
            // the return below leaves tables, settings and layouts as they are.
            posted = true;
        });
        if (!posted)
            return;
    }
    TblTis.Close();
    TblGrp.Close();
    if (!LayoutReset) {
        SettingsStore().writeBool(QStringLiteral("GrpFlg"), GroupView());
        SaveLayouts();
    }
    QDialog::done(result);
}
