// Estimate files of the character-mode edition: their record layouts as data, and the walk
// of cover records, levels and lines with the rules of the import.
#include "files/ZMioDos.h"

#include <QtEndian>

#include "core/Fixed.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/myLib50.h"
#include "files/ZMioReading.h"
#include "files/ZMioRecord.h"
#include "platform/text/Cp932.h"

#include <QHash>
#include <QMap>
#include <QtEndian>

#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <map>

namespace zmio {

namespace {

// Turns the bytes of an estimate file, cut into records of one fixed size, into a cover, a set of
// levels and their lines. The tables here give offset, width and encoding of each field; DosReader
// decodes them into rows, first the three cover records, then one record at a time, where a level
// record sets the level that the following lines belong to. Lines go to the sink as they are read,
// while levels wait until the last line, because their totals come from lines anywhere in the
// file. The reading position, the current level and the list of changed values are members that
// the reading methods share, so records must be read in file order. Broken structure ends the read
// with a Refusal, which the outer function turns into a status and message.
DosLayouts makeDos()
{
    using E = Enc;
    constexpr std::uint8_t R = Reversed; // the cover records keep their numbers big-endian
    return DosLayouts {
        // DosHeader1
        RecordLayout(CoverSchema(), 1,
                     {{"fMisNo2", 0, 8, E::Text},
                      {"fNengo1", 8, 4, E::Text},
                      {"fYY1", 12, 2, E::Int16, R},
                      {"fWa1", 14, 2, E::Int16, R},
                      {"fMM1", 16, 1, E::UInt8},
                      {"fDD1", 17, 1, E::UInt8},
                      {"fNengo2", 18, 4, E::Text},
                      {"fYY2", 22, 2, E::Int16, R},
                      {"fWa2", 24, 2, E::Int16, R},
                      {"fMM2", 26, 1, E::UInt8},
                      {"fDD2", 27, 1, E::UInt8},
                      {"fTeiCD", 28, 2, E::Int16Text, R},
                      {"fTei1", 30, 42, E::Text},
                      {"fTei2", 72, 42, E::Text},
                      {"fHKu", 114, 1, E::Int8Text},
                      {"fTRitsu", 115, 2, E::Int16, R},
                      {"fHasu", 117, 1, E::UInt8},
                      {"fJyo1", 118, 10, E::Text},
                      {"fKMei", 128, 42, E::Text},
                      {"fKBasyo", 170, 42, E::Text},
                      {"fTanCD", 212, 2, E::Int16Text, R},
                      {"fTMei", 214, 12, E::Text},
                      {"fPHyo", 226, 1, E::UInt8Text},
                      {"fHyodai", 227, 14, E::Text},
                      {"fJyuKu", 241, 1, E::UInt8Text},
                      {"fZSyori", 242, 1, E::UInt8Text},
                      // tenths of a percent, made whole percents by the import
                      {"fZRitsu", 243, 2, E::Int16, R},
                      {"fZHasu", 245, 1, E::UInt8Text}}),
        // DosHeader2
        RecordLayout(CoverSchema(), 1,
                     {{"fJyo2", 0, 10, E::Text},
                      {"fJyo3", 10, 10, E::Text},
                      {"fJyo4", 20, 10, E::Text},
                      {"fKigen", 30, 42, E::Text},
                      {"fBikou", 72, 42, E::Text},
                      {"fKeiCD", 114, 1, E::UInt8Text},
                      {"fKeisyo", 115, 6, E::Text},
                      {"fKeiKu", 123, 1, E::UInt8Text},
                      {"fMemo", 128, 42, E::Text},
                      {"fRoumu1", 170, 8, E::MbfDoubleText, R},
                      {"fRoumu2", 178, 8, E::MbfDoubleText, R},
                      {"fRoumu3", 186, 8, E::MbfDoubleText, R},
                      {"fRoumu4", 194, 8, E::MbfDoubleText, R},
                      {"fRoumu5", 202, 8, E::MbfDoubleText, R},
                      {"fSeiMei", 210, 42, E::Text}}),
        // DosHeader3
        RecordLayout(CoverSchema(), 1,
                     {{"fKin", 0, 8, E::MbfDouble, R},
                      {"fGenka", 8, 8, E::MbfDouble, R},
                      {"fRKin", 16, 8, E::MbfDouble, R},
                      {"fRGen", 24, 8, E::MbfDouble, R},
                      {"fKKin", 32, 8, E::MbfDouble, R},
                      {"fKGen", 40, 8, E::MbfDouble, R},
                      {"fTa0Kin", 48, 8, E::MbfDouble, R},
                      {"fTa0Gen", 56, 8, E::MbfDouble, R},
                      {"fTa1Kin", 64, 8, E::MbfDouble, R},
                      {"fTa1Gen", 72, 8, E::MbfDouble, R},
                      {"fTa2Kin", 80, 8, E::MbfDouble, R},
                      {"fTa2Gen", 88, 8, E::MbfDouble, R},
                      {"fZei", 96, 8, E::MbfDouble, R},
                      {"fBuKin", 104, 8, E::MbfDouble, R},
                      {"fBuGen", 112, 8, E::MbfDouble, R},
                      {"fID", 128, 10, E::Text}}),
        // DosLevelRecord (its type gives fFLG)
        RecordLayout(
            LevelSchema(), 1,
            {{"fKouNo", 1, 2, E::Int16}, {"fOKouNo", 3, 2, E::Int16}, {"fPNo", 112, 2, E::Int16}}),
        // DosLineRecord, in the parts the import takes by the line's kind and code
        RecordLayout(LineSchema(), 1, {{"fHinCD", 1, 2, E::Int16Text}, {"fMei", 23, 40, E::Text}}),
        RecordLayout(LineSchema(), 1, {{"fHinCD", 1, 2, E::Int16Text}, {"fMei", 23, 64, E::Text}}),
        RecordLayout(LineSchema(), 1,
                     {{"fHinsyu", 3, 2, E::Int16},
                      {"fHinban", 11, 12, E::Text},
                      {"fTani", 71, 4, E::Text},
                      {"fKake", 75, 4, E::MbfSingle}}),
        RecordLayout(LineSchema(), 1,
                     {{"fMSu", 63, 4, E::MbfSingleText}, {"fGSu", 67, 4, E::MbfSingleText}}),
        // tax and subtotal lines keep the row range they sum over
        RecordLayout(LineSchema(), 1,
                     {{"fMSu", 63, 2, E::Int16Text}, {"fGSu", 65, 2, E::Int16Text}}),
        RecordLayout(LineSchema(), 1,
                     {{"fMTan", 79, 8, E::MbfDoubleText},
                      {"fMGen", 95, 8, E::MbfDoubleText},
                      {"fKin", 119, 8, E::MbfDoubleText}}),
        RecordLayout(LineSchema(), 1,
                     {{"fMasTan", 87, 8, E::MbfDouble},
                      {"fMasGen", 103, 8, E::MbfDouble},
                      {"fMKake1", 111, 4, E::MbfSingle},
                      {"fMKake2", 115, 4, E::MbfSingle},
                      {"fGen", 128, 8, E::MbfDouble}}),
        RecordLayout(LineSchema(), 1,
                     {{"fRoumu", 136, 8, E::MbfDouble},
                      {"fRGen", 144, 8, E::MbfDouble},
                      {"fKeihi", 152, 8, E::MbfDouble},
                      {"fKGen", 160, 8, E::MbfDouble},
                      {"fEKei", 168, 8, E::MbfDouble},
                      {"fEGen", 176, 8, E::MbfDouble},
                      {"fEKei1", 184, 8, E::MbfDouble},
                      {"fEGen1", 192, 8, E::MbfDouble},
                      {"fEKei2", 200, 8, E::MbfDouble},
                      {"fEGen2", 208, 8, E::MbfDouble}}),
        RecordLayout(LineSchema(), 1,
                     {{"fBikou", 216, 30, E::Text},
                      {"fRitsu1", 246, 2, E::Int16},
                      {"fRitsu2", 248, 2, E::Int16},
                      {"fKake1", 252, 1, E::Int8}}),
    };
}

// Record types from the fourth record on: 253 a level in use, 254 and 255 other levels,
// anything below a line of that kind.
constexpr int kFirstLevelType = 253;
// Equal to kFirstLevelType but with another use: that one decides whether a record opens a level,
// this one whether the level is flagged as in use.
constexpr int kLevelInUseType = 253;

// A price-text line (kind 7) keeps two ten-byte texts in the places of its prices: eight
// bytes where the price is, two where the amount ends.
struct PriceTextParts {
    // Byte offsets in the line record. The unit price text, for example, is bytes 79 to 86
    // followed by 119 and 120, the places of fMTan and the start of fKin.
    int head, tail;
};
constexpr PriceTextParts kTanStr {79, 119};
constexpr PriceTextParts kKinStr {95, 121};

// Codes of the character-mode edition for the special lines.
int mappedCode(int code)
{
    // Codes other than these four pass unchanged. That matters for 0 to 999, which keepLevelSource
    // takes as the number of the level the line refers to.
    switch (code) {
    case 25000:
        return int(SpecialLineCode::LevelName);
    case 25001:
        return int(SpecialLineCode::Subtotal);
    case 25002:
        return int(SpecialLineCode::Note);
    case 25003:
        return int(SpecialLineCode::Tax);
    default:
        return code;
    }
}

// Column positions looked up by name once, so that the line code can index rows directly. Members
// are initialised in the order of declaration, so the schema reference must stay first.
struct Columns {
    const RowSchema &s = LineSchema();
    int misNo = s.indexOf(u"fMisNo"), kouNo = s.indexOf(u"fKouNo"), gyoNo = s.indexOf(u"fGyoNo"),
        hinCD = s.indexOf(u"fHinCD"), gyoKu = s.indexOf(u"fGyoKu"), hinsyu = s.indexOf(u"fHinsyu"),
        sHin = s.indexOf(u"fSHin"), mSu = s.indexOf(u"fMSu"), gSu = s.indexOf(u"fGSu"),
        kake = s.indexOf(u"fKake"), mTan = s.indexOf(u"fMTan"), masTan = s.indexOf(u"fMasTan"),
        mGen = s.indexOf(u"fMGen"), masGen = s.indexOf(u"fMasGen"), mKake1 = s.indexOf(u"fMKake1"),
        kin = s.indexOf(u"fKin"), gen = s.indexOf(u"fGen"), zai = s.indexOf(u"fZai"),
        zGen = s.indexOf(u"fZGen"), roumu = s.indexOf(u"fRoumu"), rGen = s.indexOf(u"fRGen"),
        keihi = s.indexOf(u"fKeihi"), kGen = s.indexOf(u"fKGen"), eKei = s.indexOf(u"fEKei"),
        eGen = s.indexOf(u"fEGen"), eKei1 = s.indexOf(u"fEKei1"), eGen1 = s.indexOf(u"fEGen1"),
        eKei2 = s.indexOf(u"fEKei2"), eGen2 = s.indexOf(u"fEGen2"), tanStr = s.indexOf(u"fTanStr"),
        kinStr = s.indexOf(u"fKinStr");
};

// Built at the first call and shared by all later ones, which spares the name lookups for each
// line.
const Columns &lineColumns()
{
    static const Columns c;
    return c;
}

// The value of a number the record gave, as the engine counts; unset and empty are 0.
Fixed fixedOf(const FileValue &v)
{
    // Numbers marked as text count like plain ones, because the record's number sits in the same
    // member either way.
    switch (v.kind) {
    case FileValue::Integer:
    case FileValue::IntegerText:
        return Fixed::fromInt(v.integer);
    case FileValue::Real:
    case FileValue::RealText:
        return Fixed::fromDouble(v.real);
    default:
        return Fixed();
    }
}

// Sets the kind together with the number, so a value that was unset or a text number becomes a
// plain real.
void setReal(FileValue &v, Fixed x)
{
    v.kind = FileValue::Real;
    v.real = x.toDouble();
}

// What the level pass takes of the line that refers to a level: the line's amounts and
// factors, found first in key order.
struct LevelSource {
    // Key of the line the figures came from, level number first and then line number;
    // keepLevelSource compares it to decide which line wins.
    int kouNo = 0, gyoNo = 0;
    Fixed mSu, gSu, masTan, masGen;
    // Matched by position with kinTotals in finishLevels: fMKake1, the last here, becomes fTZei. A
    // change of order in one place must be made in the other.
    std::array<Fixed, 8> kin; // fKin fZai fRoumu fKeihi fEKei fEKei1 fEKei2 fMKake1
    // Matched by position with genTotals in finishLevels in the same way.
    std::array<Fixed, 7> gen; // fGen fZGen fRGen fKGen fEGen fEGen1 fEGen2
};

// Reads one file and serves for one run only, since run moves the result out and leaves the
// levels, sources and counters filled.
class DosReader {
public:
    // Keeps the bytes as a view and the options, rules and sink as references, so all four must
    // outlive the reader. The division drops an incomplete record at the end; the caller warns
    // about it.
    DosReader(QByteArrayView bytes, const ReadOptions &options, const DosImportRules &rules,
              EstimateSink &sink)
        : bytes_(bytes), o_(options), rules_(rules), sink_(sink),
          count_(bytes.size() / DosRecordSize)
    { }

    EstimateData run();
    // The values kept otherwise than the file had them; empty for none.
    const QString &warning() const { return warning_; }
    const KeptValues &kept() const { return kept_; }

private:
    // Does no range check: callers must keep the index below count_.
    const char *record(qsizetype i) const { return bytes_.data() + i * DosRecordSize; }
    // The position is counted from 0 inside and from 1 in the message, so the failing record must
    // be in at_ before the call.
    [[noreturn]] void refuse(const QString &detail) const
    {
        throw Refusal {DamagedFileMessage() + QStringLiteral("\r\n(ﾚｺｰﾄﾞ %1) ").arg(at_ + 1)
                       + detail};
    }
    // Reads the record at at_, whatever pointer the caller holds. Several layouts can be decoded
    // into the same row one after the other, each filling its own columns.
    void decode(const RecordLayout &layout, FileRow &row)
    {
        DecodeSlot(layout, 0, record(at_), row, nullptr, &kept_);
    }
    // A figure the import derives from others; one beyond the amounts the program counts is
    // 0, said with the values read.
    void derive(FileRow &row, int column, const std::function<Fixed()> &value);

    void readCover();
    void readLevel(const char *rec);
    void readLine(const char *rec);
    QByteArrayView priceText(const char *rec, PriceTextParts parts, QByteArray &keep) const;
    void keepLevelSource(const FileRow &line, int code);
    void checkLevelCycles();
    void finishLevels();

    QByteArrayView bytes_;
    // Rows keep a pointer to the key inside these options instead of a copy of it.
    const ReadOptions &o_;
    const DosImportRules &rules_;
    EstimateSink &sink_;
    qsizetype count_;
    // Index of the current record, counted from 0; both decode and refuse depend on it.
    qsizetype at_ = 0;
    // Only the cover is filled here; lines and levels leave through the sink.
    EstimateData d_;

    // One row reused for all lines. A sink must take what it needs during the call, because the
    // next line clears it.
    FileRow line_ {LineSchema()};
    // Own the joined price texts that line_ only views, so they must stay untouched until the sink
    // has had the line.
    QByteArray tanStr_, kinStr_;
    int level_ = 0; // the current level
    int lineNo_ = 0; // of the last line of the current level
    // The map is sorted, so levels reach the sink in ascending number whatever their order in the
    // file.
    std::map<int, FileRow> levels_; // by number, handed over once their totals are known
    QHash<int, LevelSource> sources_; // by the level number a line refers to
    KeptValues kept_;
    QString warning_;
};

// The calculation comes as a function so that a NumberError raised anywhere in it is caught here.
// The column then gets 0 and the replacement is recorded, and the read goes on instead of failing.
void DosReader::derive(FileRow &row, int column, const std::function<Fixed()> &value)
{
    try {
        setReal(row[column], value());
    } catch (const NumberError &) {
        setReal(row[column], Fixed());
        kept_.add(row.schema(), column, QStringLiteral("計算できない値"), QStringLiteral("0"),
                  true);
    }
}

// Decodes three records into one row, because the derived figures and the replaced texts need
// fields that lie in different places. Amounts are derived only after the third record is in.
void DosReader::readCover()
{
    const DosLayouts &dos = Dos();
    FileRow cover(CoverSchema());
    auto at = [&](const char *field) -> FileValue & {
        return cover[CoverSchema().indexOf(QString::fromLatin1(field))];
    };
    at_ = 0;
    // The rate is checked as the whole percent the import makes of its tenths.
    static const RecordLayout header1 = dos.header1.without({"fZRitsu"});
    decode(header1, cover);
    FileValue &rate = at("fZRitsu");
    rate.kind = FileValue::Integer;
    // The raw tenths are read straight from the record, since the layout used above leaves this
    // field out. With the default rounding mode halves go to the even number: 80 gives 8, 105
    // gives 10 and 115 gives 12.
    rate.integer = qint32(std::nearbyint(
        qFromBigEndian<qint16>(record(at_) + dos.header1.find(u"fZRitsu")->offset) / 10.0));
    KeepInField(rate, CoverSchema(), CoverSchema().indexOf(u"fZRitsu"), &kept_);
    // Codes 1 and 2 replace the title read from the record with a fixed one; with any other code
    // the record's own title stays. The titles are static because the row only views their bytes.
    if (at("fPHyo").integer == 1 || at("fPHyo").integer == 2) {
        static const QByteArray titles[]
            = {cp932::fromUnicode(u"御見積書"), cp932::fromUnicode(u"御請求書")};
        at("fHyodai").kind = FileValue::Text;
        at("fHyodai").text = titles[at("fPHyo").integer - 1];
    }
    at_ = 1;
    decode(dos.header2, cover);
    // Codes 1 to 3 pick a fixed honorific in the same way; any other code leaves the fKeisyo of
    // the record.
    if (const int keiCD = at("fKeiCD").integer; keiCD >= 1 && keiCD <= 3) {
        static const QByteArray honorifics[]
            = {cp932::fromUnicode(u"御中"), cp932::fromUnicode(u"様"), cp932::fromUnicode(u"殿")};
        at("fKeisyo").kind = FileValue::Text;
        at("fKeisyo").text = honorifics[keiCD - 1];
    }
    at_ = 2;
    decode(dos.header3, cover);
    ZeroNullNumbers(cover);
    // Material is what remains of the total after the other parts. With fKin 1000, fRKin 200, fZei
    // 100 and the rest 0, fZai is 700.
    derive(cover, CoverSchema().indexOf(u"fZai"), [&] {
        Fixed zai = fixedOf(at("fKin"));
        for (const char *f : {"fRKin", "fKKin", "fTa0Kin", "fTa1Kin", "fTa2Kin", "fZei"})
            zai -= fixedOf(at(f));
        return zai;
    });
    // The same remainder for the cost side, which has no tax part to take off.
    derive(cover, CoverSchema().indexOf(u"fZGen"), [&] {
        Fixed zGen = fixedOf(at("fGenka"));
        for (const char *f : {"fRGen", "fKGen", "fTa0Gen", "fTa1Gen", "fTa2Gen"})
            zGen -= fixedOf(at(f));
        return zGen;
    });
    // None of the three cover layouts holds this field, so it gets a fixed value.
    at("fPPatNo").kind = FileValue::Text;
    at("fPPatNo").text = "1";
    cover.applyTo(d_.cover);
    // The key is the one the caller chose, not the number stored in the record. An empty path is
    // stored as a null value.
    d_.cover.setValue(u"fMisNo", o_.key);
    d_.cover.setValue(u"fPass", o_.filePath.isEmpty() ? QVariant() : o_.filePath);
}

// Opens a level: checks its number, stores the row for finishLevels and makes it the level that
// the next lines belong to.
void DosReader::readLevel(const char *rec)
{
    static const int kouCol = LevelSchema().indexOf(u"fKouNo");
    static const int flagCol = LevelSchema().indexOf(u"fFLG");
    static const int parentCol = LevelSchema().indexOf(u"fOKouNo");
    static const int pNoCol = LevelSchema().indexOf(u"fPNo");
    static const int misNoCol = LevelSchema().indexOf(u"fMisNo");
    FileRow row(LevelSchema());
    row[misNoCol].kind = FileValue::String;
    row[misNoCol].string = &o_.key;
    // Values changed while decoding are recorded before the level number is known. This mark lets
    // the place be added afterwards to just those of this record.
    const qsizetype keptBefore = kept_.size();
    decode(Dos().level, row);
    const int kouNo = row.toInt(kouCol);
    kept_.place(keptBefore, LevelPlace(kouNo));
    // Numbers run from 0, the top level, to 999, the same range in which keepLevelSource takes a
    // line code as a reference to a level.
    if (kouNo < 0 || kouNo > 999)
        refuse(QStringLiteral("工事項目の番号 %1 が正しくありません。").arg(kouNo));
    // Without this check emplace would silently keep the first row, and the lines of both records
    // would be counted under one number.
    if (levels_.count(kouNo))
        refuse(QStringLiteral("工事項目 %1 が重複しています。").arg(kouNo));
    row[flagCol].kind = FileValue::Integer;
    // The fourth record opens a level even with a type below 253, and then gets 0 here just as
    // types 254 and 255 do.
    row[flagCol].integer = quint8(rec[0]) == kLevelInUseType ? 1 : 0;
    // The top level has no parent; a parent above 999 is none.
    if (kouNo == 0 || row.toInt(parentCol) > 999)
        row[parentCol].kind = FileValue::Unset;
    // Two spaces mean no number. Read as a 16-bit integer they would give 8224.
    if (rec[112] == ' ' && rec[113] == ' ')
        row[pNoCol].kind = FileValue::Unset;
    levels_.emplace(kouNo, std::move(row));
    // Line numbers start again with each level, so the counter must be reset together with the
    // level.
    level_ = kouNo;
    lineNo_ = 0;
}

// The two parts lie apart in the record, so they are first copied together into keep. The result
// is a view of that copy and is valid only while keep is unchanged.
QByteArrayView DosReader::priceText(const char *rec, PriceTextParts parts, QByteArray &keep) const
{
    keep = QByteArray(rec + parts.head, 8) + QByteArray(rec + parts.tail, 2);
    return cp932::wholeChars(record::slotBytes(keep.constData(), int(keep.size())));
}

// Builds the row in stages whose order matters: kind and code decide which layouts apply, later
// steps overwrite earlier ones, and the level source is taken from the finished row.
void DosReader::readLine(const char *rec)
{
    const DosLayouts &dos = Dos();
    const Columns &c = lineColumns();
    // Checked before the increment, so the highest line number given is 32767 and one more line in
    // the same level is refused.
    if (lineNo_ == SHRT_MAX)
        refuse(QStringLiteral("工事項目 %1 の明細が多すぎます。").arg(level_));
    FileRow &row = line_;
    row.clear();
    const qsizetype keptBefore = kept_.size();
    row[c.misNo].kind = FileValue::String;
    row[c.misNo].string = &o_.key;
    row[c.kouNo].kind = FileValue::Integer;
    row[c.kouNo].integer = level_;
    row[c.gyoNo].kind = FileValue::Integer;
    // The counter is raised first, so the first line of a level has number 1.
    row[c.gyoNo].integer = ++lineNo_;
    row[c.gyoKu].kind = FileValue::Integer;
    // Read unsigned, since plain char may be signed and types above 127 would then turn negative.
    row[c.gyoKu].integer = quint8(rec[0]);
    KeepInField(row[c.gyoKu], LineSchema(), c.gyoKu, &kept_);
    // Taken after the field check, so the branches below follow the kind as it was kept, not the
    // raw byte.
    const int kind = row[c.gyoKu].integer;
    // Kind 6 has a name of 64 bytes, at offsets 23 to 86; the others have 40, ending at 62, just
    // before the quantities.
    decode(kind == 6 ? dos.lineName6 : dos.lineName, row);
    const int code = mappedCode(row[c.hinCD].integer);
    row[c.hinCD].integer = code;
    // Level names and notes carry no figures, so the layouts for quantities, prices and categories
    // are skipped and their amounts set to zero further down.
    const bool nameOrNote
        = code == int(SpecialLineCode::LevelName) || code == int(SpecialLineCode::Note);
    if (!nameOrNote) {
        decode(dos.lineDetail, row);
        // The same place is read in two ways: kinds 4 and 5 hold two 2-byte row numbers at 63 and
        // 65, the others two 4-byte quantities at 63 and 67.
        decode(kind == 4 || kind == 5 ? dos.lineRange : dos.lineQuantities, row);
        // Here the price bytes hold text, so linePrices must not be decoded; it would read
        // characters as numbers.
        if (kind == 7) {
            auto setText = [&](int column, QByteArrayView text) {
                row[column].kind = text.isEmpty() ? FileValue::Null : FileValue::Text;
                row[column].text = text;
            };
            setText(c.tanStr, priceText(rec, kTanStr, tanStr_));
            setText(c.kinStr, priceText(rec, kKinStr, kinStr_));
        } else {
            decode(dos.linePrices, row);
        }
        decode(dos.lineMasters, row);
        const int hinsyu = row.toInt(c.hinsyu);
        // Needs both linePrices and lineMasters decoded, as fKin comes from the one and fGen from
        // the other. The range is 1 to 9899.
        if (hinsyu > 0 && hinsyu < 9900 && kind != 7) {
            row[c.zai] = row[c.kin]; // the whole amount is material
            // fKin was read as a text number and the copy took over that kind; the material amount
            // is a plain real.
            row[c.zai].kind = FileValue::Real;
            row[c.zGen] = row[c.gen];
        }
        // Must come before the remainders below, which subtract the category amounts read here.
        decode(dos.lineCategories, row);
        // For lines that refer to a level and for subtotals the material is the remainder,
        // replacing any whole amount set above. With fKin 1000, fRoumu 300, fKeihi 100 and the
        // rest 0, fZai is 600.
        if (code < 1000 || kind == 5) {
            derive(row, c.zai, [&] {
                Fixed zai = fixedOf(row.at(c.kin));
                for (int col : {c.mKake1, c.roumu, c.keihi, c.eKei, c.eKei1})
                    zai -= fixedOf(row.at(col));
                return zai;
            });
            derive(row, c.zGen, [&] {
                Fixed zGen = fixedOf(row.at(c.gen));
                for (int col : {c.rGen, c.kGen, c.eGen, c.eGen1})
                    zGen -= fixedOf(row.at(col));
                return zGen;
            });
        }
        decode(dos.lineTail, row);
    }
    // Sets zero as a text number, the kind in which the layouts deliver these columns.
    auto zeroText = [&](int column) {
        row[column].kind = FileValue::RealText;
        row[column].real = 0.0;
    };
    if (nameOrNote)
        for (int col : {c.mSu, c.gSu, c.mTan, c.mGen, c.kin})
            zeroText(col);
    // Repeats the code after mapping, so both columns agree on the special lines.
    row[c.sHin].kind = FileValue::Integer;
    row[c.sHin].integer = code;
    ZeroNullNumbers(row);
    // Which columns are cleared depends on their order in the schema: a fractional number column
    // placed after fKake is cleared too, while whole-number columns are left as read.
    if (kind == 4) {
        // A tax line keeps its amount and nothing of what follows the labour factor.
        for (const auto &[column, whole] : NumberColumns(LineSchema()))
            if (!whole && column > c.kake)
                setReal(row[column], Fixed());
    }
    // With both master prices at zero, a subtotal line can pass none on to a level's factors.
    if (kind == 5) {
        setReal(row[c.masTan], Fixed());
        setReal(row[c.masGen], Fixed());
    }
    // Fills whatever is still empty. On a line of kind 7 the two prices and the amount were not
    // read from the record at all.
    for (int col : {c.mSu, c.gSu, c.mTan, c.mGen, c.kin})
        if (row.at(col).kind == FileValue::Unset || row.at(col).kind == FileValue::Null)
            zeroText(col);
    // Comes before keepLevelSource, so that level totals are worked out from the values as kept
    // and not from those first read.
    KeepRowInRule(row, &kept_);
    kept_.place(keptBefore, LinePlace(level_, lineNo_));
    keepLevelSource(row, code);
    sink_.line(row);
}

// Remembers the line as the one a level's totals come from when it is the first, in key
// order, that refers to the level.
void DosReader::keepLevelSource(const FileRow &line, int code)
{
    // Codes outside 0 to 999 are goods or special lines and refer to no level.
    if (code < 0 || code > 999)
        return;
    const auto it = sources_.constFind(code);
    if (it != sources_.cend() && std::pair(it->kouNo, it->gyoNo) < std::pair(level_, lineNo_))
        return;
    const Columns &c = lineColumns();
    LevelSource s;
    s.kouNo = level_;
    s.gyoNo = lineNo_;
    s.mSu = fixedOf(line.at(c.mSu));
    s.gSu = fixedOf(line.at(c.gSu));
    s.masTan = fixedOf(line.at(c.masTan));
    s.masGen = fixedOf(line.at(c.masGen));
    // The order must match the comment at LevelSource and the names in finishLevels.
    const int kin[] = {c.kin, c.zai, c.roumu, c.keihi, c.eKei, c.eKei1, c.eKei2, c.mKake1};
    for (size_t i = 0; i < s.kin.size(); ++i)
        s.kin[i] = fixedOf(line.at(kin[i]));
    const int gen[] = {c.gen, c.zGen, c.rGen, c.kGen, c.eGen, c.eGen1, c.eGen2};
    for (size_t i = 0; i < s.gen.size(); ++i)
        s.gen[i] = fixedOf(line.at(gen[i]));
    // Replaces an entry already stored for this code, which is how an earlier key takes over.
    sources_.insert(code, s);
}

// Every walk over the levels follows parents up to the top level: no chain may come back
// on itself. A level whose parent does not exist hangs below the level of the line that
// refers to it (the top level when none does), as every estimate file of the program
// keeps it.
void DosReader::checkLevelCycles()
{
    static const int parentCol = LevelSchema().indexOf(u"fOKouNo");
    static const int kouCol = LevelSchema().indexOf(u"fKouNo");
    static const int misNoCol = LevelSchema().indexOf(u"fMisNo");
    // A file with only cover records has no levels and gets no top level either.
    if (!levels_.empty() && !levels_.count(0)) {
        // Every estimate has its top level, the root of the others.
        FileRow top(LevelSchema());
        top[misNoCol].kind = FileValue::String;
        top[misNoCol].string = &o_.key;
        top[kouCol].kind = FileValue::Integer;
        top[kouCol].integer = 0;
        levels_.emplace(0, std::move(top));
    }
    // Missing parents are replaced before the search for cycles, because the replacement can
    // create one. If level 5 has no valid parent and the line referring to it stands in level 5
    // itself, it becomes its own parent and is refused below.
    for (auto &[kouNo, row] : levels_) {
        const int parent = row.toInt(parentCol);
        if (kouNo == 0 || levels_.count(parent))
            continue;
        const auto source = sources_.constFind(kouNo);
        row[parentCol].kind = FileValue::Integer;
        row[parentCol].integer
            = source != sources_.cend() && levels_.count(source->kouNo) ? source->kouNo : 0;
    }
    // OnPath marks levels of the chain being followed, Done those whose chain is known to end
    // without a loop.
    enum { Unseen, OnPath, Done };
    QHash<int, int> state;
    for (const auto &[kouNo, row] : levels_) {
        QList<int> path;
        int k = kouNo;
        // Stopping at a Done level means that each level is followed only once. If 3 hangs below 2
        // and 2 below 0, both are Done after the first walk, and a later level below 2 stops there
        // at once.
        while (k != 0 && levels_.count(k) && state.value(k, Unseen) != Done) {
            // Meeting a level of the present walk again means a loop: from 3 to 4 and back to 3 is
            // refused with number 3.
            if (state.value(k, Unseen) == OnPath)
                throw Refusal {
                    DamagedFileMessage()
                    + QStringLiteral("\r\n工事項目 %1 の親子関係が循環しています。").arg(k)};
            state[k] = OnPath;
            path << k;
            k = levels_.at(k).toInt(parentCol);
        }
        // Marked only once the whole chain has ended, so that OnPath still shows a loop during the
        // walk.
        for (int p : path)
            state[p] = Done;
    }
}

// Each level's totals are those of the line that refers to it, per unit of its quantity.
void DosReader::finishLevels()
{
    // Positions correspond to LevelSource::kin, and those of genTotals to LevelSource::gen.
    static const char *const kinTotals[]
        = {"fTKin", "fTZai", "fTRou", "fTKei", "fTEKei", "fTEKei1", "fTEKei2", "fTZei"};
    static const char *const genTotals[]
        = {"fTGen", "fTZGen", "fTRGen", "fTKGen", "fTEGen", "fTEGen1", "fTEGen2"};
    auto column
        = [](const char *field) { return LevelSchema().indexOf(QString::fromLatin1(field)); };
    for (auto &[kouNo, row] : levels_) {
        const auto source = sources_.constFind(kouNo);
        if (source != sources_.cend()) {
            const LevelSource &s = *source;
            const qsizetype keptBefore = kept_.size();
            // A quantity of zero cannot divide, so the totals stay unset here and are left to
            // ZeroNullNumbers. Otherwise an amount of 10000 with quantity 4 gives a level total of
            // 2500.
            if (s.mSu != Fixed()) {
                for (size_t i = 0; i < s.kin.size(); ++i)
                    derive(row, column(kinTotals[i]),
                           [&] { return RoundValue(rules_.amountRounding, 0, s.kin[i] / s.mSu); });
                // Factors are not rounded, unlike the amounts above.
                derive(row, column("fTKake1"), [&] { return s.masTan / s.mSu; });
            }
            // Cost mode 1 divides costs by fGSu, the others by fMSu. A cost of 900 with fMSu 10
            // and fGSu 9 gives 100 in mode 1 and 90 otherwise.
            const Fixed costDivisor = rules_.costMode == 1 ? s.gSu : s.mSu;
            if (costDivisor != Fixed()) {
                for (size_t i = 0; i < s.gen.size(); ++i)
                    derive(row, column(genTotals[i]), [&] {
                        return RoundValue(rules_.amountRounding, 0, s.gen[i] / costDivisor);
                    });
            }
            if (s.gSu != Fixed())
                derive(row, column("fTKake2"), [&] { return s.masGen / s.gSu; });
            kept_.place(keptBefore, LevelPlace(kouNo));
        }
        // Done for levels without a referring line too, which have had no totals set.
        ZeroNullNumbers(row);
        sink_.level(row);
    }
}

EstimateData DosReader::run()
{
    // Three cover records are required. The position is set to the first one missing, so a file of
    // two records is refused with record 3.
    if (count_ < 3) {
        at_ = count_;
        refuse(QStringLiteral("表紙のﾚｺｰﾄﾞが足りません。"));
    }
    readCover();
    // The member itself is the loop counter, so decode and refuse see the current record.
    for (at_ = 3; at_ < count_; ++at_) {
        const char *rec = record(at_);
        // The fourth record opens a level whatever its type.
        if (at_ == 3 || quint8(rec[0]) >= kFirstLevelType)
            readLevel(rec);
        else
            readLine(rec);
    }
    // Needs the sources of all lines, and may add the top level, so it comes after the walk and
    // before finishLevels hands the levels over.
    checkLevelCycles();
    finishLevels();
    // Taken last, because deriving the level totals can still record changed values.
    warning_ = kept_.warning();
    return std::move(d_);
}

// The sink of a whole read: lines and levels into the in-memory estimate.
class DosDataSink : public EstimateSink {
public:
    explicit DosDataSink(EstimateData &data) : d_(data) { }
    // Makes a row of its own from the line, since the reader reuses the one passed in.
    void line(const FileRow &line) override { d_.lines << line.toRow(); }
    // DosReader calls only line and level, so this and layout have nothing to do.
    void lineUrl(int, int, const QVariant &) override { }
    void level(const FileRow &level) override { d_.levels << level.toRow(); }
    void layout(EmbeddedLayout &&) override { }

private:
    EstimateData &d_;
};

} // namespace

// Built at the first call and then shared, so references to the layouts stay valid for later
// reads.
const DosLayouts &Dos()
{
    static const DosLayouts layouts = makeDos();
    return layouts;
}

// Less than one record counts as empty, while one or two records are refused by the reader. When
// the caller gives a sink, lines and levels go there and the result holds only the cover.
ReadResult ReadDosEstimateBytes(QByteArrayView bytes, const ReadOptions &options,
                                const DosImportRules &rules, EstimateSink *sink)
{
    ReadResult r;
    if (bytes.size() < DosRecordSize) {
        r.status = ReadResult::Empty;
        return r;
    }
    EstimateData rows;
    DosDataSink all(rows);
    try {
        DosReader reader(bytes, options, rules, sink ? *sink : all);
        r.data = reader.run();
        // Moved in after run, whose result replaces r.data as a whole; its own lists are empty, as
        // the rows went through the sink.
        r.data.lines = std::move(rows.lines);
        r.data.levels = std::move(rows.levels);
        if (!reader.warning().isEmpty())
            r.warnings << reader.warning();
        r.kept = reader.kept();
        r.status = ReadResult::Read;
    } catch (const Refusal &refusal) {
        // No estimate data is returned then, but a sink given by the caller may already have
        // received lines, since cycles are found only after the walk.
        r.status = ReadResult::Refused;
        r.message = refusal.message;
        return r;
    }
    // Bytes after the last full record do not stop the import; the complete records are used and
    // the rest is reported.
    if (const qsizetype stray = bytes.size() % DosRecordSize; stray > 0) {
        r.warnings << CutOffWarning(options.filePath, stray);
        r.cutOff = true;
    }
    return r;
}

// Takes the rounding and cost mode from KinHa and GSyori and hands them on as rules, so the reader
// does not use these globals itself. The return value is 0 whenever the function returns; warnings
// and notes go through the pointers.
int ImportDosEstimateFile(TFrmDbm &dbm, const QString &fileName, const QString &key,
                          EstimateWindowState *loaded, QStringList *warnings, OpeningNotes *notes)
{
    const DosImportRules rules {KinHa, GSyori};
    LoadEstimateWith(
        dbm,
        [&](QByteArrayView bytes, const ReadOptions &options, EstimateSink *sink) {
            return ReadDosEstimateBytes(bytes, options, rules, sink);
        },
        fileName, key, loaded, warnings, notes);
    return 0;
}

} // namespace zmio
