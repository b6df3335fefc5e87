#pragma once

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TFrDbMei;
}

// A maintenance window over one work table of the work folder: every row in an editable
// grid. The table is open while the window is; closing the window closes it.
class TFrDbMei : public QDialog {
    Q_OBJECT
public:
    explicit TFrDbMei(const QString &tableName, QWidget *parent = nullptr);
    ~TFrDbMei() override;

    Table Table1;
    DataSource DataSource1;

    void done(int result) override;

private:
    std::unique_ptr<Ui::TFrDbMei> ui;
};
