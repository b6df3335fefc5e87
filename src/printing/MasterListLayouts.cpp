// The twelve fixed master-list forms as data: the band heights and every label with what it
// prints and where, and the list kinds of the 帳票 menu that print through them.
#include "printing/MasterLists.h"

#include <array>

namespace {

using V = ListValue;

// Makes a column heading: a fixed text that starts at its left position and keeps the given width.
// The braces fill ListLabel by position (name, value, source, left, top, width, right, height), so
// a new member in the middle of that type would shift the values of all three helpers and of
// titleBand. The height left out here lets makeLabels choose it by band.
constexpr ListLabel heading(const char *name, const char *caption, double left, double top,
                            double width)
{
    return {name, V::Caption, caption, left, top, width};
}

// Makes a label that prints one field of the current record as text. A width of 0 lets the box
// follow its text. With right set, left plus width is the edge the digits end on: left 1.3 and
// width 8.5 put the last digit at 9.8 mm.
constexpr ListLabel field(const char *name, const char *source, double left, double top,
                          double width = 0, bool right = false)
{
    return {name, V::Field, source, left, top, width, right};
}

// Makes a label whose text valueOf has to work out. What source holds depends on v: for
// RoundingName it is the field whose number is translated, while KindCode, KindName and
// KindCaption pass nullptr because the list kind supplies the field name or text.
constexpr ListLabel value(const char *name, ListValue v, const char *source, double left,
                          double top, double width = 0, bool right = false)
{
    return {name, v, source, left, top, width, right};
}

// In mm from the left margin, for paper 210 mm wide. Execute shifts both labels by the difference
// to the real paper width: on paper 215.9 mm wide the date moves from 148.2 to 154.1.
constexpr double A4Date = 148.2, A4Page = 173.0;
// The landscape forms keep these positions on any paper; where it is too narrow the whole page is
// drawn smaller instead, so nothing is shifted.
constexpr double B4Date = 264.6, B4Page = 291.6;

// The title band: the title, then the condition, date and page labels (their width follows
// the text), all 0.5 mm from the top.
constexpr std::array<ListLabel, 4> titleBand(const char *caption, double width, double condition,
                                             double date = A4Date, double page = A4Page,
                                             const char *prefix = "Lb",
                                             const char *titleName = "LPr111")
{
    // Only the first letter of the prefix is tested: "f" selects the names fJyoken, fDate and
    // fPage, anything else the Lb names. The prefix is not joined to a name, so a third spelling
    // would need its own branch.
    const bool named = prefix[0] == 'f';
    // The title has to stay the first element, because makeLabels gives its own font style to the
    // front label of this band. Without a caption the title becomes a KindCaption, filled from the
    // list kind, and gets a height of 4.0 mm in place of the band's usual 4.2.
    return {{{titleName, caption ? V::Caption : V::KindCaption, caption, 0.0, 0.5, width, false,
              caption ? 0.0 : 4.0},
             {named ? "fJyoken" : "LbJyoken", V::Condition, nullptr, condition, 0.5, 0.0},
             {named ? "fDate" : "LbDate", V::Date, nullptr, date, 0.5, 0.0},
             {named ? "fPage" : "LbPage", V::Page, nullptr, page, 0.5, 0.0}}};
}

// ---- Generic code list (kinds 5, 6, 7, 8, 16, 19) --------------------------------------------

constexpr auto TntTitle = titleBand(nullptr, 0, 48.7);
// In the heading band a KindCaption prints the kind's nameHeading, not its title, so this column
// reads 担当者名 for kind 5 and 単位 for kind 8.
constexpr ListLabel TntHeading[] = {
    heading("LPr112", "ｺｰﾄﾞ", 2.1, 0.5, 8.7),
    value("LPr113", V::KindCaption, nullptr, 13.2, 0.5),
};
// The field names come from the list kind, which is how one form serves tables with different
// columns: kind 5 reads fTanCD and fTMei, kind 8 reads fCode and fMei.
constexpr ListLabel TntRow[] = {
    value("LbCD", V::KindCode, nullptr, 2.1, 0.5, 6.3, true),
    value("LbMei", V::KindName, nullptr, 13.2, 0.5),
};

// ---- Customers, A4 ---------------------------------------------------------------------------

constexpr auto TisTitle = titleBand("提出先マスターリスト", 38.4, 42.3, A4Date, A4Page, "f");
// The headings stand on two lines, at 0.5 and 4.8 mm. The lower line ends at 4.8 + 4.2 = 9.0 mm,
// inside the band of 36 pixels (9.53 mm); moving it down needs a higher band.
constexpr ListLabel TisHeading[] = {
    heading("LPr112", "ｺｰﾄﾞ", 2.1, 0.5, 8.7),
    heading("LPr113", "提出先上段", 13.2, 0.5, 20.9),
    heading("LPr114", "提出先下段", 13.2, 4.8, 20.9),
    heading("LPr115", "単価率", 130.2, 0.5, 13.0),
    heading("LPr116", "端数処理", 146.1, 0.5, 17.2),
};
// fHasu is read twice, once as its number and once as the rounding name beside it, so a 2 prints
// "2" and 切り捨て. With several columns on the page each row is clipped to its column: two columns on
// A4 leave 92.5 mm each, so the labels from 130.2 mm on appear only in a one-column list.
constexpr ListLabel TisRow[] = {
    field("fTeiCD", "fTeiCD", 1.3, 0.5, 8.5, true),
    field("fTei1", "fTei1", 13.2, 0.5),
    field("fTei2", "fTei2", 13.2, 4.5),
    field("fTRitsu", "fTRitsu", 130.2, 0.5, 12.2, true),
    field("fHasu", "fHasu", 147.4, 0.5, 2.1, true),
    value("fHasuMei", V::RoundingName, "fHasu", 150.3, 0.5),
};

// ---- Composite formulas ------------------------------------------------------------------------

constexpr auto FukTitle = titleBand("複合単価式マスターリスト", 46.8, 50.8);
// Each formula has its own line and its own digits column at the right: the unit price formula
// above, the cost formula below. The row labels use the same two lines, so both sets have to be
// moved together.
constexpr ListLabel FukHeading[] = {
    heading("LPr112", "ｺｰﾄﾞ", 2.1, 0.5, 8.7),
    heading("LPr113", "名称", 13.2, 0.5, 10.3),
    heading("LPr114", "複合単価計算式", 56.6, 0.5, 30.4),
    heading("LPr115", "ﾏﾙﾒ桁", 172.0, 0.5, 12.4),
    heading("LPr116", "複合原価計算式", 56.6, 4.8, 30.4),
    heading("LPr117", "ﾏﾙﾒ桁", 172.0, 4.8, 12.7),
};
// The number 1 or 2 in a field name selects the line: fSiki1 and fMaru1 print at 0.5 mm, fSiki2
// and fMaru2 at 4.8 mm.
constexpr ListLabel FukRow[] = {
    field("LbCD", "fCD", 2.1, 0.5, 8.5, true), field("LbMei", "fMei", 13.2, 0.5),
    field("LbSiki1", "fSiki1", 56.6, 0.5),     field("LbSiki2", "fSiki2", 56.6, 4.8),
    field("LbMaru1", "fMaru1", 180.4, 0.5),    field("LbMaru2", "fMaru2", 180.4, 4.8),
};

// ---- Automatically calculated items -------------------------------------------------------------

constexpr auto KisTitle
    = titleBand("計算式マスターリスト", 38.4, 42.3, A4Date, A4Page, "Lb", "LPrt111");
// A range heading stands over two fields, the start and the end of the range. 品番範囲１ at 122.2 mm
// covers fHinS1, whose digits end at 129.7 mm, and fHinE1, whose digits end at 142.1 mm.
constexpr ListLabel KisHeading[] = {
    heading("LPr112", "品種", 2.1, 0.5, 11.1),
    heading("LPr113", "品番", 14.6, 0.5, 11.1),
    heading("LPr114", "名称", 25.1, 0.5, 11.1),
    heading("LPr115", "範囲", 58.2, 0.5, 11.1),
    heading("LPr116", "品種範囲", 86.8, 0.5, 19.3),
    heading("LPr117", "品番範囲１", 122.2, 0.5, 19.8),
    heading("LPr119", "品番範囲２", 161.9, 0.5, 20.4),
    heading("LPr1110", "単価計算式", 25.1, 4.8, 21.7),
    heading("LPr1111", "桁", 86.8, 4.8, 6.6),
    heading("LPr1112", "原価計算式", 95.2, 4.8, 23.5),
    heading("LPr1113", "桁", 156.9, 4.8, 6.3),
    heading("LPr1114", "ｵｰﾄ", 162.5, 4.8, 9.3),
};
// fSyuTai and fKeiKu hold small numbers that rangeName and recalcName turn into texts; a number
// outside their lists leaves the label blank. The formulas have no width, so their boxes follow
// the text.
constexpr ListLabel KisRow[] = {
    field("LbCD1", "fCD1", 2.1, 0.5, 8.5, true),
    field("LbCD2", "fCD2", 12.4, 0.5, 10.6, true),
    field("LbMei", "fMei", 25.1, 0.5),
    value("LbSyuTai", V::RangeName, "fSyuTai", 58.2, 0.5),
    field("LbHSyuS", "fHSyuS", 84.7, 0.5, 8.5, true),
    field("LbHSyuE", "fHSyuE", 95.8, 0.5, 8.5, true),
    field("LbHinS1", "fHinS1", 119.1, 0.5, 10.6, true),
    field("LbHinE1", "fHinE1", 131.5, 0.5, 10.6, true),
    field("LbHinS2", "fHinS2", 158.8, 0.5, 10.6, true),
    field("LbHinE2", "fHinE2", 171.2, 0.5, 10.6, true),
    field("LbMaru1", "fMaru1", 86.8, 4.8),
    field("LbSiki2", "fSiki2", 95.2, 4.8),
    field("LbSiki1", "fSiki1", 25.1, 4.8),
    field("LbMaru2", "fMaru2", 156.9, 4.8),
    value("LbKeiKu", V::RecalcName, "fKeiKu", 162.5, 4.8),
};

// ---- Condition names ----------------------------------------------------------------------------

constexpr auto JMeTitle = titleBand("条件名マスターリスト", 38.4, 40.2);
// The numbers in the captions run from 6 to 11 while the fields run from fMei1 to fMei6, so a
// field's number is the caption's less five: "8.有効期限" heads fMei3.
constexpr ListLabel JMeHeading[] = {
    heading("LPr112", "ｺｰﾄﾞ", 2.1, 0.5, 8.7),
    heading("LPr113", "名称", 13.2, 0.5, 10.3),
    heading("LPr114", "6.工事名", 52.4, 0.5, 19.8),
    heading("LPr115", "7.工事場所", 74.6, 0.5, 23.0),
    heading("LPr116", "8.有効期限", 96.8, 0.5, 24.1),
    heading("LPr117", "9.備考", 119.1, 0.5, 14.6),
    heading("LPr118", "10.概要", 142.3, 0.5, 14.6),
    heading("LPr119", "11.支払条件", 165.6, 0.5, 23.0),
};
constexpr ListLabel JMeRow[] = {
    field("LbCD", "fCD", 2.1, 0.5, 8.5, true), field("LbMei", "fMei", 13.2, 0.5),
    field("LbMei1", "fMei1", 52.4, 0.5),       field("LbMei2", "fMei2", 74.6, 0.5),
    field("LbMei3", "fMei3", 96.8, 0.5),       field("LbMei4", "fMei4", 119.1, 0.5),
    field("LbMei5", "fMei5", 142.3, 0.5),      field("LbMei6", "fMei6", 165.6, 0.5),
};

// ---- Item kinds, A4 -----------------------------------------------------------------------------

constexpr auto HsyTitle = titleBand("品種マスターリスト", 36.2, 38.1);
// The order in this array is only the order of drawing; the position comes from the left and top
// values and code finds a label by its name. That is why LPr117 can stand before LPr116.
constexpr ListLabel HsyHeading[] = {
    heading("LPr112", "ｺｰﾄﾞ", 2.1, 0.5, 8.7),
    heading("LPr113", "名称", 13.2, 0.5, 10.3),
    heading("LPr114", "率１", 77.3, 0.5, 7.7),
    heading("LPr115", "率２", 88.9, 0.5, 8.7),
    heading("LPr117", "式No.", 100.5, 0.5, 11.9),
    heading("LPr116", "複合単価計算式", 114.3, 0.5, 29.9),
};
// fFTanCD feeds two labels: its number, ending at 111.2 mm, and from 114.3 mm the name found under
// that number in the formula table. A null or blank field leaves both empty.
constexpr ListLabel HsyRow[] = {
    field("LbCD", "fCD", 2.1, 0.5, 8.5, true),
    field("LbMei", "fMei", 13.2, 0.5),
    field("LbRi1", "fRi1", 77.3, 0.5, 6.3, true),
    field("LbRi2", "fRi2", 88.9, 0.5, 6.3, true),
    field("LbFTanCD", "fFTanCD", 102.7, 0.5, 8.5, true),
    value("LbSiki1", V::FormulaName, "fFTanCD", 114.3, 0.5),
};

// ---- Line print headers -------------------------------------------------------------------------

constexpr auto PrhTitle = titleBand("明細印刷ヘッダーリスト", 44.7, 46.6);
// Three lines, at 0.5, 4.8 and 9.0 mm, fill the band of 54 pixels (14.29 mm); the lowest heading
// ends at 13.2 mm.
constexpr ListLabel PrhHeading[] = {
    heading("LPr112", "ｺｰﾄﾞ", 0.5, 0.5, 8.7),
    heading("LPr113", "名称", 10.1, 0.5, 9.3),
    heading("LPr114", "品名欄", 48.7, 0.5, 13.0),
    heading("LPr115", "数量欄", 171.4, 0.5, 13.0),
    heading("LPr116", "単位欄", 13.2, 4.8, 14.6),
    heading("LPr117", "単価欄", 26.5, 4.8, 14.0),
    heading("LPr118", "金額欄", 48.7, 4.8, 13.0),
    heading("LPr119", "備考欄", 72.5, 4.8, 14.6),
    heading("LPr1110", "品番欄", 127.0, 4.8, 15.1),
    heading("LPr1111", "行欄", 156.4, 4.8, 9.0),
    heading("LPr1112", "印刷表題", 48.4, 9.0, 18.5),
    heading("LPr1113", "次葉繰越文字", 76.7, 9.0, 25.1),
    heading("LPr1114", "合計文字", 133.9, 9.0, 16.7),
    heading("LPr1115", "画像欄", 13.2, 9.0, 14.6),
    heading("LPr1116", "日付欄", 171.4, 4.8, 16.7),
};
// The row band is as high as the heading band and uses the same three lines, so each value is
// found where its heading stands. A label moved to another line here needs its heading moved too.
constexpr ListLabel PrhRow[] = {
    field("LbCD", "fCD", 2.1, 0.5, 4.2, true), field("LbMei", "fMei", 7.9, 0.5),
    field("LbHinM", "fHinM", 48.7, 0.5),       field("LbKinM", "fKinM", 48.7, 4.8),
    field("LbBiM", "fBiM", 72.5, 4.8),         field("LbHBanM", "fHBanM", 127.0, 4.8),
    field("LbSuM", "fSuM", 171.4, 0.5),        field("LbTaniM", "fTaniM", 13.2, 4.8),
    field("LbTanM", "fTanM", 26.5, 4.8),       field("LbGyoM", "fGyoM", 158.5, 4.8),
    field("LbHyoM", "fHyoM", 48.7, 9.0),       field("LbImgM", "fImgM", 13.5, 9.0),
    field("LbMoji1", "fMoji1", 76.2, 9.0),     field("LbMoji2", "fMoji2", 133.3, 9.0),
    field("LbYMDM", "fYMDM", 171.4, 4.8),
};

// ---- Set items
// ------------------------------------------------------------------------------------

constexpr auto SetTitle = titleBand("セット品番マスターリスト", 44.7, 46.6);
// The heading is two lines high although the rows are one: the upper line names the columns of a
// set's own line, the lower line those of its child rows.
constexpr ListLabel SetHeading[] = {
    heading("LPr112", "ｾｯﾄ品番", 2.1, 0.5, 17.2),
    heading("LPr113", "名称", 18.5, 0.5, 9.3),
    heading("LPr114", "行", 38.1, 4.8, 6.6),
    heading("LPr115", "品ｺｰﾄﾞ", 44.5, 4.8, 13.0),
    heading("LPr116", "名称", 57.1, 4.8, 10.8),
    heading("LPr117", "倍数", 177.8, 4.8, 10.1),
    heading("LPr118", "区(0=入力、1=ﾏｽﾀ値)", 139.7, 4.8, 38.4),
};
// Two kinds of row share this band, and valueOf blanks the labels that do not belong to the row
// being printed. A set's line shows only LbCD and LbMei1, a child's line only the other five. A
// long set name may therefore run past 36.0 mm without meeting the line number that starts there.
constexpr ListLabel SetRow[] = {
    value("LbCD", V::SetCode, "fCD", 2.1, 0.5, 10.6, true),
    value("LbMei1", V::SetName, "fCD", 14.8, 0.5),
    field("LbGyo", "fGyo", 36.0, 0.5, 6.3, true),
    field("LbHinCD", "fHinCD", 44.5, 0.5, 10.6, true),
    value("LbMei2", V::ChildName, "fHinCD", 57.1, 0.5),
    value("LbBai", V::Multiplier, "fbai", 178.3, 0.5, 8.5, true),
    field("LBKu1", "fKu1", 172.0, 0.5, 2.1, true),
};

// ---- Own company
// ----------------------------------------------------------------------------------

constexpr auto SyaTitle = titleBand("自社名マスターリスト", 38.4, 42.3, A4Date, A4Page, "f");
// Name, address and telephone take one line each, at 0.5, 4.8 and 9.0 mm, and the row labels
// follow the same plan within 52 pixels (13.76 mm).
constexpr ListLabel SyaHeading[] = {
    heading("LPr112", "ｺｰﾄﾞ", 2.1, 0.5, 8.7),        heading("LPr113", "社名", 13.2, 0.5, 20.9),
    heading("LPr114", "住所１", 13.2, 4.8, 20.9),    heading("LPr115", "名称２", 74.3, 0.5, 13.0),
    heading("LPr116", "名称３", 135.5, 0.5, 17.2),   heading("LPr117", "住所２", 74.3, 4.8, 13.0),
    heading("LPr118", "郵便番号", 135.5, 4.8, 17.2), heading("LPr119", "電話１", 74.3, 9.0, 20.9),
    heading("LPr120", "FAX番号", 106.1, 9.0, 20.9),
};
constexpr ListLabel SyaRow[] = {
    field("fCD", "fCD", 1.3, 0.5, 8.5, true), field("fMei1", "fMei1", 13.2, 0.5),
    field("fAdd1", "fAdd1", 13.2, 4.5),       field("fMei2", "fMei2", 74.3, 0.5),
    field("fAdd2", "fAdd2", 74.3, 4.8),       field("fMei3", "fMei3", 135.5, 0.5),
    field("fYubin", "fYubin", 135.5, 4.8),    field("fTel1", "fTel1", 74.3, 9.0),
    field("fTel2", "fTel2", 106.1, 9.0),
};

// ---- Customers, B4 landscape
// ---------------------------------------------------------------------

constexpr auto TisB4Title = titleBand("提出先マスターリスト", 38.4, 42.3, B4Date, B4Page);
// The lines stand at 0.5, 4.2 and 8.5 mm; the last one ends at 12.7 mm, within the 13.76 mm of the
// band. The positions reach beyond 300 mm, which works because a landscape form is printed in a
// single column and without clipping.
constexpr ListLabel TisB4Heading[] = {
    heading("LPr112", "ｺｰﾄﾞ", 2.1, 0.5, 8.7),
    heading("LPr113", "提出先上段", 12.7, 0.5, 23.0),
    heading("LPr121", "提出先下段", 12.7, 4.2, 21.2),
    heading("LPr123", "住所１", 135.5, 0.5, 23.5),
    heading("LPr124", "住所２", 135.5, 4.2, 17.2),
    heading("LPr125", "端数処理", 273.1, 4.2, 17.2),
    heading("LPr126", "電話２", 287.9, 0.5, 17.2),
    heading("LPr127", "電話１", 258.2, 0.5, 17.2),
    heading("LPr129", "印刷No.", 292.1, 4.2, 15.1),
    heading("LPr130", "単価率", 258.2, 4.2, 13.0),
    heading("LPr131", "郵便番号", 317.5, 0.5, 17.2),
    heading("LPr132", "グループ名", 12.7, 8.5, 21.2),
};
constexpr ListLabel TisB4Row[] = {
    field("LbCD", "fTeiCD", 2.1, 0.5, 8.5, true),
    field("LbMei1", "fTei1", 12.7, 0.5),
    field("LbTRitsu", "fTRitsu", 262.5, 4.8, 6.3, true),
    field("LbMei2", "fTei2", 12.7, 4.2, 120.7),
    field("LbAdd1", "fAdd1", 135.5, 0.5, 120.9),
    field("LbAdd2", "fAdd2", 135.5, 4.2, 120.7),
    value("LbHasu", V::RoundingName, "fHasu", 273.1, 4.8, 17.2),
    field("LbPNo", "fPNo", 298.4, 4.8, 6.6),
    // The postal code takes the width of its text: a box of 16.9 mm cuts its last digit.
    field("LbYubin", "fYubin", 317.5, 0.5),
    field("LbTel2", "fTel2", 287.9, 0.5, 29.6),
    field("LbTel1", "fTel1", 258.2, 0.5, 29.6),
    value("LbGMei", V::GroupName, "fCD2", 12.7, 8.5, 120.7),
};

// ---- Item kinds, B4 landscape
// ----------------------------------------------------------------------

constexpr auto HsyB4Title = titleBand("品種マスターリスト", 36.2, 38.1, B4Date, B4Page);
// The five names of the lower line stand about 61.4 mm apart, and the row boxes of 59.5 mm leave a
// gap of nearly 2 mm between neighbours.
constexpr ListLabel HsyB4Heading[] = {
    heading("LPr112", "ｺｰﾄﾞ", 2.1, 0.5, 8.7),
    heading("LPr113", "名称", 13.2, 0.5, 10.3),
    heading("LPr114", "率１", 77.3, 0.5, 7.7),
    heading("LPr115", "率２", 86.8, 0.5, 8.7),
    heading("LPr117", "式No.", 100.5, 0.5, 11.9),
    heading("LPr116", "複合単価計算式", 114.3, 0.5, 29.9),
    heading("LPr122", "補給率", 165.1, 0.5, 13.0),
    heading("LPr128", "歩掛名１", 31.8, 6.3, 17.2),
    heading("LPr129", "歩掛名２", 93.1, 6.3, 17.2),
    heading("LPr130", "歩掛名３", 154.5, 6.3, 17.2),
    heading("LPr131", "歩掛名４", 215.9, 6.3, 17.2),
    heading("LPr132", "歩掛名５", 277.3, 6.3, 17.2),
};
// The last box ends at 277.3 + 59.5 = 336.8 mm. The form's design width of 354 mm less margins of
// 10 and 5 mm leaves 339 mm, so there is little room to widen these boxes.
constexpr ListLabel HsyB4Row[] = {
    field("LbCD", "fCD", 2.1, 0.5, 8.5, true),
    field("LbMei", "fMei", 13.2, 0.5),
    field("LbRi1", "fRi1", 75.1, 0.5, 6.3, true),
    field("LbRi2", "fRi2", 84.7, 0.5, 6.3, true),
    field("LbHokyu", "fHokyu", 169.3, 0.5, 6.3, true),
    field("LbKakeMei1", "fKakeMei1", 31.8, 6.3, 59.5),
    field("LbKakeMei2", "fKakeMei2", 93.1, 6.3, 59.5),
    field("LbKakeMei3", "fKakeMei3", 154.5, 6.3, 59.5),
    field("LbKakeMei4", "fKakeMei4", 215.9, 6.3, 59.5),
    field("LbKakeMei5", "fKakeMei5", 277.3, 6.3, 59.5),
    value("LbFMei1", V::FormulaName, "fFTanCD", 114.3, 0.5),
    field("LbFTanCD1", "fFTanCD", 102.7, 0.5, 8.5, true),
};

// ---- Item classifications ----------------------------------------------------------------------

constexpr auto HmeTitle = titleBand("分類マスターリスト", 36.2, 38.1);
constexpr ListLabel HmeHeading[] = {
    heading("LPr112", "ｺｰﾄﾞ", 2.1, 0.5, 8.7),
    heading("LPr113", "名称", 23.8, 0.5, 10.3),
    heading("LPr114", "品種", 13.2, 0.5, 10.3),
};
// fHinsyu is printed as the bare code, with no lookup of a name. It stands between the
// classification's code and name on the paper, although it comes last in this array.
constexpr ListLabel HmeRow[] = {
    field("LbCD", "fCD", 2.1, 0.5, 8.5, true),
    field("LbMei", "fMei", 23.8, 0.5),
    field("LbHsyCD", "fHinsyu", 13.2, 0.5, 8.5, true),
};

// ---- The forms
// ------------------------------------------------------------------------------------

// Band heights in 96-dpi pixels: 19 is 5.03 mm, 20 5.29, 36 9.53, 44 11.64, 52 13.76, 54 14.29.
constexpr ListForm Tnt2 {"TFrmQrTnt2", false, 100, 2100, 19, 19, 19, TntTitle, TntHeading, TntRow};
// The numbers are, in order, the right margin and the design width in 0.1 mm, then the heights of
// title, heading and row in pixels. The last three members only refer to the label arrays, so
// these must live as long as the form, as constants at namespace level do.
constexpr ListForm Tis {"TFrmQrTis", false, 100, 2100, 19, 36, 36, TisTitle, TisHeading, TisRow};
constexpr ListForm Fuk {"TFrmQrFuk", false, 100, 2100, 19, 36, 36, FukTitle, FukHeading, FukRow};
constexpr ListForm Kis {"TFrmQrKis", false, 100, 2100, 19, 36, 36, KisTitle, KisHeading, KisRow};
constexpr ListForm JMe {"TFrmQrJMe", false, 100, 2100, 19, 19, 19, JMeTitle, JMeHeading, JMeRow};
constexpr ListForm Hsy {"TFrmQrHsy", false, 100, 2100, 19, 19, 19, HsyTitle, HsyHeading, HsyRow};
constexpr ListForm Prh {"TFrmQRPrh", false, 100, 2100, 19, 54, 54, PrhTitle, PrhHeading, PrhRow};
// The only form whose heading and row heights differ: two heading lines over rows of one line.
constexpr ListForm Set {"TFrmQrSet", false, 100, 2100, 19, 36, 19, SetTitle, SetHeading, SetRow};
// A right margin of 5 mm instead of 10 gives this form 195 mm of usable width on A4 paper.
constexpr ListForm Sya {"TFrmQrSya", false, 50, 2100, 19, 52, 52, SyaTitle, SyaHeading, SyaRow};
// The 3540 is what ListPageScale measures the paper against: landscape A4, 297 mm wide, gives 297
// / 354, about 0.84, and the page is drawn that much smaller.
constexpr ListForm TisB4 {"TFrQrTisB4", true, 50,         3540,         20,
                          52,           52,   TisB4Title, TisB4Heading, TisB4Row};
// The 44 pixels are 11.64 mm, enough for the second line, which starts at 6.3 mm and ends at 10.5.
constexpr ListForm HsyB4 {"TFrQrHsyB4", true, 50,         3540,         20,
                          44,           44,   HsyB4Title, HsyB4Heading, HsyB4Row};
constexpr ListForm Hme {"TFrmQrHme", false, 100, 2100, 19, 19, 19, HmeTitle, HmeHeading, HmeRow};

// One entry for each list kind from 5 to 19. The a4 form must be set, since the list form
// dereferences it without a test; b4 may be null, and the a4 form is then used. An entry that
// prints through Tnt2 also has to fill the last four members (title, code field, name field, name
// heading), because that form reads its texts and fields from them. Kinds 15 and 18 live in the
// other session and database alias.
const MasterListKind Kinds[] = {
    {5, "担当者(&P)", "担当者ﾏｽﾀ 印刷", "'担当者 ", 3, &Tnt2, nullptr, "Session1", "ZMROTBL7",
     "Z6TNT.DB", "fTanCD", "担当者マスターリスト", "fTanCD", "fTMei", "担当者名"},
    {6, "備考(&B)", "備考ﾏｽﾀ 印刷", "'備考 ", 3, &Tnt2, nullptr, "Session1", "ZMROTBL7", "Z6BCO.DB",
     "fBikCD", "備考マスターリスト", "fBikCD", "fBikou", "備考"},
    {7, "工事項目名(&K)", "工事項目ﾏｽﾀ 印刷", "'明細ｸﾞﾙｰﾌﾟ ", 3, &Tnt2, nullptr, "Session1",
     "ZMROTBL7", "Z6KOM.DB", "fCD", "工事項目マスターリスト", "fCD", "fMei", "工事項目名"},
    {8, "単位(&T)", "単位ﾏｽﾀ 印刷", "'単位 ", 2, &Tnt2, nullptr, "Session1", "ZMROTBL7",
     "Z6TANI.DB", "fCode", "単位マスターリスト", "fCode", "fMei", "単位"},
    {9, "提出先(&C)", "提出先ﾏｽﾀ 印刷", "'提出先 ", 4, &Tis, &TisB4, "Session1", "ZMROTBL7",
     "Z8TIS.DB", "fTeiCD"},
    {10, "複合単価式(&F)", "複合単価式ﾏｽﾀ 印刷", "'複合単価式 ", 4, &Fuk, nullptr, "Session1",
     "ZMROTBL7", "Z9FUK.DB", "fCD"},
    {11, "計算式(&D)", "計算式ﾏｽﾀ 印刷", "'計算式 ", 4, &Kis, nullptr, "Session1", "ZMROTBL7",
     "Z9KIS.DB", "fCD1"},
    {12, "条件名(&J)", "条件名ﾏｽﾀ 印刷", "'条件名 ", 4, &JMe, nullptr, "Session1", "ZMROTBL7",
     "Z6JYOMEI.DB", "fCD"},
    {13, "品種(&S)", "品種ﾏｽﾀ 印刷", "'品種 ", 4, &Hsy, &HsyB4, "Session1", "ZMROTBL7",
     "Z7HINCD.DB", "fCD"},
    {14, "明細印刷ﾍｯﾀﾞ(&A)", "明細印刷ﾍｯﾀﾞﾌｧｲﾙ 印刷", "'明細印刷ﾍｯﾀﾞ ", 2, &Prh, nullptr,
     "Session1", "ZMROTBL7", "Z8PRH.db", "fCD"},
    {15, "ｾｯﾄ品番(&E)", "ｾｯﾄ品番ﾏｽﾀ 印刷", "'ｾｯﾄ品番 ", 5, &Set, nullptr, "Session2", "ZMROHIN7",
     "Z9HINSET.DB", "fCD"},
    {16, "発注先(&N)", "発注先ﾏｽﾀ 印刷", "'発注先 ", 3, &Tnt2, nullptr, "Session1", "ZMROTBL7",
     "Z6HAT.db", "fCD", "発注先マスターリスト", "fCD", "fMei", "発注先名"},
    {17, "自社名(&M)", "自社名ﾏｽﾀ 印刷", "'自社名 ", 3, &Sya, nullptr, "Session1", "ZMROTBL7",
     "Z8SYA.db", "fCD"},
    {18, "分類(&I)", "分類ﾏｽﾀ 印刷", "'分類 ", 3, &Hme, nullptr, "Session2", "ZMROHIN7",
     "Z9HIMST.DB", "fCD"},
    {19, "グループ名(&O)", "ｸﾞﾙｰﾌﾟ名ﾏｽﾀ 印刷", "'ｸﾞﾙｰﾌﾟ名 ", 3, &Tnt2, nullptr, "Session1",
     "ZMROTBL7", "Z8GRP.DB", "fCD", "グループ名マスターリスト", "fCD", "fMei", "グループ名"},
};

} // namespace

// The result points into the constant table above: it stays valid for the whole run of the program
// and must not be deleted.
const MasterListKind *FindMasterListKind(int kind)
{
    for (const MasterListKind &k : Kinds) {
        if (k.kind == kind)
            return &k;
    }
    // Reached for a number outside 5 to 19, so a caller has to test for null before it builds a
    // list form.
    return nullptr;
}

// The upper end that stands for the whole table. Prepare puts it in place of an end of 0, and
// ListConditionText compares with it to print 全件, so both must get the value of the same kind.
int MasterListWholeRange(int kind)
{
    // Set item codes may have five digits, the codes of the other lists four.
    return kind == 15 ? 99999 : 9999;
}
