// Hand-built files (tests/files/data, made by make-zk7-fixtures.py from the format's byte
// offsets, not by our writer): read field by field, and written back byte for byte.
#include "Zk7TestData.h"

#include "core/DataModuleFixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace zk7test;

namespace {

// Gives an empty array when the file can't be opened. The callers assert that the bytes are not
// empty, so a wrong path or name stops the test there and isn't mistaken for a parsing error.
QByteArray fixture(const char *name)
{
    // The folder is a macro holding a string literal; it joins with "/" at compile time, which
    // QStringLiteral needs.
    QFile f(QStringLiteral(ZM_TEST_DATA_DIR "/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// One expected value in one fixture file. Keeping a case to a single field means that a wrong
// offset fails under that field's name while the other fields still report on their own.
struct FieldCase {
    // Also used as the test's suffix, so it must be unique in the table and keep to letters,
    // digits and underscores.
    const char *name; // names the failing field
    const char *file;
    const char *table; // "cover", "line", "level", "grid", "memo", "window"
    // Counts from 0 within the table; "cover" and "window" cases ignore it, as there is just one
    // of each.
    int row;
    const char *field;
    const char *value; // as the row's value gives it as text
};

// gtest finds this by the argument's type and uses it to print the parameter. Without it a failure
// would show the struct's raw bytes.
void PrintTo(const FieldCase &c, std::ostream *os)
{
    *os << c.name;
}

// Looks up the value a case names and turns it into text, so one string comparison serves for
// dates, numbers, flags and names alike.
QString valueOf(const ReadResult &r, const FieldCase &c)
{
    const QString field = QString::fromLatin1(c.field);
    const auto text = [](const QVariant &v) {
        // The ISO form of a UTC time ends in Z, so fCrDate has to be expected as
        // 2024-04-01T09:00:00Z. Milliseconds don't appear in this form and so are not compared.
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(Qt::ISODate);
        // Doubles go through the program's own number text, which limits them to fifteen digits:
        // 12.25 is expected as "12.25" and 1100000 without a decimal part.
        if (v.typeId() == QMetaType::Double)
            return NumberText(v.toDouble());
        // Other types use Qt's own text; a boolean becomes "true" or "false", which is why the
        // fPPatS1 and fRead cases are spelled that way.
        return v.toString();
    };
    // Copied to a std::string because == between two const char pointers would compare addresses
    // and not the words.
    const std::string table = c.table;
    if (table == "cover")
        return text(r.data.cover.value(field));
    if (table == "window") {
        const EstimateWindowState &w = r.data.window;
        // Any field other than these two names yields memoCaption1, so a case for a further window
        // value needs its own branch here.
        return field == u"treeHidden" ? QString::number(w.treeHidden)
            : field == u"layoutKind"  ? QString::number(w.layoutKind)
                                      : w.memoCaption1;
    }
    // Table names other than "line", "level" and "grid" end up at the memo pages. A misspelt name
    // in the table is therefore compared with a memo row and not reported as unknown.
    const QList<EstimateRow> &rows = table == "line" ? r.data.lines
        : table == "level"                           ? r.data.levels
        : table == "grid"                            ? r.data.gridColumns
                                                     : r.data.memoPages;
    // A row that was not read gives a text such as "<no row 3>". The comparison then fails with a
    // readable message, where indexing past the end of the list would break off the whole run.
    if (c.row >= rows.size())
        return QStringLiteral("<no row %1>").arg(c.row);
    return text(rows[c.row].value(field));
}

class Zk7FixtureField : public ::testing::TestWithParam<FieldCase> { };

TEST_P(Zk7FixtureField, ReadsAsBuilt)
{
    const FieldCase c = GetParam();
    const QByteArray bytes = fixture(c.file);
    ASSERT_FALSE(bytes.isEmpty()) << c.file;
    const ReadResult r = read(bytes);
    // An assertion and not an expectation: the fields mean something only after a successful read,
    // and the reader's own message tells why it failed.
    ASSERT_EQ(r.status, ReadResult::Read) << r.message.toStdString();
    // A warning fails the case even if the field is right, since the fixtures are meant to be read
    // without complaint.
    EXPECT_TRUE(r.warnings.isEmpty());
    // The expected texts stand in the source as UTF-8 and many are Japanese, so fromLatin1, which
    // is enough for the field names, would garble them.
    EXPECT_EQ(valueOf(r, c), QString::fromUtf8(c.value));
}

constexpr const char *One = "one-of-each.zk7";
// Supplies what the other file's cases don't reach: levels in rows 2 and 3, one of them below
// another level, and links on the second and third lines.
constexpr const char *Tree = "levels-and-links.zk7";

// clang-format off
const FieldCase kFields[] = {
    {"Header1_fMisNo2",       One, "cover", 0, "fMisNo2", "A-0001"},
    {"Header1_fNengo1",       One, "cover", 0, "fNengo1", "令和"},
    {"Header1_fYY1",          One, "cover", 0, "fYY1", "6"},
    {"Header1_fWa1",          One, "cover", 0, "fWa1", "2024"},
    {"Header1_fMM1",          One, "cover", 0, "fMM1", "4"},
    {"Header1_fDD1",          One, "cover", 0, "fDD1", "1"},
    {"Header1_fTeiCD",        One, "cover", 0, "fTeiCD", "12"},
    {"Header1_fTei1",         One, "cover", 0, "fTei1", "株式会社　山田建設"},
    {"Header1_fHKu",          One, "cover", 0, "fHKu", "1"},
    {"Header1_fTRitsu",       One, "cover", 0, "fTRitsu", "80"},
    {"Header1_fHasu",         One, "cover", 0, "fHasu", "2"},
    {"Header1_fKMei",         One, "cover", 0, "fKMei", "体育館改修工事"},
    {"Header1_fTanCD",        One, "cover", 0, "fTanCD", "3"},
    {"Header1_fTMei",         One, "cover", 0, "fTMei", "ｽｽﾞｷ"},
    {"Header1_fPHyo",         One, "cover", 0, "fPHyo", "2"},
    {"Header1_fSyaCD",        One, "cover", 0, "fSyaCD", "1"},
    {"Header1_fTTel1",        One, "cover", 0, "fTTel1", "03-1234-5678"},
    {"Header1_fGrpMei",       One, "cover", 0, "fGrpMei", "官公庁"},
    {"Header1_TreeHidden",    One, "window", 0, "treeHidden", "1"},
    {"Header1_LayoutKind",    One, "window", 0, "layoutKind", "11"},
    {"Header1_fYusen",        One, "cover", 0, "fYusen", "1"},
    {"Header1_fKinHa",        One, "cover", 0, "fKinHa", "3"},
    {"Header1_fTaniPer",      One, "cover", 0, "fTaniPer", "1"},
    {"Header1_MemoCaption1",  One, "window", 0, "memoCaption1", "見積条件"},
    {"Header2_fHyodai",       One, "cover", 0, "fHyodai", "御見積書"},
    {"Header2_fJyuKu",        One, "cover", 0, "fJyuKu", "2"},
    {"Header2_fZSyori",       One, "cover", 0, "fZSyori", "1"},
    {"Header2_fZRitsu",       One, "cover", 0, "fZRitsu", "10"},
    {"Header2_fZHasu",        One, "cover", 0, "fZHasu", "2"},
    {"Header2_fPPat1",        One, "cover", 0, "fPPat1", "標準"},
    {"Header2_fKigen",        One, "cover", 0, "fKigen", "３０日"},
    {"Header2_fRoumu1",       One, "cover", 0, "fRoumu1", "18500"},
    {"Header2_fPPatS1",       One, "cover", 0, "fPPatS1", "false"},
    {"Header2_fPPatS2",       One, "cover", 0, "fPPatS2", "true"},
    {"Header2_fSouKin",       One, "cover", 0, "fSouKin", "1100000"},
    {"Header2_fCrDate",       One, "cover", 0, "fCrDate", "2024-04-01T09:00:00Z"},
    {"Header2_fNyuKu",        One, "cover", 0, "fNyuKu", "1"},
    {"Header2_fTeiKin",       One, "cover", 0, "fTeiKin", "2500.5"},
    {"Header2_fTanKu",        One, "cover", 0, "fTanKu", "1"},
    {"Header3_fKeiCD",        One, "cover", 0, "fKeiCD", "1"},
    {"Header3_fKeisyo",       One, "cover", 0, "fKeisyo", "様"},
    {"Header3_fKeiKu",        One, "cover", 0, "fKeiKu", "2"},
    {"Header3_fMemo",         One, "cover", 0, "fMemo", "工期相談"},
    {"Header3_fKin",          One, "cover", 0, "fKin", "1000000"},
    {"Header3_fGenka",        One, "cover", 0, "fGenka", "750000"},
    {"Header3_fZei",          One, "cover", 0, "fZei", "100000"},
    {"Header3_fID",           One, "cover", 0, "fID", "ID-7"},
    {"Header3_fPPatNo",       One, "cover", 0, "fPPatNo", "A"},
    {"Header3_fTa4Gen",       One, "cover", 0, "fTa4Gen", "12.25"},
    {"Line_fKouNo",           One, "line", 0, "fKouNo", "0"},
    {"Line_fGyoNo",           One, "line", 0, "fGyoNo", "1"},
    {"Line_fHinCD",           One, "line", 0, "fHinCD", "1001"},
    {"Line_fSHin",            One, "line", 0, "fSHin", "1001"},
    {"Line_fHinsyu",          One, "line", 0, "fHinsyu", "100"},
    {"Line_fHinban",          One, "line", 0, "fHinban", "VP-25"},
    {"Line_fMei",             One, "line", 0, "fMei", "硬質塩化ビニル管"},
    {"Line_fMSu",             One, "line", 0, "fMSu", "12.5"},
    {"Line_fGSu",             One, "line", 0, "fGSu", "12.5"},
    {"Line_fTani",            One, "line", 0, "fTani", "ｍ"},
    {"Line_fMTan",            One, "line", 0, "fMTan", "1850"},
    {"Line_fMGen",            One, "line", 0, "fMGen", "1200"},
    {"Line_fKin",             One, "line", 0, "fKin", "23125"},
    {"Line_fGen",             One, "line", 0, "fGen", "15000"},
    {"Line_fZai",             One, "line", 0, "fZai", "23125"},
    {"Line_fBikou",           One, "line", 0, "fBikou", "既設撤去含む"},
    {"Line_fRitsu2",          One, "line", 0, "fRitsu2", "5"},
    {"Line_fSouTan",          One, "line", 0, "fSouTan", "2035"},
    {"Line_fDate",            One, "line", 0, "fDate", "2024-04-01T09:00:00Z"},
    {"Line_fMKake4",          One, "line", 0, "fMKake4", "0.3"},
    {"Line_fExpCD1",          One, "line", 0, "fExpCD1", "EXT-1"},
    {"Line_fHinSu",           One, "line", 0, "fHinSu", "3"},
    {"Line_fURL",             One, "line", 0, "fURL", "https://example.jp/a"},
    {"Level0_fTKin",          One, "level", 0, "fTKin", "23125"},
    {"Level1_fKouNo",         One, "level", 1, "fKouNo", "1"},
    {"Level1_fFLG",           One, "level", 1, "fFLG", "1"},
    {"Level1_fPNo",           One, "level", 1, "fPNo", "2"},
    {"Level1_fLayout",        One, "level", 1, "fLayout", "3"},
    {"Level1_fPrtFlg",        One, "level", 1, "fPrtFlg", "1"},
    {"Level1_fTEGen4",        One, "level", 1, "fTEGen4", "1.5"},
    {"Grid1_fFldName",        One, "grid", 1, "fFldName", "fKin"},
    {"Grid1_fWidth",          One, "grid", 1, "fWidth", "90"},
    {"Grid0_fRead",           One, "grid", 0, "fRead", "true"},
    {"Grid1_fRead",           One, "grid", 1, "fRead", "false"},
    {"Grid0_fTAlign",         One, "grid", 0, "fTAlign", "2"},
    {"Memo1_fMemo",           One, "memo", 1, "fMemo", "二頁目"},
    {"Tree_Level2_fOKouNo",   Tree, "level", 2, "fOKouNo", "1"},
    {"Tree_Level3_fKouNo",    Tree, "level", 3, "fKouNo", "3"},
    {"Tree_Level3_fTZei",     Tree, "level", 3, "fTZei", "0"},
    {"Tree_Line1_fURL",       Tree, "line", 1, "fURL", "https://example.jp/2"},
    {"Tree_Line2_fURL",       Tree, "line", 2, "fURL", "https://example.jp/3"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fixtures, Zk7FixtureField, ::testing::ValuesIn(kFields),
                         [](const auto &info) { return std::string(info.param.name); });

// Through the work tables and back: the file the program writes is the file it read.
class Zk7FixtureRewrite : public DataModuleFixture,
                          public ::testing::WithParamInterface<const char *> { };

// Loads a fixture into the data module, saves it again and compares the two files. A field that is
// read wrongly and written back wrongly in the same way passes here, so the field cases above are
// needed beside it.
TEST_P(Zk7FixtureRewrite, WritesBackByteForByte)
{
    // Held to the end of the test though nothing names it again; the load and the save below both
    // go through FrmDbm.
    const auto dbm = dataModuleOnInstallation();
    const QByteArray original = fixture(GetParam());
    ASSERT_FALSE(original.isEmpty());
    // The load works on a copy in a fresh folder, and the output goes beside it, so the fixture
    // itself is not touched.
    const QString folder = testsupport::freshDir(QStringLiteral("fixtures")) + QLatin1Char('/');
    const QString in = folder + QString::fromLatin1(GetParam());
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(original);
    // Closing flushes the bytes; the loader opens the same path by name and could otherwise find
    // the file incomplete.
    f.close();

    // Carries the window's state from the load to the save. Values such as the hidden tree, the
    // layout kind and the memo caption come from the file's header, so a save with a fresh state
    // would change those bytes.
    EstimateWindowState window;
    ASSERT_EQ(LoadEstimateFile(*FrmDbm, in, kKey, &window), 703);
    const QString out = folder + QStringLiteral("rewritten.zk7");
    SaveEstimateFile(*FrmDbm, out, kKey, window);
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // Must come before the loop, which uses one index for both arrays and may not run past the
    // shorter one.
    ASSERT_EQ(bytes.size(), original.size());
    // Goes byte by byte to say where the first difference is. With records of 844 bytes, byte 2000
    // is reported as record 2 at offset 2000 - 1688 = 312, and the type is taken from byte 1688,
    // where that record begins.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(int(uchar(bytes[i])), int(uchar(original[i])))
            << "record " << i / Zk7RecordSize << " type "
            << int(original[i / Zk7RecordSize * Zk7RecordSize]) << " offset " << i % Zk7RecordSize;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Zk7FixtureRewrite, ::testing::Values(One, Tree),
                         [](const auto &info) {
                             // Compares pointers, not text. That works because the suite's values
                             // are the constants One and Tree themselves; a further file would
                             // need its own name here, as it would otherwise share
                             // "LevelsAndLinks". The file names can't serve, because they contain
                             // hyphens and a point.
                             return std::string(info.param == One ? "OneOfEach" : "LevelsAndLinks");
                         });

} // namespace
