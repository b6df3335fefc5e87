// What an estimate holds and shows: its rows in the work tables, read through the table
// layer, and the labels, tree and grid of its window.
#include "Roads.h"

#include "app/ZMmain.h"
#include "platform/db/Table.h"
#include "platform/ui/DbGrid.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLabel>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>

namespace roads {

namespace {

// A field that holds no value.
const QString Null = QStringLiteral("∅");

// Turns a field into text that comes out the same in each run: what depends on the day is
// replaced, binary content is digested, the rest is the field's own text.
QString valueText(const Field &field)
{
    // Tested before the type, so an empty date or blob also reads as ∅, and an empty string stays
    // distinct from no value.
    if (field.IsNull())
        return Null;
    switch (field.DataType()) {
    case FieldType::Date:
    case FieldType::DateTime: {
        // A value dated today loses its time too, as the clock differs from run to run; any other
        // date keeps its full ISO text.
        const QDateTime at = field.AsDateTime();
        // ISO, so that the time of a date kept from a file is not taken for a time of the run.
        return at.date() == QDate::currentDate() ? QStringLiteral("<today>")
                                                 : at.toString(Qt::ISODate);
    }
    case FieldType::Blob:
    case FieldType::Graphic: {
        const QByteArray bytes = field.AsBytes();
        // The size and the first 12 hex digits of the SHA-1 stand for the content: enough to show
        // that a blob changed, without putting its bytes into the record.
        return QStringLiteral("<%1 bytes %2>")
            .arg(bytes.size())
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(12)));
    }
    default:
        return field.AsString();
    }
}

// The cover's dates kept as year, month and day: today's written as such.
void markToday(Row &row)
{
    const QDate today = QDate::currentDate();
    // Positions by field name, so that the three parts of a date are found wherever they stand in
    // the row.
    QHash<QString, qsizetype> at;
    for (qsizetype i = 0; i < row.fields.size(); ++i)
        at.insert(row.fields[i].first, i);
    for (qsizetype year = 0; year < row.fields.size(); ++year) {
        const QString &field = row.fields[year].first;
        if (!field.startsWith(QLatin1StringView("fYY")))
            continue;
        // The parts belong together by what follows the three-letter prefix: fYYx goes with fMMx
        // and fDDx. The -1 marks a part the row does not have, and such a year is left as it is.
        const qsizetype month = at.value(QStringLiteral("fMM") + field.mid(3), -1);
        const qsizetype day = at.value(QStringLiteral("fDD") + field.mid(3), -1);
        // All three parts have to match today; a year or month that merely coincides with the
        // present one keeps its number.
        if (month < 0 || day < 0 || row.fields[year].second.toInt() != today.year()
            || row.fields[month].second.toInt() != today.month()
            || row.fields[day].second.toInt() != today.day())
            continue;
        for (const qsizetype i : {year, month, day})
            row.fields[i].second = QStringLiteral("<today>");
    }
}

// Appends one table's rows for the key to the list, in the order the table gives them. The place
// function names a row from the table's current record, so it is called while the cursor stands
// there.
void readRows(Rows &rows, const QString &key, const char *table,
              const std::function<QString(Table &)> &place)
{
    Table stored(program().folders.work, QString::fromLatin1(table));
    stored.Open();
    // The same key at both ends limits the loop to this one estimate's rows.
    stored.SetRange({key}, {key});
    for (stored.First(); !stored.Eof(); stored.Next()) {
        Row row {place(stored), {}};
        for (int i = 0; i < stored.FieldCount(); ++i) {
            const Field &field = stored.Fields(i);
            // Left out here, so neither the full listing nor the comparison of rows shows this
            // field.
            if (field.FieldName() == QLatin1StringView("fMisNo"))
                continue;
            row.fields.append({field.FieldName(), valueText(field)});
        }
        // Run on each table's rows, but it touches only those with fYY, fMM and fDD fields.
        markToday(row);
        rows.append(row);
    }
}

int number(Table &table, const char *field)
{
    return table.FieldByName(QString::fromLatin1(field)).AsInteger();
}

QString fieldsText(const QList<QPair<QString, QString>> &fields)
{
    QStringList parts;
    for (const auto &[field, value] : fields)
        parts.append(field + u'=' + value);
    return parts.join(u' ');
}

} // namespace

Rows storedRows(const QString &key)
{
    Rows rows;
    readRows(rows, key, "Z9KENMEI.DB", [](Table &) { return QStringLiteral("cover"); });
    readRows(rows, key, "Z9KBN.DB",
             [](Table &t) { return QStringLiteral("level %1").arg(number(t, "fKouNo")); });
    readRows(rows, key, "Z9MEISAI.DB", [](Table &t) {
        return QStringLiteral("line %1/%2").arg(number(t, "fKouNo")).arg(number(t, "fGyoNo"));
    });
    readRows(rows, key, "Z9memo.db",
             [](Table &t) { return QStringLiteral("memo %1").arg(number(t, "fPage")); });
    readRows(rows, key, "Z7Grid.DB", [](Table &t) {
        return QStringLiteral("grid %1/%2").arg(number(t, "fPHyo")).arg(number(t, "fNo"));
    });
    return rows;
}

void noteRows(const Rows &rows)
{
    for (const Row &row : rows)
        note(row.place + QStringLiteral(": ") + fieldsText(row.fields));
}

// Rows are matched by place and not by content. When a deleted line makes the later ones move up,
// the record shows each moved place as changed and the last place as removed. Removed rows come
// first, then added and changed ones in the order of the new reading.
void noteChanges(const Rows &before, const Rows &after)
{
    // Points into the list passed as before, which outlives this call's use of it.
    QHash<QString, const Row *> old;
    for (const Row &row : before)
        old.insert(row.place, &row);
    QSet<QString> now;
    for (const Row &row : after)
        now.insert(row.place);
    int changes = 0;
    for (const Row &row : before) {
        if (!now.contains(row.place)) {
            note(QStringLiteral("- ") + row.place);
            ++changes;
        }
    }
    for (const Row &row : after) {
        const Row *was = old.value(row.place);
        if (!was) {
            note(QStringLiteral("+ ") + row.place + QStringLiteral(": ") + fieldsText(row.fields));
            ++changes;
            continue;
        }
        QHash<QString, QString> oldValues;
        for (const auto &[field, value] : was->fields)
            oldValues.insert(field, value);
        QStringList differences;
        for (const auto &[field, value] : row.fields) {
            // A field the old row lacked counts as having held no value, so it shows as "∅ →
            // value" and is passed over when it is still empty.
            const QString previous = oldValues.value(field, Null);
            if (previous != value)
                differences.append(field + u' ' + previous + QStringLiteral(" → ") + value);
        }
        if (!differences.isEmpty()) {
            note(QStringLiteral("~ ") + row.place + QStringLiteral(": ")
                 + differences.join(QStringLiteral(", ")));
            ++changes;
        }
    }
    if (changes == 0)
        note(QStringLiteral("rows unchanged"));
}

// Notes what the user would see, as opposed to what the tables hold. Labels, panels, tree or grid
// that are not found are simply left out of the text.
void noteShown(QWidget *estimate)
{
    QStringList labels;
    for (const char *name : {"LKouNo", "LKouName", "LGyo", "LKin", "LGen", "LTKin"}) {
        if (auto *label = estimate->findChild<QLabel *>(QString::fromLatin1(name)))
            labels.append(QString::fromLatin1(name) + u'=' + label->text());
    }
    note(QStringLiteral("shown: ") + labels.join(u' '));
    QStringList status;
    for (const char *name : {"Panel0", "Panel1"}) {
        // The status bar belongs to the main window, so it is searched there and not in the
        // estimate.
        if (auto *panel = program().main->findChild<QLabel *>(QString::fromLatin1(name)))
            status.append(panel->text());
    }
    note(QStringLiteral("status bar: ") + status.join(QStringLiteral(" | ")));
    if (auto *tree = estimate->findChild<QTreeWidget *>(QStringLiteral("Tree1"))) {
        QStringList nodes;
        for (QTreeWidgetItemIterator node(tree); *node; ++node) {
            int depth = 0;
            for (QTreeWidgetItem *up = (*node)->parent(); up; up = up->parent())
                ++depth;
            // One ">" for each ancestor: a top node has none, a node two levels below it starts
            // with ">>".
            nodes.append(QString(depth, u'>') + (*node)->text(0));
        }
        note(QStringLiteral("tree: ") + nodes.join(QStringLiteral(" | ")));
    }
    if (DBGrid *grid = lineGrid(estimate)) {
        const Field *field = grid->SelectedField();
        // Rows are counted from 1 here; with no current cell the index row is -1 and the text
        // reads "row 0". The two texts go in by one arg call, so a percent sign in the first is
        // not taken for a place to fill.
        note(QStringLiteral("grid: row %1 of %2, %3%4")
                 .arg(grid->currentIndex().row() + 1)
                 .arg(grid->model()->rowCount())
                 .arg(field ? field->FieldName() : QStringLiteral("no field"),
                      grid->InplaceEditor() ? QStringLiteral(", editing") : QString()));
    }
}

} // namespace roads
