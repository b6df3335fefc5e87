// A small window binding a grid, edits, a label, a radio group and a navigator to one table
// of Japanese lines. Run with ZM_DEMO_SECONDS=n (and a real display) it stays on the screen
// for n seconds, to be looked at; otherwise it is built and checked like any test.
#include "DbUiFixture.h"

#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Fonts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

class DbUiDemo : public DbUiTest { };

// The controls share one DataSource and are never refreshed by hand, so the checks near the end
// pass only if a move and a post on the dataset reach each of them through that source.
TEST_F(DbUiDemo, BindsAGridAndEditsToOneTable)
{
    ui::fonts::installSubstitutions();
    // The checks depend on this order: 継手 must be the third record and 仕切弁 the fourth.
    addItems({{1, "鋼管", 1850},
              {2, "ｴﾙﾎﾞ", 320},
              {3, "継手", 410.5},
              {4, "仕切弁", 12800},
              {5, "保温材", 2400},
              {6, "塗装", 950},
              {7, "支持金物", 680},
              {8, "試験", 35000}});
    auto items = table();
    DataSource source;
    source.SetDataSet(items.get());
    items->Open();
    items->FieldByName(QStringLiteral("fCD")).SetDisplayLabel(QStringLiteral("ｺｰﾄﾞ"));
    items->FieldByName(QStringLiteral("fMei")).SetDisplayLabel(QStringLiteral("品　名"));
    // Held as a reference because the grid's draw handler reads this same field later on, so the
    // dataset must keep the field alive for as long as the grid can paint.
    Field &price = items->FieldByName(QStringLiteral("fTanka"));
    price.SetDisplayLabel(QStringLiteral("単　価"));
    // Groups thousands and forces one decimal, so 12800 shows as 12,800.0 in the grid.
    price.SetDisplayFormat(QStringLiteral("#,##0.0"));
    items->FieldByName(QStringLiteral("fKu")).SetDisplayLabel(QStringLiteral("区分"));

    QWidget &form = *window;
    form.setWindowTitle(QStringLiteral("単位設定"));
    form.setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 10));
    auto *layout = new QVBoxLayout(&form);
    auto *fields = new QFormLayout;
    auto *name = new DBEdit(&form);
    name->setObjectName(QStringLiteral("EdMei"));
    name->SetDataSource(&source);
    name->SetDataField(QStringLiteral("fMei"));
    auto *priceEdit = new DBEdit(&form);
    priceEdit->setObjectName(QStringLiteral("EdTanka"));
    priceEdit->SetDataSource(&source);
    priceEdit->SetDataField(QStringLiteral("fTanka"));
    priceEdit->setAlignment(Qt::AlignRight);
    auto *code = new DBText(&form);
    code->setObjectName(QStringLiteral("DBText1"));
    code->SetDataSource(&source);
    code->SetDataField(QStringLiteral("fCD"));
    fields->addRow(QStringLiteral("ｺｰﾄﾞ"), code);
    fields->addRow(QStringLiteral("品名"), name);
    fields->addRow(QStringLiteral("単価"), priceEdit);
    auto *kind = new DBRadioGroup(&form);
    kind->setObjectName(QStringLiteral("RgKu"));
    kind->setTitle(QStringLiteral("区分"));
    kind->SetColumns(3);
    // Captions and the values below pair up by position, so both lists need the same length and
    // order: a stored "1" selects index 0, 材料.
    kind->SetItems({QStringLiteral("材料"), QStringLiteral("労務"), QStringLiteral("経費")});
    kind->SetValues({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    kind->SetDataSource(&source);
    kind->SetDataField(QStringLiteral("fKu"));
    auto *top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addWidget(kind, 1);
    layout->addLayout(top);

    auto *grid = new DBGrid(&form);
    grid->setObjectName(QStringLiteral("DBGrd1"));
    grid->SetDataSource(&source);
    DBGridColumns &columns = grid->Columns();
    // Columns are indexed in the order they are added, and each index used below relies on its
    // Add() having run first. The same order numbers the model's columns, which puts fTanka at 2.
    columns.Add().SetFieldName(QStringLiteral("fCD"));
    columns[0].SetWidth(50);
    columns[0].SetTitleAlignment(Qt::AlignHCenter);
    columns[0].SetColor(QColor(0x80, 0x00, 0x00));
    columns[0].SetFontColor(Qt::white);
    columns.Add().SetFieldName(QStringLiteral("fMei"));
    columns[1].SetWidth(200);
    columns.Add().SetFieldName(QStringLiteral("fTanka"));
    columns[2].SetWidth(110);
    columns[2].SetTitleAlignment(Qt::AlignHCenter);
    columns.Add().SetFieldName(QStringLiteral("fKu"));
    // The handler gets no record, only the column and state, so it relies on the price field
    // giving the value of the row being painted. Prices of 10000 and up turn red and bold, here
    // 12800 and 35000 but not 2400. Selected cells and the fCD column, white on dark red, keep
    // their own colours.
    grid->OnDrawColumnCell = [&price](const DBGridColumn &column, int, const DBGridDrawState &state,
                                      DBGridCellStyle &style) {
        if (!state.selected && column.FieldName() != QStringLiteral("fCD")
            && price.AsFloat() >= 10000) {
            style.foreground = QColor(0xc0, 0x00, 0x00);
            style.bold = true;
        }
    };
    layout->addWidget(grid, 1);

    auto *bottom = new QHBoxLayout;
    auto *nav = new DBNavigator(&form);
    nav->setObjectName(QStringLiteral("DBNavigator1"));
    nav->SetDataSource(&source);
    nav->SetShowHint(true);
    nav->setFixedSize(240, 25);
    bottom->addWidget(nav);
    bottom->addStretch();
    // The count is put into the text once, as 8 here; the label is not bound to the source and
    // won't follow later inserts or deletes.
    bottom->addWidget(
        new QLabel(QStringLiteral("登録件数 %1 件").arg(items->RecordCount()), &form));
    layout->addLayout(bottom);
    form.resize(560, 420);

    // Record numbers start at 1 while grid rows start at 0, so record 3 is expected at row 2.
    items->SetRecNo(3);
    items->Edit();
    items->FieldByName(QStringLiteral("fKu")).SetAsString(QStringLiteral("1"));
    items->Post();

    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(name->text(), QStringLiteral("継手"));
    EXPECT_EQ(code->text(), QStringLiteral("3"));
    EXPECT_EQ(kind->ItemIndex(), 0);
    // Row 3 is 仕切弁, not the current record, so this also checks that the grid formats rows other
    // than the one the edits show.
    EXPECT_EQ(grid->model()->index(3, 2).data().toString(), QStringLiteral("12,800.0"));

    // An unset or non-numeric variable reads as 0, which skips the display. The timer has to be
    // set before exec(), which blocks until quit; a value of 5 gives 5000 ms.
    if (const int seconds = qEnvironmentVariableIntValue("ZM_DEMO_SECONDS"); seconds > 0) {
        form.show();
        grid->setFocus();
        QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
        QApplication::exec();
    }
}

} // namespace
