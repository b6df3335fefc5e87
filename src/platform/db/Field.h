#pragma once

#include "platform/db/FieldDomain.h"
#include "platform/db/RowValues.h"
#include "platform/db/Schema.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>

class DataSet;

enum class FieldKind {
    Data, // a column of the table or query
    Calculated, // filled by the data set's OnCalcFields
    Lookup, // looked up in another data set by key fields of this one
};

// One field of a data set: the value of the current record, its presentation and its rules.
// Fields are owned by their data set and live as long as it does; a field object keeps its
// settings (labels, formats, handlers) across Close and Open. Data fields stand in the
// table's declared column order (Index()), calculated and lookup fields after them.
//
// Every assignment (SetAsString, SetAsInteger, SetValue, ...) converts to the field's type,
// stores "" as null, keeps the field's declared rule (Domain(): a text's width in CP932 bytes
// and characters within Shift-JIS, a code of digits or of its list, a number within its range
// and decimals), checks MinValue and MaxValue and then runs OnValidate; an exception from any
// of them leaves the old value. A text too wide for a field without a captioned rule is cut
// to its width. CheckDomain asks the rule before a write.
class Field {
public:
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    DataSet &Owner() const { return *owner_; }
    const QString &FieldName() const { return name_; }
    FieldType DataType() const { return type_; }
    FieldKind Kind() const { return kind_; }
    int Index() const { return index_; } // position in the data set's Fields
    bool IsNumeric() const; // short, long, number, currency, auto-increment
    bool IsText() const; // A n and memo

    // CP932 bytes of a text field: the table's width, set again on every Open; changeable
    // while the data set runs (a shorter width cuts later assignments, stored values stay).
    int Size() const { return size_; }
    void SetSize(int bytes) { size_ = bytes; }

    // The field's declared rule, resolved when the data set laid its fields out; nullptr when
    // the program declares none (queries, tables of no catalog).
    const FieldDomain *Domain() const { return domain_; }
    // What the field's rule says of a value about to be written, as the end of a message
    // ("'AB' は数字ではありません。"); empty when it fits, and always for a field without one.
    QString DomainRefusal(const QVariant &value) const;
    // Refuses, as an assignment would, a value outside the field's rule, naming the field:
    // for a command that checks before it writes anything.
    void CheckDomain(const QVariant &value) const;
    // Whether the field's range is kept by its table's rule across a row (RowDomain) rather
    // than by every write: on the rows it holds for, once the row is written.
    bool RangeByRow() const { return rangeByRow_; }

    // Presentation (used by the messages of this layer and by the data-aware controls).
    QString DisplayLabel() const { return label_.isEmpty() ? name_ : label_; }
    // The name a message gives the field: its display label, else what the system calls
    // the field of this table (dbvocab); empty when neither names it, for the user never
    // reads the field's internal name.
    QString MessageLabel() const;
    // How a message starts that speaks of the field: "項目 'label'", or "この項目" when
    // nothing names it.
    QString MessageSubject() const { return Subject(MessageLabel()); }
    static QString Subject(const QString &label);
    void SetDisplayLabel(const QString &label) { label_ = label; }
    QString DisplayFormat() const { return displayFormat_; } // numeric formats: ",0.#;;#"
    void SetDisplayFormat(const QString &format) { displayFormat_ = format; }
    QString EditMask() const { return editMask_; } // kept for the controls ("999-9999")
    void SetEditMask(const QString &mask) { editMask_ = mask; }
    int DisplayWidth() const;
    void SetDisplayWidth(int characters) { displayWidth_ = characters; }

    // Rules.
    bool Required() const { return required_; } // checked on Post
    void SetRequired(bool required) { required_ = required; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // Range of a numeric field; both 0 means no range.
    double MinValue() const { return minValue_; }
    double MaxValue() const { return maxValue_; }
    void SetMinValue(double value) { minValue_ = value; }
    void SetMaxValue(double value) { maxValue_ = value; }

    // Value of the current record. Reading a null gives 0, "", false or an invalid date.
    bool IsNull() const;
    void Clear();
    QVariant Value() const; // null QVariant for null
    void SetValue(const QVariant &value);
    QString AsString() const;
    void SetAsString(const QString &text);
    int AsInteger() const;
    void SetAsInteger(int value);
    inline double AsFloat() const; // a date or time field gives its day number
    void SetAsFloat(double value);
    qint64 AsCurrency() const; // fixed point: value × 10000, halves to even
    void SetAsCurrency(qint64 value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &value);
    QByteArray AsBytes() const; // BLOB and graphic: null and empty are distinct
    void SetAsBytes(const QByteArray &bytes);

    // Text as the user edits it (OnGetText with displayText false, else AsString) and as
    // shown (OnGetText with displayText true, else the DisplayFormat). SetText goes
    // through OnSetText when set, else through SetAsString.
    QString Text() const;
    QString DisplayText() const;
    void SetText(const QString &text);
    // Refuses a text the field does not take, as its own conversion refuses one:
    // "項目 'label' : 'text' は<what>ではありません。".
    [[noreturn]] void RefuseText(const QString &text, const QString &what) const;

    // Events; assign {} to detach.
    std::function<void(Field &)> OnValidate;
    std::function<void(Field &, QString &text, bool displayText)> OnGetText;
    std::function<void(Field &, const QString &text)> OnSetText;

    // Lookup fields: the value is LookupResultField of the LookupDataSet row whose
    // LookupKeyFields equal this data set's KeyFields ("a;b").
    DataSet *LookupDataSet() const { return lookupDataSet_; }
    QString KeyFields() const { return keyFields_; }
    QString LookupKeyFields() const { return lookupKeyFields_; }
    QString LookupResultField() const { return lookupResultField_; }

private:
    friend class DataSet;
    friend class Table; // its appender and reader convert values as fields do
    Field(DataSet &owner, const QString &name, FieldType type, int size, FieldKind kind);

    // Throws unless the data set is open and has this field; reads a pending first record.
    inline void checkReadable() const;
    [[noreturn]] void throwNotFound() const;
    // The value as the data set holds it: invalid for null, never a null of a type.
    const QVariant &raw() const;
    // The same, without building it where the record is a row shown while browsing (reads of
    // numbers and of texts as numbers); Built where it is to be read through raw().
    inline RowValues::Peek peek() const;
    double asFloat(const RowValues::Peek &p) const; // AsFloat of what peek gave
    // Value() of a field of the type holding the stored value.
    static QVariant valueOf(FieldType type, const QVariant &stored);
    void assign(const QVariant &value);
    // To the stored form; DbError if it can't. A text too wide is cut, except for a `write`
    // to a field with a captioned rule: refused.
    QVariant convert(const QVariant &value, bool write = false) const;
    // What a write must ask of the field's rule, resolved once with the rule: nothing, the
    // characters of a text, or every value (a code of digits or of a list, a number of a
    // declared range).
    enum class Keep : quint8 { None, Characters, Values };
    void setDomain(const FieldDomain *domain, bool rangeByRow = false);
    // Why the stored form of a value lies outside the field's rule (keep_ not None); empty
    // when it fits.
    QString writeRefusal(const QVariant &stored) const;
    [[noreturn]] void refuseDomain(const QString &why) const;
    // The message of a refusal by the field's rule: the field named, then why.
    QString domainMessage(const QString &why) const;
    void checkRange(double value) const;
    [[noreturn]] void conversionError(const QString &text, const char *what) const;
    QString defaultText(bool displayText) const;

    DataSet *owner_;
    QString name_;
    FieldType type_;
    int size_;
    FieldKind kind_;
    int index_ = -1;
    const FieldDomain *domain_ = nullptr;
    Keep keep_ = Keep::None;
    bool rangeByRow_ = false;
    QString label_;
    QString displayFormat_;
    QString editMask_;
    int displayWidth_ = 0;
    bool required_ = false;
    bool readOnly_ = false;
    double minValue_ = 0;
    double maxValue_ = 0;
    DataSet *lookupDataSet_ = nullptr;
    QString keyFields_;
    QString lookupKeyFields_;
    QString lookupResultField_;
};

// Day numbers of the stored dates and times: days since 30 December 1899, the time as the
// fraction of the day (the form the estimate files carry).
double DateTimeToDays(const QDateTime &value);
QDateTime DaysToDateTime(double days);

// The reads a walk makes on every row, inlined where they are made (they need the data set).
#include "platform/db/DataSet.h"
