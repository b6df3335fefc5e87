/*
 * Keeps a cursor over keyed rows, shows the current one through fields, and writes edits, inserts
 * and deletes back while telling the attached sources. Moves end in moveTo or gotoKey, which hand
 * the row to showRow; its values are read through view_ until holdRow copies them into buf_, where
 * editing works. curKey_ names the record and pos_ its index: -2 means still to be found by
 * ensurePosition, -1 none. Open leaves the first row unread behind pendingFirst_ until
 * resolvePending. An open edit is posted or cancelled by checkBrowse before a move. Work on other
 * rows sets buf_ aside and silences notify through inScope_.
 */
#include "DataSet.h"

#include "Collation.h"
#include "Connection.h"
#include "DataSource.h"
#include "Database.h"
#include "DbError.h"
#include "FilterExpr.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <exception>
#include <limits>
#include <utility>

namespace {

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Locate's comparison of a stored value with a searched one.
bool matches(const QVariant &stored, const QVariant &wanted, bool text, LocateOptions options)
{
    // Null is settled before any text is compared: the empty text of a null would be a prefix of
    // each stored value under LocatePartialKey.
    if (isNullValue(wanted))
        return isNullValue(stored);
    if (isNullValue(stored))
        return false;
    if (!text)
        return sameValue(stored, wanted);
    const QString s = stored.toString();
    const QString w = wanted.toString();
    const bool ci = options & LocateCaseInsensitive;
    // The stored text is cut to the length of the wanted one: for "ab", a stored "abcd" becomes
    // "ab" and matches, while a stored "a" stays "a" and does not.
    if (options & LocatePartialKey)
        return collation::compare(QStringView(s).left(w.size()), w, ci) == 0;
    return collation::compare(s, w, ci) == 0;
}

// Values all null, n of them: a record's buffer is emptied often (every open and close) and
// most of its values are null already.
void emptyValues(std::vector<QVariant> &values, size_t n)
{
    // A new size means another field layout, so the values are rebuilt; otherwise the storage
    // stays and only values that are set get written.
    if (values.size() != n) {
        values.assign(n, QVariant());
        return;
    }
    // The type looked at where it is stored: isValid() is a call into the library per value.
    for (QVariant &v : values)
        if (v.data_ptr().typeInterface())
            v = QVariant();
}

// The same text, byte for byte (names are short: a loop beats a call).
inline bool sameText(const char *a, const char *b)
{
    // The loop stops at the first difference, so it does not read past the shorter text: "ab" and
    // "abc" part at the third byte, 0 against 'c'.
    for (; *a == *b; ++a, ++b)
        if (*a == 0)
            return true;
    return false;
}

} // namespace

// Equality of stored values, for telling which fields an edit changed.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // Two nulls are equal whatever their types, and a null differs from a set value. This comes
    // first because the conversions below would turn a null into 0 or empty text.
    if (isNullValue(a) || isNullValue(b))
        return isNullValue(a) && isNullValue(b);
    if (a.typeId() == b.typeId())
        return a == b;
    // Numbers of different types meet as double, so an Int 3 equals a Double 3.0 and a field whose
    // value merely came back in another type does not count as edited.
    if (isNumber(a) && isNumber(b))
        return a.toDouble() == b.toDouble();
    // What is left is compared as text: a string "5" equals the number 5.
    return a.toString() == b.toString();
}

DataSet::DataSet() = default;

DataSet::~DataSet()
{
    // Sources are not owned here and may outlive the data set, so their pointers back to it are
    // cleared.
    for (DataSource *source : sources_)
        source->dataSet_ = nullptr;
}

// ---- state and notification

void DataSet::checkActive() const
{
    if (state_ == DataSetState::Inactive)
        throwError(dbmsg::closed());
}

void DataSet::throwError(const QString &message) const
{
    // ErrorFolder can itself fail with a DbError. That one is swallowed and the folder left empty,
    // so that the caller hears the message it was meant to get.
    QString folder;
    try {
        folder = ErrorFolder();
    } catch (const DbError &) { }
    throw DbError(message, ErrorTableName(), folder);
}

void DataSet::setState(DataSetState state)
{
    if (state_ == state)
        return;
    // Leaving Edit gives up the hold that startEdit took with holdRecord, whichever way the edit
    // ends. CalcFields is excepted, as it is only an interlude within an edit.
    const bool editEnds = state_ == DataSetState::Edit && state != DataSetState::CalcFields;
    state_ = state;
    if (editEnds)
        releaseRecord();
    // With controls disabled the change is only noted; EnableControls passes on one state change
    // for however many there were.
    if (disableCount_ > 0) {
        pendingState_ = true;
        return;
    }
    // The loop runs over a copy, because a source that attaches or detaches while being told would
    // change sources_ under the iteration.
    const auto sources = sources_;
    for (DataSource *source : sources)
        source->dataSetStateChanged();
}

void DataSet::notify(DataEvent event, Field *field)
{
    // Events are dropped here, not queued. For those lost while controls are disabled,
    // EnableControls sends a single DataSetChange; those lost within a record scope concern a row
    // that is shown only for the time being.
    if (inScope_ || disableCount_ > 0 || sources_.empty())
        return;
    const auto sources = sources_;
    for (DataSource *source : sources)
        source->dataSetEvent(event, field);
}

void DataSet::DisableControls()
{
    ++disableCount_;
}

void DataSet::EnableControls()
{
    // Calls nest: after two DisableControls the first EnableControls only brings the count from 2
    // to 1. An unmatched call finds 0 and does nothing, so the count cannot go negative.
    if (disableCount_ == 0 || --disableCount_ > 0)
        return;
    // The flag is taken and cleared before the sources are told, so a source that disables the
    // controls again starts with a fresh one.
    const bool state = pendingState_;
    pendingState_ = false;
    const auto sources = sources_;
    if (state)
        for (DataSource *source : sources)
            source->dataSetStateChanged();
    notify(DataEvent::DataSetChange);
}

void DataSet::afterScroll()
{
    notify(DataEvent::DataSetScroll);
    if (AfterScroll)
        AfterScroll(*this);
}

// ---- opening

void DataSet::Open()
{
    if (Active())
        return;
    // Done before anything else is touched: if it throws, the set is still Inactive. buf_ is sized
    // afterwards, from the fields as openCursor leaves them.
    openCursor();
    view_ = nullptr;
    emptyValues(buf_, fields_.size());
    hasCurrent_ = false;
    pos_ = -1;
    posHint_ = 0;
    bof_ = eof_ = true;
    modified_ = false;
    // No row is read yet. Both end flags are provisional until then, which is why Eof and Bof
    // resolve the pending row before they answer.
    pendingFirst_ = true;
    setState(DataSetState::Browse);
    notify(DataEvent::DataSetChange);
    // A handler expects a record to look at, so with one assigned the first row is read at once.
    // For an empty set it is not called.
    if (AfterScroll) {
        resolvePending();
        if (hasCurrent_)
            AfterScroll(*this);
    }
}

void DataSet::Close()
{
    if (!Active())
        return;
    state_ = DataSetState::Browse; // so that closing never posts
    // view_ is a plain pointer to a row owned elsewhere, so it is dropped before the cursor
    // closes.
    view_ = nullptr;
    closeCursor();
    emptyValues(buf_, fields_.size());
    orig_.clear();
    hasCurrent_ = false;
    pos_ = -1;
    pendingFirst_ = false;
    modified_ = false;
    bof_ = eof_ = true;
    setState(DataSetState::Inactive);
    notify(DataEvent::DataSetChange);
}

void DataSet::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

void DataSet::resolvePending()
{
    if (!pendingFirst_)
        return;
    // Cleared before the row is read: showing it can run OnCalcFields, and a handler calling back
    // into a method that resolves the pending row would otherwise start the same read again.
    pendingFirst_ = false;
    toFirstRow();
}

void DataSet::toFirstRow()
{
    // The first row read is the first row: the rows after it need not be known yet.
    const RowValues *first = fetchRowAt(0);
    // A row that cannot be read although rows are counted is not taken for an empty set: moveTo
    // gets the null and reads the rows again itself.
    if (!first && rowCount() == 0) {
        clearCurrent();
        return;
    }
    moveTo(0, first);
    bof_ = true;
    eof_ = false;
}

// ---- cursor

void DataSet::clearCurrent()
{
    // Without a record both ends are reported at once, so loops on Eof() as well as on Bof() stop.
    hasCurrent_ = false;
    pos_ = -1;
    bof_ = eof_ = true;
    view_ = nullptr;
    emptyValues(buf_, buf_.size());
}

void DataSet::moveTo(int pos, const RowValues *row)
{
    // A row passed in serves the first attempt only; std::exchange empties it, so the second
    // attempt fetches afresh. Example: row 9 is wanted, the reread list has 5 rows, pos becomes 4
    // and is tried once more. If that fails too, the cursor ends without a record instead of
    // looping.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (const auto *data = row ? std::exchange(row, nullptr) : fetchRowAt(pos)) {
            curKey_ = rowKey(pos);
            pos_ = posHint_ = pos;
            hasCurrent_ = true;
            shownWrittenHere_ = false;
            showRow(*data);
            return;
        }
        // The row went away (another component or user deleted it): read the rows again.
        rowsChanged();
        const int n = rowCount();
        if (n == 0)
            break;
        pos = std::clamp(pos, 0, n - 1);
    }
    clearCurrent();
}

void DataSet::loadCurrent()
{
    // The record is looked up by key, since its index may have shifted. If it is gone, the cursor
    // goes to the row nearest posHint_ and curKey_ changes, which is how RefreshRecord notices the
    // loss.
    if (const auto *data = hasCurrent_ ? fetchRow(curKey_, true) : nullptr) {
        shownWrittenHere_ = false;
        showRow(*data);
        return;
    }
    toRowNearHint();
}

void DataSet::RefreshRecord()
{
    // During an edit or insert a reread would overwrite the user's buffer, and where no one else
    // may write there is nothing new to read.
    if (state_ != DataSetState::Browse || !hasCurrent_ || !othersMayWrite())
        return;
    const qint64 shown = curKey_;
    showStoredRecord();
    if (!hasCurrent_ || curKey_ != shown)
        currentRecordGone();
}

// The current record is gone (another program deleted it): the rows are read again and the
// views told at once, another record current in its place, before the user is told; a view
// would otherwise go on showing the record and one row too many until the next move.
void DataSet::currentRecordGone()
{
    // This does not return: it ends in a throw, and startEdit relies on that when it goes on to
    // use the row it fetched.
    rowsChanged();
    resyncAfterRowsChanged();
    throwError(dbmsg::recordGone());
}

void DataSet::showStoredRecord()
{
    try {
        // The shown values are copied into buf_ first, so that they remain available if the read
        // below fails.
        holdRow();
        loadCurrent();
        notify(DataEvent::RecordChange);
    } catch (const DbError &) {
        // The folder cannot be read now: the record is read when next shown.
    }
}

void DataSet::toRowNearHint()
{
    const int n = rowCount();
    if (n == 0) {
        clearCurrent();
        return;
    }
    // The hint may lie beyond the rows by now: 7 with 5 rows left gives 4. An appended record
    // leaves the largest int as its hint, which lands on the last row in the same way.
    moveTo(std::clamp(posHint_, 0, n - 1));
}

void DataSet::ensurePosition()
{
    // Only -2 asks for a search. The other values are a known index or no record, so calling this
    // repeatedly costs nothing.
    if (pos_ != -2)
        return;
    int p = positionOf(curKey_);
    if (p < 0) {
        // Found where this cursor's rows are older than the table (another component or
        // user added it): read them again.
        reloadRowList();
        p = positionOf(curKey_);
    }
    if (p >= 0) {
        pos_ = posHint_ = p;
        return;
    }
    // The current record is not among the rows (posted outside the range or filter).
    toRowNearHint();
}

void DataSet::gotoKey(qint64 key)
{
    // The row is fetched before any cursor member changes, so a missing record throws with the old
    // position intact.
    const auto *data = fetchRow(key);
    if (!data)
        throwError(dbmsg::recordGone());
    pendingFirst_ = false;
    curKey_ = key;
    // Finding the index is put off until something such as RecNo or MoveBy needs it; the key is
    // enough to show the record.
    pos_ = -2;
    hasCurrent_ = true;
    shownWrittenHere_ = false;
    bof_ = eof_ = false;
    showRow(*data);
    afterScroll();
}

void DataSet::resyncAfterRowsChanged()
{
    if (hasCurrent_) {
        // The old index means nothing in the new rows. The record is read by key and then placed,
        // and ensurePosition moves to a neighbour if the record is no longer among the rows.
        pos_ = -2;
        loadCurrent();
        if (hasCurrent_)
            ensurePosition();
    } else if (rowCount() > 0) {
        moveTo(0);
        bof_ = true;
        eof_ = false;
    }
    notify(DataEvent::DataSetChange);
}

void DataSet::rowsChangedExternally()
{
    rowsChanged();
    // In an edit or insert the buffer holds the user's input, so the cursor is left where it is
    // and nothing is shown anew.
    if (state_ != DataSetState::Browse)
        return;
    pendingFirst_ = false;
    resyncAfterRowsChanged();
}

void DataSet::First()
{
    checkActive();
    checkBrowse();
    // toFirstRow does the pending read itself; with the flag left set, a later call would jump
    // back to the first row.
    pendingFirst_ = false;
    toFirstRow();
    afterScroll();
}

void DataSet::Last()
{
    checkActive();
    checkBrowse();
    pendingFirst_ = false;
    // Unlike First, this has to know the number of rows and so the extent of the whole list.
    const int n = rowCount();
    if (n == 0) {
        clearCurrent();
    } else {
        moveTo(n - 1);
        bof_ = false;
        eof_ = true;
    }
    afterScroll();
}

int DataSet::MoveBy(int distance)
{
    checkActive();
    checkBrowse();
    resolvePending();
    if (!hasCurrent_) {
        bof_ = eof_ = true;
        afterScroll();
        return 0;
    }
    ensurePosition();
    // ensurePosition may have found no rows at all and cleared the record.
    if (!hasCurrent_) {
        afterScroll();
        return 0;
    }
    const int from = pos_;
    // The subtraction keeps from + distance within int. Fetching the target row directly avoids
    // rowCount(), which matters for the usual Next() loop; a null means that the end was passed or
    // the row is gone, and the counted path below decides.
    if (const RowValues *row = distance > 0 && distance <= std::numeric_limits<int>::max() - from
            ? fetchRowAt(from + distance)
            : nullptr) {
        // Forward to a row that is there: the rows beyond it need not be known.
        moveTo(from + distance, row);
        bof_ = eof_ = false;
        afterScroll();
        return distance;
    }
    const int n = rowCount();
    const int to = std::clamp(from + distance, 0, n - 1);
    if (to != from)
        moveTo(to);
    // A flag is set by trying to pass an end, not by reaching it. With 10 rows at index 8,
    // MoveBy(5) aims at 13, stops at 9, sets eof_ and returns 1; a Next() from index 9 sets eof_
    // and returns 0. From index 2, MoveBy(-2) reaches 0 with bof_ still false.
    bof_ = distance < 0 && from + distance < 0;
    eof_ = distance > 0 && from + distance > n - 1;
    if (distance == 0)
        bof_ = eof_ = false;
    afterScroll();
    return to - from;
}

void DataSet::Next()
{
    MoveBy(1);
}

void DataSet::Prior()
{
    MoveBy(-1);
}

bool DataSet::Eof()
{
    // A closed set counts as ended, so a loop over it runs zero times instead of throwing.
    if (!Active())
        return true;
    resolvePending();
    return eof_;
}

bool DataSet::Bof()
{
    if (!Active())
        return true;
    resolvePending();
    return bof_;
}

bool DataSet::IsEmpty()
{
    checkActive();
    // A record being inserted counts as content. The first row is tried before the count, so that
    // a filled set answers without counting its rows.
    return state_ != DataSetState::Insert && !fetchRowAt(0) && rowCount() == 0;
}

int DataSet::RecordCount()
{
    checkActive();
    return rowCount();
}

int DataSet::RecNo()
{
    checkActive();
    resolvePending();
    // The number the new record would take: insertPos_ 3 gives 4, and -1 for an append with 10
    // rows gives 11.
    if (state_ == DataSetState::Insert)
        return (insertPos_ < 0 ? rowCount() : insertPos_) + 1;
    if (!hasCurrent_)
        return 0;
    // This can move the cursor, when the current record lies outside the rows, or leave no record;
    // hence the second test of hasCurrent_.
    ensurePosition();
    return hasCurrent_ ? pos_ + 1 : 0;
}

void DataSet::SetRecNo(int recNo)
{
    checkActive();
    checkBrowse();
    pendingFirst_ = false;
    const int n = rowCount();
    if (n == 0) {
        clearCurrent();
    } else {
        // Record numbers start at 1 and are clamped, not refused: with 10 rows, 0 goes to the
        // first row and 50 to the last.
        moveTo(std::clamp(recNo - 1, 0, n - 1));
        bof_ = eof_ = false;
    }
    afterScroll();
}

void DataSet::Refresh()
{
    checkActive();
    checkBrowse();
    resolvePending();
    rowsChanged();
    resyncAfterRowsChanged();
}

// ---- bookmarks

Bookmark DataSet::GetBookmark()
{
    checkActive();
    resolvePending();
    // The bookmark carries the key and not the index, so it stays with its record when rows are
    // added or reordered before it.
    return hasCurrent_ ? Bookmark(this, curKey_) : Bookmark();
}

void DataSet::GotoBookmark(const Bookmark &bookmark)
{
    checkActive();
    // Tested before checkBrowse, so that a bookmark of another data set is refused without posting
    // or cancelling an open edit.
    if (bookmark.owner_ != this)
        throwError(QStringLiteral("ブックマークが正しくありません。"));
    checkBrowse();
    pendingFirst_ = false;
    gotoKey(bookmark.key_);
}

bool DataSet::BookmarkValid(const Bookmark &bookmark)
{
    return Active() && bookmark.owner_ == this && positionOf(bookmark.key_) >= 0;
}

int DataSet::CompareBookmarks(const Bookmark &a, const Bookmark &b)
{
    // Two null bookmarks are equal, and a null one sorts before a set one.
    if (a.IsNull() || b.IsNull())
        return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
    // A bookmark of another set yields 0 from RecNoOf and so sorts before row 1; two such
    // bookmarks compare as equal.
    const int pa = RecNoOf(a), pb = RecNoOf(b);
    return pa < pb ? -1 : pa > pb ? 1 : 0;
}

Bookmark DataSet::BookmarkAt(int recNo)
{
    checkActive();
    if (recNo < 1 || recNo > rowCount())
        return {};
    return Bookmark(this, rowKey(recNo - 1));
}

int DataSet::RecNoOf(const Bookmark &bookmark)
{
    if (!Active() || bookmark.owner_ != this)
        return 0;
    return positionOf(bookmark.key_) + 1;
}

// ---- fields

Field &DataSet::makeField(const QString &name, FieldType type, int size, FieldKind kind)
{
    // owned_ keeps the Field objects while fields_ merely points to those in the current layout. A
    // field dropped from the layout therefore still exists, and references handed out earlier
    // remain usable.
    owned_.push_back(std::unique_ptr<Field>(new Field(*this, name, type, size, kind)));
    return *owned_.back();
}

void DataSet::renumberFields()
{
    // The name caches hold Field pointers found under the previous layout, so they are emptied
    // together, before any new lookup can hit them.
    held_.clear();
    byName_.clear();
    bySpelling_.clear();
    byLiteral_.clear();
    literalSlots_.fill(LiteralSlot());
    // Fields outside the layout keep -1, which calculateFields checks before it reads a key value.
    for (auto &owned : owned_)
        owned->index_ = -1;
    for (size_t i = 0; i < fields_.size(); ++i) {
        fields_[i]->index_ = int(i);
        byName_.insert(fields_[i]->name_.toUpper(), fields_[i]);
    }
}

void DataSet::setDataFields(const QList<FieldDef> &defs)
{
    // Reopening the same table finds the same layout: keep the fields as they are. Names taken
    // from the same definitions share their text, which need not be read then.
    if (dataFieldCount_ == defs.size()
        && std::equal(defs.begin(), defs.end(), fields_.begin(),
                      [](const FieldDef &d, const Field *f) {
                          return d.name.constData() == f->name_.constData() || d.name == f->name_;
                      })) {
        // Equal names do not mean equal types, so type and size are still taken over from the
        // definitions.
        for (int i = 0; i < dataFieldCount_; ++i) {
            fields_[size_t(i)]->type_ = defs[i].type;
            fields_[size_t(i)]->size_ = defs[i].size;
        }
        resolveDomains();
        emptyValues(buf_, fields_.size());
        return;
    }
    // Fields are matched by upper-cased name among all data fields made so far, including those
    // not in the present layout. A column "Name" that returns as "NAME" gets its old Field object,
    // and pointers to it stay good.
    QHash<QString, Field *> existing;
    for (auto &owned : owned_)
        if (owned->kind_ == FieldKind::Data)
            existing.insert(owned->name_.toUpper(), owned.get());
    std::vector<Field *> data;
    data.reserve(size_t(defs.size()));
    for (const FieldDef &def : defs) {
        Field *field = existing.value(def.name.toUpper(), nullptr);
        if (field) {
            field->type_ = def.type;
            field->size_ = def.size;
        } else {
            field = &makeField(def.name, def.type, def.size, FieldKind::Data);
            field->required_ = def.required;
        }
        data.push_back(field);
    }
    fields_ = data;
    dataFieldCount_ = int(data.size());
    // Data fields come first and the computed ones behind them. The buffer code relies on this: an
    // index below dataFieldCount_ is a stored value, the rest are filled by calculateFields.
    for (auto &owned : owned_)
        if (owned->kind_ != FieldKind::Data)
            fields_.push_back(owned.get());
    renumberFields();
    resolveDomains();
    emptyValues(buf_, fields_.size());
}

void DataSet::resolveDomains()
{
    // Once per layout, so that a write finds its field's rule without a look-up.
    const QString table = ErrorTableName();
    rowRule_ = {};
    const RowDomain *row = dbdomain::findRow(table);
    const auto indexOf = [this](const QString &name) {
        for (int i = 0; i < dataFieldCount_; ++i)
            if (fields_[size_t(i)]->name_.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    // A layout without the field that tells a row's kind (a query's) keeps no rule of its rows.
    const int kind = row ? indexOf(row->kindField) : -1;
    for (int i = 0; i < dataFieldCount_; ++i) {
        Field &field = *fields_[size_t(i)];
        const FieldDomain *domain = dbdomain::find(table, field.name_);
        // For such a field the kind of row decides whether its range holds, so its index is noted
        // and checkRow judges it once the row is complete.
        const bool byRow = kind >= 0 && domain && row->governs(field.name_);
        field.setDomain(domain, byRow);
        if (byRow)
            rowRule_.fields.push_back(i);
    }
    // A rule that governs no field here is dropped. Hence a rule that is set comes with a valid
    // kind index, which RowHoldsRange and checkRow use without testing.
    if (kind < 0 || rowRule_.fields.empty()) {
        rowRule_ = {};
        return;
    }
    rowRule_.rule = row;
    rowRule_.kind = kind;
    // A field not found is kept as -1 and not left out, since refuseRow fills the placeholders of
    // the text by order.
    for (const QString &name : row->placeFields)
        rowRule_.place.push_back(indexOf(name));
}

bool DataSet::RowHoldsRange()
{
    if (fields_.empty())
        loadFieldDefs();
    return !rowRule_.rule || rowRule_.rule->holdsRange(fields_[size_t(rowRule_.kind)]->Value());
}

void DataSet::checkRow(const std::vector<QVariant> &values) const
{
    // As a CHECK constraint: once the row's fields are all set, on every row written.
    if (!rowRule_.rule || !rowRule_.rule->holdsRange(values[size_t(rowRule_.kind)]))
        return;
    for (const int i : rowRule_.fields) {
        const QVariant &value = values[size_t(i)];
        // A null passes, as it does in a CHECK constraint; empty required fields are postRecord's
        // concern.
        if (!value.isValid())
            continue;
        const FieldDomain &domain = *fields_[size_t(i)]->domain_;
        QVariant rounded;
        QString why = dbdomain::refusal(domain, value, &rounded);
        // Where refusal finds no fault but fills in a rounded value, the decimals are judged too,
        // on the text of the original value and not the rounded one.
        if (why.isEmpty() && rounded.isValid())
            why = dbdomain::decimalsRefusal(domain, value.toString());
        if (!why.isEmpty())
            refuseRow(i, why, [&values](int field) { return values[size_t(field)]; });
    }
}

void DataSet::refuseRow(int field, const QString &why,
                        const std::function<QVariant(int)> &valueOf) const
{
    QString place = rowRule_.rule->place;
    // Each arg() call fills the lowest numbered placeholder still there, so the first field goes
    // to %1 and the next to %2. A missing field puts in empty text, which keeps the later ones in
    // their places.
    for (const int i : rowRule_.place)
        place = place.arg(i >= 0 ? valueOf(i).toString() : QString());
    const QString message = fields_[size_t(field)]->domainMessage(why);
    throwError(place.isEmpty() ? message : place + QStringLiteral(" : ") + message);
}

void DataSet::forgetFieldLayout()
{
    // An empty fields_ is the sign for FindField and FieldCount to load the definitions again. The
    // Field objects themselves stay in owned_.
    fields_.clear();
    dataFieldCount_ = 0;
    renumberFields();
}

Field *DataSet::findFieldNoLoad(const QString &name) const
{
    // The exact spelling is tried first, which saves upper-casing the name. Only hits are stored,
    // so a name that is missing now can still be found after fields are added.
    if (Field *f = bySpelling_.value(name, nullptr))
        return f;
    Field *f = byName_.value(name.toUpper(), nullptr);
    if (f)
        bySpelling_.insert(name, f);
    return f;
}

Field *DataSet::FindField(const char *name)
{
    if (fields_.empty())
        loadFieldDefs();
    // Names in the code are literals: the address finds the field, the text confirms it (an
    // address may be used again for another text).
    const auto address = reinterpret_cast<std::uintptr_t>(name);
    // The index is the top kSlotBits bits of the product, so the slot count must be a power of
    // two. With 256 slots, say, that is 8 bits, a shift by 56 and an index from 0 to 255. The top
    // bits are used because all bits of the address reach them, while the low bits of aligned
    // addresses are much alike.
    static_assert((kLiteralSlots & (kLiteralSlots - 1)) == 0);
    constexpr int kSlotBits = std::countr_zero(kLiteralSlots);
    LiteralSlot &slot = literalSlots_[(address * 0x9E3779B97F4A7C15ULL) >> (64 - kSlotBits)];
    if (slot.name == name && sameText(slot.spelling, name))
        return slot.field;
    auto it = byLiteral_.constFind(name);
    if (it == byLiteral_.constEnd() || !sameText(it->spelling.constData(), name)) {
        Field *f = findFieldNoLoad(QString::fromUtf8(name));
        if (!f)
            return nullptr;
        // The entry has its own copy of the text, so a buffer that is later reused for another
        // name at the same address is noticed by sameText.
        it = byLiteral_.insert(name, LiteralName {name, f, QByteArray(name)});
    }
    // The slot points into the entry's copy of the text. An entry replaced above had the same
    // address and therefore this same slot, which is refilled here, so no slot is left pointing to
    // the old text.
    slot = LiteralSlot {name, it->field, it->spelling.constData()};
    return slot.field;
}

Field &DataSet::FieldByName(const char *name)
{
    Field *field = FindField(name);
    if (!field)
        throwError(dbmsg::fieldNotFound(QString::fromUtf8(name)));
    return *field;
}

int DataSet::FieldCount()
{
    if (fields_.empty())
        loadFieldDefs();
    return int(fields_.size());
}

Field &DataSet::Fields(int index)
{
    // FieldCount() also loads the definitions, so access by index works before anything has been
    // looked up by name.
    if (index < 0 || index >= FieldCount())
        throwError(QStringLiteral("項目番号 %1 は範囲外です。").arg(index));
    return *fields_[size_t(index)];
}

Field *DataSet::FindField(const QString &name)
{
    if (fields_.empty())
        loadFieldDefs();
    return findFieldNoLoad(name);
}

Field &DataSet::FieldByName(const QString &name)
{
    Field *field = FindField(name);
    if (!field)
        throwError(dbmsg::fieldNotFound(name));
    return *field;
}

Field &DataSet::AddCalcField(const QString &name, FieldType type, int size)
{
    // Refused while open, because buf_ and the shown row are laid out for the present fields.
    if (Active())
        throwError(QStringLiteral("開いているデータセットには項目を追加できません。"));
    Field &field = makeField(name, type, size, FieldKind::Calculated);
    fields_.push_back(&field);
    renumberFields();
    return field;
}

Field &DataSet::AddLookupField(const QString &name, FieldType type, int size,
                               const QString &keyFields, DataSet &lookupDataSet,
                               const QString &lookupKeyFields, const QString &lookupResultField)
{
    if (Active())
        throwError(QStringLiteral("開いているデータセットには項目を追加できません。"));
    Field &field = makeField(name, type, size, FieldKind::Lookup);
    field.keyFields_ = keyFields;
    // The lookup set is referred to and not owned; it has to exist for as long as this field is
    // calculated.
    field.lookupDataSet_ = &lookupDataSet;
    field.lookupKeyFields_ = lookupKeyFields;
    field.lookupResultField_ = lookupResultField;
    field.readOnly_ = true;
    fields_.push_back(&field);
    renumberFields();
    return field;
}

void DataSet::loadBufferFrom(const std::vector<QVariant> &data)
{
    // From here on values come from buf_, a full copy, which is what an edit needs. A row with
    // more values than the layout has data fields is cut at dataFieldCount_.
    view_ = nullptr;
    if (buf_.size() != fields_.size())
        buf_.assign(fields_.size(), QVariant());
    std::copy(data.begin(), data.begin() + std::min(data.size(), size_t(dataFieldCount_)),
              buf_.begin());
    // Computed values are cleared first: a handler that sets a field only under some condition
    // would otherwise leave the previous record's value standing.
    std::fill(buf_.begin() + dataFieldCount_, buf_.end(), QVariant());
    calculateFields();
}

void DataSet::showRow(const RowValues &data)
{
    // A row with fewer values than there are data fields cannot serve as a view, because an index
    // past its end would be read; it goes through the buffer instead.
    if (data.size() < size_t(dataFieldCount_)) {
        loadBufferFrom(data.all());
        return;
    }
    if (buf_.size() != fields_.size())
        buf_.assign(fields_.size(), QVariant());
    // Only the address is kept, so the row must stay alive until holdRow copies it or another row
    // is shown. The data part of buf_ is stale meanwhile, while the computed part behind it is in
    // use.
    view_ = &data;
    std::fill(buf_.begin() + dataFieldCount_, buf_.end(), QVariant());
    calculateFields();
}

void DataSet::holdRow()
{
    if (!view_)
        return;
    // Only the data values are copied, as the computed ones are in buf_ already. Code that saves
    // or changes buf_ calls this first, since the buffer does not hold the record while a view is
    // set.
    const RowValues &data = *view_;
    view_ = nullptr;
    data.copyTo(buf_.begin(), size_t(dataFieldCount_));
}

void DataSet::calculateFields()
{
    if (fields_.size() == size_t(dataFieldCount_))
        return;
    // Lookup fields are filled in layout order and before OnCalcFields, so the handler can use
    // their results, and a lookup can use an earlier one as its key.
    for (size_t i = size_t(dataFieldCount_); i < fields_.size(); ++i) {
        Field &f = *fields_[i];
        if (f.kind_ != FieldKind::Lookup)
            continue;
        QVariant value;
        if (f.lookupDataSet_ && f.lookupDataSet_->Active()) {
            QVariantList keys;
            for (const QString &name : splitFields(f.keyFields_)) {
                Field *key = findFieldNoLoad(name);
                // An unknown key field adds a null instead of being skipped: Lookup throws when
                // the numbers of names and values differ.
                keys << (key && key->index_ >= 0 ? valueAt(size_t(key->index_)) : QVariant());
            }
            value = f.lookupDataSet_->Lookup(f.lookupKeyFields_, keys, f.lookupResultField_);
        }
        buf_[i] = value;
    }
    if (!OnCalcFields)
        return;
    // The state is set directly and not through setState: the sources need not hear of it, and an
    // edit in progress keeps its hold on the record. It is put back when the handler throws, too.
    const DataSetState saved = state_;
    state_ = DataSetState::CalcFields;
    try {
        OnCalcFields(*this);
    } catch (...) {
        state_ = saved;
        throw;
    }
    state_ = saved;
}

void DataSet::fieldChanged(Field &field)
{
    modified_ = true;
    // Only data fields trigger this. A handler that sets a calculated field would otherwise start
    // the calculation again from within itself.
    if (autoCalcFields_ && field.kind_ == FieldKind::Data
        && fields_.size() > size_t(dataFieldCount_))
        calculateFields();
    if (!sources_.empty())
        notify(DataEvent::FieldChange, &field);
}

// ---- editing

void DataSet::checkBrowse()
{
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        // Controls hand over what is typed but not yet stored. This comes before modified_ is
        // tested, since it can be what turns an untouched record into a changed one that has to be
        // posted.
        if (disableCount_ == 0)
            for (DataSource *source : std::vector<DataSource *>(sources_))
                source->dataSetUpdateData();
        // Post may throw, and the move that called this is then abandoned with the edit still
        // open. An untouched edit or insert is cancelled, so that merely passing over it writes
        // nothing.
        if (modified_)
            Post();
        else
            Cancel();
    } else if (state_ == DataSetState::SetKey) {
        setState(DataSetState::Browse);
    }
}

void DataSet::CheckBrowseMode()
{
    checkActive();
    checkBrowse();
}

void DataSet::Edit()
{
    startEdit(false);
}

void DataSet::EditShown()
{
    startEdit(true);
}

void DataSet::startEdit(bool overShown)
{
    checkActive();
    resolvePending();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    if (!canModify())
        throwError(dbmsg::readOnlyDataSet());
    checkBrowse();
    // With no record to edit, the call turns into an insert.
    if (!hasCurrent_) {
        Insert();
        return;
    }
    if (BeforeEdit)
        BeforeEdit(*this);
    // Held first, then read: the edit starts from what is stored, and no other program edits
    // the record meanwhile.
    try {
        holdRecord(curKey_);
    } catch (const RecordConflict &) {
        showStoredRecord();
        throw;
    }
    // What the user sees, to be changed: the record as this data set read it, unless this
    // program wrote it since.
    std::vector<QVariant> shown;
    if (overShown && !shownWrittenHere_ && othersMayWrite()) {
        // Collected before the fetch below, which may replace the row that view_ points to.
        shown.reserve(size_t(dataFieldCount_));
        for (size_t i = 0; i < size_t(dataFieldCount_); ++i)
            shown.push_back(valueAt(i));
    }
    const RowValues *data = nullptr;
    try {
        data = fetchRow(curKey_, true);
    } catch (...) {
        // The edit has not begun, so setState will not release the hold; it has to be given back
        // here.
        releaseRecord();
        throw;
    }
    if (!data) {
        releaseRecord();
        currentRecordGone();
    }
    if (!shown.empty()) {
        for (size_t i = 0; i < shown.size() && i < data->size(); ++i) {
            if (sameValue(shown[i], (*data)[i]))
                continue;
            // Another program changed it since: the user sees what is stored before changing it.
            releaseRecord();
            showRow(*data);
            shownWrittenHere_ = false;
            notify(DataEvent::RecordChange);
            // The edit does not start. When asked for again it compares against the values now
            // shown, and goes ahead unless they have changed once more.
            throw RecordConflict(dbmsg::recordChanged(), ErrorTableName(), ErrorFolder());
        }
    }
    // Two copies serve two ends: orig_ holds the stored values, against which postRecord finds the
    // changed fields, and shownBefore_ includes the computed ones, which Cancel puts back.
    orig_ = data->all();
    loadBufferFrom(orig_);
    shownBefore_ = buf_;
    modified_ = false;
    setState(DataSetState::Edit);
    notify(DataEvent::RecordChange);
}

void DataSet::doInsert(bool append)
{
    checkActive();
    if (!canModify())
        throwError(dbmsg::readOnlyDataSet());
    resolvePending();
    checkBrowse();
    if (BeforeInsert)
        BeforeInsert(*this);
    if (append) {
        insertPos_ = -1; // after the last row, however many there are by then
    } else if (hasCurrent_) {
        ensurePosition();
        // The new record goes before the current one: with the cursor on index 3 it is shown as
        // record number 4.
        insertPos_ = std::max(pos_, 0);
    } else {
        insertPos_ = 0;
    }
    holdRow();
    if (hasCurrent_)
        shownBefore_ = buf_;
    else
        shownBefore_.clear();
    for (QVariant &value : buf_)
        if (value.isValid())
            value.clear();
    // The state changes before the handlers run, so that they find the set in Insert while filling
    // in default values.
    setState(DataSetState::Insert);
    try {
        onNewRecord();
        if (OnNewRecord)
            OnNewRecord(*this);
    } catch (...) {
        // The new record is dropped and the former one read again by its key, which curKey_ still
        // holds, as an insert does not change it until it is written.
        modified_ = false;
        setState(DataSetState::Browse);
        loadCurrent();
        throw;
    }
    calculateFields();
    // Default values do not count as input. If the user leaves the new record untouched,
    // checkBrowse sees modified_ false and cancels it instead of posting.
    modified_ = false;
    notify(DataEvent::DataSetChange);
    if (AfterInsert)
        AfterInsert(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void DataSet::Insert()
{
    doInsert(false);
}

void DataSet::Append()
{
    doInsert(true);
}

void DataSet::Post()
{
    checkActive();
    if (state_ == DataSetState::SetKey) {
        setState(DataSetState::Browse);
        return;
    }
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    if (disableCount_ == 0)
        for (DataSource *source : std::vector<DataSource *>(sources_))
            source->dataSetUpdateData();
    try {
        // A whole post runs in a transaction together with its handlers, so that a failure in
        // AfterPost undoes the write; otherwise the record's write stands on its own.
        if (wholePosts_) {
            postWhole();
        } else {
            bool written = false;
            postRecord(written);
        }
    } catch (...) {
        try {
            tellPostEnded(false);
        } catch (...) {
            // The post's own failure is the one its caller hears.
        }
        throw;
    }
    tellPostEnded(true);
}

// A post stands only with the outermost transaction around it: one a caller holds open may
// still roll it back. It is told once that has ended, with what the post wrote then.
void DataSet::tellPostEnded(bool posted)
{
    if (!PostEnded)
        return;
    // Taken now because another post may change postWrote_ before the transaction ends and the
    // callback runs.
    const bool wrote = posted && postWrote_;
    std::shared_ptr<Connection> conn;
    try {
        conn = folderConnection();
    } catch (...) {
        // No folder to wait for: nothing of it is open.
    }
    // The data set may be destroyed before the outer transaction ends. The weak pointer to alive_
    // has then expired, and the callback returns without touching this.
    const auto tell = [this, alive = std::weak_ptr<char>(alive_), posted, wrote](bool committed) {
        if (alive.expired() || !PostEnded)
            return;
        // Set before the event, so that its handler reads the outcome of this post: a write that
        // was rolled back counts as none.
        postWrote_ = wrote && committed;
        PostEnded(*this, posted && committed);
    };
    if (conn)
        conn->afterTransaction(std::function<void(bool)>(tell));
    else
        tell(true);
}

void DataSet::UpdateRecord()
{
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        for (DataSource *source : std::vector<DataSource *>(sources_))
            source->dataSetUpdateData();
}

DataSet::KeptRecord DataSet::KeepRecord() const
{
    return {buf_, modified_};
}

void DataSet::PutBackRecord(const KeptRecord &kept)
{
    // The kept values fit only a record that is being edited and a buffer of the same size;
    // otherwise the call does nothing.
    if ((state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        || kept.values.size() != buf_.size())
        return;
    buf_ = kept.values;
    modified_ = kept.modified;
    notify(DataEvent::RecordChange);
}

std::exception_ptr DataSet::writeWhole(const std::function<void(bool &)> &work, bool &written)
{
    const std::shared_ptr<Connection> conn = folderConnection();
    const qint64 changesBefore = conn->totalChanges();
    Transaction transaction(*this);
    try {
        work(written);
        transaction.Commit();
        return nullptr;
    } catch (...) {
        // The failure is handed back and not thrown, so that the caller can repair the cursor
        // after the rollback before passing it on.
        const std::exception_ptr failure = std::current_exception();
        // Two signs of a write are needed: written tells of the record's own, and the connection's
        // count also shows what handlers wrote. A delete does not set written, so there the count
        // alone decides.
        if (!written && conn->totalChanges() == changesBefore) {
            // A refusal before anything was written: the components keep what they read.
            try {
                transaction.Commit();
            } catch (...) {
                // A part that failed inside asked for the rollback, which happened.
            }
        } else {
            transaction.Rollback();
        }
        return failure;
    }
}

void DataSet::postWhole()
{
    // The record as the post found it, to go back to when the post fails after its write.
    const DataSetState state = state_;
    const std::vector<QVariant> buf = buf_;
    const std::vector<QVariant> orig = orig_;
    const std::vector<QVariant> shownBefore = shownBefore_;
    const bool modified = modified_;
    const qint64 key = curKey_;
    const bool hasCurrent = hasCurrent_;
    const int posHint = posHint_;
    const int insertPos = insertPos_;
    const bool bof = bof_;
    const bool eof = eof_;

    bool written = false;
    const std::exception_ptr failure
        = writeWhole([this](bool &wrote) { postRecord(wrote); }, written);
    if (!failure)
        return;
    // The record itself was not written. postRecord has left the edit as it stood, or ended it
    // after a conflict, so there is nothing to put back.
    if (!written)
        std::rethrow_exception(failure);
    // The rollback removed the row that the cursor already counted as posted. The rows are read
    // again, and the index is looked up anew from the old key.
    rowsChanged();
    curKey_ = key;
    hasCurrent_ = hasCurrent;
    pos_ = hasCurrent ? -2 : -1;
    posHint_ = posHint;
    insertPos_ = insertPos;
    bof_ = bof;
    eof_ = eof;
    pendingFirst_ = false;
    view_ = nullptr;
    buf_ = buf;
    orig_ = orig;
    shownBefore_ = shownBefore;
    modified_ = modified;
    // postRecord released the record when it went to Browse, and setState does not take a hold, so
    // the resumed edit has to take it again.
    if (state == DataSetState::Edit) {
        try {
            holdRecord(curKey_);
        } catch (...) {
            // Held by another program meanwhile: the post that follows finds out.
        }
    }
    setState(state);
    notify(DataEvent::DataSetChange);
    std::rethrow_exception(failure);
}

void DataSet::postRecord(bool &written)
{
    // Called before the required fields are checked, so that the handler can still fill them in.
    if (BeforePost)
        BeforePost(*this);
    for (int i = 0; i < dataFieldCount_; ++i) {
        const Field &f = *fields_[size_t(i)];
        if (f.required_ && f.type_ != FieldType::AutoInc && isNullValue(buf_[size_t(i)]))
            // What the user left empty, in the words of the field: no table file or folder.
            throw DbError(f.MessageSubject() + QStringLiteral(" には値が必要です。"));
    }
    DataEvent event = DataEvent::RecordChange;
    if (state_ == DataSetState::Insert) {
        checkRow(buf_);
        const qint64 key = insertRow(buf_);
        written = true;
        // The set now stands on the new record. Its index is left open, since order or filter may
        // put it somewhere other than where it was inserted.
        curKey_ = key;
        hasCurrent_ = true;
        pos_ = -2;
        // If the record is not among the rows, this decides where the cursor goes: the largest int
        // is clamped to the last row, so an append with 4 rows lands on index 3.
        posHint_ = insertPos_ < 0 ? std::numeric_limits<int>::max() : insertPos_;
        bof_ = eof_ = false;
        event = DataEvent::DataSetChange;
    } else {
        std::vector<bool> changed(static_cast<size_t>(dataFieldCount_));
        bool any = false;
        for (size_t i = 0; i < changed.size(); ++i) {
            // With {1, "a", null} read and {1, "b", null} in the buffer this gives {false, true,
            // false}. A field that orig_ has no value for counts as changed.
            changed[i] = i >= orig_.size() || !sameValue(buf_[i], orig_[i]);
            any = any || changed[i];
        }
        if (any)
            checkRow(buf_);
        bool reorders = false;
        try {
            // An edit that changed nothing skips the write, and written stays false. A true result
            // means the record may have moved within the rows.
            reorders = any && updateRow(curKey_, buf_, changed);
            written = any;
        } catch (const RecordConflict &) {
            // Another program changed the record since it was read: the edit ends, and the
            // record shows what that program stored.
            orig_.clear();
            shownBefore_.clear();
            modified_ = false;
            setState(DataSetState::Browse);
            showStoredRecord();
            throw;
        }
        if (reorders) {
            // The old index is kept as a hint before it is given up, so that the cursor stays near
            // if the record cannot be found.
            if (pos_ >= 0)
                posHint_ = pos_;
            pos_ = -2;
            event = DataEvent::DataSetChange;
        }
    }
    orig_.clear();
    modified_ = false;
    // Stored before any event goes out, and read by tellPostEnded once the post is over.
    postWrote_ = written;
    setState(DataSetState::Browse);
    notify(event);
    // The record is written and the state is Browse by now, but in a whole post the transaction is
    // still open, and a throw from here rolls the write back.
    if (AfterPost)
        AfterPost(*this);
}

// Cancelling never needs the database: the record shown before is put back from memory,
// so a refused post can always be cancelled, also while another machine holds the folder.
void DataSet::Cancel()
{
    checkActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        const bool inserting = state_ == DataSetState::Insert;
        // shownBefore_ is preferred, as it has the computed values too. Without a fitting copy an
        // insert is blanked, while an edit falls back on orig_, which is copied only if it fits
        // into the buffer.
        if (shownBefore_.size() == buf_.size())
            buf_ = shownBefore_;
        else if (inserting || orig_.size() > buf_.size())
            std::fill(buf_.begin(), buf_.end(), QVariant());
        else
            std::copy(orig_.begin(), orig_.end(), buf_.begin());
        if (inserting && !hasCurrent_)
            std::fill(buf_.begin(), buf_.end(), QVariant());
        view_ = nullptr;
        shownBefore_.clear();
        orig_.clear();
        modified_ = false;
        // The controls show the record again; one that would read the folder and cannot
        // now reads it when it next paints.
        try {
            setState(DataSetState::Browse);
            notify(inserting ? DataEvent::DataSetChange : DataEvent::RecordChange);
        } catch (...) {
            // The edit is over even if a control failed while being told; its error is not passed
            // on.
            state_ = DataSetState::Browse;
        }
    } else {
        if (state_ == DataSetState::SetKey)
            setState(DataSetState::Browse);
        return;
    }
    if (AfterCancel)
        AfterCancel(*this);
}

void DataSet::Delete()
{
    checkActive();
    resolvePending();
    // A record still being inserted is not stored yet, so deleting it means dropping it.
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (!canModify())
        throwError(dbmsg::readOnlyDataSet());
    if (!hasCurrent_ || rowCount() == 0)
        throwError(dbmsg::emptyDataSet());
    if (BeforeDelete)
        BeforeDelete(*this);
    // The record shown goes, even when it was posted outside the rows (finding its place
    // then moves the cursor to a neighbour, where it stays).
    const qint64 key = curKey_;
    ensurePosition();
    // Without a known index the last remembered one tells where the cursor goes afterwards.
    const int at = pos_ >= 0 ? pos_ : posHint_;
    if (wholeDeletes_)
        deleteWhole(key, at);
    else
        deleteRecord(key, at);
    if (AfterScroll)
        AfterScroll(*this);
}

void DataSet::deleteRecord(qint64 key, int at)
{
    deleteRow(key);
    orig_.clear();
    modified_ = false;
    setState(DataSetState::Browse);
    const int n = rowCount();
    if (n == 0) {
        clearCurrent();
    } else if (at < n) {
        // The row that followed moves up into the gap: of 5 rows with index 2 deleted, index 2 now
        // shows the former index 3. If index 4 was deleted, 4 is not below the remaining 4 rows,
        // so the cursor goes to index 3 and eof_ is set.
        moveTo(at);
        bof_ = eof_ = false;
    } else {
        moveTo(n - 1);
        bof_ = false;
        eof_ = true;
    }
    notify(DataEvent::DataSetChange);
    if (AfterDelete)
        AfterDelete(*this);
}

void DataSet::deleteWhole(qint64 key, int at)
{
    bool written = false;
    const std::exception_ptr failure
        = writeWhole([this, key, at](bool &) { deleteRecord(key, at); }, written);
    if (!failure)
        return;
    // Nothing of the delete stays: the record is there again and shown.
    rowsChanged();
    // deleteRecord may already have moved the cursor to a neighbour, so the key and hint from
    // before are put back and the record is looked up again.
    curKey_ = key;
    hasCurrent_ = true;
    pos_ = -2;
    posHint_ = at;
    bof_ = eof_ = false;
    pendingFirst_ = false;
    view_ = nullptr;
    try {
        loadCurrent();
    } catch (...) {
        // The folder cannot be read now: the record is read when next shown.
    }
    notify(DataEvent::DataSetChange);
    std::rethrow_exception(failure);
}

// ---- searching and filtering

std::optional<qint64> DataSet::locateRow(const QStringList &fields, const QVariantList &values,
                                         LocateOptions options)
{
    std::vector<int> idx;
    std::vector<bool> text;
    QVariantList wanted;
    for (int i = 0; i < fields.size(); ++i) {
        Field &f = FieldByName(fields[i]);
        if (f.kind_ != FieldKind::Data)
            throwError(dbmsg::fieldNotFound(fields[i]));
        idx.push_back(f.index_);
        text.push_back(f.IsText());
        // Wanted values are converted once, before the scan, to the form of their field, so that
        // the loop over the rows only compares.
        wanted << (f.IsText() ? QVariant(values.value(i).toString()) : f.convert(values.value(i)));
    }
    const int n = rowCount();
    // The rows are walked in their current order and the first match wins. The scan reads values
    // from the rows directly and leaves the cursor and buf_ alone.
    for (int p = 0; p < n; ++p) {
        const auto *data = fetchRowAt(p);
        // A row that can no longer be read is passed over and does not end the search.
        if (!data)
            continue;
        bool all = true;
        for (size_t i = 0; i < idx.size() && all; ++i)
            all = matches((*data)[size_t(idx[i])], wanted[int(i)], text[i], options);
        if (all)
            return rowKey(p);
    }
    return std::nullopt;
}

bool DataSet::Locate(const QString &fields, const QVariantList &values, LocateOptions options)
{
    checkActive();
    checkBrowse();
    pendingFirst_ = false;
    const QStringList names = splitFields(fields);
    if (names.isEmpty() || names.size() != values.size())
        throwError(QStringLiteral("検索する項目と値の数が合いません。"));
    const auto key = locateRow(names, values, options);
    if (!key)
        return false;
    gotoKey(*key);
    return true;
}

QVariant DataSet::Lookup(const QString &keyFields, const QVariantList &values,
                         const QString &resultField)
{
    if (!Active())
        return {};
    const QStringList names = splitFields(keyFields);
    if (names.isEmpty() || names.size() != values.size())
        throwError(QStringLiteral("検索する項目と値の数が合いません。"));
    Field &result = FieldByName(resultField);
    // No options: the whole value must match, with upper and lower case told apart.
    const auto key = locateRow(names, values, 0);
    if (!key)
        return {};
    const auto *found = fetchRow(*key);
    if (!found)
        return {};
    if (result.kind_ == FieldKind::Data)
        return (*found)[size_t(result.index_)];
    QVariant value;
    // A computed result does not exist in the stored row. The row found is shown for a moment so
    // that calculateFields fills it in, and the buffer is then put back.
    withRowShown(*found, [&] { value = buf_[size_t(result.index_)]; });
    return value;
}

void DataSet::SetFilter(const QString &expression)
{
    if (filter_ == expression)
        return;
    const QString before = filter_;
    filter_ = expression;
    // While the set is closed or unfiltered the expression is stored without being compiled, so a
    // bad one is refused only when it comes into use.
    if (Active() && filtered_) {
        try {
            compiledFilter(); // a bad expression is refused and the filter stays as it was
        } catch (...) {
            filter_ = before;
            throw;
        }
        filterChanged();
    }
}

void DataSet::SetFiltered(bool on)
{
    if (filtered_ == on)
        return;
    // The flag is set before compiling, because compiledFilter returns null while it is off and
    // would let a bad expression pass.
    filtered_ = on;
    if (Active()) {
        try {
            compiledFilter();
        } catch (...) {
            filtered_ = !on;
            throw;
        }
        filterChanged();
    }
}

void DataSet::SetFilterOptions(FilterOptionFlags options)
{
    if (filterOptions_ == options)
        return;
    filterOptions_ = options;
    // The option affects how the expression is compiled, so without an expression in use the rows
    // are not read again.
    if (Active() && filtered_ && !filter_.trimmed().isEmpty())
        filterChanged();
}

// The rows are read again under the filter as it is now, from the first.
void DataSet::filterChanged()
{
    // An open edit is posted or cancelled before the rows are given up.
    checkBrowse();
    rowsChanged();
    First();
    notify(DataEvent::DataSetChange);
}

std::unique_ptr<FilterSql> DataSet::compiledFilter() const
{
    if (!filtered_ || filter_.trimmed().isEmpty())
        return nullptr;
    return std::make_unique<FilterSql>(compileFilter(
        filter_,
        [this](const QString &name) {
            Field *f = findFieldNoLoad(name);
            // The filter can name stored fields only: a calculated or lookup field is answered
            // with an empty FilterField, just like an unknown name.
            return f && f->kind_ == FieldKind::Data ? FilterField {f->name_, f->IsText()}
                                                    : FilterField {};
        },
        filterOptions_ & FilterCaseInsensitive));
}

bool DataSet::recordPasses(const RowValues &data)
{
    bool pass = false;
    // The handler is called without being tested, so callers must make sure that OnFilterRecord is
    // set.
    withRowShown(data, [&] { pass = OnFilterRecord(*this); });
    return pass;
}

void DataSet::withRowShown(const RowValues &data, const std::function<void()> &work)
{
    // The current record may be just a view, which showRow is about to replace; its values have to
    // be in buf_ before that is set aside.
    holdRow();
    // The record's buffer is set aside whole and the row shown as a view over its values, as
    // browsing shows one: a record filter over many rows copies none of them.
    std::vector<QVariant> saved = std::exchange(buf_, std::vector<QVariant>(fields_.size()));
    // The former value is kept and not assumed to be false, so that a lookup or filter inside
    // another scope does not switch notifications on too early.
    const bool savedScope = inScope_;
    inScope_ = true;
    const auto restore = [&] {
        view_ = nullptr;
        buf_ = std::move(saved);
        inScope_ = savedScope;
    };
    try {
        showRow(data);
        work();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// ---- record scope

DataSet::RecordScope::RecordScope(DataSet &dataSet, int recNo)
    : ds_(dataSet), savedState_(dataSet.state_), savedInScope_(dataSet.inScope_)
{
    ds_.checkActive();
    ds_.resolvePending();
    if (recNo < 1 || recNo > ds_.rowCount())
        ds_.throwError(QStringLiteral("レコード番号 %1 は範囲外です。").arg(recNo));
    const auto *found = ds_.fetchRowAt(recNo - 1);
    // The row is copied, so it stays valid whatever is fetched while the scope lasts. A row that
    // cannot be read is shown with empty values.
    const std::vector<QVariant> data
        = found ? found->all() : std::vector<QVariant>(size_t(ds_.dataFieldCount_));
    // The order matters: the view is turned into values first, otherwise saved_ would lack the
    // current record's data.
    ds_.holdRow();
    saved_ = ds_.buf_;
    ds_.inScope_ = true;
    ds_.state_ = DataSetState::Browse;
    // Calculating the fields may throw, and the destructor does not run for an object whose
    // constructor failed, so everything is put back by hand.
    try {
        ds_.loadBufferFrom(data);
    } catch (...) {
        ds_.buf_ = saved_;
        ds_.state_ = savedState_;
        ds_.inScope_ = savedInScope_;
        throw;
    }
}

DataSet::RecordScope::~RecordScope()
{
    // The saved buffer is put back without reading the record again. Nested scopes must end in
    // reverse order, which automatic variables do.
    ds_.buf_ = std::move(saved_);
    ds_.state_ = savedState_;
    ds_.inScope_ = savedInScope_;
}

// ---- rows shown by a subclass's walk

DataSet::RowsShown::RowsShown(DataSet &dataSet)
    : ds_(dataSet), savedState_(dataSet.state_), savedInScope_(dataSet.inScope_),
      savedPendingFirst_(dataSet.pendingFirst_)
{
    ds_.checkActive();
    ds_.holdRow();
    saved_ = ds_.buf_;
    ds_.inScope_ = true;
    ds_.state_ = DataSetState::Browse;
    // The first record an Open left pending is not read for the walk: it stays pending.
    ds_.pendingFirst_ = false;
}

DataSet::RowsShown::~RowsShown()
{
    // The last row shown belongs to the walk and may be gone soon, so the view is dropped; the
    // saved buffer holds the current record in full.
    ds_.view_ = nullptr;
    ds_.buf_ = std::move(saved_);
    ds_.state_ = savedState_;
    ds_.inScope_ = savedInScope_;
    ds_.pendingFirst_ = savedPendingFirst_;
}

void DataSet::RowsShown::show(const RowValues &row)
{
    // Can be called for row after row without copying the data values. Each row must stay alive
    // until the next one is shown or the walk ends.
    ds_.showRow(row);
}
