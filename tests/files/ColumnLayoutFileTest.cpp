/*
 * Checks the column layout files down to the byte: a list of fields and widths is built into
 * 220-byte records of twenty slots, nine-byte names first and 16-bit widths from byte 180, and
 * parsed back. Two helpers read a slot straight out of the bytes, so a mistake made alike in build
 * and parse still shows. The later tests go through real files in a fresh folder, for broken
 * input, names in another case and the standard layouts.
 */
#include "files/ColumnLayoutFile.h"
#include "platform/sys/IoError.h"
#include "support/CaseNames.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// The widths differ, 10 for the first column and one more for each next, so a swapped or shifted
// column shows in a comparison. The count must not exceed the catalog, which is indexed directly.
QList<LayoutColumn> columns(int count)
{
    QList<LayoutColumn> list;
    for (int i = 0; i < count; ++i)
        list.append({ColumnCatalog()[size_t(i)].field, 10 + i});
    return list;
}

// The text ends at the first NUL, so a zeroed slot reads as an empty name.
QString slotName(const QByteArray &bytes, int record, int slot)
{
    return QString::fromLatin1(bytes.constData() + record * 220 + 9 * slot);
}

qint16 slotWidth(const QByteArray &bytes, int record, int slot)
{
    return qFromLittleEndian<qint16>(bytes.constData() + record * 220 + 180 + 2 * slot);
}

// ---- ColumnLayoutFile --------------------------------------------------------------------

struct SizeCase {
    int columns;
    int bytes;
};
class ColumnLayoutFileSizeTest : public ::testing::TestWithParam<SizeCase> { };

// Every record but the last is full; the last is zero after its columns.
TEST_P(ColumnLayoutFileSizeTest, WritesWholeRecordsAndReadsThemBack)
{
    const SizeCase c = GetParam();
    const QByteArray bytes = ColumnLayoutFile::build(columns(c.columns));
    ASSERT_EQ(bytes.size(), c.bytes);
    const int used = c.columns % 20;
    if (used != 0) {
        // For 21 columns the file has 440 bytes: the last record is 1, and its slots 1 to 19 must
        // be empty.
        const int last = c.bytes / 220 - 1;
        for (int slot = used; slot < 20; ++slot) {
            EXPECT_EQ(slotName(bytes, last, slot), QString());
            EXPECT_EQ(slotWidth(bytes, last, slot), 0);
        }
    }
    EXPECT_EQ(ColumnLayoutFile::parse(bytes), columns(c.columns));
}

// No columns make a file of no bytes, which parses to an empty list and not to a failure; 66
// columns fill three records and six slots of a fourth, 4 × 220 = 880.
INSTANTIATE_TEST_SUITE_P(Counts, ColumnLayoutFileSizeTest,
                         ::testing::Values(SizeCase {20, 220}, SizeCase {21, 440}, SizeCase {0, 0},
                                           SizeCase {1, 220}, SizeCase {66, 880}),
                         [](const auto &info) {
                             return testsupport::caseName(info.param.columns);
                         });

TEST(ColumnLayoutFile, KeepsNamesInNineNulPaddedBytesAndSignedWidths)
{
    const QByteArray bytes
        = ColumnLayoutFile::build({{QStringLiteral("fGyoNo"), 28}, {QStringLiteral("fKin"), -3}});
    EXPECT_EQ(bytes.left(9), QByteArray("fGyoNo\0\0\0", 9));
    EXPECT_EQ(bytes.mid(9, 9), QByteArray("fKin\0\0\0\0\0", 9));
    // The widths start after twenty names, at 20 × 9 = 180, low byte first: 28 is 1C 00, and -3 in
    // two's complement is FD FF.
    EXPECT_EQ(bytes.mid(180, 4), QByteArray("\x1c\x00\xfd\xff", 4));
}

// An empty name ends its record's columns; reading goes on with the next record.
TEST(ColumnLayoutFile, AnEmptySlotEndsItsRecord)
{
    QByteArray bytes = ColumnLayoutFile::build(columns(25));
    // Only the name in slot 5 is cleared. The names and widths of slots 6 to 19 are still in the
    // bytes and must be passed over.
    memset(bytes.data() + 9 * 5, 0, 9);
    const std::optional<QList<LayoutColumn>> read = ColumnLayoutFile::parse(bytes);
    ASSERT_TRUE(read);
    QList<LayoutColumn> expected = columns(25).mid(0, 5);
    expected += columns(25).mid(20);
    EXPECT_EQ(*read, expected);
}

TEST(ColumnLayoutFile, RefusesBytesThatAreNotWholeRecords)
{
    const QString path
        = testsupport::freshDir(QStringLiteral("layouts")) + QStringLiteral("/Z8DRV2B.DAT");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ColumnLayoutFile::build(columns(3)).left(219));
    file.close();
    EXPECT_THROW(ColumnLayoutFile::read(path), IoError);
    // A file that does not exist is no error, as a cut one is: read gives an empty optional.
    EXPECT_FALSE(ColumnLayoutFile::read(path + QStringLiteral(".none")));
}

TEST(ColumnLayoutFile, FindsFilesWithoutRegardToCase)
{
    const QString folder = testsupport::freshDir(QStringLiteral("cases"));
    ColumnLayoutFile::write(folder + QStringLiteral("/z8drv2b12.dat"), columns(2));
    EXPECT_EQ(ColumnLayoutFile::resolve(folder, ColumnLayoutFile::defaultFileName(12)),
              folder + QStringLiteral("/z8drv2b12.dat"));
    // With no file to match, the name comes back in the case it was asked for.
    EXPECT_EQ(ColumnLayoutFile::resolve(folder, QStringLiteral("Z8DRV2C.DAT")),
              folder + QStringLiteral("/Z8DRV2C.DAT"));
    EXPECT_EQ(ColumnLayoutFile::defaultFileName(1), QStringLiteral("Z8DRV2B.DAT"));
    EXPECT_EQ(ColumnLayoutFile::defaultFileName(2), QStringLiteral("Z8DRV2C.DAT"));
    EXPECT_EQ(ColumnLayoutFile::defaultFileName(4), QStringLiteral("Z8DRV2E.DAT"));
}

// A new installation gets the standard layouts; a user's own default file stays as it is.
TEST(ColumnLayoutFile, InstallsTheStandardLayoutsThatAreMissing)
{
    const QString folder = testsupport::freshDir(QStringLiteral("install"));
    ColumnLayoutFile::write(folder + QStringLiteral("/z8drv2c.dat"), columns(2));
    // The lower-case z8drv2c.dat counts as present, so its name is not among those written.
    EXPECT_EQ(ColumnLayoutFile::writeMissingStandardFiles(folder),
              (QStringList {QStringLiteral("Z8DRV2B.DAT"), QStringLiteral("Z8DRV2E.DAT")}));
    EXPECT_EQ(ColumnLayoutFile::read(folder + QStringLiteral("/z8drv2c.dat")), columns(2));
    const auto estimate = ColumnLayoutFile::read(folder + QStringLiteral("/Z8DRV2B.DAT"));
    ASSERT_TRUE(estimate);
    ASSERT_EQ(estimate->size(), StandardColumnCaptions(LayoutKind::Estimate).size());
    EXPECT_EQ(estimate->at(2), (LayoutColumn {QStringLiteral("fMei"), 244}));
    const auto composite = ColumnLayoutFile::read(folder + QStringLiteral("/Z8DRV2E.DAT"));
    ASSERT_TRUE(composite);
    EXPECT_EQ(composite->last().field, QStringLiteral("fFSiki2"));
    EXPECT_TRUE(ColumnLayoutFile::writeMissingStandardFiles(folder).isEmpty());
}

} // namespace
