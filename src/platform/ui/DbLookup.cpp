/*
 * Fills a drop-down and a list box from the rows of a list data set and ties the row shown to a
 * key, which may live in a bound field. LookupList reads keys and texts into parallel lists and
 * emits changed; each control then refills itself and selects the row whose key matches. A user's
 * choice runs the other way: the row's key is written to the bound field, if there is one, then
 * kept as the list's key, and keyChosen is emitted. Both controls select through showKey after a
 * refill, a field change or a choice, so the selection follows the stored key.
 */
#include "platform/ui/DbLookup.h"

#include "platform/db/DataSource.h"
#include "platform/ui/DbUiSupport.h"

namespace {

// Keys compare by value: a 16-bit code and a 32-bit field holding the same number are equal.
// Two text codes compare as text: "01" and "1" are different codes.
bool sameKey(const QVariant &a, const QVariant &b)
{
    // Null matches only null. Without this test an invalid value and an empty text would both
    // convert to "" and count as equal.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    // At least one side is not text here, so text "01" against integer 1 compares as 1.0 == 1.0
    // and matches. If either side does not convert, as with "A", the texts decide.
    bool aNumber = false;
    bool bNumber = false;
    const double x = a.toDouble(&aNumber);
    const double y = b.toDouble(&bNumber);
    if (aNumber && bNumber)
        return x == y;
    return a.toString() == b.toString();
}

// Writes a chosen key into the bound field at once; false (the error shown) when the field or
// the record refuses it. Without a bound field there is nothing to write.
bool writeKey(FieldDataLink &link, const QVariant &key)
{
    // Success here lets choose() keep the key when the control is a plain chooser.
    if (link.DataField().isEmpty())
        return true;
    if (!link.Edit())
        return false;
    try {
        link.field()->SetValue(key);
    } catch (...) {
        dbui::showError(std::current_exception());
        link.Reset();
        return false;
    }
    return true;
}

} // namespace

// LookupList

LookupList::LookupList(QObject *parent) : QObject(parent) { }

void LookupList::SetListSource(::DataSource *source)
{
    for (const QMetaObject::Connection &c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    source_ = source;
    if (source) {
        // A scroll moves the current record but leaves the rows as they are, so it causes no
        // reload. On destroyed the QPointer is already null, so load() empties the list.
        connections_ << connect(source, &::DataSource::dataEvent, this,
                                [this](DataEvent event, Field *) {
                                    if (event != DataEvent::DataSetScroll)
                                        load();
                                })
                     << connect(source, &::DataSource::stateChange, this, &LookupList::load)
                     << connect(source, &QObject::destroyed, this, &LookupList::load);
    }
    load();
}

void LookupList::SetKeyField(const QString &name)
{
    keyField_ = name;
    load();
}

void LookupList::SetListField(const QString &names)
{
    listField_ = names;
    load();
}

bool LookupList::choose(FieldDataLink &link, int row)
{
    if (row < 0 || row >= count())
        return false;
    // Copied before the write, so the key stays valid even if the write leads to a reload that
    // clears keys_.
    const QVariant chosen = keys_.at(row);
    if (!writeKey(link, chosen))
        return false;
    keyValue_ = chosen;
    return true;
}

int LookupList::rowOf(const QVariant &key) const
{
    // With duplicate keys the first row wins.
    for (int row = 0; row < keys_.size(); ++row) {
        if (sameKey(keys_.at(row), key))
            return row;
    }
    return -1;
}

// The rows are read without moving the list's data set; while one of them is edited the list
// stays as it was read last.
void LookupList::load()
{
    DataSet *ds = source_ ? source_->DataSet() : nullptr;
    if (ds && ds->Active() && ds->State() != DataSetState::Browse)
        return;
    keys_.clear();
    texts_.clear();
    if (ds && ds->Active()) {
        Field *key = ds->FindField(keyField_);
        QList<Field *> shown;
        for (const QString &name : listField_.split(u';', Qt::SkipEmptyParts)) {
            if (Field *f = ds->FindField(name.trimmed()))
                shown << f;
        }
        // When no list field is found the key itself is shown. key may be null here, but then rows
        // is 0 and the loop never touches it.
        if (shown.isEmpty())
            shown << key;
        const int rows = key ? ds->RecordCount() : 0;
        // Record numbers start at 1, so record 1 becomes row 0. One key and one text are added per
        // record, keeping both lists aligned.
        for (int recNo = 1; recNo <= rows; ++recNo) {
            DataSet::RecordScope scope(*ds, recNo);
            keys_ << key->Value();
            QStringList parts;
            for (const Field *f : std::as_const(shown))
                parts << f->DisplayText();
            texts_ << parts.join(QStringLiteral("  "));
        }
    }
    emit changed();
}

// DBLookupComboBox

DBLookupComboBox::DBLookupComboBox(QWidget *parent)
    : QComboBox(parent), DataLinkedControl(this), list_(this)
{
    // Without a bound field the key set or chosen last stays in place.
    link_.onDataChange = [this] {
        if (const Field *f = link_.field())
            list_.setKeyValue(f->Value());
        showKey();
    };
    connect(&list_, &LookupList::changed, this, &DBLookupComboBox::fill);
    // activated comes from user action only, so setCurrentIndex in showKey() cannot start a
    // choice.
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::choose);
}

void DBLookupComboBox::SetKeyValue(const QVariant &key)
{
    list_.setKeyValue(key);
    showKey();
}

void DBLookupComboBox::fill()
{
    // Adding items to an empty combo box selects the first one; blocking hides that passing index
    // from listeners until showKey() sets the right one, or -1 if no row has the key.
    const QSignalBlocker block(this);
    clear();
    addItems(list_.texts());
    showKey();
}

void DBLookupComboBox::showKey()
{
    const QSignalBlocker block(this);
    setCurrentIndex(list_.currentRow());
}

void DBLookupComboBox::choose(int row)
{
    const bool chosen = list_.choose(link_, row);
    // The box already displays the picked row, so after a refusal this returns it to the row of
    // the stored key.
    showKey();
    if (chosen)
        emit keyChosen(list_.keyValue());
}

// DBLookupListBox

DBLookupListBox::DBLookupListBox(QWidget *parent)
    : QListWidget(parent), DataLinkedControl(this), list_(this)
{
    link_.onDataChange = [this] {
        if (const Field *f = link_.field())
            list_.setKeyValue(f->Value());
        showKey();
    };
    connect(&list_, &LookupList::changed, this, &DBLookupListBox::fill);
    // Writing hangs on the click, not on the current row, so moving through the list with the
    // arrow keys writes nothing.
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { choose(row(item)); });
}

void DBLookupListBox::SetKeyValue(const QVariant &key)
{
    list_.setKeyValue(key);
    showKey();
}

void DBLookupListBox::fill()
{
    const QSignalBlocker block(this);
    clear();
    addItems(list_.texts());
    showKey();
}

void DBLookupListBox::showKey()
{
    const QSignalBlocker block(this);
    setCurrentRow(list_.currentRow());
}

void DBLookupListBox::choose(int row)
{
    const bool chosen = list_.choose(link_, row);
    showKey();
    if (chosen)
        emit keyChosen(list_.keyValue());
}
