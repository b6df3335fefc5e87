/*
 * Checks that settings survive a trip through SettingsStore and the INI file behind it, and in
 * which form they are stored. SetUp empties that file before each fixture test, since all of them
 * share the one store of the user. Values are read back through the store and, where the stored
 * form matters, through fromDisk, which reads a copy of the file. The BarInfo test needs no store:
 * it checks the packing of eight 16-bit numbers into bytes.
 */
#include "platform/sys/SettingsStore.h"

#include "support/CaseNames.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// QSettings is asked for the path, so the tests hold no platform folder of their own. The two
// names must be the ones SettingsStore opens, or SetUp would clear a different file.
QString storeFile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "Orvant Soft", "ZMRO").fileName();
}

// The value as a fresh reader of the file on disk sees it (a copy of the file, so that
// no cache of this process stands in between).
QVariant fromDisk(const QString &name)
{
    const QString copy = testsupport::freshDir("settings-copy") + "/copy.ini";
    QFile::copy(storeFile(), copy);
    // Values sit in the group 7.0 of the file. A name that is not there gives an invalid QVariant.
    return QSettings(copy, QSettings::IniFormat).value(QStringLiteral("7.0/") + name);
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "Orvant Soft", "ZMRO");
        // clear() also empties what QSettings caches for this process, and sync() writes that out.
        // The file is removed last, when nothing is pending that could bring it back.
        s.clear();
        s.sync();
        QFile::remove(storeFile());
    }
};

} // namespace

TEST_F(SettingsStoreTest, ReadOnlyOpenNeverCreatesTheKey)
{
    // Reads on a read-only store fall back to the default, writes and deletes report false, and
    // none of them may leave a file behind.
    SettingsStore store(SettingsStore::ReadOnly);
    EXPECT_FALSE(store.exists());
    EXPECT_EQ(store.readString("HinDir", "none"), QStringLiteral("none"));
    EXPECT_FALSE(store.writeString("HinDir", "/x/"));
    EXPECT_FALSE(store.deleteValue("HinDir"));
    EXPECT_FALSE(QFile::exists(storeFile()));
}

TEST_F(SettingsStoreTest, TextsAreKeptAsWritten)
{
    // Each text has something the INI format could change: an unquoted comma makes a list, a
    // leading @ marks a typed value, and blanks, quotes and line breaks need quoting or escaping.
    const QStringList texts = {"",
                               QString::fromUtf8("小      計"),
                               " blanks around ",
                               "a,b;c=d",
                               "@ByteArray(x)",
                               "\"quoted\"",
                               QString::fromUtf8("御見積書"),
                               "line\r\nbreak"};
    SettingsStore store;
    for (int i = 0; i < texts.size(); ++i) {
        const QString name = QStringLiteral("Text%1").arg(i);
        ASSERT_TRUE(store.writeString(name, texts[i]));
        EXPECT_EQ(store.readString(name, "default"), texts[i]);
        const QVariant disk = fromDisk(name);
        // The type is checked as well, because a text split at its commas would come back as a
        // string list.
        EXPECT_EQ(disk.typeId(), QMetaType::QString) << i;
        EXPECT_EQ(disk.toString(), texts[i]) << i;
    }
    EXPECT_TRUE(store.exists());
}

// A null `stored` means that no value is written at all. `defaultValue` serves both reads; for the
// boolean, any number but 0 stands for true.
struct NumberCase {
    const char *stored;
    int defaultValue;
    int integer;
    bool boolean;
};
class SettingsNumbers : public SettingsStoreTest,
                        public ::testing::WithParamInterface<NumberCase> { };

TEST_P(SettingsNumbers, ReadsTextAsNumbers)
{
    const auto c = GetParam();
    SettingsStore store;
    if (c.stored)
        store.writeString("Value", QString::fromUtf8(c.stored));
    EXPECT_EQ(store.readInteger("Value", c.defaultValue), c.integer);
    EXPECT_EQ(store.readBool("Value", c.defaultValue != 0), c.boolean);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, SettingsNumbers, ::testing::Values(
    NumberCase{nullptr, 1, 1, true},   // missing: the default
    NumberCase{"", 1, 1, true},        // empty: the default
    NumberCase{"0", 1, 0, false},
    NumberCase{"12", 1, 12, true},
    NumberCase{"x", 0, 0, false},      // no number: the default
    NumberCase{"2", 0, 2, true}),
    [](const auto &info) {
        // The null pointer must be replaced before a name is built from it.
        const auto &p = info.param;
        return testsupport::caseName(p.stored ? p.stored : "Missing", "Default", p.defaultValue);
    });
// clang-format on

TEST_F(SettingsStoreTest, NumbersAndBooleansAreWrittenAsText)
{
    SettingsStore store;
    store.writeInteger("KakeKu", 3);
    store.writeBool("AutoG", true);
    store.writeBool("StBar", false);
    // Booleans are stored as 1 and 0, not as words, so readInteger and readBool can share one
    // form.
    EXPECT_EQ(store.readString("KakeKu"), QStringLiteral("3"));
    EXPECT_EQ(store.readString("AutoG"), QStringLiteral("1"));
    EXPECT_EQ(store.readString("StBar"), QStringLiteral("0"));
    EXPECT_EQ(fromDisk("AutoG").toString(), QStringLiteral("1"));
}

TEST_F(SettingsStoreTest, BinaryValuesAreKeptByteForByte)
{
    QByteArray bytes;
    // All 256 byte values are used, so NUL, quotes, control characters and bytes above 0x7F each
    // have to survive the escaping in the file.
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    SettingsStore store;
    ASSERT_TRUE(store.writeBinary("Blob", bytes));
    EXPECT_EQ(store.readBinary("Blob"), bytes);
    EXPECT_EQ(fromDisk("Blob").toByteArray(), bytes);
    EXPECT_TRUE(store.readBinary("Missing").isEmpty());
    store.writeString("Text", "abc");
    // A value stored as text is not handed out as binary: the result is empty, just as for a
    // missing value.
    EXPECT_TRUE(store.readBinary("Text").isEmpty());
}

TEST_F(SettingsStoreTest, ColoursAndRectangles)
{
    SettingsStore store;
    store.writeColor("ZaiBColor", 0x00808000); // teal
    EXPECT_EQ(store.readBinary("ZaiBColor").toHex(), QByteArray("00808000"));
    EXPECT_EQ(store.readColor("ZaiBColor"), 0x00808000u);
    // A colour takes four bytes; three give no colour rather than a partly filled one.
    store.writeBinary("Short", QByteArray(3, '\1'));
    EXPECT_EQ(store.readColor("Short"), std::nullopt);

    // Stored as left, top, right, bottom in 32-bit little-endian. Right and bottom lie one past
    // the last pixel: -8 + 300 = 292 = 0x124, written 24 01 00 00, whereas QRect::right() would
    // give 291.
    const QRect rect(QPoint(-8, 20), QSize(300, 400));
    store.writeRect("Gide1Rect", rect);
    EXPECT_EQ(store.readBinary("Gide1Rect").toHex(),
              QByteArray("f8ffffff"
                         "14000000"
                         "24010000"
                         "a4010000")); // -8, 20, 292, 420
    EXPECT_EQ(store.readRect("Gide1Rect"), rect);
    // The colour's four bytes are too few for a rectangle's sixteen.
    EXPECT_EQ(store.readRect("ZaiBColor"), std::nullopt);
}

TEST_F(SettingsStoreTest, DeletedValuesAreGone)
{
    SettingsStore store;
    store.writeString("Gide2Col", "3");
    ASSERT_TRUE(store.deleteValue("Gide2Col"));
    EXPECT_FALSE(store.valueExists("Gide2Col"));
    // With its only value deleted, the key itself no longer counts as existing.
    EXPECT_FALSE(store.exists());
    EXPECT_EQ(store.readString("Gide2Col", "none"), QStringLiteral("none"));
    EXPECT_TRUE(store.deleteValue("Gide2Col")); // deleting a missing value is no error
}

TEST(BarInfo, SixteenBytesLittleEndian)
{
    BarInfo info;
    info.captions = 1;
    info.rowBreaks = 10101;
    info.visibility = 11011;
    // Each number takes two bytes, low byte first: 10394 is 0x289A and becomes 9a 28. 50197 is
    // above 32767, so the bands have to be read back as unsigned.
    info.bands = {10394, 20200, 50197, 30100, 40788};
    const QByteArray bytes = info.toBytes();
    EXPECT_EQ(bytes.toHex(),
              QByteArray("0100"
                         "7527"
                         "032b"
                         "9a28"
                         "e84e"
                         "15c4"
                         "9475"
                         "549f"));
    const auto back = BarInfo::fromBytes(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toBytes(), bytes);

    // A short value is accepted and the numbers it lacks stay 0. Empty input and anything over 16
    // bytes, here 17, are refused.
    const auto shortValue = BarInfo::fromBytes(QByteArray::fromHex("0100"));
    ASSERT_TRUE(shortValue);
    EXPECT_EQ(shortValue->captions, 1);
    EXPECT_EQ(shortValue->bands[4], 0);
    EXPECT_FALSE(BarInfo::fromBytes(QByteArray()));
    EXPECT_FALSE(BarInfo::fromBytes(QByteArray(17, '\0')));
}
