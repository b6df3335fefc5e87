/*
 * Writes one estimate in each earlier format, reads the bytes back and compares the result with
 * the original minus what that format cannot hold. The losses stand in kDrops, one row for each
 * format, and expected() applies a row's lists to an original row to get the row that must come
 * back. The single parameterised test also writes the read data again and wants the same bytes.
 * The field lists build on each other, so they must stay defined from newest format to oldest,
 * before kDrops.
 */
#include "EarlierFormatTestData.h"

#include "core/TableCatalog.h"
#include "platform/text/Cp932.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace oldfmttest;

namespace {

// What each earlier format drops of an estimate, field by field. Dropped number fields of
// lines (and of levels from version 5 down) come back as 0, every other dropped field
// empty; texts of narrower slots come back cut to the slot's bytes.
struct Drops {
    Format format;
    QStringList cover, lines, levels;
    QStringList coverZero; // dropped cover numbers read as 0
    // Field name and the number of bytes, not characters, that its slot leaves of the text.
    std::vector<std::pair<const char *, int>> coverCuts, lineCuts;
    // Lines whose fGyoKu is above this are expected to be missing after reading, as kind 11 is
    // with a limit of 10.
    int maxLineKind;
    bool levelNumbersZero;
    bool keepsWindowTree; // level-tree and layout-kind bytes
    bool keepsPicturesAndLinks;
    const char *layoutExtension; // of the kept layout file the writer finds, "" for none
};

// GoogleTest finds this overload by the argument's type and prints the format's name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const Drops &d, std::ostream *os)
{
    *os << d.format.name;
}

// Both ends are included: numbered("fKaMei", 0, 5) gives the six names fKaMei0 to fKaMei5.
QStringList numbered(const char *prefix, int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i);
    return out;
}

// An older format also lacks what the newer one lacks, so a field added here is expected to be
// lost in all four formats.
const QStringList kV6Cover {"fKinHa", "fTaniPer", "fTa3Kin", "fTa3Gen", "fTa4Kin", "fTa4Gen"};
const QStringList kV6Lines {"fEKei3", "fEGen3", "fEKei4", "fEGen4", "fBuKin", "fBuGen", "fHinSu"};
const QStringList kV6Levels {"fTEKei3", "fTEGen3", "fTEKei4", "fTEGen4"};
const QStringList kV5Cover
    = kV6Cover + QStringList {"fGrpCD", "fGrpMei", "fYusen", "fTeiKin", "fTanKu"};
const QStringList kV5Lines = kV6Lines
    + QStringList {"fRouTan", "fRouGen", "fTeiTan", "fTeiKin", "fBikou2", "fExpCD1", "fExpCD2"}
    + numbered("fKaMei", 0, 5);
const QStringList kV5Levels = kV6Levels + QStringList {"fTTeiKin", "fPrtFlg"};
const QStringList kV4Cover = kV5Cover + QStringList {"fZenSei", "fNyukin", "fCrDate", "fEdDate",
                                                     "fPrDate", "fNyuKu",  "fBuKin2", "fBuGen2"};
const QStringList kV4Lines
    = kV5Lines + QStringList {"fDate", "fMKake3", "fMKake4", "fMKake5", "fTiiki", "fHokyu"};
const QStringList kV4Levels = kV5Levels + QStringList {"fTNyukin", "fTKakeF1", "fTKakeF2"};
const QStringList kV3Cover = kV4Cover
    + QStringList {"fJyo5",  "fJyo6",  "fGaiyo", "fHarai",  "fTAdd1",
                   "fTAdd2", "fTTel1", "fTTel2", "fTYubin", "fSouKin"}
    + numbered("fPPat", 7, 10) + numbered("fPPatS", 1, 10);
const QStringList kV3Lines = kV4Lines + QStringList {"fSouTan", "fSouKin", "fURL", "fImage"};
const QStringList kV3Levels = kV4Levels + QStringList {"fRouTan", "fRouGen", "fLayout", "fTSouKin"};

// Covers fPPat1 up to the given number, which must not exceed the ten names. Version 3 passes 6
// because it drops fPPat7 to fPPat10 altogether.
std::vector<std::pair<const char *, int>> reportCuts(int last)
{
    static const char *names[] = {"fPPat1", "fPPat2", "fPPat3", "fPPat4", "fPPat5",
                                  "fPPat6", "fPPat7", "fPPat8", "fPPat9", "fPPat10"};
    std::vector<std::pair<const char *, int>> cuts;
    for (int i = 0; i < last; ++i)
        cuts.emplace_back(names[i], 32);
    return cuts;
}

const Drops kDrops[] = {
    {kV6, kV6Cover, kV6Lines, kV6Levels, {}, reportCuts(10), {}, 127, false, true, true, ""},
    {kV5, kV5Cover, kV5Lines, kV5Levels, {}, reportCuts(10), {}, 127, true, false, true, ".rp6"},
    {kV4,
     kV4Cover,
     kV4Lines,
     kV4Levels,
     {},
     reportCuts(10),
     {{"fMei", 64}},
     10,
     true,
     false,
     true,
     ".rp6"},
    {kV3,
     kV3Cover,
     kV3Lines,
     kV3Levels,
     {"fSouKin"},
     reportCuts(6),
     {{"fMei", 64}, {"fHinban", 16}},
     10,
     true,
     false,
     false,
     ""},
};

// The catalogue decides by the column's type; a name the table does not have counts as no number.
bool isNumberField(const RowSchema &schema, const QString &field)
{
    for (const FieldDef &f : catalogDef(schema.table()).fields)
        if (f.name == field)
            return f.type == FieldType::Short || f.type == FieldType::Integer
                || f.type == FieldType::Float || f.type == FieldType::Currency;
    return false;
}

// Gives an integer 0 or a floating 0.0 to suit the column. A text column would get 0.0 too, so the
// loops in expected() that meet mixed columns ask isNumberField() first.
QVariant zeroOf(const RowSchema &schema, const QString &field)
{
    for (const FieldDef &f : catalogDef(schema.table()).fields)
        if (f.name == field)
            return f.type == FieldType::Short || f.type == FieldType::Integer ? QVariant(0)
                                                                              : QVariant(0.0);
    return {};
}

// The row as the format gives it back.
EstimateRow expected(const EstimateRow &row, const QStringList &dropped, bool numbersZero,
                     const std::vector<std::pair<const char *, int>> &cuts,
                     const QStringList &zero = {})
{
    EstimateRow want = row;
    const RowSchema &schema = row.schema();
    for (const QString &field : dropped)
        want.setValue(field,
                      numbersZero && isNumberField(schema, field) ? zeroOf(schema, field)
                                                                  : QVariant());
    // Must follow the loop over the dropped fields: fSouKin of version 3 stands in both lists, is
    // emptied there and becomes 0 here.
    for (const QString &field : zero)
        want.setValue(field, zeroOf(schema, field));
    // Every number field the row leaves empty reads as 0.
    for (int c = 0; numbersZero && c < schema.size(); ++c)
        if (want.at(c).isNull() && isNumberField(schema, schema.field(c)))
            want.setAt(c, zeroOf(schema, schema.field(c)));
    // The cut is made on the CP932 bytes, as in the file: forty letters in fPPat1 come back as
    // thirty-two.
    for (const auto &[field, width] : cuts) {
        const QString name = QString::fromLatin1(field);
        // An empty field has to stay null; the conversion below would put a text value in its
        // place.
        if (want.value(name).isNull())
            continue;
        want.setValue(
            name, cp932::toUnicode(cp932::fromUnicode(want.value(name).toString()).left(width)));
    }
    return want;
}

class EarlierRoundTrip : public ::testing::TestWithParam<Drops> { };

TEST_P(EarlierRoundTrip, GivesBackWhatTheFormatHolds)
{
    const Drops &c = GetParam();
    const Format &f = c.format;
    const QString repDir = testsupport::freshDir(QStringLiteral("rep%1").arg(f.name));
    EstimateData d = richEstimate(3, repDir);
    makeCutsWhole(d);
    // Version 3 gives back "1" for a "3" here, while "2" survives in each format.
    d.cover.setValue(u"fZSyori", QStringLiteral("2"));
    // With "3", version 5 would store the estimate layout a second time and the grid columns read
    // back would outnumber the original's.
    d.cover.setValue(u"fPHyo", QStringLiteral("1"));
    // The two zeros in each column are its colours. Versions 4 and 3 write them but do not read
    // them, so other values would fail the comparison below.
    d.window.lineGridColumns = QList<LineGridColumn> {{QStringLiteral("fGyoNo"), 28, true, 0, 0, 2},
                                                      {QStringLiteral("fMei"), 244, false, 0, 0, 0},
                                                      {QStringLiteral("fKin"), 70, false, 0, 0, 1}};

    const QByteArray first = writeIn(f, d, repDir);
    const ReadResult r = readIn(f, first);
    ASSERT_EQ(r.status, ReadResult::Read) << r.message.toStdString();
    EXPECT_EQ(r.data.formatVersion, f.version);
    // What was read writes the same file again.
    EXPECT_EQ(writeIn(f, r.data, repDir), first);

    // Unlike line numbers, dropped cover numbers come back empty, hence the false; the exceptions
    // are in coverZero.
    expectSameRows({r.data.cover}, {expected(d.cover, c.cover, false, c.coverCuts, c.coverZero)});
    QList<EstimateRow> lines;
    for (const EstimateRow &l : d.lines) {
        if (l.value(u"fGyoKu").toInt() > c.maxLineKind)
            continue;
        EstimateRow want = expected(l, c.lines, true, c.lineCuts);
        // The factor of a line with a code up to 999 is written as 0. An empty code converts to 0
        // and so falls under this as well.
        if (l.value(u"fHinCD").toString().toInt() <= 999)
            want.setValue(u"fKake", 0.0);
        lines << want;
    }
    expectSameRows(r.data.lines, lines);
    QList<EstimateRow> levels;
    for (const EstimateRow &l : d.levels)
        levels << expected(l, c.levels, c.levelNumbersZero, {});
    expectSameRows(r.data.levels, levels);
    expectSameRows(r.data.memoPages, {d.memoPages[0]});

    // Versions 4 and 3 keep the window's shown columns, versions 6 and 5 the stored layouts, so
    // just one of the two comes back.
    if (f.format().gridFromWindow) {
        EXPECT_TRUE(r.data.gridColumns.isEmpty());
        EXPECT_EQ(r.data.window.lineGridColumns, d.window.lineGridColumns);
    } else {
        expectSameRows(r.data.gridColumns, d.gridColumns);
        EXPECT_FALSE(r.data.window.lineGridColumns.has_value());
    }
    EXPECT_EQ(r.data.window.treeHidden, c.keepsWindowTree ? d.window.treeHidden : 0);
    EXPECT_EQ(r.data.window.layoutKind, c.keepsWindowTree ? d.window.layoutKind : 0);
    EXPECT_TRUE(r.data.window.memoCaption1.isEmpty());
    // The first character of an empty extension is the terminating zero, which selects the empty
    // list.
    EXPECT_EQ(r.data.layouts, *c.layoutExtension ? d.layouts : QList<EmbeddedLayout>());
    if (!c.keepsPicturesAndLinks) {
        // This searches the digits of the type list, so a longer type number containing a 7 or an
        // 8 would also fail here.
        EXPECT_EQ(typesIn(f, first).find_first_of("78"), std::string::npos);
    }
}

// The format name ends the test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Formats, EarlierRoundTrip, ::testing::ValuesIn(kDrops),
                         [](const ::testing::TestParamInfo<Drops> &info) {
                             return info.param.format.name;
                         });

} // namespace
