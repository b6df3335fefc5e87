/*
 * Binds Qt widgets to one field of a data set through a FieldDataLink. Data flows to the control
 * when the source reports a change: dataChange clears the modified flag and calls onDataChange,
 * which shows the field. It flows back in steps: a user's change puts the record into edit through
 * Edit, SetModified marks it, and updateData writes it through onUpdateData, on leaving the
 * control, at once for check boxes and radio buttons, or when the source asks. Since a refresh
 * clears the flag, SetModified has to come after Edit. DBText and DBImage only show.
 */
#include "platform/ui/DbControls.h"

#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/sys/Images.h"
#include "platform/ui/DbUiSupport.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QRadioButton>

namespace {

// Focus that leaves for a pop-up or another window comes back to the control unchanged; only
// a move to another control leaves it.
bool leavesControl(const QFocusEvent *event)
{
    return event->reason() != Qt::PopupFocusReason
        && event->reason() != Qt::ActiveWindowFocusReason;
}

} // namespace

// FieldDataLink

FieldDataLink::FieldDataLink(QWidget *control) : QObject(control), control_(control) { }

void FieldDataLink::SetDataSource(::DataSource *source)
{
    if (source == source_)
        return;
    // The connections to the old source go first, or its signals would go on refreshing this
    // control.
    for (const QMetaObject::Connection &c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    source_ = source;
    if (source) {
        // A state change or the end of the source is not about one field, so both refresh with a
        // null field, which dataChange does not filter out.
        connections_ << connect(source, &::DataSource::dataChange, this, &FieldDataLink::dataChange)
                     << connect(source, &::DataSource::stateChange, this,
                                [this] { dataChange(nullptr); })
                     << connect(source, &::DataSource::updateData, this, &FieldDataLink::updateData)
                     << connect(source, &QObject::destroyed, this, [this] { dataChange(nullptr); });
    }
    dataChange(nullptr);
}

void FieldDataLink::SetDataField(const QString &name)
{
    fieldName_ = name;
    dataChange(nullptr);
}

::DataSet *FieldDataLink::DataSet() const
{
    return source_ ? source_->DataSet() : nullptr;
}

// Looked up by name on each call and null while the data set is closed, so callers have to test
// the result each time.
Field *FieldDataLink::field() const
{
    ::DataSet *ds = DataSet();
    if (!ds || !ds->Active() || fieldName_.isEmpty())
        return nullptr;
    return ds->FindField(fieldName_);
}

bool FieldDataLink::Active() const
{
    const ::DataSet *ds = DataSet();
    return ds && ds->Active();
}

bool FieldDataLink::Editing() const
{
    const ::DataSet *ds = DataSet();
    return ds && (ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert);
}

void FieldDataLink::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    dataChange(nullptr);
}

bool FieldDataLink::CanModify() const
{
    const Field *f = field();
    return f && !readOnly_ && !f->ReadOnly() && source_->Enabled();
}

// Puts the record into edit unless it is there already. An error is shown here and turned into
// false, so the controls' handlers need no try block of their own.
bool FieldDataLink::Edit()
{
    if (!CanModify())
        return false;
    if (!Editing()) {
        try {
            DataSet()->EditShown();
        } catch (...) {
            dbui::showError(std::current_exception());
            return false;
        }
    }
    return Editing();
}

void FieldDataLink::Reset()
{
    dataChange(nullptr);
}

// Turns a refusal into an error box and false for the event handlers, which must not let an
// exception out into Qt.
bool FieldDataLink::UpdateRecord()
{
    try {
        updateData();
    } catch (...) {
        dbui::showError(std::current_exception());
        refocus();
        return false;
    }
    return true;
}

void FieldDataLink::dataChange(Field *changed)
{
    if (changed && changed != field())
        return;
    modified_ = false;
    if (onDataChange)
        onDataChange();
}

// Runs before every post too: a refusal there stops the post and leaves the control focused.
void FieldDataLink::updateData()
{
    // An unmodified control writes nothing, so tabbing through a form leaves the record alone; the
    // test of field() lets the onUpdateData handlers use the field unchecked.
    if (!modified_ || !field() || !onUpdateData)
        return;
    try {
        onUpdateData();
    } catch (...) {
        refocus();
        throw;
    }
    // Reached only when the field took the value; a refusal skips it, so the text still counts as
    // not written.
    modified_ = false;
}

void FieldDataLink::refocus()
{
    control_->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(control_))
        edit->selectAll();
    else if (auto *combo = qobject_cast<QComboBox *>(control_); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(control_))
        memo->selectAll();
}

// DBEdit

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent), DataLinkedControl(this)
{
    link_.onDataChange = [this] { showField(); };
    link_.onUpdateData = [this] { link_.field()->SetText(text()); };
    // textEdited comes only from the user, not from setText, so showing a field does not count as
    // an edit.
    connect(this, &QLineEdit::textEdited, this, &DBEdit::userEdited);
    // A paste longer than the box's room or wider than the field is refused whole, naming
    // the field.
    ui::PasteCheck::install(this, [this](const QString &text) {
        const Field *f = link_.field();
        if (!f)
            return QString();
        const QString wide = dbui::widthRefusal(*f, text);
        return wide.isEmpty() ? ui::boxRefusal(*this, f->MessageLabel(), text) : wide;
    });
}

void DBEdit::showField()
{
    Field *f = link_.field();
    QLineEdit::setReadOnly(!link_.CanModify());
    if (f && f->DataType() == FieldType::String && f->Size() > 0) {
        // A new validator is made only for a different size: showField runs often, and
        // setValidator does not delete the one it replaces.
        auto *limit = dynamic_cast<const dbui::ByteLengthValidator *>(validator());
        if (!limit || limit->maxBytes() != f->Size())
            setValidator(new dbui::ByteLengthValidator(f->Size(), this));
    } else {
        setValidator(nullptr);
    }
    if (f && f->IsNumeric() && !(alignment() & Qt::AlignRight))
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A number is typed with plain keys, whatever the input method was left at.
    if (f && f->IsNumeric())
        ui::closeInputMethod(this);
    // The edit text is shown only while the control has the focus and the field can be changed,
    // the display text otherwise.
    const QString shown = !f            ? QString()
        : focused_ && link_.CanModify() ? dbui::editText(*f)
                                        : f->DisplayText();
    // An edit the user is not in keeps a text that has not changed: every recalculation shows
    // each field of the cover again.
    if (focused_ || shown != text())
        dbui::showText(*this, shown);
}

// Whatever changed the text (a key, a paste, the input method), the record goes into edit
// first; putting it there may show the record again, so the user's text is put back after.
void DBEdit::userEdited()
{
    if (!link_.Editing()) {
        const QString typed = text();
        const int caret = cursorPosition();
        if (!link_.Edit()) {
            showField();
            return;
        }
        setText(typed);
        setCursorPosition(caret);
    }
    // Comes after Edit, as a refresh during it would clear the flag again.
    link_.SetModified();
}

void DBEdit::keyPressEvent(QKeyEvent *event)
{
    // Only an Escape that has something to undo is used up; the next one, with the flag cleared,
    // goes on to the base class.
    if (event->key() == Qt::Key_Escape && ui::plainKey(*event) && link_.Modified()) {
        link_.Reset();
        selectAll();
        event->accept();
        return;
    }
    const Field *f = link_.field();
    const QString typed = event->text();
    // Backspace and other keys without a printable character, and Ctrl or Alt shortcuts, bypass
    // the filter.
    if (f && dbui::filtersNumberKeys(*f) && !typed.isEmpty() && typed.at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        for (QChar ch : typed) {
            if (!dbui::isNumberChar(*f, ch)) {
                dbui::refuseKey();
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void DBEdit::focusInEvent(QFocusEvent *event)
{
    if (!focused_) {
        // Set before showField, which picks the edit text by it. Focus coming back from a pop-up
        // finds it still set and leaves the text as it is.
        focused_ = true;
        if (!link_.Modified())
            showField();
    }
    QLineEdit::focusInEvent(event);
}

void DBEdit::focusOutEvent(QFocusEvent *event)
{
    if (leavesControl(event)) {
        // After a refusal UpdateRecord has called the focus back, so focused_ stays set and the
        // base class is not told of a loss.
        if (!link_.UpdateRecord())
            return;
        focused_ = false;
        showField();
    }
    QLineEdit::focusOutEvent(event);
}

// DBText

DBText::DBText(QWidget *parent) : QLabel(parent), DataLinkedControl(this)
{
    link_.onDataChange = [this] {
        const Field *f = link_.field();
        setText(f ? f->DisplayText() : QString());
    };
}

// DBComboBox

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent), DataLinkedControl(this)
{
    link_.onDataChange = [this] { showField(); };
    link_.onUpdateData = [this] {
        Field *f = link_.field();
        f->SetText(count() == 0 ? currentText() : dbui::listEntry(*f, items(), currentText()));
    };
    connect(this, &QComboBox::activated, this, &DBComboBox::userChanged);
    SetEditable(true);
}

void DBComboBox::SetEditable(bool editable)
{
    setEditable(editable);
    // Making the box editable can create a new line edit, which needs its own connection;
    // UniqueConnection keeps a second call on the same one from doubling it.
    if (editable)
        connect(lineEdit(), &QLineEdit::textEdited, this, &DBComboBox::userChanged,
                Qt::UniqueConnection);
    showField();
}

QStringList DBComboBox::items() const
{
    QStringList entries;
    for (int i = 0; i < count(); ++i)
        entries << itemText(i);
    return entries;
}

void DBComboBox::showField()
{
    const Field *f = link_.field();
    const QString text = f ? f->Text() : QString();
    setEnabled(link_.CanModify() || !f);
    // In a pure list a text that is not among the entries gives index -1, and the box shows no
    // choice.
    if (isEditable())
        setEditText(text);
    else
        setCurrentIndex(findText(text));
}

void DBComboBox::userChanged()
{
    if (!link_.Editing()) {
        // Kept because Edit may refresh the control and put the field's old text over the choice.
        const QString chosen = currentText();
        if (!link_.Edit()) {
            showField();
            return;
        }
        if (isEditable())
            setEditText(chosen);
        else
            setCurrentIndex(findText(chosen));
    }
    link_.SetModified();
}

void DBComboBox::focusOutEvent(QFocusEvent *event)
{
    if (leavesControl(event) && !link_.UpdateRecord())
        return;
    QComboBox::focusOutEvent(event);
}

// DBCheckBox

DBCheckBox::DBCheckBox(QWidget *parent) : QCheckBox(parent), DataLinkedControl(this)
{
    link_.onDataChange = [this] { showField(); };
    link_.onUpdateData = [this] {
        Field *f = link_.field();
        const bool on = checkState() == Qt::Checked;
        if (f->DataType() == FieldType::Boolean) {
            f->SetAsBoolean(on);
            return;
        }
        // Only the first value of the list is written: with "Y;1" that is Y, though a field
        // holding 1 shows as checked too. An empty first value clears the field.
        const QString value = (on ? valueChecked_ : valueUnchecked_).section(u';', 0, 0);
        if (value.isEmpty())
            f->Clear();
        else
            f->SetText(value);
    };
}

void DBCheckBox::SetValueChecked(const QString &values)
{
    valueChecked_ = values;
    showField();
}

void DBCheckBox::SetValueUnchecked(const QString &values)
{
    valueUnchecked_ = values;
    showField();
}

void DBCheckBox::showField()
{
    const Field *f = link_.field();
    Qt::CheckState state = Qt::Unchecked;
    if (f && !f->IsNull()) {
        if (f->DataType() == FieldType::Boolean) {
            state = f->AsBoolean() ? Qt::Checked : Qt::Unchecked;
        } else {
            const QString text = f->Text();
            const auto matches = [&text](const QString &values) {
                const QStringList list = values.split(u';');
                return std::any_of(list.begin(), list.end(), [&text](const QString &v) {
                    return v.compare(text, Qt::CaseInsensitive) == 0;
                });
            };
            // The checked list wins when a value stands in both; a text in neither list shows as
            // grey, like null.
            state = matches(valueChecked_) ? Qt::Checked
                : matches(valueUnchecked_) ? Qt::Unchecked
                                           : Qt::PartiallyChecked;
        }
    } else if (f) {
        state = Qt::PartiallyChecked;
    }
    setCheckState(state);
    setEnabled(link_.CanModify() || !f);
}

// Replaces Qt's own cycle for a click, so the user does not reach the grey state: grey and
// unchecked both become checked.
void DBCheckBox::nextCheckState()
{
    if (!link_.Edit())
        return;
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    link_.SetModified();
    link_.UpdateRecord();
}

// DBRadioGroup

DBRadioGroup::DBRadioGroup(QWidget *parent)
    : QGroupBox(parent), DataLinkedControl(this), buttons_(new QButtonGroup(this)),
      layout_(new QGridLayout(this))
{
    link_.onDataChange = [this] { showField(); };
    link_.onUpdateData = [this] { link_.field()->SetText(Value()); };
    // idClicked comes from a click, not from setChecked, so SetItemIndex does not lead back into
    // choose.
    connect(buttons_, &QButtonGroup::idClicked, this, &DBRadioGroup::choose);
}

void DBRadioGroup::SetItems(const QStringList &items)
{
    items_ = items;
    rebuild();
}

void DBRadioGroup::SetValues(const QStringList &values)
{
    values_ = values;
    showField();
}

void DBRadioGroup::SetColumns(int columns)
{
    columns_ = qMax(1, columns);
    rebuild();
}

void DBRadioGroup::rebuild()
{
    for (QAbstractButton *b : buttons_->buttons())
        delete b;
    // Rounded up and filled column by column: 5 items in 2 columns give (5 + 1) / 2 = 3 rows, so
    // item 4 stands in row 1 of column 1.
    const int rows = int((items_.size() + columns_ - 1) / columns_);
    for (int i = 0; i < items_.size(); ++i) {
        auto *button = new QRadioButton(items_.at(i), this);
        // The id is the item's index, which ItemIndex, SetItemIndex and choose rely on.
        buttons_->addButton(button, i);
        layout_->addWidget(button, i % qMax(1, rows), i / qMax(1, rows));
    }
    showField();
}

QString DBRadioGroup::valueOf(int index) const
{
    if (index < 0)
        return {};
    // values_ may be shorter than items_; an item without a value of its own stands for its
    // caption.
    if (index < values_.size())
        return values_.at(index);
    return index < items_.size() ? items_.at(index) : QString();
}

int DBRadioGroup::ItemIndex() const
{
    return buttons_->checkedId();
}

void DBRadioGroup::SetItemIndex(int index)
{
    if (QAbstractButton *b = buttons_->button(index)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while all
    // are cleared.
    buttons_->setExclusive(false);
    for (QAbstractButton *b : buttons_->buttons())
        b->setChecked(false);
    buttons_->setExclusive(true);
}

QString DBRadioGroup::Value() const
{
    return valueOf(ItemIndex());
}

void DBRadioGroup::showField()
{
    const Field *f = link_.field();
    int index = -1;
    if (f && !f->IsNull()) {
        const QString text = f->Text();
        for (int i = 0; i < items_.size() && index < 0; ++i) {
            if (valueOf(i) == text)
                index = i;
        }
    }
    SetItemIndex(index);
    for (QAbstractButton *b : buttons_->buttons())
        b->setEnabled(link_.CanModify() || !f);
}

void DBRadioGroup::choose(int index)
{
    // Qt has already checked the button by now, so a refused edit has to show the field's value
    // again.
    if (!link_.Edit()) {
        showField();
        return;
    }
    // Edit may have shown the old value, so the choice is set again before Value reads it for
    // writing.
    SetItemIndex(index);
    link_.SetModified();
    if (link_.UpdateRecord())
        emit clicked(index);
}

// DBMemo

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent), DataLinkedControl(this)
{
    link_.onDataChange = [this] { showField(); };
    // The field is given CR LF line ends while the editor works with LF; showField converts the
    // other way, and the two must agree.
    link_.onUpdateData
        = [this] { link_.field()->SetText(toPlainText().replace(u'\n', QStringLiteral("\r\n"))); };
    // textChanged also fires for setPlainText, hence loading_, which makes userEdited skip the
    // control's own changes.
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::userEdited);
}

void DBMemo::showField()
{
    const Field *f = link_.field();
    loading_ = true;
    setPlainText(f ? f->Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")) : QString());
    loading_ = false;
    QPlainTextEdit::setReadOnly(!link_.CanModify());
}

void DBMemo::userEdited()
{
    if (loading_)
        return;
    if (!link_.Editing()) {
        const QString typed = toPlainText();
        const int caret = textCursor().position();
        if (!link_.Edit()) {
            showField();
            return;
        }
        loading_ = true;
        setPlainText(typed);
        QTextCursor cursor = textCursor();
        // setPlainText puts the caret at the start; it goes back to where the user typed, held
        // within the text.
        cursor.setPosition(qMin(caret, int(typed.size())));
        setTextCursor(cursor);
        loading_ = false;
    }
    link_.SetModified();
}

void DBMemo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && ui::plainKey(*event) && link_.Modified()) {
        link_.Reset();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DBMemo::focusOutEvent(QFocusEvent *event)
{
    if (leavesControl(event) && !link_.UpdateRecord())
        return;
    QPlainTextEdit::focusOutEvent(event);
}

// DBImage

DBImage::DBImage(QWidget *parent) : QLabel(parent), DataLinkedControl(this)
{
    setAlignment(Qt::AlignCenter);
    link_.onDataChange = [this] { showField(); };
}

void DBImage::SetStretch(bool stretch)
{
    stretch_ = stretch;
    showPicture();
}

void DBImage::showField()
{
    const Field *f = link_.field();
    // Emptied first, so that a null field or none leaves no earlier picture.
    picture_ = QPixmap();
    if (f && !f->IsNull())
        picture_ = QPixmap::fromImage(images::fromData(f->AsBytes()));
    showPicture();
}

// Scales from picture_, which keeps its full size, so repeated resizing does not wear the image
// down.
void DBImage::showPicture()
{
    if (picture_.isNull())
        clear();
    else if (stretch_)
        setPixmap(picture_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        setPixmap(picture_);
}

void DBImage::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (stretch_)
        showPicture();
}
