#pragma once

#include "platform/db/Field.h"
#include "platform/db/RowValues.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Connection;
class DataSource;
struct FilterSql;

enum class DataSetState {
    Inactive,
    Browse,
    Edit,
    Insert,
    SetKey, // between SetRangeStart/SetRangeEnd and ApplyRange: fields write the key
    CalcFields, // inside OnCalcFields
};

// What a data source is notified of (grids tell scrolls from data changes).
enum class DataEvent {
    FieldChange, // one field of the current record changed
    RecordChange, // the current record was reloaded or changed as a whole
    DataSetChange, // rows came or went, order, range or filter changed, or a refresh
    DataSetScroll, // another record became current; the rows are unchanged
};

enum LocateOption : unsigned {
    LocateCaseInsensitive = 1, // texts compare with ASCII letters folded
    LocatePartialKey = 2, // a text matches when the field begins with it
};
using LocateOptions = unsigned;

enum FilterOption : unsigned {
    FilterCaseInsensitive = 1, // texts of the filter expression compare with ASCII letters folded
};
using FilterOptionFlags = unsigned;

// The place of a record in one data set, valid as long as the record exists. A bookmark is
// a value: copying and dropping it is all there is to getting and freeing it.
class Bookmark {
public:
    Bookmark() = default;
    bool IsNull() const { return owner_ == nullptr; }
    friend bool operator==(const Bookmark &, const Bookmark &) = default;

private:
    friend class DataSet;
    Bookmark(const DataSet *owner, qint64 key) : owner_(owner), key_(key) { }
    const DataSet *owner_ = nullptr;
    qint64 key_ = 0;
};

// A cursor over rows, in the words the system's code is written in: open it, walk it with
// First/Next/Eof, read and write the current record through its fields, edit, insert,
// post, cancel and delete. Table and Query are the two kinds.
//
// RecNo, RecordCount and moving to a record number are cheap (the cursor knows the order of
// its rows under the current index, range and filter); row values are read only when a
// record becomes current or is shown. Moving away from an edited or inserted record posts
// it when it was modified and cancels it otherwise. Events are std::function members named
// as the system names them (PostEnded is this layer's own); assign {} to detach one. A handler
// stops the operation by throwing (abortSilently() for no message): BeforePost throwing leaves the
// record in edit.
class DataSet {
public:
    DataSet(const DataSet &) = delete;
    DataSet &operator=(const DataSet &) = delete;
    virtual ~DataSet();

    // Opening and state.
    void Open();
    void Close();
    bool Active() const { return state_ != DataSetState::Inactive; }
    void SetActive(bool active);
    DataSetState State() const { return state_; }
    bool Modified() const { return modified_; }

    // Navigation under the current index, range and filter.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance); // the distance moved
    bool Eof();
    bool Bof();
    bool IsEmpty();
    int RecordCount();
    // 1-based position of the current record; 0 when there is none. While a record is
    // inserted, the row it is shown at (the rows from there on shift down by one).
    int RecNo();
    void SetRecNo(int recNo);

    // Bookmarks.
    Bookmark GetBookmark();
    void GotoBookmark(const Bookmark &bookmark); // DbError when the record is gone
    bool BookmarkValid(const Bookmark &bookmark);
    int CompareBookmarks(const Bookmark &a, const Bookmark &b); // -1, 0, 1 in row order
    Bookmark BookmarkAt(int recNo); // without moving
    int RecNoOf(const Bookmark &bookmark); // 0 when the record is not in the rows

    // Fields. On a closed data set the fields are known once it was open, or read from
    // the table's definition, so handlers can be attached before the first Open.
    int FieldCount();
    Field &Fields(int index);
    Field &FieldByName(const QString &name); // DbError naming the field when missing
    Field *FindField(const QString &name);
    // The same for names written in the code ("fKin"), without a QString each time.
    Field &FieldByName(const char *name);
    Field *FindField(const char *name);
    // What a caller derives from the fields once per cursor instead of looking names up on
    // every row: a T made from the data set (T(DataSet &), typically Field pointers looked up
    // by name), kept until the fields change (another table, fields added).
    template<class T>
    const T &HeldFields()
    {
        static const char tag = 0;
        if (fields_.empty())
            loadFieldDefs();
        for (const auto &[key, held] : held_)
            if (key == &tag)
                return *static_cast<const T *>(held.get());
        auto held = std::make_shared<const T>(*this);
        held_.emplace_back(&tag, held);
        return *held;
    }
    // Whether the fields whose range the table's rule across a row keeps (Field::RangeByRow)
    // hold it on the current record: true but on a row of the other kind (a level row).
    bool RowHoldsRange();
    Field &AddCalcField(const QString &name, FieldType type, int size = 0);
    Field &AddLookupField(const QString &name, FieldType type, int size, const QString &keyFields,
                          DataSet &lookupDataSet, const QString &lookupKeyFields,
                          const QString &lookupResultField);
    bool AutoCalcFields() const { return autoCalcFields_; }
    void SetAutoCalcFields(bool on) { autoCalcFields_ = on; }

    // Editing.
    void Edit(); // on an empty data set: Insert
    // Edit for a change the user makes over what the controls show: where other programs may
    // write the record, refused (RecordConflict, the record as stored shown) when it is no
    // longer what this data set read, so that no change is written over unseen.
    void EditShown();
    void Insert(); // a new record shown at the current row; after Post it takes its place
    void Append();
    void Post();
    void Cancel();
    // What the controls still hold (a figure being typed in a cell) goes into the record
    // being edited, as a post does first; also while the controls are disabled. Throws the
    // controls' refusal.
    void UpdateRecord();
    // Whole posts: a post, its BeforePost and AfterPost write as one. When AfterPost throws
    // (a total it carries up does not fit), nothing the post wrote stays and the record is
    // back in edit or insert with the values it had, as after a refusal of BeforePost.
    void SetWholePosts(bool on) { wholePosts_ = on; }
    // Whole deletes: a delete and its AfterDelete write as one; BeforeDelete decides first,
    // before anything is written (it may ask the user). When AfterDelete throws, nothing the
    // delete wrote stays and the record deleted is shown again.
    void SetWholeDeletes(bool on) { wholeDeletes_ = on; }
    // The last post wrote its record: an insert, or an edit that changed a value (one that
    // changed none writes nothing). Read in AfterPost, and in PostEnded (the post told).
    bool PostWrote() const { return postWrote_; }
    // The record being edited or inserted as it stands (its values and whether it was
    // changed), for putting it back whole when a change begun on it is given up: a handler
    // that writes several fields and then aborts leaves none of them behind.
    struct KeptRecord {
        std::vector<QVariant> values;
        bool modified = false;
    };
    KeptRecord KeepRecord() const;
    // The kept record back in the record being edited or inserted, shown again; nothing is
    // written. Does nothing outside editing and inserting.
    void PutBackRecord(const KeptRecord &kept);
    void Delete(); // the next record becomes current (the prior one after the last)
    void CheckBrowseMode();

    // Finds the first record (from the start, under range and filter) whose fields
    // ("a;b") equal the values; moves there and returns true, else stays and returns false.
    bool Locate(const QString &fields, const QVariantList &values, LocateOptions options = 0);
    // The result field of the first such record, without moving; null when none.
    QVariant Lookup(const QString &keyFields, const QVariantList &values,
                    const QString &resultField);

    // Filters: an expression of comparisons joined by and, or, not and parentheses
    // ("(fFLG = 1) and (fPrtFlg = 0)", "fSetFlg = '1'") and/or a record filter callback;
    // both apply while Filtered. Changing OnFilterRecord while filtered needs Refresh().
    QString Filter() const { return filter_; }
    void SetFilter(const QString &expression);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool on);
    FilterOptionFlags FilterOptions() const { return filterOptions_; }
    void SetFilterOptions(FilterOptionFlags options);
    std::function<bool(DataSet &)> OnFilterRecord;

    // Reads the rows again (others' posted writes become visible); keeps the current
    // record when it is still there.
    void Refresh();
    // Reads the current record again where other programs may write it (a folder other
    // machines share), so that what is about to be edited shows what is stored; nothing
    // while editing or inserting, nor where only this program writes. A record another
    // program deleted is an error, with the rows read again and another record current.
    void RefreshRecord();

    // While disabled, data sources hear nothing; enabling at the outermost level tells
    // them the data set changed.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // Events.
    std::function<void(DataSet &)> BeforeInsert;
    std::function<void(DataSet &)> AfterInsert;
    std::function<void(DataSet &)> OnNewRecord;
    std::function<void(DataSet &)> BeforeEdit;
    std::function<void(DataSet &)> BeforePost;
    std::function<void(DataSet &)> AfterPost;
    // Once a post has ended, outside the outermost transaction around it (the post's own, or
    // one its caller holds open, committed or rolled back: Connection::afterTransaction):
    // `stood` says whether the record stayed stored, and PostWrote() what that post wrote.
    // What BeforePost and AfterPost decided to tell or to write elsewhere is done here, so
    // that nothing of it runs while the post's rows are uncommitted. Told at once when no
    // caller's transaction is open: what it throws after a post that stood then reaches the
    // caller, the record stored; after a post that failed the caller hears the post's own
    // failure. Told later, what it throws goes nowhere.
    std::function<void(DataSet &, bool stood)> PostEnded;
    std::function<void(DataSet &)> AfterCancel;
    std::function<void(DataSet &)> BeforeDelete;
    std::function<void(DataSet &)> AfterDelete;
    std::function<void(DataSet &)> AfterScroll;
    std::function<void(DataSet &)> OnCalcFields;

    // Makes the fields show another record (1-based) until the scope ends, without moving
    // the cursor or firing events: for painting rows other than the current one (the
    // record being edited or inserted is shown by the fields themselves).
    class RecordScope {
    public:
        RecordScope(DataSet &dataSet, int recNo);
        ~RecordScope();
        RecordScope(const RecordScope &) = delete;
        RecordScope &operator=(const RecordScope &) = delete;

    private:
        DataSet &ds_;
        std::vector<QVariant> saved_;
        DataSetState savedState_;
        bool savedInScope_;
    };

    // What errors name: the table (or "SQL") and the folder.
    virtual QString ErrorTableName() const = 0;
    virtual QString ErrorFolder() const = 0;

protected:
    DataSet();

    // The cursor a kind of data set provides. Rows are identified by a key that stays
    // valid while the row exists (a rowid, a row number).
    virtual void openCursor() = 0; // calls setDataFields()
    virtual void closeCursor() = 0;
    virtual void loadFieldDefs() = 0; // setDataFields() without opening
    virtual int rowCount() = 0;
    virtual qint64 rowKey(int pos) = 0;
    virtual int positionOf(qint64 key) = 0; // -1 when not among the rows
    // The data fields of a row (fresh: read again, not from a cache); null when gone. The
    // current record is shown straight from the row while browsing: before a cursor
    // changes or drops a row it read, it calls holdRow().
    virtual const RowValues *fetchRow(qint64 key, bool fresh = false) = 0;
    // The same for the row at a position; a walk forward may read the rows after it too.
    virtual const RowValues *fetchRowAt(int pos) { return fetchRow(rowKey(pos)); }
    // Another component of the process wrote or deleted the row (tableName, key): what was
    // read of it is old.
    virtual void rowWrittenElsewhere(const QString &, qint64) { }
    // The connection is about to end the data set's forward read (Connection::ForwardRead).
    virtual void forwardReadEnds() { }
    // Writes a new row from the data fields' values (filling in auto-increment values) and
    // returns its key.
    virtual qint64 insertRow(std::vector<QVariant> &values) = 0;
    // Writes the changed data fields; true when the order or membership of rows may have
    // changed.
    virtual bool updateRow(qint64 key, const std::vector<QVariant> &values,
                           const std::vector<bool> &changed)
        = 0;
    virtual void deleteRow(qint64 key) = 0;
    virtual void rowsChanged() = 0; // range, filter or rows changed: read them again
    virtual void reloadRowList() { rowsChanged(); } // the rows' order, values kept
    virtual std::optional<qint64> locateRow(const QStringList &fields, const QVariantList &values,
                                            LocateOptions options);
    virtual void onNewRecord() { }
    // The record about to be edited is held against other programs (RecordConflict when one
    // of them holds it), until releaseRecord. Edit holds it before reading it afresh.
    virtual void holdRecord(qint64) { }
    // Another component of this program wrote or deleted the row: when the current record
    // shows it, what it shows may be older than what is stored, by this program's own doing.
    void rowWrittenHere(qint64 key)
    {
        if (hasCurrent_ && key == curKey_)
            shownWrittenHere_ = true;
    }
    bool isCurrentKey(qint64 key) const { return hasCurrent_ && key == curKey_; }
    virtual void releaseRecord() { }
    virtual bool othersMayWrite() { return false; }
    virtual bool canModify() const { return true; }
    virtual std::shared_ptr<Connection> folderConnection() = 0;

    void setDataFields(const QList<FieldDef> &defs);
    // Each data field's declared rule, found by the table's and the field's name, and the
    // table's rule across a row's fields (RowDomain).
    void resolveDomains();
    // The table's rule across a row's fields as resolved with the fields: the data fields
    // that tell a row's kind, that hold their range by it and that name the row.
    struct RowRule {
        const RowDomain *rule = nullptr; // none declared
        int kind = -1;
        std::vector<int> fields;
        std::vector<int> place;
    };
    const RowRule &rowRule() const { return rowRule_; }
    // Refuses the row of the values (one per data field, as the fields store them) when it
    // breaks the table's rule across its fields, naming the row and the field.
    void checkRow(const std::vector<QVariant> &values) const;
    // The refusal of a row whose `field` holds a value outside its range (`why`, as the
    // field's own refusals end); `valueOf` gives the row's values by data field.
    [[noreturn]] void refuseRow(int field, const QString &why,
                                const std::function<QVariant(int)> &valueOf) const;
    void forgetFieldLayout(); // another table: read the fields again when next needed
    bool hasFieldLayout() const { return !fields_.empty(); }

    // Cursor moves by subclasses (FindKey, ranges, master links).
    // Makes the row current (instead of the first one an Open left pending); its position
    // is found when needed.
    void gotoKey(qint64 key);
    void resyncAfterRowsChanged(); // rows changed: find the current record again, notify
    void notify(DataEvent event, Field *field = nullptr);
    void checkActive() const;
    void checkBrowse(); // posts or cancels a pending edit
    [[noreturn]] void throwError(const QString &message) const;
    void resolvePending(); // the first record after Open, read when first needed

    std::unique_ptr<FilterSql> compiledFilter() const; // null when no expression applies
    bool recordPasses(const RowValues &data); // OnFilterRecord on a row
    bool hasRecordFilter() const { return filtered_ && OnFilterRecord != nullptr; }
    void loadBufferFrom(const std::vector<QVariant> &data); // + lookups and calculations
    // The current record is shown straight from this row of the cursor.
    bool showsRow(const RowValues &row) const { return view_ == &row; }
    // The rows the current record is shown from are about to change: it keeps a copy.
    void holdRow();
    std::vector<QVariant> &keyBuffer() { return keyBuf_; }
    // The record as read when its edit began (updateRow checks it is still stored so).
    const std::vector<QVariant> &editOriginal() const { return orig_; }
    // Shows rows a subclass reads, one after another, through the fields without moving the
    // cursor, caching a row or firing events; the current record reads as before when the
    // scope ends.
    class RowsShown {
    public:
        explicit RowsShown(DataSet &dataSet);
        ~RowsShown();
        RowsShown(const RowsShown &) = delete;
        RowsShown &operator=(const RowsShown &) = delete;
        void show(const RowValues &row); // the row is read where it stands

    private:
        DataSet &ds_;
        std::vector<QVariant> saved_;
        DataSetState savedState_;
        bool savedInScope_;
        bool savedPendingFirst_;
    };
    std::vector<bool> &keyAssigned() { return keyAssigned_; }
    void setState(DataSetState state);

private:
    friend class Field;
    friend class DataSource;
    friend class BatchMove;
    friend class Connection;
    friend class Transaction;
    friend class RowUndo;

    void rowsChangedExternally(); // after a rollback or a table emptied by its folder

    void ensurePosition();
    void toFirstRow(); // or none when there are no rows
    void toRowNearHint(); // where the current record was last seen, or the last row
    // Runs work with the fields showing a row; the current record is shown as before
    // afterwards, also when work throws.
    void withRowShown(const RowValues &data, const std::function<void()> &work);
    void filterChanged();
    void showRow(const RowValues &data); // browsing: the row as read, no copy
    const QVariant &valueAt(size_t i) const
    {
        return view_ && i < size_t(dataFieldCount_) ? (*view_)[i] : buf_[i];
    }
    void moveTo(int pos, const RowValues *row = nullptr); // row: the one fetched at pos
    void loadCurrent();
    void showStoredRecord(); // the current record read again from the folder, as stored
    [[noreturn]] void currentRecordGone();
    void clearCurrent();
    void afterScroll();
    Field *findFieldNoLoad(const QString &name) const;
    void calculateFields();
    void fieldChanged(Field &field);
    void doInsert(bool append);
    void startEdit(bool overShown);
    void postRecord(bool &written); // written: the row was stored
    void postWhole();
    void tellPostEnded(bool posted); // PostEnded, once the outermost transaction has ended
    void deleteRecord(qint64 key, int at); // the row at position at, then AfterDelete
    void deleteWhole(qint64 key, int at);
    // Runs work in one write transaction, which commits when work returns. When work throws,
    // the failure is returned and what was written is rolled back; a refusal before anything
    // was written (written false, nothing changed on the connection) commits the nothing, so
    // that the components keep what they read.
    std::exception_ptr writeWhole(const std::function<void(bool &written)> &work, bool &written);
    Field &makeField(const QString &name, FieldType type, int size, FieldKind kind);
    void renumberFields();

    DataSetState state_ = DataSetState::Inactive;
    std::vector<std::unique_ptr<Field>> owned_; // every field ever made (never freed early)
    std::vector<Field *> fields_; // data fields in column order, then the rest
    QHash<QString, Field *> byName_; // upper-case name
    mutable QHash<QString, Field *> bySpelling_; // names as callers wrote them
    // Names written in the code, by where the text stands, with the text as it was then: a
    // few slots by the text's address in front of a table of them all.
    struct LiteralName {
        const char *name = nullptr;
        Field *field = nullptr;
        QByteArray spelling;
    };
    // A slot points at the spelling its table entry keeps (the entry stays until the fields
    // are numbered again, which empties the slots too).
    struct LiteralSlot {
        const char *name = nullptr;
        Field *field = nullptr;
        const char *spelling = nullptr;
    };
    static constexpr size_t kLiteralSlots = 128; // a power of two
    mutable std::array<LiteralSlot, kLiteralSlots> literalSlots_;
    mutable QHash<const char *, LiteralName> byLiteral_;
    std::vector<std::pair<const void *, std::shared_ptr<const void>>> held_; // HeldFields
    int dataFieldCount_ = 0;
    RowRule rowRule_;
    std::vector<QVariant> buf_; // the current record, one value per field
    // While browsing, the data values of the current record as the cursor holds its rows
    // (buf_ then holds the calculated values only); null when buf_ holds them all.
    const RowValues *view_ = nullptr;
    std::vector<QVariant> orig_; // the record as read, while in edit
    // The whole record shown before an edit or insert began (calculated fields too), which
    // Cancel shows again without reading anything.
    std::vector<QVariant> shownBefore_;
    std::vector<QVariant> keyBuf_; // SetKey state
    std::vector<bool> keyAssigned_;
    int pos_ = -1; // row of the current record; -1 none, -2 known only by key
    int posHint_ = 0; // where the current record was last seen among the rows
    qint64 curKey_ = 0;
    bool pendingFirst_ = false;
    bool hasCurrent_ = false;
    // Another component of this program wrote the current record's row since it was read.
    bool shownWrittenHere_ = false;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    bool wholePosts_ = false;
    bool wholeDeletes_ = false;
    bool postWrote_ = false;
    // Gone with the data set: a post told after its caller's transaction finds out whether
    // the data set is still there.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    int insertPos_ = 0; // row at which an inserted record is shown; -1 after the last
    bool autoCalcFields_ = true;
    QString filter_;
    bool filtered_ = false;
    FilterOptionFlags filterOptions_ = 0;
    int disableCount_ = 0;
    bool pendingState_ = false;
    bool inScope_ = false;
    std::vector<DataSource *> sources_;
};

// ---- the field reads inlined into walks (declared in Field.h)

[[gnu::always_inline]] inline void Field::checkReadable() const
{
    DataSet &ds = *owner_;
    if (ds.state_ == DataSetState::Inactive)
        ds.checkActive();
    if (index_ < 0)
        throwNotFound();
    if (ds.pendingFirst_)
        ds.resolvePending();
}

// Browsing shows the data fields straight from the cursor's row: a number read as a number
// (the common read of a walk) takes it from there, without building the row's QVariant.
[[gnu::always_inline]] inline RowValues::Peek Field::peek() const
{
    checkReadable();
    const DataSet &ds = *owner_;
    if (ds.view_ && index_ < ds.dataFieldCount_ && ds.state_ != DataSetState::SetKey)
        return ds.view_->peek(size_t(index_));
    return {};
}

inline double Field::AsFloat() const
{
    const RowValues::Peek p = peek();
    return p.kind == RowValues::Peek::Real ? p.real : asFloat(p);
}
