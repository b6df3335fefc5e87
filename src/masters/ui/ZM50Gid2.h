#pragma once

#include "core/links/GuideLink.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QByteArray>
#include <QColor>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

namespace Ui {
class TFrmGid2;
}
class QTreeWidgetItem;

// The material guide's search: part-number prefix, three strings the part number contains,
// a name text and a unit-price range, taken from the search boxes when 検索開始 runs.
struct GuideSearch {
    QString prefix; // Edit1
    QStringList contains; // Edit2 … Edit4, the empty ones left out
    QString name; // EdMei
    std::optional<double> lowPrice; // Edit5; none: no lower bound
    std::optional<double> highPrice; // Edit6; none: no upper bound

    bool empty() const;
    // Part numbers compare upper-cased (a to z only) and byte-wise in CP932; the prefix
    // admits every part number from the prefix to the prefix followed by bytes 255.
    bool matches(const QString &partNo, const QString &itemName, double price) const;
    // The prefix's upper end (PartNoRangeEnd): the prefix padded with bytes 255 to 64 bytes.
    QByteArray rangeEnd() const;
    // A filter expression, for a case-insensitive filter, that lets through every item the
    // search admits and few others, so that the database narrows the rows before matches()
    // looks at them: the part numbers from the prefix on (by the part-number index) and the
    // names that contain the name; empty when neither is given.
    QString narrowingFilter() const;
};

// One kind of the kind tree: its node text and its children.
struct KindNode {
    QString text; // code, a blank and the name
    std::vector<KindNode> children;
};
// Kinds in query order: a kind in the same hundred as the kind before it becomes a child of
// the last top-level node; any other kind, and every kind 1 to 99, a new top-level node.
std::vector<KindNode> KindTree(const std::vector<std::pair<int, QString>> &kinds);
// The kind query: the items of kind k and the items of kind 0 or of no kind whose
// classification's default kind is k (classes), line by line.
QStringList KindQuerySql(int kind, const QList<int> &classes);
// "＋" and "－": the tile column count one up or down, 1 to 5 round.
int NextColumnCount(int count, int step);

// The material guide "材料 ｶﾞｲﾄﾞ": a stay-on-top tool window beside the estimate window
// that browses the classifications, items and kinds of the item master in use as tiles, a
// grid, a classification view or a kind view, searches items, and writes a picked item's code
// into the active estimate window's current line. It never edits master data.
class TFrmGid2 : public QWidget, public guide::MaterialGuideLink {
    Q_OBJECT
public:
    enum Display { Tiles = 0, Grid = 1, ClassView = 2, KindView = 3 };

    explicit TFrmGid2(QWidget *owner = nullptr);
    ~TFrmGid2() override;

    // ---- guide::MaterialGuideLink ------------------------------------------------------
    void GoToCode(int code) override;
    int LookUpPartNumber(const QString &text) override;
    bool ShowsClassList() const override;
    bool IsShown() const override;
    void ShowWithoutActivating() override;
    void HideGuide() override;
    void FocusList() override;
    void ItemsChanged() override { RefreshItems(); }
    void ClickTiles() override;

    // ---- guide::GuideWindow ------------------------------------------------------------
    QWidget *Window() override { return this; }
    void ApplyLook(const QFont &font, QColor text, QColor background, QColor selectedText) override;
    int ColumnCount() override;
    void CloseList() override; // before the item master in use moves
    void ReopenList() override; // after: the classification list of the new master

    // Reads the open item table and the item queries again.
    void RefreshItems();
    void SetColumnCount(int count) override;
    void FitCodeColumn();
    void FormResize();
    void PickItem();
    void SetDisplay(Display display);
    Display CurrentDisplay() const { return display_; }
    void SelectKindNode(int kind);
    void QueryKind(int kind);
    void SearchStart(); // 検索開始
    void ShowSearch(bool on);
    // "材料 ｶﾞｲﾄﾞ [" + the name of the item master in use + "]".
    void UpdateCaption();

    Table TblHme5; // Z9HIMST.DB
    Table TblGHin; // Z9HINMEI.DB, by code or by part number
    Query QryHin2; // the items of TblHme5's current classification
    Query QryHme1; // the classifications of a default kind
    Query QryHin1; // the items of a kind
    Query QryHsy1; // the kinds
    DataSource DsrGHin; // TblHme5 (classification list) or TblGHin (item list)
    DataSource DsrHme;
    DataSource DsrHin2;
    DataSource DsrHin1;

    QColor SelectedTextColor = Qt::yellow;
    QColor PanelTextColor = Qt::white;
    QByteArray PartNoRangeEnd;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LoadLayouts();
    void SaveLayouts();
    void LoadGridLayout();
    void setUpDataSets();
    void setUpFields();
    void setUpQueries();
    void setUpDisplays();
    void pointAt(DataSet *dataSet); // DsrGHin
    void toCodeOrder();
    void enableSorts(bool on);
    void FillKindTree();
    void TreeView1Change(QTreeWidgetItem *node);
    void SortBy(bool byPartNo);
    void removeSearch();
    void focusMain();
    int currentItemCode(); // of the display shown; 0 none
    QString workFolder() const;

    Ui::TFrmGid2 *ui;
    Display display_ = Tiles;
    GuideSearch search_;
    bool searching_ = false;
    bool searchShown_ = false;
    bool fieldsReady_ = false;
};

// Creates the material guide owned by the main window (hidden, caption set); it registers
// itself as guide::materialGuide().
TFrmGid2 *NewMaterialGuide(QWidget *owner);
// Makes NewMaterialGuide the material guide's maker (before the main window exists).
void InstallMaterialGuideMaker();
