// The imports on arbitrary files through their real runs into the tables: the item text
// import, both price books and the estimate-line import, into the tables of a scratch work
// folder and item master. The first byte chooses the import and its settings; the rest is the
// file. Every run ends in its counts or in its own refusal; a refused run leaves the tables as
// they were, and no run makes an item outside the item codes.
#include "FuzzCheck.h"

#include "core/FieldNumbers.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "exchange/ItemText.h"
#include "exchange/LineImport.h"
#include "exchange/PriceBook.h"
#include "exchange/TextLines.h"
#include "files/create0.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Table.h"
#include "platform/text/Cp932.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const QString kKey = QStringLiteral("FrmMis");

void addRow(Table &table, const QList<std::pair<const char *, QVariant>> &values)
{
    table.Append();
    for (const auto &[name, value] : values)
        table.FieldByName(QString::fromLatin1(name)).SetValue(value);
    table.Post();
}

// A scratch work folder with its tables, an item master beside it, and a data module whose
// work alias names the work folder.
struct Folders {
    Folders()
    {
        // The fields' rules and names, as the program installs them at start: the runs keep
        // the rules the user's runs keep.
        installTableVocabulary();
        QDir().mkpath(work());
        QDir().mkpath(items());
        RecreateWorkTables(work());
        Database::CreateTable(work(), catalogDef("TaniTbl.db"));
        for (const char *name : {"Z9HINMEI.DB", "Z9HIMST.DB"})
            Database::CreateTable(items(), catalogDef(name));
        Database::DropUnusedConnections();
        FrmDbm = &dbm;
        dbm.Session0.AddAlias(
            ZMROINI7.toString(),
            {{QStringLiteral("PATH"), work()}, {QStringLiteral("JOURNAL"), QStringLiteral("WAL")}});
        for (Table *t : {&dbm.TblKen, &dbm.TblMei, &dbm.TblKbn})
            t->Open();
        addRow(dbm.TblKen, {{"fMisNo", kKey}});
        itemTable = std::make_unique<Table>(items(), QStringLiteral("Z9HINMEI.DB"));
        classTable = std::make_unique<Table>(items(), QStringLiteral("Z9HIMST.DB"));
        unitTable = std::make_unique<Table>(work(), QStringLiteral("TaniTbl.db"));
        for (Table *t : {itemTable.get(), classTable.get(), unitTable.get()})
            t->Open();
        for (int cls : {5, 7, 12})
            addRow(*classTable, {{"fCD", cls}, {"fHinsyu", 100}, {"fMei", QStringLiteral("c")}});
        for (int unit : {3, 7})
            addRow(*unitTable, {{"fCD", unit}, {"fTan", QStringLiteral("ｍ")}});
        resetItems();
    }
    QString work() const { return dir.path() + QStringLiteral("/work/"); }
    QString items() const { return dir.path() + QStringLiteral("/items/"); }

    // The item master as the runs find it: two items sharing an external code.
    void resetItems()
    {
        itemTable->EmptyTable();
        for (int code : {5001, 5002})
            addRow(*itemTable,
                   {{"fCD", code},
                    {"fMei", QStringLiteral("品")},
                    {"fExpCD1", QStringLiteral("1200000001")},
                    {"fExpCD2", QStringLiteral("SK000%1").arg(code % 10)},
                    {"fTanka", 1}});
    }

    // Every item as code and fields, to tell whether a run changed any.
    QList<QVariantList> itemRows()
    {
        QList<QVariantList> rows;
        for (itemTable->First(); !itemTable->Eof(); itemTable->Next()) {
            QVariantList row;
            for (int i = 0; i < itemTable->FieldCount(); ++i)
                row << itemTable->Fields(i).Value();
            rows << row;
        }
        return rows;
    }

    int linesOfKey()
    {
        Table lines(work(), QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        lines.SetRange({kKey}, {kKey});
        return lines.RecordCount();
    }

    void deleteLines()
    {
        Table lines(work(), QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        lines.SetRange({kKey}, {kKey});
        while (!lines.IsEmpty()) {
            lines.First();
            lines.Delete();
        }
    }

    QTemporaryDir dir;
    TFrmDbm dbm;
    std::unique_ptr<Table> itemTable, classTable, unitTable;
};

Folders &folders()
{
    static Folders f;
    return f;
}

itemtext::ImportOptions itemTextOptions(std::uint8_t choice)
{
    itemtext::ImportOptions options;
    options.kind = itemtext::Kind(choice % 3);
    options.quotedCsv = (choice & 4) != 0;
    options.fileCodes = (choice & 8) != 0;
    options.convertUnits = (choice & 16) != 0;
    options.startCode = (choice & 32) != 0 ? 90990 : 5000;
    options.recordLength = (choice & 64) != 0 ? 40 : itemtext::DefaultRecordLength();
    int position = 1;
    for (const itemtext::ExportField &field : itemtext::ExportFields()) {
        const int width = field.bytes;
        if (field.field != u"fHikCD")
            options.rows.append(
                {field.field,
                 options.kind == itemtext::Fixed ? position : int(options.rows.size()) + 1, width});
        position += width;
    }
    return options;
}

// Every number of every item as the estimate takes it from an item line: a number or the
// conversion message of one beyond the engine's range.
void readNumbers(Folders &f)
{
    Table &items = *f.itemTable;
    for (items.First(); !items.Eof(); items.Next()) {
        for (int i = 0; i < items.FieldCount(); ++i) {
            const Field &field = items.Fields(i);
            if (!isNumberType(field.DataType()) || field.IsNull())
                continue;
            try {
                (void)engine::fixedOf(field);
                (void)field.AsInteger();
            } catch (const DbError &) { }
        }
    }
}

// Codes from 1001 to 90999; the codes a run numbers itself are no multiple of 1000 (a file's
// own code is taken as it is).
bool codesAreItemCodes(Folders &f, bool numbered = true)
{
    for (const QVariantList &row : f.itemRows()) {
        const int code = row[0].toInt();
        if (code < 1001 || code > 90999 || (numbered && code % 1000 == 0))
            return false;
    }
    return true;
}

void itemText(Folders &f, const QByteArray &file, std::uint8_t choice)
{
    const QList<QVariantList> before = f.itemRows();
    const itemtext::ImportOptions options = itemTextOptions(choice);
    try {
        itemtext::Import(file, options, *f.itemTable, f.unitTable.get());
    } catch (const itemtext::ImportFailed &) {
        CHECK(f.itemRows() == before);
        return;
    }
    CHECK(exchange::NotShiftJisAt(file) < 0);
    CHECK(codesAreItemCodes(f, !options.fileCodes));
    // What the import stores, an estimate can take: no number beyond the engine's range.
    Table &items = *f.itemTable;
    for (items.First(); !items.Eof(); items.Next()) {
        for (int i = 0; i < items.FieldCount(); ++i) {
            const Field &field = items.Fields(i);
            if (isNumberType(field.DataType()) && !field.IsNull())
                (void)engine::fixedOf(field);
        }
    }
}

QString writeFile(Folders &f, const QByteArray &bytes)
{
    const QString path = f.work() + QStringLiteral("book.txt");
    QFile file(path);
    CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    CHECK(file.write(bytes) == bytes.size());
    return path;
}

void priceBook(Folders &f, const QByteArray &file, std::uint8_t choice)
{
    pricebook::RunOptions options;
    options.kind = choice & 1;
    options.updateNames = (choice & 2) != 0;
    options.workFolder = f.work();
    options.rows = {pricebook::MakeRow("12", "0", "0", "12", "99", "99", "5", "7"),
                    pricebook::MakeRow("0", "0", "0", "99", "99", "99", "12", "12")};
    const QList<QVariantList> before = f.itemRows();
    try {
        pricebook::Run(writeFile(f, file), options, *f.itemTable, *f.classTable, *f.unitTable);
    } catch (const pricebook::RunFailed &) {
        CHECK(f.itemRows() == before);
    }
    CHECK(!QFile::exists(f.work() + QStringLiteral("work.dat")));
    CHECK(codesAreItemCodes(f));
    readNumbers(f);
}

void keyBook(Folders &f, const QByteArray &file, std::uint8_t choice)
{
    QList<pricebook::KeyRow> rows {
        pricebook::MakeKeyRow(QStringLiteral("1234"), QStringLiteral("AB100"),
                              QStringLiteral("1234"), QStringLiteral("AB900"), QStringLiteral("5"),
                              QStringLiteral("7")),
        pricebook::MakeKeyRow(QStringLiteral("0"), QString(), QStringLiteral("9999"), QString(),
                              QStringLiteral("12"), QStringLiteral("12"))};
    pricebook::KeyRunOptions options;
    options.convert = choice % 3;
    options.updateNames = (choice & 4) != 0;
    options.rows = &rows;
    options.workFolder = f.work();
    const QList<QVariantList> before = f.itemRows();
    try {
        pricebook::RunKeyBook(writeFile(f, file), options, *f.itemTable, *f.classTable);
    } catch (const pricebook::KeyRunFailed &) {
        CHECK(f.itemRows() == before);
    }
    CHECK(!QFile::exists(f.work() + QStringLiteral("work.dat")));
    CHECK(codesAreItemCodes(f));
    readNumbers(f);
}

void estimateLines(Folders &f, const QByteArray &file, std::uint8_t choice)
{
    lineimport::Options options;
    int position = 1;
    for (const lineimport::LineField &field : lineimport::LineFields())
        options.rows.append({field.field, position++});
    options.quoted = (choice & 1) != 0;
    options.startLine = 1 + (choice >> 1) % 3;
    options.defaultCode = 2001;
    options.defaultKind = 100;
    try {
        const lineimport::Result result = lineimport::ImportLines(*FrmDbm, file, options, kKey, 0);
        CHECK(f.linesOfKey() == result.appended);
    } catch (const lineimport::LineImportFailed &) {
        CHECK(f.linesOfKey() == 0);
    }
    f.deleteLines();
}

// The bytes made a Shift-JIS text: each byte that opens no CP932 character becomes '?', and
// so does the first byte beyond ASCII of a text that is UTF-8 throughout, and every zero byte
// and the byte-order mark of a text that reads as UTF-16. The imports refuse a file that is no
// Shift-JIS text before reading it; its Shift-JIS form reaches the readers.
QByteArray shiftJisForm(QByteArray bytes)
{
    for (qsizetype at = exchange::NotShiftJisAt(bytes); at >= 0;
         at = exchange::NotShiftJisAt(bytes)) {
        if (exchange::IsUtf16Text(bytes)) {
            // Its UTF-16 line ends hold zero bytes; a mark remains only at the start.
            bytes.replace('\0', '?');
            if (exchange::IsUtf16Text(bytes))
                bytes[0] = bytes[1] = '?';
            continue;
        }
        bytes[at] = '?';
        for (qsizetype i = cp932::invalidAt(bytes); i >= 0; i = cp932::invalidAt(bytes))
            bytes[i] = '?';
    }
    return bytes;
}

void run(Folders &f, const QByteArray &file, std::uint8_t choice)
{
    switch (choice % 4) {
    case 0:
        itemText(f, file, choice / 4);
        break;
    case 1:
        priceBook(f, file, choice / 4);
        break;
    case 2:
        keyBook(f, file, choice / 4);
        break;
    default:
        estimateLines(f, file, choice / 4);
        break;
    }
    f.resetItems();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    Folders &f = folders();
    const std::uint8_t choice = data[0];
    const QByteArray file(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    run(f, file, choice);
    if (const QByteArray text = shiftJisForm(file); text != file)
        run(f, text, choice);
    return 0;
}
