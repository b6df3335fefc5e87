#pragma once

#include "platform/db/DataSource.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>

#include <functional>

class Field;
class QButtonGroup;
class QGridLayout;

// The tie of one control to one field of a data source: it finds the field, tells the control
// when to show it again (another record, a change of the field, the data set opened or
// closed), puts the data set into edit when the user starts changing the control, and has the
// control write its pending value back when the control is left or the record is posted.
class FieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit FieldDataLink(QWidget *control);

    ::DataSource *DataSource() const { return source_; }
    void SetDataSource(::DataSource *source);
    QString DataField() const { return fieldName_; }
    void SetDataField(const QString &name);

    ::DataSet *DataSet() const;
    // The bound field while its data set is open, else null.
    Field *field() const;
    bool Active() const;
    bool Editing() const; // the data set edits or inserts a record
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // The field is there and neither it nor the control is read-only.
    bool CanModify() const;

    // Puts a browsing data set into edit; false (the error shown) when it cannot be edited.
    bool Edit();
    bool Modified() const { return modified_; }
    void SetModified() { modified_ = true; }
    // Drops the pending change and shows the field again.
    void Reset();
    // Writes a pending change into the field; false when the field refused it (its error
    // shown, the focus back in the control).
    bool UpdateRecord();

    // Show the field again (the pending change is dropped).
    std::function<void()> onDataChange;
    // Write the control's value into field(); throws when the field refuses it.
    std::function<void()> onUpdateData;

private:
    void dataChange(Field *changed);
    void updateData();
    void refocus();

    QWidget *control_;
    QPointer<::DataSource> source_;
    QString fieldName_;
    bool readOnly_ = false;
    bool modified_ = false;
    QList<QMetaObject::Connection> connections_;
};

// The data source and field of a data-aware control, held in its link. A second base of the
// control's class (after the Qt widget), so that each control names them once.
class DataLinkedControl {
public:
    ::DataSource *DataSource() const { return link_.DataSource(); }
    void SetDataSource(::DataSource *source) { link_.SetDataSource(source); }
    QString DataField() const { return link_.DataField(); }
    void SetDataField(const QString &name) { link_.SetDataField(name); }
    // The control holds a change the user made that its field does not hold yet (it is
    // written when the control is left or the record posted).
    bool EntryPending() const { return link_.Modified(); }

protected:
    explicit DataLinkedControl(QWidget *control) : link_(control) { }
    ~DataLinkedControl() = default;

    FieldDataLink link_;
};

// The bound field's text: its display text (OnGetText, DisplayFormat) while the edit does not
// have the focus and its edit text while it has. Typing puts the record into edit; leaving the
// edit or posting the record writes the text through OnSetText and the field's checks, and a
// refused text leaves the edit focused with the text selected. Escape drops a pending change.
// A text field's width limits the entry in CP932 bytes; a number field refuses characters no
// number has.
class DBEdit : public QLineEdit, public DataLinkedControl {
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);

    Field *field() const { return link_.field(); }
    bool ReadOnly() const { return link_.ReadOnly(); }
    void SetReadOnly(bool readOnly) { link_.SetReadOnly(readOnly); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showField();
    void userEdited();

    bool focused_ = false;
};

// A label showing the bound field's display text.
class DBText : public QLabel, public DataLinkedControl {
    Q_OBJECT
public:
    explicit DBText(QWidget *parent = nullptr);

private:
};

// A combo box over the bound field's text. Editable, an item is typed (or the code it begins
// with) or chosen, and a typed text that is no item is refused (an editable box without items
// takes any text); as a drop-down list only the items can be chosen and a text that is no item
// shows nothing. The choice is written when the box is left or the record posted.
class DBComboBox : public QComboBox, public DataLinkedControl {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget *parent = nullptr);

    bool ReadOnly() const { return link_.ReadOnly(); }
    void SetReadOnly(bool readOnly) { link_.SetReadOnly(readOnly); }
    // Editable (a drop-down) or a drop-down list.
    void SetEditable(bool editable);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    QStringList items() const;
    void showField();
    void userChanged();
};

// A check box over a logical field, or over a text field whose values ValueChecked and
// ValueUnchecked stand for the two states (the first of several "a;b" is the one written).
// A null field or another value shows the third state. A click writes at once.
class DBCheckBox : public QCheckBox, public DataLinkedControl {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget *parent = nullptr);

    bool ReadOnly() const { return link_.ReadOnly(); }
    void SetReadOnly(bool readOnly) { link_.SetReadOnly(readOnly); }
    QString ValueChecked() const { return valueChecked_; }
    void SetValueChecked(const QString &values);
    QString ValueUnchecked() const { return valueUnchecked_; }
    void SetValueUnchecked(const QString &values);

protected:
    void nextCheckState() override;

private:
    void showField();

    QString valueChecked_ = QStringLiteral("True");
    QString valueUnchecked_ = QStringLiteral("False");
};

// A group of radio buttons, one per item, over the bound field's text: the item whose value
// (Values, or the item's caption when Values is empty) equals the text is checked; none is
// when no value does. A click writes the item's value at once. SetItemIndex only shows an
// item (the default item of a null field) and writes nothing.
class DBRadioGroup : public QGroupBox, public DataLinkedControl {
    Q_OBJECT
public:
    explicit DBRadioGroup(QWidget *parent = nullptr);

    bool ReadOnly() const { return link_.ReadOnly(); }
    void SetReadOnly(bool readOnly) { link_.SetReadOnly(readOnly); }

    QStringList Items() const { return items_; }
    void SetItems(const QStringList &items);
    QStringList Values() const { return values_; }
    void SetValues(const QStringList &values);
    int Columns() const { return columns_; }
    void SetColumns(int columns);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QString Value() const; // the value of the checked item, "" when none is

signals:
    void clicked(int index); // after the user's choice was written

private:
    void rebuild();
    void showField();
    void choose(int index);
    QString valueOf(int index) const;

    QStringList items_;
    QStringList values_;
    int columns_ = 1;
    QButtonGroup *buttons_;
    QGridLayout *layout_;
};

// Multi-line text of the bound field (line breaks stored as "\r\n", as the system's files
// carry them); written when the box is left or the record posted; Escape drops a pending change.
class DBMemo : public QPlainTextEdit, public DataLinkedControl {
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);

    bool ReadOnly() const { return link_.ReadOnly(); }
    void SetReadOnly(bool readOnly) { link_.SetReadOnly(readOnly); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showField();
    void userEdited();

    bool loading_ = false;
};

// The picture (JPEG or bitmap bytes) of a graphic field; scaled into the box keeping its
// proportions when Stretch is set, else shown at its own size, centred.
class DBImage : public QLabel, public DataLinkedControl {
    Q_OBJECT
public:
    explicit DBImage(QWidget *parent = nullptr);

    bool Stretch() const { return stretch_; }
    void SetStretch(bool stretch);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showField();
    void showPicture();

    QPixmap picture_;
    bool stretch_ = false;
};
