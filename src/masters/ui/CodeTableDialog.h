#pragma once

#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "platform/ui/DbGridModel.h"

#include <QDialog>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>

class DBNavigator;
class QLabel;
class QPushButton;
class QStatusBar;
class TZMGrid;

namespace Ui {
class TFrmCodeTable;
}

// One column of a code-table dialog: the field it shows, the field's label (also the grid's
// title unless title is given), the prompt shown in the status bar while the column is
// entered (empty: the panel keeps its text), the field's rules and the column's look.
struct CodeColumn {
    CodeColumn(const QString &field, const QString &label, const QString &hint = {})
        : field(field), label(label), hint(hint)
    { }
    CodeColumn &Range(double min, double max)
    {
        minValue = min;
        maxValue = max;
        return *this;
    }
    CodeColumn &Required()
    {
        required = true;
        return *this;
    }
    CodeColumn &Ime(ImeMode mode)
    {
        ime = mode;
        return *this;
    }
    CodeColumn &Width(int pixels)
    {
        width = pixels;
        return *this;
    }
    CodeColumn &Title(const QString &text, Qt::Alignment alignment = Qt::AlignLeft)
    {
        title = text;
        titleAlignment = alignment;
        return *this;
    }

    QString field;
    QString label;
    QString hint;
    ImeMode ime = ImeMode::Closed;
    int width = -1;
    double minValue = 0; // both 0: no range
    double maxValue = 0;
    bool required = false;
    QString title;
    Qt::Alignment titleAlignment = Qt::AlignLeft;
};

// What makes one code master's dialog: its form name and caption, its table in the
// code-master folder, its columns, where it shows the count and its size.
struct CodeTableSpec {
    enum CountPlace { CountLabel, CountPanel };

    QString formName; // objectName of the dialog ("FrmKom")
    QString caption;
    QString tableName;
    // Where the table lies: the code masters unless another is given.
    QString sessionName = QStringLiteral("Session1");
    QString databaseName = QStringLiteral("ZMROTBL7");
    QList<CodeColumn> columns;
    CountPlace countPlace = CountPanel; // CountLabel: Label1 above the grid
    int promptPanel = 0; // status panel of the column prompts
    int countPanel = 1; // status panel of the count (CountPanel)
    int panelCount = 2;
    QSize clientSize {466, 373};
    bool sizeable = false;
    QString closeCaption = QStringLiteral("閉じる");
    QString navigatorName = QStringLiteral("DBNavigator1");
};

// The dialog every simple code master shares: an editing grid DBGrd1 over the master's
// table, a record navigator, a close button and a status bar whose prompt panel follows the
// entered column and whose count ("登録件数 n 件") follows every post and delete. The
// masters that assign a row to the estimate being edited (print headers, condition names)
// switch it to pick mode: whole-row choice with OK and ｷｬﾝｾﾙ.
class TFrmCodeTable : public QDialog {
    Q_OBJECT
protected:
    // Declared before the tables and data sources, so that it outlives them: what their going
    // still tells the window finds its form.
    std::unique_ptr<Ui::TFrmCodeTable> ui;

private:
    QList<QLabel *> panels_;

public:
    explicit TFrmCodeTable(const CodeTableSpec &spec, QWidget *parent = nullptr);
    ~TFrmCodeTable() override;

    Table Tbl; // the master's table, on the alias and session the caller names
    DataSource Dsr;

    // Opens the table, writes the count and the prompt of the first column.
    void OpenTable();
    void ShowCount();
    static QString CountText(int count); // "登録件数 n 件"
    QString Prompt() const; // the prompt panel's text
    QString Count() const; // the count as shown

    // Pick mode: the caption given, navigator and status bar hidden (the window shorter by
    // the status bar), the close button hidden, OK and ｷｬﾝｾﾙ shown, rows chosen whole.
    void SetPickMode(const QString &caption);
    bool PickMode() const { return pickMode_; }

    TZMGrid *Grid() const;
    DBNavigator *Navigator() const;
    QLabel *StatusPanel(int panel) const;
    QPushButton *OkButton() const;
    QPushButton *CancelButton() const;
    QPushButton *AutoButton() const;
    QPushButton *CloseButton() const;
    const CodeTableSpec &Spec() const { return spec_; }

    void done(int result) override;

protected:
    // The column became current: its prompt goes to the prompt panel.
    virtual void DBGrd1ColEnter();
    // OK (or a double click on a row) in pick mode: writes the chosen row into the estimate;
    // false keeps the dialog open.
    virtual bool PickRow() { return true; }
    QLayout *gridArea() const; // beside the grid, for a legend
    void setColumnHint(const QString &field, const QString &hint);
    void showPrompt(const QString &text);

private:
    void pickClicked();

    CodeTableSpec spec_;
    bool pickMode_ = false;
};
