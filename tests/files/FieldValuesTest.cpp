// What every estimate-file reader puts into a field: the value the file holds when the field
// holds it, else the same figure rounded to the decimals its text keeps, else the field's
// default; each change said in one warning, and whatever was read saves and reads back as it
// is.
#include "EarlierFormatTestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>

using namespace oldfmttest;

namespace {

struct FieldValueCase {
    const char *name;
    int recordType; // rtHeader2 or rtLine
    const char *field;
    double value; // a figure as the file keeps it, or a code's byte
    const char *kept; // the field's text after reading
    const char *said; // the warning's line for it; nullptr: nothing said
};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each field's declared rule (FieldRule) against what a file may hold: a value that fits, one
// of more decimals than the field keeps (rounded as a typed one is), one beyond the field's
// range, one beyond the width of its text, one outside its list, one that is no finite number.
// Labour prices are texts of 6 characters of -99999 to 999999 with three decimals; quantities
// texts of 11 of ±999999.999 with three; prices texts of 13 of ±9999999999.9 with four;
// amounts texts of 15; the tax rounding a code of one digit, 1 to 3.
const FieldValueCase kCases[] = {
    {"LabourPriceFits", rtHeader2, "fRoumu1", 13579, "13579", nullptr},
    {"LabourPriceRounds", rtHeader2, "fRoumu1", 12.3456, "12.346", "労務単価Ａ：12.3456 → 12.346"},
    {"LabourPriceBeyondWidth", rtHeader2, "fRoumu1", 12345.5, "12346",
     "労務単価Ａ：12345.5 → 12346"},
    {"LabourPriceBeyondRange", rtHeader2, "fRoumu1", 1234567, "0", "労務単価Ａ：1234567 → 0"},
    {"LabourPriceNotFinite", rtHeader2, "fRoumu1", kInf, "0", "労務単価Ａ：INF → 0"},
    {"LabourPriceBeyondEveryAmount", rtHeader2, "fRoumu1", 1e300, "0", "労務単価Ａ：1E300 → 0"},
    {"QuantityFits", rtLine, "fMSu", -999999.999, "-999999.999", nullptr},
    {"QuantityRounds", rtLine, "fMSu", 1.2345, "1.235",
     "工事項目 0, 行 1 の見積数：1.2345 → 1.235"},
    {"QuantityBeyondRange", rtLine, "fMSu", 12345678, "0",
     "工事項目 0, 行 1 の見積数：12345678 → 0"},
    {"QuantityBeyondWidth", rtLine, "fMSu", 123456789012, "0",
     "工事項目 0, 行 1 の見積数：123456789012 → 0"},
    {"QuantityNotFinite", rtLine, "fMSu", kNaN, "0", "工事項目 0, 行 1 の見積数：NaN → 0"},
    {"QuantityBeyondEveryAmount", rtLine, "fMSu", 1e305, "0",
     "工事項目 0, 行 1 の見積数：1E305 → 0"},
    {"PriceFits", rtLine, "fMTan", -9999999999.9, "-9999999999.9", nullptr},
    {"PriceOfTheMastersFourDecimals", rtLine, "fMTan", 1234.5678, "1234.5678", nullptr},
    // A real too small for the four decimals kept is 0, not the long text of its digits.
    {"PriceBelowTheFourDecimals", rtLine, "fMTan", 5.37949886529585e-315, "0", nullptr},
    {"PriceBeyondRange", rtLine, "fMTan", 123456789012.5, "0",
     "工事項目 0, 行 1 の単価：123456789012.5 → 0"},
    {"PriceBeyondWidth", rtLine, "fMTan", -1234567890123, "0",
     "工事項目 0, 行 1 の単価：-1234567890123 → 0"},
    {"PriceNotFinite", rtLine, "fMTan", -kInf, "0", "工事項目 0, 行 1 の単価：-INF → 0"},
    {"PriceBeyondEveryAmount", rtLine, "fMTan", 1.7976931348623157e308, "0",
     "工事項目 0, 行 1 の単価：1.79769313486232E308 → 0"},
    {"AmountFits", rtLine, "fKin", -12345678901234, "-12345678901234", nullptr},
    {"AmountBeyondWidth", rtLine, "fKin", 12345678901.23456, "12345678901.235",
     "工事項目 0, 行 1 の金額：12345678901.2346 → 12345678901.235"},
    {"AmountBeyondRange", rtLine, "fKin", -123456789012345, "0",
     "工事項目 0, 行 1 の金額：-123456789012345 → 0"},
    {"AmountNotFinite", rtLine, "fKin", kNaN, "0", "工事項目 0, 行 1 の金額：NaN → 0"},
    {"AmountBeyondEveryAmount", rtLine, "fKin", 1e20, "0", "工事項目 0, 行 1 の金額：1E20 → 0"},
    {"RateFits", rtLine, "fRitsu1", -999, "-999", nullptr},
    {"RateBeyondRange", rtLine, "fRitsu1", 5000, "0", "工事項目 0, 行 1 の率1：5000 → 0"},
    {"CodeFits", rtHeader2, "fZHasu", 2, "2", nullptr},
    {"EmptyCodeStays", rtHeader2, "fZHasu", 0, "0", nullptr},
    {"CodeOutsideTheList", rtHeader2, "fZHasu", -1, "1", "消費税端数：-1 → 1"},
    {"CodeWiderThanItsDigit", rtHeader2, "fZHasu", 127, "1", "消費税端数：127 → 1"},
    {"CodeOutOfRange", rtHeader2, "fZHasu", 7, "1", "消費税端数：7 → 1"},
    // A line of no kind the program knows is an item line, not a line lost on saving.
    {"LineKindOutOfRange", rtLine, "fGyoKu", -1, "0", "工事項目 0, 行 1 の区：-1 → 0"},
};

// The estimate as the format keeps it, the value put straight into its slot.
QByteArray fileWith(const Format &format, const FieldValueCase &c)
{
    EstimateData d = basicEstimate();
    d.cover.setValue(u"fZHasu", QStringLiteral("1"));
    d.cover.setValue(u"fRoumu1", QStringLiteral("1"));
    EstimateRow line = makeLine(0, 1, QStringLiteral("1001"));
    for (const char16_t *field : {u"fMSu", u"fGSu", u"fMTan", u"fMGen", u"fKin"})
        line.setValue(field, QStringLiteral("1"));
    d.lines << line;
    QByteArray b = writeIn(format, d);
    putIntoSlot(format, b, c.recordType, c.field, c.value);
    return b;
}

QString keptText(const ReadResult &r, const FieldValueCase &c)
{
    const EstimateRow &row = c.recordType == rtHeader2 ? r.data.cover : r.data.lines.at(0);
    return row.value(QString::fromLatin1(c.field)).toString();
}

class FieldValues : public ::testing::TestWithParam<std::tuple<Format, FieldValueCase>> { };

TEST_P(FieldValues, AreKeptAsTheFieldHoldsThemSaidAndSaveAsRead)
{
    const auto &[format, c] = GetParam();
    const ReadResult r = readIn(format, fileWith(format, c));
    ASSERT_EQ(r.status, ReadResult::Read) << r.message.toStdString();
    ASSERT_EQ(r.data.lines.size(), 1);
    EXPECT_EQ(keptText(r, c), QString::fromUtf8(c.kept));
    if (c.said) {
        ASSERT_EQ(r.warnings.size(), 1);
        EXPECT_TRUE(r.warnings[0].startsWith(
            QStringLiteral("次の値はその項目に入らないため、変えて読み込みました。\r\n")));
        EXPECT_TRUE(r.warnings[0].contains(QStringLiteral("\r\n") + QString::fromUtf8(c.said)))
            << r.warnings[0].toStdString();
    } else {
        EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(u'|').toStdString();
    }

    // Saved in the current format, what was read comes back as it is, and nothing is said.
    const ReadResult back = read(write(r.data));
    ASSERT_EQ(back.status, ReadResult::Read) << back.message.toStdString();
    EXPECT_EQ(keptText(back, c), QString::fromUtf8(c.kept));
    EXPECT_TRUE(back.warnings.isEmpty()) << back.warnings.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, FieldValues,
                         ::testing::Combine(::testing::Values(kV7, kV6, kV5, kV4, kV3),
                                            ::testing::ValuesIn(kCases)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                 + std::get<1>(info.param).name;
                         });

// A line's unit whose slot in the file is wider than the field (a unit of five bytes) keeps the
// whole characters the field holds, said with what was read; saved, it reads back as it was kept.
TEST(FieldValues, ATextWiderThanItsFieldIsCutToWholeCharactersAndSaid)
{
    const struct {
        const char *name;
        QString unit; // five bytes in the file
        const char *kept;
    } cases[] = {
        {"CutAfterAWholeCharacter", QStringLiteral("ｍ３a"), "ｍ３"},
        {"CutInsideACharacter", QStringLiteral("aｍ３"), "aｍ"},
    };
    for (const Format &format : {kV7, kV6, kV5, kV4, kV3}) {
        const FieldSlot *slot = format.format().line.find(QStringLiteral("fTani"));
        ASSERT_TRUE(slot);
        if (slot->width <= 4)
            continue;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(format.name) + "_" + c.name);
            EstimateData d = basicEstimate();
            d.lines << makeLine(0, 1, QStringLiteral("1001"));
            QByteArray b = writeIn(format, d);
            const QByteArray unit = cp932::fromUnicode(c.unit);
            ASSERT_EQ(unit.size(), 5);
            for (int i = 0; i < recordsIn(format, b); ++i) {
                char *record = recordOf(format, b, i);
                if (quint8(record[0]) == rtLine)
                    std::memcpy(record + slot->offset, unit.constData(), size_t(unit.size()));
            }
            const ReadResult r = readIn(format, b);
            ASSERT_EQ(r.status, ReadResult::Read) << r.message.toStdString();
            ASSERT_EQ(r.data.lines.size(), 1);
            EXPECT_EQ(r.data.lines[0].value(u"fTani").toString(), QString::fromUtf8(c.kept));
            ASSERT_EQ(r.warnings.size(), 1);
            EXPECT_TRUE(
                r.warnings[0].contains(QStringLiteral("\r\n工事項目 0, 行 1 の単位：%1 → %2")
                                           .arg(c.unit, QString::fromUtf8(c.kept))))
                << r.warnings[0].toStdString();

            const ReadResult back = read(write(r.data));
            ASSERT_EQ(back.status, ReadResult::Read) << back.message.toStdString();
            EXPECT_EQ(back.data.lines[0].value(u"fTani").toString(), QString::fromUtf8(c.kept));
            EXPECT_TRUE(back.warnings.isEmpty()) << back.warnings.join(u'|').toStdString();
        }
    }
}

// A line's link comes in a record of its own whose slot is a byte wider than the line's fURL:
// a link that fills the whole slot keeps the whole characters the field holds, and saved it
// reads back as it was kept. (Only the formats that keep links.)
TEST(FieldValues, ALinkWiderThanItsFieldKeepsWhatTheFieldHolds)
{
    int width = 0;
    for (const FieldDef &f : catalogDef(LineSchema().table()).fields)
        if (f.name == u"fURL")
            width = f.size;
    ASSERT_GT(width, 0);
    const struct {
        const char *name;
        QByteArray tail; // the link's last bytes, from the field's width on
        QString kept; // what the field keeps of the tail
    } cases[] = {
        {"Ascii", "ab", QStringLiteral("a")},
        // A double-byte character across the field's end goes whole.
        {"DoubleByteAcrossTheEnd", "\x82\xa0", {}},
        // A byte that is no character reads as one.
        {"NotCp932",
         "\x80"
         "a",
         QString(QChar(0xFFFD))},
    };
    for (const Format &format : {kV7, kV6, kV5}) {
        const RecordLayout &links = format.format().url;
        const FieldSlot *slot = links.find(QStringLiteral("Value"));
        ASSERT_TRUE(slot);
        ASSERT_EQ(slot->width, width + 1);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(format.name) + "_" + c.name);
            EstimateData d = basicEstimate();
            EstimateRow line = makeLine(0, 1, QStringLiteral("1001"));
            const QString head = QStringLiteral("https://example.jp/") + QString(width, u'x');
            line.setValue(u"fURL", head.left(width - 1));
            d.lines << line;
            QByteArray b = writeIn(format, d);
            ASSERT_EQ(recordsOfType(format, b, rtLineUrl).size(), 1);
            for (int i = 0; i < recordsIn(format, b); ++i) {
                char *record = recordOf(format, b, i);
                if (quint8(record[0]) == rtLineUrl)
                    std::memcpy(record + slot->offset + width - 1, c.tail.constData(), 2);
            }

            const ReadResult r = readIn(format, b);
            ASSERT_EQ(r.status, ReadResult::Read) << r.message.toStdString();
            ASSERT_EQ(r.data.lines.size(), 1);
            const QString kept = head.left(width - 1) + c.kept;
            EXPECT_EQ(r.data.lines[0].value(u"fURL").toString(), kept);

            const ReadResult back = read(write(r.data));
            ASSERT_EQ(back.status, ReadResult::Read) << back.message.toStdString();
            EXPECT_EQ(back.data.lines[0].value(u"fURL").toString(),
                      QString(kept).replace(QChar(0xFFFD), u'?'));
            EXPECT_TRUE(back.warnings.isEmpty()) << back.warnings.join(u'|').toStdString();
        }
    }
}

} // namespace

namespace {

// Every field a reader may put another value into than the file's (a figure, a date, a code of
// one digit) is named in the warning by a caption the user knows.
TEST(FieldValues, EveryFieldAWarningMayNameHasACaption)
{
    for (const RowSchema *schema : {&CoverSchema(), &LineSchema(), &LevelSchema()}) {
        for (const FieldDef &f : catalogDef(schema->table()).fields) {
            // (The report slots used last keep the first character of whatever they hold.)
            const bool named = f.type == FieldType::Float || f.type == FieldType::Currency
                || f.type == FieldType::DateTime
                || (f.type == FieldType::String && f.size == 1 && !f.name.endsWith(u"PatNo"));
            if (named) {
                EXPECT_FALSE(EstimateFieldCaption(schema->table(), f.name).isEmpty())
                    << schema->table().toStdString() << " " << f.name.toStdString();
            }
        }
    }
    // Every field a file carries: what a warning names it by.
    const EstimateFormat &format = Zk7Format();
    for (const RecordLayout *layout : {&format.header1, &format.header2, &format.header3,
                                       &format.line, &format.level, &format.grid}) {
        for (const FieldSlot &slot : layout->fields()) {
            if (slot.dest != Dest::Row)
                continue;
            const FieldDomain *rule
                = ::FieldRule(layout->schema().table(), QString::fromLatin1(slot.field));
            ASSERT_NE(rule, nullptr) << slot.field;
            EXPECT_FALSE(rule->caption.isEmpty())
                << layout->schema().table().toStdString() << ' ' << slot.field;
        }
    }
    EXPECT_EQ(EstimateFieldCaption(CoverSchema().table(), QStringLiteral("fRoumu1")),
              QStringLiteral("労務単価Ａ"));
    EXPECT_EQ(EstimateFieldCaption(LineSchema().table(), QStringLiteral("fMTan")),
              QStringLiteral("単価"));
    EXPECT_EQ(EstimateFieldCaption(LevelSchema().table(), QStringLiteral("fTKin")),
              QStringLiteral("金額"));
}

} // namespace
