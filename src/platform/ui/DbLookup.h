#pragma once

#include "platform/ui/DbControls.h"

#include <QComboBox>
#include <QListWidget>
#include <QVariant>

// The rows of a lookup list: the key and the shown text of each row of the list source's data
// set, read again whenever that data set changes.
class LookupList : public QObject {
    Q_OBJECT
public:
    explicit LookupList(QObject *parent);

    ::DataSource *ListSource() const { return source_; }
    void SetListSource(::DataSource *source);
    QString KeyField() const { return keyField_; }
    void SetKeyField(const QString &name);
    // One field, or several "a;b" shown side by side.
    QString ListField() const { return listField_; }
    void SetListField(const QString &names);

    int count() const { return int(keys_.size()); }
    QVariant key(int row) const { return keys_.at(row); }
    const QStringList &texts() const { return texts_; }
    int rowOf(const QVariant &key) const; // -1 when no row has the key

    // The key a control shows: the bound field's value, or what was set or chosen last.
    QVariant keyValue() const { return keyValue_; }
    void setKeyValue(const QVariant &key) { keyValue_ = key; }
    int currentRow() const { return rowOf(keyValue_); }
    // Row's key written into the link's field (when it has one) and made the key shown;
    // false when there is no such row or the field refused it (the error shown).
    bool choose(FieldDataLink &link, int row);

signals:
    void changed();

private:
    void load();

    QPointer<::DataSource> source_;
    QString keyField_;
    QString listField_;
    QList<QVariant> keys_;
    QStringList texts_;
    QVariant keyValue_;
    QList<QMetaObject::Connection> connections_;
};

// A drop-down list of the list source's rows that shows and sets the key of the bound field
// (DataSource, DataField): the row whose KeyField equals the field is shown; choosing a row
// writes its key into the field at once. Without a bound field it is a plain chooser of keys
// (KeyValue, SetKeyValue).
class DBLookupComboBox : public QComboBox, public DataLinkedControl {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget *parent = nullptr);

    bool ReadOnly() const { return link_.ReadOnly(); }
    void SetReadOnly(bool readOnly) { link_.SetReadOnly(readOnly); }
    ::DataSource *ListSource() const { return list_.ListSource(); }
    void SetListSource(::DataSource *source) { list_.SetListSource(source); }
    QString KeyField() const { return list_.KeyField(); }
    void SetKeyField(const QString &name) { list_.SetKeyField(name); }
    QString ListField() const { return list_.ListField(); }
    void SetListField(const QString &names) { list_.SetListField(names); }

    QVariant KeyValue() const { return list_.keyValue(); }
    void SetKeyValue(const QVariant &key);

signals:
    void keyChosen(const QVariant &key); // the user chose a row (after it was written)

private:
    void fill();
    void showKey();
    void choose(int row);

    LookupList list_;
};

// The same as a list box: a click writes the row's key into the bound field at once.
class DBLookupListBox : public QListWidget, public DataLinkedControl {
    Q_OBJECT
public:
    explicit DBLookupListBox(QWidget *parent = nullptr);

    ::DataSource *ListSource() const { return list_.ListSource(); }
    void SetListSource(::DataSource *source) { list_.SetListSource(source); }
    QString KeyField() const { return list_.KeyField(); }
    void SetKeyField(const QString &name) { list_.SetKeyField(name); }
    QString ListField() const { return list_.ListField(); }
    void SetListField(const QString &names) { list_.SetListField(names); }

    QVariant KeyValue() const { return list_.keyValue(); }
    void SetKeyValue(const QVariant &key);

signals:
    void keyChosen(const QVariant &key);

private:
    void fill();
    void showKey();
    void choose(int row);

    LookupList list_;
};
