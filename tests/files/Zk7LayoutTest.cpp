/*
 * Pins the byte layout of the version 703 estimate file to listed numbers, so that a shifted field
 * fails a test here rather than misreading a file. The offset table drives one test per entry,
 * which looks the field up by name in the layout of its record type. A second test closes the gap
 * this leaves: it compares counts, so a layout field absent from the table shows up, and it marks
 * bytes to catch overlaps. The last group checks the in-memory row schemas by field position. No
 * estimate file is read or written; the tests share constant tables only.
 */
#include "files/Zmio7.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <set>

using namespace zmio;

namespace {

// Field → offset and width of slot 0, for every record type of the current file. A
// field that repeats per slot gives its first slot; slot i lies i widths further on.
struct OffsetCase {
    // Record type number, and the key by which layoutOf() picks the layout to search.
    int type;
    const char *field;
    // Counted from the start of the record with the type byte included, so the first field sits at
    // 1, not at 0.
    int offset;
    // Bytes of one slot, not of all slots together: fTKin is 8 wide but takes 3 × 8 = 24 bytes, 16
    // to 39, and fTGen starts at 40.
    int width;
};

// A field added to or moved in the format has to be changed here too, or the field count or its
// offset check fails. Names need to be unique within one type only: fKin stands at 307 in type 2
// and at 233 in type 3. Bytes that no entry covers, such as 328 and 329 of type 0, are allowed.
const OffsetCase kOffsets[] = {
    // rtHeader1
    {0, "fMisNo2", 1, 12},
    {0, "fNengo1", 13, 4},
    {0, "fYY1", 17, 2},
    {0, "fWa1", 19, 2},
    {0, "fMM1", 21, 1},
    {0, "fDD1", 22, 1},
    {0, "fNengo2", 23, 4},
    {0, "fYY2", 27, 2},
    {0, "fWa2", 29, 2},
    {0, "fMM2", 31, 1},
    {0, "fDD2", 32, 1},
    {0, "fTeiCD", 33, 2},
    {0, "fTei1", 35, 64},
    {0, "fTei2", 99, 64},
    {0, "fHKu", 163, 1},
    {0, "fTRitsu", 164, 2},
    {0, "fHasu", 166, 1},
    {0, "fJyo1", 167, 10},
    {0, "fKMei", 177, 64},
    {0, "fKBasyo", 241, 64},
    {0, "fTanCD", 305, 2},
    {0, "fTMei", 307, 20},
    {0, "fPHyo", 327, 1},
    {0, "fSyaCD", 330, 2},
    {0, "fTAdd1", 332, 64},
    {0, "fTAdd2", 396, 64},
    {0, "fTTel1", 460, 15},
    {0, "fTTel2", 475, 15},
    {0, "fTYubin", 490, 8},
    {0, "fGrpCD", 498, 2},
    {0, "fGrpMei", 500, 64},
    {0, "tree hidden", 564, 1},
    {0, "layout kind", 565, 2},
    {0, "fYusen", 567, 1},
    {0, "fKinHa", 568, 1},
    {0, "fTaniPer", 569, 1},
    {0, "memo caption 1", 570, 16},
    {0, "memo caption 2", 586, 16},
    // rtHeader2
    {1, "fHyodai", 1, 14},
    {1, "fJyuKu", 15, 1},
    {1, "fZSyori", 16, 1},
    {1, "fZRitsu", 17, 2},
    {1, "fZHasu", 19, 1},
    {1, "fPPat1", 20, 64},
    {1, "fPPat2", 84, 64},
    {1, "fPPat3", 148, 64},
    {1, "fPPat4", 212, 64},
    {1, "fPPat5", 276, 64},
    {1, "fPPat6", 340, 64},
    {1, "fJyo2", 404, 10},
    {1, "fJyo3", 414, 10},
    {1, "fJyo4", 424, 10},
    {1, "fJyo5", 434, 10},
    {1, "fJyo6", 444, 10},
    {1, "fKigen", 454, 64},
    {1, "fRoumu1", 518, 8},
    {1, "fRoumu2", 526, 8},
    {1, "fRoumu3", 534, 8},
    {1, "fRoumu4", 542, 8},
    {1, "fRoumu5", 550, 8},
    {1, "fPPatS1", 558, 1},
    {1, "fPPatS2", 559, 1},
    {1, "fPPatS3", 560, 1},
    {1, "fPPatS4", 561, 1},
    {1, "fPPatS5", 562, 1},
    {1, "fPPatS6", 563, 1},
    {1, "fPPatS7", 564, 1},
    {1, "fPPatS8", 565, 1},
    {1, "fPPatS9", 566, 1},
    {1, "fPPatS10", 567, 1},
    {1, "fSouKin", 568, 8},
    {1, "fZenSei", 576, 8},
    {1, "fNyukin", 584, 8},
    {1, "fCrDate", 592, 8},
    {1, "fEdDate", 600, 8},
    {1, "fPrDate", 608, 8},
    {1, "fNyuKu", 616, 1},
    {1, "fBuKin2", 617, 8},
    {1, "fBuGen2", 625, 8},
    {1, "fTeiKin", 633, 8},
    {1, "fTanKu", 641, 1},
    // rtHeader3
    {2, "fKeiCD", 1, 1},
    {2, "fKeisyo", 2, 6},
    {2, "fKeiKu", 8, 1},
    {2, "fBikou", 9, 64},
    {2, "fMemo", 73, 64},
    {2, "fSeiMei", 137, 42},
    {2, "fGaiyo", 179, 64},
    {2, "fHarai", 243, 64},
    {2, "fKin", 307, 8},
    {2, "fGenka", 315, 8},
    {2, "fZai", 323, 8},
    {2, "fZGen", 331, 8},
    {2, "fRKin", 339, 8},
    {2, "fRGen", 347, 8},
    {2, "fKKin", 355, 8},
    {2, "fKGen", 363, 8},
    {2, "fTa0Kin", 371, 8},
    {2, "fTa0Gen", 379, 8},
    {2, "fTa1Kin", 387, 8},
    {2, "fTa1Gen", 395, 8},
    {2, "fTa2Kin", 403, 8},
    {2, "fTa2Gen", 411, 8},
    {2, "fZei", 419, 8},
    {2, "fBuKin", 427, 8},
    {2, "fBuGen", 435, 8},
    {2, "fID", 443, 10},
    {2, "FormatVersion", 453, 2},
    {2, "fPPatNo", 455, 1},
    {2, "fZPatNo", 456, 1},
    {2, "fGPatNo", 457, 1},
    {2, "fPPat7", 458, 64},
    {2, "fPPat8", 522, 64},
    {2, "fPPat9", 586, 64},
    {2, "fPPat10", 650, 64},
    {2, "fTa3Kin", 714, 8},
    {2, "fTa3Gen", 722, 8},
    {2, "fTa4Kin", 730, 8},
    {2, "fTa4Gen", 738, 8},
    // rtLine
    {3, "fKouNo", 1, 2},
    {3, "fGyoNo", 3, 2},
    {3, "fHinCD", 5, 4},
    {3, "fGyoKu", 9, 1},
    {3, "fHinsyu", 10, 2},
    {3, "fHinban", 12, 64},
    {3, "fMei", 76, 80},
    {3, "fMSu", 156, 8},
    {3, "fGSu", 164, 8},
    {3, "fTani", 172, 5},
    {3, "fKake", 177, 8},
    {3, "fMTan", 185, 8},
    {3, "fMasTan", 193, 8},
    {3, "fMGen", 201, 8},
    {3, "fMasGen", 209, 8},
    {3, "fMKake1", 217, 8},
    {3, "fMKake2", 225, 8},
    {3, "fKin", 233, 8},
    {3, "fGen", 241, 8},
    {3, "fZai", 249, 8},
    {3, "fZGen", 257, 8},
    {3, "fRoumu", 265, 8},
    {3, "fRGen", 273, 8},
    {3, "fKeihi", 281, 8},
    {3, "fKGen", 289, 8},
    {3, "fEKei", 297, 8},
    {3, "fEGen", 305, 8},
    {3, "fEKei1", 313, 8},
    {3, "fEGen1", 321, 8},
    {3, "fEKei2", 329, 8},
    {3, "fEGen2", 337, 8},
    {3, "fBikou", 345, 30},
    {3, "fRitsu1", 375, 2},
    {3, "fRitsu2", 377, 2},
    {3, "fKake1", 379, 1},
    {3, "fTanStr", 380, 12},
    {3, "fKinStr", 392, 12},
    {3, "fHikCD", 404, 2},
    {3, "fHatCD", 406, 2},
    {3, "fSouTan", 408, 8},
    {3, "fSouKin", 416, 8},
    {3, "fDate", 424, 8},
    {3, "fMKake3", 432, 8},
    {3, "fMKake4", 440, 8},
    {3, "fMKake5", 448, 8},
    {3, "fTiiki", 456, 20},
    {3, "fHokyu", 476, 8},
    {3, "fBikou2", 484, 30},
    {3, "fKaMei0", 514, 32},
    {3, "fKaMei1", 546, 32},
    {3, "fKaMei2", 578, 32},
    {3, "fKaMei3", 610, 32},
    {3, "fKaMei4", 642, 32},
    {3, "fKaMei5", 674, 32},
    {3, "fExpCD1", 706, 32},
    {3, "fExpCD2", 738, 18},
    {3, "fTeiTan", 756, 8},
    {3, "fTeiKin", 764, 8},
    {3, "fRouTan", 772, 8},
    {3, "fRouGen", 780, 8},
    {3, "fBuKin", 788, 8},
    {3, "fBuGen", 796, 8},
    {3, "fEKei3", 804, 8},
    {3, "fEGen3", 812, 8},
    {3, "fEKei4", 820, 8},
    {3, "fEGen4", 828, 8},
    {3, "fHinSu", 836, 8},
    // rtLevel, three slots
    {4, "fKouNo", 1, 2},
    {4, "fFLG", 7, 1},
    {4, "fOKouNo", 10, 2},
    {4, "fTKin", 16, 8},
    {4, "fTGen", 40, 8},
    {4, "fTZai", 64, 8},
    {4, "fTZGen", 88, 8},
    {4, "fTRou", 112, 8},
    {4, "fTRGen", 136, 8},
    {4, "fTKei", 160, 8},
    {4, "fTKGen", 184, 8},
    {4, "fTEKei", 208, 8},
    {4, "fTEGen", 232, 8},
    {4, "fTEKei1", 256, 8},
    {4, "fTEGen1", 280, 8},
    {4, "fTEKei2", 304, 8},
    {4, "fTEGen2", 328, 8},
    {4, "fTKake1", 352, 8},
    {4, "fTKake2", 376, 8},
    {4, "fTZei", 400, 8},
    {4, "fPNo", 424, 2},
    {4, "fRouTan", 430, 8},
    {4, "fRouGen", 454, 8},
    {4, "fLayout", 478, 2},
    {4, "fTSouKin", 484, 8},
    {4, "fTNyukin", 508, 8},
    {4, "fTKakeF1", 532, 8},
    {4, "fTKakeF2", 556, 8},
    {4, "fTTeiKin", 580, 8},
    {4, "fPrtFlg", 604, 1},
    {4, "fTEKei3", 607, 8},
    {4, "fTEGen3", 631, 8},
    {4, "fTEKei4", 655, 8},
    {4, "fTEGen4", 679, 8},
    // rtGridColumns, seventeen slots
    {5, "fPHyo", 1, 1},
    {5, "fFldName", 18, 8},
    {5, "fWidth", 154, 2},
    {5, "fRead", 188, 1},
    {5, "fCColor", 205, 4},
    {5, "fFColor", 273, 4},
    {5, "fTAlign", 341, 1},
    // rtLineUrl, entries A and B
    {7, "fKouNo", 1, 2},
    {7, "fGyoNo", 5, 2},
    {7, "FieldName", 9, 13},
    {7, "Value", 35, 129},
};

// Types outside 0 to 5 fall through to the link layout, so pass only types that have a field
// table: 6 would give the layout of type 7 without complaint.
const RecordLayout &layoutOf(int type)
{
    const EstimateFormat &f = Zk7Format();
    switch (type) {
    case 0:
        return f.header1;
    case 1:
        return f.header2;
    case 2:
        return f.header3;
    case 3:
        return f.line;
    case 4:
        return f.level;
    case 5:
        return f.grid;
    default:
        return f.url;
    }
}

class Zk7Offsets : public ::testing::TestWithParam<OffsetCase> { };

// One instance runs per table entry, so a wrong offset is reported under its own field name and
// the other fields are still checked.
TEST_P(Zk7Offsets, FieldSitsWhereTheFileHasIt)
{
    const OffsetCase c = GetParam();
    // A name the layout does not know ends the test at the fatal check, before f is dereferenced.
    const FieldSlot *f = layoutOf(c.type).find(QString::fromLatin1(c.field));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->offset, c.offset);
    EXPECT_EQ(f->width, c.width);
}

INSTANTIATE_TEST_SUITE_P(EveryRecordType, Zk7Offsets, ::testing::ValuesIn(kOffsets),
                         [](const auto &info) {
                             // gtest needs a distinct name per parameter. The field alone would
                             // clash, as fKouNo occurs in types 3, 4 and 7, so the type goes in
                             // front.
                             const auto &p = info.param;
                             return testsupport::caseName("Type", p.type, p.field);
                         });

// Every layout field is one of the table above, the slots stay inside the record, and
// no two fields share a byte (byte 0 being the record type).
TEST(Zk7Layouts, HoldExactlyTheListedFieldsWithoutOverlap)
{
    // Indexed by record type. The 0 for type 6 is not compared with anything; it keeps the 2 of
    // type 7 at the right index.
    const int slotsOf[] = {1, 1, 1, 1, 3, 17, 0, 2};
    // Memo pieces (6) and chunks (8) have no field list to compare; their offsets are checked one
    // by one at the end.
    for (int type : {0, 1, 2, 3, 4, 5, 7}) {
        const RecordLayout &layout = layoutOf(type);
        EXPECT_EQ(layout.slotCount(), slotsOf[type]) << type;
        std::set<QString> listed;
        for (const OffsetCase &c : kOffsets)
            if (c.type == type)
                listed.insert(QString::fromLatin1(c.field));
        // Together with the per-field test, equal counts mean equal lists: each table entry is
        // found in the layout, so one extra layout field makes the sizes differ.
        EXPECT_EQ(size_t(layout.fields().size()), listed.size()) << type;
        // Fresh for each type, because records of different types use the same bytes for different
        // fields.
        std::vector<bool> used(Zk7RecordSize, false);
        used[0] = true;
        // A field claims the run of all its slots. fFldName of type 5 starts at 18 and takes 17 ×
        // 8 = 136 bytes, up to 153, and fWidth follows at 154.
        for (const FieldSlot &f : layout.fields())
            for (int b = f.offset; b < f.offset + f.width * layout.slotCount(); ++b) {
                // Fatal, since the next statements index the vector with b. fHinSu of type 3 just
                // fits: 836 + 8 = 844, so its last byte is 843.
                ASSERT_LT(b, Zk7RecordSize) << f.field;
                // Not fatal, so further clashing bytes are still reported.
                EXPECT_FALSE(used[b]) << type << " " << f.field << " byte " << b;
                used[b] = true;
            }
    }
    const EstimateFormat &f = Zk7Format();
    EXPECT_EQ(f.recordSize, 844);
    EXPECT_EQ(f.version, 703);
    // One byte of page number at 1, then the text from 2; 344 bytes of it end at 345.
    EXPECT_EQ(f.memo.pageOffset, 1);
    EXPECT_EQ(f.memo.textOffset, 2);
    EXPECT_EQ(f.memo.pieceBytes, 344);
    // The tag has bytes 1 to 4, the size bytes 5 to 8, and the payload runs from 9 to 459. How
    // many chunks a picture needs follows from these 451 payload bytes.
    EXPECT_EQ(f.chunk.tagOffset, 1);
    EXPECT_EQ(f.chunk.sizeOffset, 5);
    EXPECT_EQ(f.chunk.payloadOffset, 9);
    EXPECT_EQ(f.chunk.payloadBytes, 451);
}

// Code elsewhere walks the eighteen amount fields by position, so the tables keep them
// where the work tables have them.
struct PositionCase {
    // A function rather than a reference, so the schema is fetched when the test runs and not
    // while the parameters are set up.
    const RowSchema &(*schema)();
    // Number of fields in the whole table. It catches a field added behind the checked positions,
    // which would shift none of them.
    int size;
    const char *field;
    // Zero-based: fTaniPer at 115 is the last of 116 fields.
    int position;
};

class WorkTablePositions : public ::testing::TestWithParam<PositionCase> { };

TEST_P(WorkTablePositions, FieldKeepsItsTablePosition)
{
    const PositionCase c = GetParam();
    EXPECT_EQ(c.schema().size(), c.size);
    EXPECT_EQ(c.schema().indexOf(QString::fromLatin1(c.field)), c.position);
}

// The ends of the amount block are pinned in the cover, line and level tables: 57 to 74, 19 to 36
// and 4 to 21 each span 18 fields. The last field of each of the five tables is pinned as well.
INSTANTIATE_TEST_SUITE_P(
    Tables, WorkTablePositions,
    ::testing::Values(
        PositionCase {CoverSchema, 116, "fKin", 57}, PositionCase {CoverSchema, 116, "fTa4Gen", 74},
        PositionCase {CoverSchema, 116, "fPass", 83},
        PositionCase {CoverSchema, 116, "fTaniPer", 115}, PositionCase {LineSchema, 71, "fKin", 19},
        PositionCase {LineSchema, 71, "fEGen2", 32}, PositionCase {LineSchema, 71, "fEGen4", 36},
        PositionCase {LineSchema, 71, "fImage", 46}, PositionCase {LineSchema, 71, "fHinSu", 70},
        PositionCase {LevelSchema, 36, "fTKin", 4}, PositionCase {LevelSchema, 36, "fTEGen4", 21},
        PositionCase {LevelSchema, 36, "fPrtFlg", 35}, PositionCase {MemoSchema, 3, "fMemo", 2},
        PositionCase {GridSchema, 9, "fTAlign", 8}),
    [](const auto &info) {
        const auto &p = info.param;
        // fKin is checked at 57 and at 19, so the position keeps the generated names apart.
        return testsupport::caseName(p.field, "At", p.position);
    });

} // namespace
