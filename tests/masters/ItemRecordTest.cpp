/*
 * Checks how an item row of Z9HINMEI.DB is packed into a fixed record of 471 bytes, how the record
 * goes back into a row, and how a stream strings such records together with their pictures. The
 * database cases add rows through the fixture, pack one of them and, where the way back matters,
 * unpack it into a second item between Edit and Post. The posted result is then read through a
 * separate table component. The stream case builds its records in memory and needs no tables.
 */
#include "ItemTablesFixture.h"

#include "masters/ZMHinRec.h"
#include "platform/text/Cp932.h"

#include <QtEndian>

namespace {

class ItemRecordTest : public ItemTablesFixture {
protected:
    // Opens the item table on first use and keeps it for the rest of the case, so that pack() and
    // the later FindKey, Edit and Post share one cursor.
    Table &items()
    {
        if (!table) {
            table = std::make_unique<Table>(folders.items, QStringLiteral("Z9HINMEI.DB"));
            table->Open();
        }
        return *table;
    }
    // Moves the shared cursor to the packed item, so a case that unpacks into another item has to
    // call FindKey again first. The lookup is an EXPECT because ASSERT needs a void function: a
    // missing code fails the case, but the packing goes on.
    ItemRecord pack(int code)
    {
        // The rows were added through other components, so this table reads again before it
        // searches.
        items().Refresh();
        EXPECT_TRUE(items().FindKey({code}));
        ItemRecord r;
        PackItemRecord(items(), r);
        return r;
    }
    std::unique_ptr<Table> table;
};

TEST_F(ItemRecordTest, FieldsStandAtTheirOffsets)
{
    addItem(12345,
            {{"fMei", QStringLiteral("ｾﾒﾝﾄ袋")},
             {"fURL", QStringLiteral("http://x")},
             {"fHinSu1", 2.5},
             {"fTanka", 1200.5},
             {"fHinsyu", 105},
             {"fHinban", QStringLiteral("AB-1")},
             {"fTeika", 3.0},
             {"fExpCD2", QStringLiteral("E2")}});
    const ItemRecord r = pack(12345);
    const auto *p = reinterpret_cast<const uchar *>(r.bytes.data());
    EXPECT_EQ(ItemRecord::Size, 471);
    EXPECT_EQ(qFromLittleEndian<qint32>(p + 1), 12345);
    EXPECT_EQ(cp932::fromField(r.view().sliced(5, 81)), QStringLiteral("ｾﾒﾝﾄ袋"));
    // Eight characters and the closing zero byte: the length 9 is given so that the zero is
    // compared as well. AB-1 with 5 and E2 with 3 are checked the same way.
    EXPECT_EQ(r.view().sliced(258, 9), QByteArrayView("http://x\0", 9));
    EXPECT_EQ(qFromLittleEndian<double>(p + 91), 1200.5);
    EXPECT_EQ(qFromLittleEndian<qint16>(p + 147), 105);
    EXPECT_EQ(r.view().sliced(149, 5), QByteArrayView("AB-1\0", 5));
    EXPECT_EQ(qFromLittleEndian<qint32>(p + 387), 0);
    EXPECT_EQ(r.view().sliced(424, 3), QByteArrayView("E2\0", 3));
    EXPECT_EQ(qFromLittleEndian<double>(p + 455), 3.0);
    // The 8 bytes from 463 end at 471, exactly the record size.
    EXPECT_EQ(qFromLittleEndian<double>(p + 463), 2.5);
    EXPECT_EQ(r.kind(), 0);
}

// The record has no mark for an empty field, so zero stands for it; unpacking has to turn that
// zero into an empty field again, not into the text "0" or the colour black.
TEST_F(ItemRecordTest, EmptyColourTypeAndSetFlagPackAsZeroAndComeBackEmpty)
{
    addItem(1001);
    const ItemRecord r = pack(1001);
    EXPECT_EQ(r.bytes[ItemRecord::Color], 0);
    EXPECT_EQ(r.bytes[ItemRecord::Type1], 0);
    EXPECT_EQ(r.bytes[ItemRecord::SetFlg], 0);
    addItem(1002);
    // Item 1002 was added after pack() had refreshed the table, so another refresh is needed to
    // find it.
    items().Refresh();
    ASSERT_TRUE(items().FindKey({1002}));
    items().Edit();
    items().FieldByName("fSetFlg").SetAsString(QStringLiteral("1"));
    items().FieldByName("fType1").SetAsString(QStringLiteral("A"));
    // The row holds "1" and "A" at this point, so the empties must be written over them, not
    // skipped. The false leaves the code alone: the record carries 1001, yet the row is posted as
    // 1002.
    UnpackItemRecord(items(), r, false);
    items().Post();
    EXPECT_EQ(setFlag(1002), QString());
    EXPECT_TRUE(itemField(1002, "fType1").isNull());
    EXPECT_TRUE(itemField(1002, "fColor").isNull());
}

TEST_F(ItemRecordTest, PackThenUnpackGivesBackEveryFieldButThePicture)
{
    QVariantMap all {{"fHinban", QStringLiteral("P-9")},
                     {"fMei", QStringLiteral("鉄筋 Ｄ１３")},
                     {"fHinSu1", 1.25},
                     {"fTani", QStringLiteral("ｍ")},
                     {"fTanka", 10.5},
                     {"fGenka", 8.25},
                     {"fTeika", 12.0},
                     {"fKake1", 0.1},
                     {"fKake5", 0.5},
                     {"fHinsyu", 230},
                     {"fSetFlg", QStringLiteral("2")},
                     {"fRi1", 5},
                     {"fRi2", 7},
                     {"fHokyu", 1.5},
                     {"fURL", QStringLiteral("u")},
                     {"fTiiki", QStringLiteral("東京")},
                     {"fExpCD1", QStringLiteral("X1")},
                     {"fExpCD2", QStringLiteral("X2")},
                     {"fColor", 0x00FF00},
                     {"fType1", QStringLiteral("T")},
                     {"fLMode", 3},
                     {"fPen", 4},
                     {"fLine", 5},
                     {"fClip", 6},
                     {"fSymbol", QStringLiteral("SYM")},
                     {"fImage", QByteArray("\xff\xd8jpeg")}};
    addItem(2001, all);
    addItem(2002);
    ItemRecord r = pack(2001);
    // Two marker bytes and "jpeg" make 6. The record tells the picture's length but does not bring
    // the picture back, hence the exception for fImage below.
    EXPECT_EQ(r.pictureSize(), 6);
    ASSERT_TRUE(items().FindKey({2002}));
    items().Edit();
    r.bytes[ItemRecord::CD] = 0x55; // the code is not written without the code
    UnpackItemRecord(items(), r, false);
    items().Post();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it.key() == u"fImage")
            continue;
        EXPECT_EQ(itemField(2002, it.key().toLatin1().constData()).toString(),
                  it.value().toString())
            << it.key().toStdString();
    }
    EXPECT_TRUE(itemField(2002, "fImage").isNull());
}

// A colour whose low-order (red) byte is 0 is a colour all the same.
TEST_F(ItemRecordTest, ColourWithoutRedComesBack)
{
    addItem(1001, {{"fColor", 0x00AB00}});
    addItem(1002);
    const ItemRecord r = pack(1001);
    ASSERT_TRUE(items().FindKey({1002}));
    items().Edit();
    UnpackItemRecord(items(), r, true);
    // With true the record's code 1001 goes into the row as well; 1002 is put back before Post,
    // because an item 1001 already exists.
    items().FieldByName("fCD").SetAsInteger(1002);
    items().Post();
    EXPECT_EQ(itemField(1002, "fColor").toInt(), 0x00AB00);
}

TEST(ItemStreamTest, PicturesFollowTheirRecordsAndACutRecordIsIgnored)
{
    ItemRecord a;
    qToLittleEndian<qint32>(1001, reinterpret_cast<uchar *>(a.bytes.data() + 1));
    ItemRecord b = a;
    qToLittleEndian<qint32>(1002, reinterpret_cast<uchar *>(b.bytes.data() + 1));
    QByteArray stream = ItemStreamBytes(a, QByteArray("PIC")) + ItemStreamBytes(b, {});
    // 471 + 3 + 471 = 945 bytes. That leaves no room for a separator or a length field between the
    // parts, so the reader has to learn the picture's length from the record itself.
    ASSERT_EQ(stream.size(), 471 * 2 + 3);
    const QByteArray whole = stream;
    stream += ItemStreamBytes(a, {}).left(100); // a last record cut short
    const auto entries = ReadItemStream(stream);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].record.code(), 1001);
    EXPECT_EQ(entries[0].picture, QByteArray("PIC"));
    EXPECT_EQ(entries[1].record.code(), 1002);
    EXPECT_TRUE(entries[1].picture.isEmpty());
    // A picture cut short ends the reading too.
    EXPECT_EQ(ReadItemStream(whole.left(471 + 2)).size(), 0);
}

} // namespace
