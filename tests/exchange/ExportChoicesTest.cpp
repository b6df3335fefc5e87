/*
 * Checks how the export dialog's choices are turned into text lines and read back, including files
 * that end early or hold bad values. The reader works on an ExportChoices the caller has already
 * filled, so each test sets the defaults first and then sees which of them the file replaced. The
 * lists and the comma text that the file format builds on are also tested on their own.
 */
#include "exchange/ExportChoices.h"
#include "platform/text/Cp932.h"
#include "platform/text/NumberFormat.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QString writeFile(const QString &text)
{
    // The path is the same on every call, so a new file takes the place of the last one. The QFile
    // closes when the function returns, which puts the whole text on disk before the caller reads
    // it.
    const QString path
        = testsupport::freshDir(QStringLiteral("choices")) + QStringLiteral("/c.dat");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(cp932::fromUnicode(text));
    return path;
}

QList<ExportItem> someLines(int count)
{
    QList<ExportItem> items;
    for (int i = 0; i < count; ++i)
        items.append({QStringLiteral("項目%1").arg(i), QStringLiteral("f%1").arg(i)});
    return items;
}

} // namespace

// The file's blocks count the rows with their header; what it lacks keeps the defaults.
TEST(ExportChoicesFile, WritesAndReadsTheBlocks)
{
    ExportChoices choices;
    choices.kind = 1;
    choices.cover = ExportChoiceList(ExportCoverItems());
    choices.lines = ExportChoiceList(someLines(18));
    const QStringList lines = ExportChoiceLines(choices);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("1,1"));
    // The first digit tells the block, the rest its rows: 39 cover items and the heading give
    // 1040, and 18 line items and the heading give 2019. Each block goes on with a line of labels
    // and a line of fields, hence 1 + 3 + 3 = 7 lines.
    EXPECT_EQ(lines[1], QStringLiteral("1040"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("項目名,見積No.,提出日付,")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral(",fMisNo2,fNengo2,")));
    EXPECT_EQ(lines[4], QStringLiteral("2019"));

    ExportChoices read;
    read.cover = ExportChoiceList(ExportCoverItems());
    ReadExportChoices(writeFile(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")), read);
    EXPECT_EQ(read.kind, 1);
    EXPECT_EQ(read.lines.chosen().size(), 18);
    EXPECT_EQ(read.lines.chosen()[17].field, QStringLiteral("f17"));

    struct Case {
        const char *name;
        const char *file;
        int kind;
        bool cover;
        qsizetype coverItems, lineItems;
    };
    // A block that is absent leaves the 39 default cover items alone, but one cut before its field
    // line has already replaced them: CutInABlock ends with 0 chosen.
    const Case cases[] = {
        {"NoCoverBlock", "2,0\r\n2002\r\n項目名,名称\r\n, fMei \r\n", 2, false, 39, 1},
        {"EndsAfterLineOne", "3,1\r\n", 3, true, 39, 0},
        {"EmptyLineForABlock", "0,1\r\n\r\n2002\r\n", 0, true, 39, 0},
        {"CutInABlock", "1,0\r\n1003\r\n項目名,工事名", 1, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExportChoices r;
        r.cover = ExportChoiceList(ExportCoverItems());
        ReadExportChoices(writeFile(QString::fromUtf8(c.file)), r);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.coverOption, c.cover);
        EXPECT_EQ(r.cover.chosen().size(), c.coverItems);
        EXPECT_EQ(r.lines.chosen().size(), c.lineItems);
    }
    ExportChoices cut;
    ReadExportChoices(writeFile(QStringLiteral("1,0\r\n1003\r\n項目名,工事名,担当者\r\n")), cut);
    // 1003 means three rows, the heading and two items. Both rows exist with their labels although
    // the field line never comes.
    EXPECT_EQ(cut.cover.rows().size(), 2);
    EXPECT_EQ(cut.cover.rows()[0].label, QStringLiteral("工事名"));

    // A kind that is no number stops the reading there with the system's message.
    ExportChoices bad;
    EXPECT_THROW(ReadExportChoices(writeFile(QStringLiteral("x,1\r\n")), bad),
                 fmt::ConversionError);
    // A kind the dialog does not offer reads as CSV.
    ExportChoices mail;
    ReadExportChoices(writeFile(QStringLiteral("2,1\r\n")), mail,
                      [](int kind) { return kind < 2; });
    EXPECT_EQ(mail.kind, 1);
}

// Adding compares field names; an empty list takes its blank row; deleting the only item
// leaves the blank row.
TEST(ExportChoicesFile, ChosenListRows)
{
    ExportChoiceList list;
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(list.add({QStringLiteral("名称"), QStringLiteral("fMei")}));
    EXPECT_EQ(list.rows().size(), 1);
    EXPECT_FALSE(list.add({QStringLiteral("品名"), QStringLiteral("fMei")}));
    EXPECT_TRUE(list.add({QStringLiteral("単価"), QStringLiteral("fMTan")}));
    EXPECT_EQ(list.rows().size(), 2);
    list.move(1, 0);
    EXPECT_EQ(list.rows()[0].field, QStringLiteral("fMTan"));
    // The first call removes fMTan, which the move put on top, and the second removes fMei, the
    // last item.
    list.remove(0);
    list.remove(0);
    EXPECT_EQ(list.rows().size(), 1);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(list.chosen().isEmpty());
}

TEST(ExportChoicesFile, CommaText)
{
    const QStringList items {QString(), QStringLiteral("a b"), QStringLiteral("q\"x"),
                             QStringLiteral("c,d"), QStringLiteral("見積No.")};
    // Items with a blank, a quote or a comma are quoted, and inner quotes doubled. Without quotes
    // "a b" would come back as two items.
    EXPECT_EQ(ToCommaText(items), QStringLiteral(",\"a b\",\"q\"\"x\",\"c,d\",見積No."));
    EXPECT_EQ(FromCommaText(ToCommaText(items)), items);
    EXPECT_EQ(FromCommaText(QStringLiteral("項目名,")), (QStringList {"項目名", ""}));
    EXPECT_EQ(FromCommaText(QStringLiteral("a b")), (QStringList {"a", "b"}));
    // A NUL in a damaged file separates like a blank instead of stopping the reader in place.
    EXPECT_EQ(FromCommaText(QString::fromUtf8("a\0b,c", 5)), (QStringList {"a", "b", "c"}));
}
