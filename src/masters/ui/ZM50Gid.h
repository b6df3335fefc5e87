#pragma once

#include "core/links/GuideLink.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>

class DBCtrlGrid;
class DBGrid;
class QToolBar;
class TFrSearchTis;

namespace Ui {
class TFrmGid;
}

// The code guide: a stay-on-top tool window that lists one code master at a time as tiles of
// code and name (ListKind: 0 customers, 1 staff, 2 remarks, 3 construction-item names,
// 4 units, 5 item kinds, 6 own company, 7 suppliers, 8 line remarks, 9 groups) and hands the
// picked row to the active estimate window, which writes it into the field the list belongs
// to. Customers can be listed in three orders, by group and by a search. The guide reads the
// masters only.
class TFrmGid : public QWidget, public guide::CodeGuideLink {
    Q_OBJECT
    // Declared before the tables and data sources, so that it outlives them: what their going
    // still tells the window finds its form.
    std::unique_ptr<Ui::TFrmGid> ui;

public:
    explicit TFrmGid(QWidget *owner = nullptr);
    ~TFrmGid() override;

    // The guide while it exists, else null.
    static TFrmGid *Instance();

    Query Qry1; // the list shown
    Query Qry2; // the groups
    DataSource DsrQry1;
    DataSource DsrQry2;

    QColor SelectedTextColor = Qt::yellow;
    QColor PanelTextColor = Qt::white;
    int InitialColCount = 1;

    // ---- CodeGuideLink ---------------------------------------------------------------
    int ListKind() const override { return listKind_; }
    void SetListKind(int kind) override { listKind_ = kind; }
    // Switches to the list of ListKind; nothing when that list is shown already.
    void ShowCodeList() override;
    bool IsShown() const override { return isVisible(); }
    void ShowWithoutActivating() override;
    void HideGuide() override { hide(); }
    void FocusTiles() override;
    void GoToListCode(int kind, int code) override;

    // ---- guide::GuideWindow ---------------------------------------------------------
    QWidget *Window() override { return this; }
    void ApplyLook(const QFont &font, QColor text, QColor background, QColor selectedText) override;
    int ColumnCount() override;
    void CloseList() override;
    void ReopenList() override;

    // The list kind the caption names, -1 before the first list.
    int ShownKind() const { return shownKind_; }
    // Reads the list again when it shows that kind (after its master was edited).
    void RefreshList(int kind);

    // Enter or a double click on a tile: the picked row goes to the estimate window.
    void PickCode();
    void FitCodeColumn();
    void FormResize();

    // Customers: the orders of the tool bar, the group list and the search. The search's
    // texts go into the query as parameters, matched as typed ("%" and "_" stand for
    // themselves); an empty text leaves its condition out, and all three empty leave the
    // list as it is.
    void BtSortCDClick();
    void SortByNameClick(int line); // 1 提出先上順, 2 提出先下順
    void BtGrpClick();
    void SearchCustomers(const QString &upper, const QString &lower, const QString &phone);
    // Runs the search dialog (replaced by tests); true when it closed with OK.
    std::function<bool(TFrSearchTis &)> ExecSearch;

    DBCtrlGrid *Tiles() const;
    DBGrid *GroupList() const;
    QToolBar *ToolBar() const;
    QAction *GroupButton() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void runCustomerQuery(const QString &select, const QString &order);
    QVariant currentGroup();
    void groupChanged();
    void ToolButton5Click();
    void focusMainWindow();
    void setMenuCheck(bool checked);

    int listKind_ = 0;
    int shownKind_ = -1;
    QMetaObject::Connection groupLink_;
};

// Creates the code guide owned by the main window on the customer list; the main window
// places it and gives it its look. The program makes it the code guide's maker.
guide::CodeGuideLink *CreateCodeGuide(QWidget *mainWindow);

// After a master dialog closed: the code guide reads its list again when it lists that
// master.
void RefreshCodeGuide(int listKind);
