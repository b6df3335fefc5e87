/*
 * Runs a master-detail window over two tables: TblSet1 shows the items whose fSetFlg is '1', and
 * TblSet2 follows its current row through fCD. The work on rows hangs on the events of TblSet2:
 * the handlers before a change save the row number and the former child, and those after it move
 * the '2' marks and renumber the rows. Renumbering posts through the same table, so renumbering_
 * mutes the post handlers meanwhile. Look-ups in the item master use a table of their own, so they
 * do not move the cursors the grids show.
 */
#include "masters/ui/SetHin.h"

#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "core/controls/ZMGrid.h"
#include "masters/ui/ZMHin.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"

#include "ui_SetHin.h"

#include <QCloseEvent>

#include <vector>

TFrmSet1 *FrmSet1 = nullptr;

namespace {

// The position in this list is the number stored in fKu1, so the order of the entries must stay as
// it is.
const QStringList quantityKinds {QStringLiteral("0 手入力"), QStringLiteral("1 ﾏｽﾀ数量")};

void onItemMaster(Table &table, const char *name)
{
    table.SetSessionName(QStringLiteral("Session2"));
    table.SetDatabaseName(ZMROHIN7.toString());
    table.SetTableName(QString::fromLatin1(name));
}

// Switches the post events of the lower table off and its controls too, for the renumbering.
class Renumbering {
public:
    Renumbering(Table &table, bool &flag) : table_(table), flag_(flag)
    {
        flag_ = true;
        table_.DisableControls();
    }
    // Runs on an exception too, so a post that fails halfway does not leave the grids frozen or
    // the post handlers muted.
    ~Renumbering()
    {
        table_.EnableControls();
        flag_ = false;
    }

private:
    Table &table_;
    bool &flag_;
};

} // namespace

TFrmSet1::TFrmSet1(QWidget *owner) : QWidget(owner, Qt::Window), ui(new Ui::TFrmSet1)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    FrmSet1 = this;
    onItemMaster(TblSet1, "Z9HINMEI.DB");
    onItemMaster(TblSet2, "Z9HINSET.DB");
    // Children carry '2' in fSetFlg, so this filter keeps them out of the upper grid along with
    // the plain items.
    TblSet1.SetFilter(QStringLiteral("fSetFlg = '1'"));
    TblSet1.SetFiltered(true);
    DsrSet1.SetDataSet(&TblSet1);
    DsrSet2.SetDataSet(&TblSet2);
    TblSet2.SetMasterSource(&DsrSet1);
    TblSet2.SetMasterFields(QStringLiteral("fCD"));
    // The handlers go in before FormCreate opens the tables for the window, so the first rows
    // shown already use them.
    setUpFields();

    ui->DBGrd8->SetDataSource(&DsrSet1);
    ui->DBGrd8->SetReadOnly(true);
    ui->DBGrd8->SetOptions((DBGrid::DefaultOptions | DBGrid::RowSelect) & ~DBGrid::Editing);
    for (const char *field : {"fCD", "fMei"})
        ui->DBGrd8->Columns().Add().SetFieldName(QString::fromLatin1(field));

    TZMGrid *grid = ui->DBGrd7;
    grid->SetDataSource(&DsrSet2);
    DBGridColumns &cols = grid->Columns();
    DBGridColumn &row = cols.Add();
    row.SetFieldName(QStringLiteral("fGyo"));
    row.SetReadOnly(true);
    DBGridColumn &child = cols.Add();
    child.SetFieldName(QStringLiteral("fHinCD"));
    child.SetImeMode(ImeMode::Closed);
    DBGridColumn &name = cols.Add();
    name.SetFieldName(QStringLiteral("fMei2"));
    name.SetWidth(385);
    name.SetReadOnly(true);
    DBGridColumn &kind = cols.Add();
    kind.SetFieldName(QStringLiteral("fKu1"));
    kind.SetPickList(quantityKinds);
    kind.SetWidth(84);
    DBGridColumn &quantity = cols.Add();
    quantity.SetFieldName(QStringLiteral("fbai"));
    quantity.SetTitleAlignment(Qt::AlignHCenter);

    connect(&DsrSet2, &DataSource::dataChange, this, [this] { DsrSet2DataChange(); });
    connect(&DsrSet2, &DataSource::updateData, this, [] {
        if (FrmHin)
            FrmHin->UndoAvailable = false;
    });
    connect(ui->Button1, &QPushButton::clicked, this, &QWidget::close);
}

TFrmSet1::~TFrmSet1()
{
    // A row still being entered is dropped here, not stored. Cancel runs AfterCancel, which writes
    // to members, so this has to happen while the form still exists. The detail table goes before
    // the master it follows.
    for (Table *t : {&TblSet2, &TblSet1}) {
        if (t->State() == DataSetState::Edit || t->State() == DataSetState::Insert)
            t->Cancel();
    }
    TblSet2.Close();
    TblSet1.Close();
    // The global may already point to another window of this class; then it is left alone.
    if (FrmSet1 == this)
        FrmSet1 = nullptr;
    ui::releaseForm(this, ui);
}

void TFrmSet1::setUpFields()
{
    TblSet1.FieldByName("fCD").SetDisplayLabel(QStringLiteral("ｾｯﾄ品番"));
    TblSet1.FieldByName("fMei").SetDisplayLabel(QStringLiteral("名  称"));
    TblSet2.FieldByName("fCD").SetDisplayLabel(QStringLiteral("ｾｯﾄ品番"));
    TblSet2.FieldByName("fGyo").SetDisplayLabel(QStringLiteral("行"));
    Field &child = TblSet2.FieldByName("fHinCD");
    child.SetDisplayLabel(QStringLiteral("品ｺｰﾄﾞ"));
    child.SetRequired(true);
    TblSet2.FieldByName("fbai").SetDisplayLabel(QStringLiteral("数量"));
    TblSet2.FieldByName("fKu1").SetDisplayLabel(QStringLiteral("数量区分"));
    TblSet2.AddCalcField(QStringLiteral("fMei2"), FieldType::String, 64)
        .SetDisplayLabel(QStringLiteral("名  称"));

    // The name is not stored in the set row but looked up by child code. A code that is null or
    // missing from the item master gives an empty name.
    TblSet2.OnCalcFields = [this](DataSet &ds) {
        const Field &code = ds.FieldByName("fHinCD");
        ds.FieldByName("fMei2").SetAsString(!code.IsNull() && findItem(code.AsInteger())
                                                ? items().FieldByName("fMei").AsString()
                                                : QString());
    };
    child.OnSetText = [this](Field &f, const QString &text) { TblSet2fHinCDSetText(f, text); };

    Field &kind = TblSet2.FieldByName("fKu1");
    // 0 and 1 show as their list texts, another number as itself, so an unexpected value stays
    // visible and does not index past the list.
    kind.OnGetText = [](Field &f, QString &text, bool) {
        const int v = f.AsInteger();
        text = f.IsNull() ? QString() : (v == 0 || v == 1) ? quantityKinds[v] : QString::number(v);
    };
    // Reverses the display: "1 ﾏｽﾀ数量" is found at index 1 and stored as 1, and empty text becomes
    // 0. Other text goes to the field's own conversion, so a plain number can be given as well.
    kind.OnSetText = [](Field &f, const QString &text) {
        if (text.isEmpty())
            f.SetAsInteger(0);
        else if (quantityKinds.contains(text))
            f.SetAsInteger(int(quantityKinds.indexOf(text)));
        else
            f.SetAsString(text);
    };
    // With fKu1 = 1 the number shown is fHinSu1 of the item master, since fbai itself is set to 0
    // on post. A typed quantity has two forms: 1234.5 is shown as 1,234.5 but goes to the editor
    // as 1234.5, without the separator. The display stays blank while the child code is null or
    // unknown.
    TblSet2.FieldByName("fbai").OnGetText = [this](Field &f, QString &text, bool displayText) {
        DataSet &ds = f.Owner();
        const Field &code = ds.FieldByName("fHinCD");
        const bool master = ds.FieldByName("fKu1").AsInteger() == 1;
        if (!displayText && !master) {
            text = f.IsNull() ? QString() : QString::number(f.AsFloat(), 'g', 15);
            return;
        }
        if (code.IsNull() || !findItem(code.AsInteger())) {
            text.clear();
            return;
        }
        const double value = master ? items().FieldByName("fHinSu1").AsFloat() : f.AsFloat();
        text = fmt::formatFloat(u"#,##0.###", value);
    };
    TblSet2.FieldByName("fGyo").OnGetText = [this](Field &f, QString &text, bool) {
        DataSet &ds = f.Owner();
        // A set without rows shows 1, the number its first row will get.
        if (TblSet2.State() == DataSetState::Inactive
            || (ds.IsEmpty() && ds.State() != DataSetState::Insert)) {
            text = QStringLiteral("1");
            return;
        }
        // With insertionRow_ = 3, the stored rows 3 and 4 show as 4 and 5, and the new row, whose
        // fGyo is still null, shows 3. Only the display is shifted; the stored numbers change
        // after the post.
        if (inserting_ && !renumbering_) {
            // The numbers the rows will have once the new row is posted.
            if (f.IsNull())
                text = QString::number(insertionRow_);
            else
                text = QString::number(f.AsInteger() >= insertionRow_ ? f.AsInteger() + 1
                                                                      : f.AsInteger());
            return;
        }
        text = f.AsString();
    };

    TblSet2.BeforeInsert = [this](DataSet &) { TblSet2BeforeInsert(); };
    TblSet2.AfterInsert = [this](DataSet &) { TblSet2AfterInsert(); };
    // Keeps the child code from before the edit, so that TblSet2AfterPost can tell whether the row
    // now names another item.
    TblSet2.BeforeEdit
        = [this](DataSet &ds) { formerChild_ = ds.FieldByName("fHinCD").AsInteger(); };
    TblSet2.AfterCancel = [this](DataSet &) {
        formerChild_ = 0;
        inserting_ = false;
    };
    TblSet2.BeforePost = [this](DataSet &) {
        if (!renumbering_)
            TblSet2BeforePost();
    };
    // The posts made while renumbering must not come through here, or they would move marks and
    // start another renumbering from inside the loop.
    TblSet2.AfterPost = [this](DataSet &) {
        if (!renumbering_)
            TblSet2AfterPost();
    };
    TblSet2.BeforeDelete = [this](DataSet &) { TblSet2BeforeDelete(); };
    TblSet2.AfterDelete = [this](DataSet &) { TblSet2AfterDelete(); };
    // A row, the renumbering of the rows after it and the marks of the children it names are
    // written as one, and go as one.
    TblSet2.SetWholePosts(true);
    TblSet2.SetWholeDeletes(true);
}

// Created and opened on first use. It has no filter, unlike TblSet1, so plain items and children
// are found as well as set items.
Table &TFrmSet1::items()
{
    if (!items_) {
        items_ = std::make_unique<Table>();
        onItemMaster(*items_, "Z9HINMEI.DB");
    }
    if (!items_->Active())
        items_->Open();
    return *items_;
}

// On success the cursor of items() stays on the row found, and callers read its fields from there.
// They must do so before another look-up moves it.
bool TFrmSet1::findItem(int code)
{
    return items().FindKey({code});
}

// ---- Opening and closing -------------------------------------------------------------------

void TFrmSet1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window can be shown more than once; the tables are opened and positioned only the first
    // time.
    if (!opened_)
        ui::guarded([this] { FormCreate(); });
}

void TFrmSet1::FormCreate()
{
    // Set before the tables are opened, so an open that fails is not tried again at the next show.
    opened_ = true;
    TblSet1.Open();
    TblSet2.Open();
    // Starts on the item that the item master window stands on, if that one is a set item.
    if (FrmHin && FrmHin->TblHin.Active() && !FrmHin->TblHin.IsEmpty()
        && FrmHin->TblHin.FieldByName("fSetFlg").AsString() == u"1")
        TblSet1.Locate(QStringLiteral("fCD"), {FrmHin->TblHin.FieldByName("fCD").AsInteger()});
}

void TFrmSet1::closeEvent(QCloseEvent *event)
{
    // A row being entered is stored, as leaving it in the grid would; a row appended and left
    // as it came (nothing typed into it) is dropped.
    ui::guarded([this] {
        if (TblSet2.Active())
            TblSet2.CheckBrowseMode();
    });
    QWidget::closeEvent(event);
}

void TFrmSet1::RefreshTables()
{
    // The look-up table is refreshed first, so the names and master quantities worked out for the
    // set rows come from current items.
    if (items_ && items_->Active())
        items_->Refresh();
    if (TblSet1.Active())
        TblSet1.Refresh();
    if (TblSet2.Active())
        TblSet2.Refresh();
}

void TFrmSet1::refreshItemWindow()
{
    // An item being edited or inserted in the other window is left alone; only a browsing table is
    // refreshed.
    if (FrmHin && FrmHin->TblHin.Active() && FrmHin->TblHin.State() == DataSetState::Browse)
        FrmHin->TblHin.Refresh();
}

// ---- The child code --------------------------------------------------------------------------

void TFrmSet1::TblSet2fHinCDSetText(Field &field, const QString &text)
{
    // Accepts a code only if the item exists and is not itself a set, so sets do not nest. The
    // refusals abort before fHinCD or fbai is touched.
    bool ok = false;
    const int code = text.trimmed().toInt(&ok);
    if (!ok) {
        field.SetAsString(text); // the layer's conversion error
        return;
    }
    // Read again first, so that an item added or changed elsewhere in the meantime is judged by
    // its present state.
    items().Refresh();
    if (!findItem(code)) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("品名ﾏｽﾀ ｺｰﾄﾞ '") + text + QStringLiteral("'")
                      + QStringLiteral(" は存在しません。"),
                  ui::BoxKind::Warning, ui::Buttons::Ok, this);
        abortSilently();
    }
    if (items().FieldByName("fSetFlg").AsString() == u"1") {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("品名ﾏｽﾀ ｺｰﾄﾞ '") + text + QStringLiteral("'")
                      + QStringLiteral(" はｾｯﾄ品番です。ｾｯﾄ品番は子品番として指定できません。"),
                  ui::BoxKind::Warning, ui::Buttons::Ok, this);
        abortSilently();
    }
    const Field &quantity = items().FieldByName("fHinSu1");
    // Choosing a child also sets the quantity: fHinSu1 = 12 gives fbai = 12, and an item without
    // one gives 1. A quantity entered before the code is replaced.
    field.Owner().FieldByName("fbai").SetAsFloat(quantity.IsNull() ? 1 : quantity.AsFloat());
    field.SetAsInteger(code);
}

// ---- Rows: insert, post, delete ----------------------------------------------------------------

void TFrmSet1::TblSet2BeforeInsert()
{
    // 0 stands for an empty set, where there is no row to insert before; TblSet2AfterInsert then
    // treats the new row as appended.
    rowBefore_ = TblSet2.IsEmpty() ? 0 : TblSet2.FieldByName("fGyo").AsInteger();
}

void TFrmSet1::TblSet2AfterInsert()
{
    // An appended row takes the next number, an inserted one the number of the row it goes before.
    // With five rows, appending gives 6 and inserting before row 3 gives 3.
    const bool appended = TblSet2.RecNo() > TblSet2.RecordCount() || rowBefore_ == 0;
    insertionRow_ = appended ? TblSet2.RecordCount() + 1 : rowBefore_;
    formerChild_ = 0;
    inserting_ = true;
}

void TFrmSet1::TblSet2BeforePost()
{
    if (!TblSet1.Active() || TblSet1.IsEmpty()) {
        // Shown once the row's write has ended: the box keeps no other user of the master
        // waiting.
        Connection::afterTransactionOf(TblSet2.Folder(), [this] {
            ui::alert(ui::Beep::Information,
                      QStringLiteral("ｾｯﾄ品番が設定されていません。ｾｯﾄ品番を設定してから子品番を"
                                     "登録してください。"),
                      ui::BoxKind::Warning, ui::Buttons::Ok, this);
        });
        abortSilently();
    }
    // foCD and foHinCD repeat the two codes and are brought into line with them on each post made
    // outside renumbering.
    TblSet2.FieldByName("foCD").SetAsInteger(TblSet2.FieldByName("fCD").AsInteger());
    TblSet2.FieldByName("foHinCD").SetAsInteger(TblSet2.FieldByName("fHinCD").AsInteger());
    if (TblSet2.FieldByName("fKu1").AsInteger() == 1)
        TblSet2.FieldByName("fbai").SetAsFloat(0);
    // Empty numeric fields are stored as 0. For a new row this includes fGyo, and the row 0 that
    // results is what makes TblSet2AfterPost call renumberAfterInsert.
    for (int i = 0; i < TblSet2.FieldCount(); ++i) {
        Field &f = TblSet2.Fields(i);
        if (f.Kind() == FieldKind::Data && f.IsNumeric() && f.IsNull())
            f.SetAsInteger(0);
    }
}

// Searches the rows of all sets through the fHinCD index, because one item can be a child in
// several sets. The table is closed and opened again for each question, so the answer rests on the
// rows as they are now.
bool TFrmSet1::childInUse(int code)
{
    if (!setLinks_) {
        setLinks_ = std::make_unique<Table>();
        onItemMaster(*setLinks_, "Z9HINSET.DB");
        setLinks_->SetIndexName(QStringLiteral("fHinCD"));
    }
    setLinks_->Close();
    setLinks_->Open();
    const bool used = setLinks_->FindKey({code});
    setLinks_->Close();
    return used;
}

// Writes only when the mark differs, which spares the item master needless posts. A code that is
// not in the item master is passed over without an error.
void TFrmSet1::setChildFlag(int code, const QString &flag)
{
    items().Refresh();
    if (!findItem(code) || items().FieldByName("fSetFlg").AsString() == flag)
        return;
    items().Edit();
    items().FieldByName("fSetFlg").SetAsString(flag);
    items().Post();
}

// The former child of a changed or deleted row loses its mark when no set row names it.
void TFrmSet1::releaseFormerChild()
{
    // Runs after the post or delete, so the row's old code no longer counts as a use. 0 means
    // there was no former child, as with a new row.
    if (formerChild_ != 0 && !childInUse(formerChild_))
        setChildFlag(formerChild_, QString());
    formerChild_ = 0;
}

// Order matters here: the child code is read while the cursor is on the posted row, and
// renumbering comes last because it moves the cursor. An edited row already has a number of 1 or
// more and skips that step. An unchanged child keeps its mark without being released first.
void TFrmSet1::TblSet2AfterPost()
{
    inserting_ = false;
    const int child = TblSet2.FieldByName("fHinCD").AsInteger();
    if (child != formerChild_)
        releaseFormerChild();
    formerChild_ = 0;
    setChildFlag(child, QStringLiteral("2"));
    refreshItemWindow();
    if (TblSet2.FieldByName("fGyo").AsInteger() < 1)
        renumberAfterInsert();
}

// The new row was posted as row 0: the rows from the insertion row on move down by one, and
// the new row takes the insertion row.
void TFrmSet1::renumberAfterInsert()
{
    Renumbering guard(TblSet2, renumbering_);
    const int set = TblSet2.FieldByName("fCD").AsInteger();
    // The numbers are collected before any is changed: fGyo belongs to the key, so changing it
    // during the walk would move rows under the cursor.
    std::vector<int> rows;
    for (TblSet2.First(); !TblSet2.Eof(); TblSet2.Next()) {
        const int row = TblSet2.FieldByName("fGyo").AsInteger();
        if (row >= insertionRow_)
            rows.push_back(row);
    }
    // Works from the last row back, so each target number is free. With rows 1 to 4 and insertion
    // row 3, 4 becomes 5, then 3 becomes 4, and row 0 can take 3. Going forward, 3 would run into
    // the existing 4.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (!TblSet2.FindKey({set, *it}))
            continue;
        TblSet2.Edit();
        TblSet2.FieldByName("fGyo").SetAsInteger(*it + 1);
        TblSet2.Post();
    }
    if (TblSet2.FindKey({set, 0})) {
        TblSet2.Edit();
        TblSet2.FieldByName("fGyo").SetAsInteger(insertionRow_);
        TblSet2.Post();
    }
    // Puts the cursor back on the new row, now under its final number.
    TblSet2.FindKey({set, insertionRow_});
}

// After the delete neither value can be read from the row any more, so both are kept for
// TblSet2AfterDelete.
void TFrmSet1::TblSet2BeforeDelete()
{
    insertionRow_ = TblSet2.FieldByName("fGyo").AsInteger();
    formerChild_ = TblSet2.FieldByName("fHinCD").AsInteger();
}

void TFrmSet1::TblSet2AfterDelete()
{
    releaseFormerChild();
    refreshItemWindow();
    if (TblSet2.IsEmpty()) {
        insertionRow_ = 1;
        return;
    }
    // The count is already one lower. Of five rows, deleting row 5 leaves 4, less than 5, and
    // nothing has to move; deleting row 2 leaves 4 and the rows behind it move up.
    if (TblSet2.RecordCount() >= insertionRow_)
        renumberAfterDelete();
}

// The rows after the deleted one move up by one; the cursor stays on the row that took the
// deleted row's number.
void TFrmSet1::renumberAfterDelete()
{
    Renumbering guard(TblSet2, renumbering_);
    const int set = TblSet1.FieldByName("fCD").AsInteger();
    std::vector<int> rows;
    for (TblSet2.First(); !TblSet2.Eof(); TblSet2.Next()) {
        const int row = TblSet2.FieldByName("fGyo").AsInteger();
        if (row > insertionRow_)
            rows.push_back(row);
    }
    // Goes forward, opposite to the insertion, because the gap lies below: with row 2 of 4
    // deleted, 3 becomes 2 and then 4 becomes 3.
    for (int row : rows) {
        if (!TblSet2.FindKey({set, row}))
            continue;
        TblSet2.Edit();
        TblSet2.FieldByName("fGyo").SetAsInteger(row - 1);
        TblSet2.Post();
    }
    TblSet2.FindKey({set, insertionRow_});
}

// Follows the current row: fbai can be typed only while fKu1 is 0, since otherwise the number
// comes from the item master. The column is touched only when its state has to change, not on each
// data change.
void TFrmSet1::DsrSet2DataChange()
{
    DBGridColumns &cols = ui->DBGrd7->Columns();
    const int at = cols.IndexOf(QStringLiteral("fbai"));
    if (at < 0 || !TblSet2.Active())
        return;
    const bool typed = TblSet2.FieldByName("fKu1").AsInteger() == 0;
    if (cols[at].ReadOnly() == typed)
        cols[at].SetReadOnly(!typed);
}
