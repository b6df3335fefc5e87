#include "files/ui/DbMei.h"

#include "core/TableCatalog.h"
#include "platform/ui/FormRelease.h"
#include "ui_DbMei.h"

TFrDbMei::TFrDbMei(const QString &tableName, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrDbMei)
{
    ui->setupUi(this);
    Table1.SetSessionName(QStringLiteral("Session0"));
    Table1.SetDatabaseName(ZMROINI7.toString());
    Table1.SetTableName(tableName);
    DataSource1.SetDataSet(&Table1);
    ui->DBGrid1->SetDataSource(&DataSource1);
    Table1.Open();
}

TFrDbMei::~TFrDbMei()
{
    ui::detachChildren(this);
}

void TFrDbMei::done(int result)
{
    // An edited row is posted first, as leaving it in the grid would; a refused post keeps
    // the window open with its error shown.
    if (Table1.Active()) {
        Table1.CheckBrowseMode();
        Table1.Close();
    }
    QDialog::done(result);
}
