#include "core/TableCatalog.h"

#include <tuple>
#include <type_traits>

// Field types as the tables declare them: A n text of n CP932 bytes, S 16-bit, I 32-bit,
// N double, $ money, L logical, Timestamp, Memo and Blob. Only texts carry a width; memo
// and blob fields hold any length. Primary indexes are unnamed (the item-master tools call
// theirs "ix1").
namespace {

FieldDef field(const char *name, FieldType type, int size = 0)
{
    return {QString::fromLatin1(name), type, size, false};
}
FieldDef A(const char *name, int size)
{
    return field(name, FieldType::String, size);
}
FieldDef S(const char *name)
{
    return field(name, FieldType::Short);
}
FieldDef I(const char *name)
{
    return field(name, FieldType::Integer);
}
FieldDef N(const char *name)
{
    return field(name, FieldType::Float);
}
FieldDef Money(const char *name)
{
    return field(name, FieldType::Currency);
}
FieldDef L(const char *name)
{
    return field(name, FieldType::Boolean);
}
FieldDef Ts(const char *name)
{
    return field(name, FieldType::DateTime);
}
FieldDef Memo(const char *name)
{
    return field(name, FieldType::Memo);
}
FieldDef Blob(const char *name)
{
    return field(name, FieldType::Blob);
}
FieldDef required(FieldDef f)
{
    f.required = true;
    return f;
}

// prefix + first … prefix + last, all of one type and size ("fPPat1" … "fPPat10").
QList<FieldDef> numbered(const char *prefix, int first, int last, FieldType type, int size = 0)
{
    QList<FieldDef> out;
    for (int i = first; i <= last; ++i)
        out.append({QString::fromLatin1(prefix) + QString::number(i), type, size, false});
    return out;
}

QStringList keys(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out.append(QString::fromLatin1(n));
    return out;
}

IndexDef primary(std::initializer_list<const char *> names)
{
    return {QString(), keys(names), true, true, false, false};
}

IndexDef secondary(const char *name, std::initializer_list<const char *> names,
                   bool caseInsensitive = false)
{
    return {QString::fromLatin1(name), keys(names), false, false, caseInsensitive, false};
}

// ---- Estimate work tables (folder of ZMROINI7) -------------------------------------------
// Code copies and totals fields by position, so the order below is the tables' contract:
// the eighteen amount categories are the line fields 19-36, the level fields 4-21 and the
// cover fields 57-74.

QList<FieldDef> coverFields()
{
    QList<FieldDef> f {A("fMisNo", 12), A("fNengo1", 4), S("fYY1"),       S("fWa1"),
                       S("fMM1"),       S("fDD1"),       A("fNengo2", 4), S("fYY2"),
                       S("fWa2"),       S("fMM2"),       S("fDD2"),       A("fTeiCD", 4),
                       A("fTei1", 64),  A("fTei2", 64),  A("fHKu", 1),    S("fTRitsu"),
                       S("fHasu"),      A("fJyo1", 10),  A("fKMei", 64),  A("fKBasyo", 64),
                       A("fTanCD", 3),  A("fTMei", 20),  A("fPHyo", 1),   A("fHyodai", 14),
                       A("fJyuKu", 1),  A("fZSyori", 1), S("fZRitsu"),    A("fZHasu", 1)};
    f += numbered("fPPat", 1, 10, FieldType::String, 64);
    f += numbered("fJyo", 2, 6, FieldType::String, 10);
    f += {A("fKigen", 64), A("fBikou", 64), A("fGaiyo", 64), A("fHarai", 64),
          A("fKeiCD", 1),  A("fKeisyo", 6), A("fKeiKu", 1),  A("fMemo", 64)};
    f += numbered("fRoumu", 1, 5, FieldType::String, 6);
    f += {A("fSeiMei", 42), Money("fKin"),    Money("fGenka"), N("fZai"),       N("fZGen"),
          N("fRKin"),       N("fRGen"),       N("fKKin"),      N("fKGen"),      N("fTa0Kin"),
          N("fTa0Gen"),     N("fTa1Kin"),     N("fTa1Gen"),    N("fTa2Kin"),    N("fTa2Gen"),
          N("fTa3Kin"),     N("fTa3Gen"),     N("fTa4Kin"),    N("fTa4Gen"),    N("fZei"),
          N("fBuKin"),      N("fBuGen"),      A("fID", 10),    A("fPPatNo", 1), A("fZPatNo", 1),
          A("fGPatNo", 1),  A("fMisNo2", 12), A("fPass", 255), S("fSyaCD")};
    f += numbered("fPPatS", 1, 10, FieldType::Boolean);
    f += {A("fTAdd1", 64),  A("fTAdd2", 64), A("fTTel1", 15), A("fTTel2", 15), A("fTYubin", 8),
          N("fSouKin"),     N("fZenSei"),    N("fNyukin"),    Ts("fCrDate"),   Ts("fEdDate"),
          Ts("fPrDate"),    S("fNyuKu"),     N("fBuKin2"),    N("fBuGen2"),    S("fGrpCD"),
          A("fGrpMei", 64), A("fYusen", 1),  N("fTeiKin"),    A("fTanKu", 1),  S("fKinHa"),
          S("fTaniPer")};
    return f;
}

QList<IndexDef> coverIndexes()
{
    return {primary({"fMisNo"}), secondary("IX1", {"fYY1", "fMM1", "fDD1"}),
            secondary("fTanCD", {"fTanCD"}), secondary("fTeiCD", {"fTeiCD"})};
}

QList<FieldDef> lineFields()
{
    QList<FieldDef> f {
        A("fMisNo", 12), S("fKouNo"),      S("fGyoNo"),      A("fHinCD", 16), S("fGyoKu"),
        S("fHinsyu"),    I("fSHin"),       A("fHinban", 64), A("fMei", 80),   A("fMSu", 11),
        A("fGSu", 11),   A("fTani", 4),    N("fKake"),       A("fMTan", 13),  N("fMasTan"),
        A("fMGen", 13),  N("fMasGen"),     N("fMKake1"),     N("fMKake2"),    A("fKin", 15),
        N("fGen"),       N("fZai"),        N("fZGen"),       N("fRoumu"),     N("fRGen"),
        N("fKeihi"),     N("fKGen"),       N("fEKei"),       N("fEGen"),      N("fEKei1"),
        N("fEGen1"),     N("fEKei2"),      N("fEGen2"),      N("fEKei3"),     N("fEGen3"),
        N("fEKei4"),     N("fEGen4"),      A("fBikou", 30),  S("fRitsu1"),    S("fRitsu2"),
        S("fKake1"),     A("fTanStr", 12), A("fKinStr", 12), S("fHikCD"),     S("fHatCD"),
        A("fURL", 128),  Blob("fImage"),   N("fRouTan"),     N("fRouGen"),    N("fSouTan"),
        N("fSouKin"),    Ts("fDate")};
    f += numbered("fMKake", 3, 5, FieldType::Float);
    f += {A("fTiiki", 20), N("fHokyu"), A("fBikou2", 30), A("fKaMei0", 32)};
    f += numbered("fKaMei", 1, 5, FieldType::String, 32);
    f += {A("fExpCD1", 32), A("fExpCD2", 18), N("fTeiTan"), N("fTeiKin"),
          N("fBuKin"),      N("fBuGen"),      N("fHinSu")};
    return f;
}

QList<IndexDef> lineIndexes()
{
    return {primary({"fMisNo", "fKouNo", "fGyoNo"}), secondary("MeiIX2", {"fMisNo", "fHinCD"}),
            secondary("MeiIX3", {"fMisNo", "fKouNo", "fHinsyu", "fSHin"}),
            secondary("MeiIX4", {"fMisNo", "fKouNo", "fGyoKu"}),
            secondary("MeiIX5", {"fMisNo", "fHinsyu", "fHinCD", "fMTan", "fMGen"}, true)};
}

QList<FieldDef> levelFields()
{
    return {
        A("fMisNo", 12), S("fKouNo"),   S("fFLG"),     S("fOKouNo"),  N("fTKin"),    N("fTGen"),
        N("fTZai"),      N("fTZGen"),   N("fTRou"),    N("fTRGen"),   N("fTKei"),    N("fTKGen"),
        N("fTEKei"),     N("fTEGen"),   N("fTEKei1"),  N("fTEGen1"),  N("fTEKei2"),  N("fTEGen2"),
        N("fTEKei3"),    N("fTEGen3"),  N("fTEKei4"),  N("fTEGen4"),  N("fTKake1"),  N("fTKake2"),
        N("fTZei"),      S("fPNo"),     S("fPrtCD"),   N("fRouTan"),  N("fRouGen"),  S("fLayout"),
        N("fTSouKin"),   N("fTNyukin"), N("fTKakeF1"), N("fTKakeF2"), N("fTTeiKin"), S("fPrtFlg")};
}

QList<IndexDef> levelIndexes()
{
    return {primary({"fMisNo", "fKouNo"}), secondary("KbnIX2", {"fMisNo", "fOKouNo"}),
            secondary("KbnIX3", {"fMisNo", "fPrtCD"}, true)};
}

void addWorkTables(QList<CatalogTable> &c)
{
    // File names as the work-folder repair writes them; lookups ignore case.
    c.append({ZMROINI7, {"Z9kenmei.DB", coverFields(), coverIndexes()}, {}});
    c.append({ZMROINI7, {"Z9WKen.db", coverFields(), coverIndexes()}, {}});
    c.append({ZMROINI7, {"Z9meisai.DB", lineFields(), lineIndexes()}, {}});
    c.append({ZMROINI7, {"Z9WMei.db", lineFields(), lineIndexes()}, {}});
    c.append({ZMROINI7, {"Z9kbn.DB", levelFields(), levelIndexes()}, {}});
    c.append({ZMROINI7, {"Z9WKbn.db", levelFields(), levelIndexes()}, {}});
    c.append({ZMROINI7,
              {"Z9memo.db",
               {A("fMisNo", 12), S("fPage"), Memo("fMemo")},
               {primary({"fMisNo", "fPage"})}},
              {}});
    c.append({ZMROINI7,
              {"Z7Grid.DB",
               {A("fMisNo", 12), S("fPHyo"), S("fNo"), A("fFldName", 8), S("fWidth"), L("fRead"),
                I("fCColor"), I("fFColor"), S("fTAlign")},
               {primary({"fMisNo", "fPHyo", "fNo"})}},
              {}});
}

// A fixed row: the named values, every other field null.
QVariantList fixedRow(const QList<FieldDef> &fields,
                      std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QVariantList row(fields.size());
    for (const auto &[name, value] : values) {
        qsizetype i = 0;
        while (i < fields.size() && fields[i].name != QLatin1StringView(name))
            ++i;
        if (i == fields.size())
            qFatal("Fixed row names the unknown field %s", name);
        row[i] = value;
    }
    return row;
}

// ---- Settings record, item-master list, price-book units (folder of ZMROINI7) -----------

// The settings record. The table comes with the installation, so its physical types are ours:
// codes that the settings compare with "0" … "3" are one-character texts (as the cover's
// fZSyori, fZHasu and fYusen they are copied into); item codes (up to 90999) and colours are
// 32-bit; the tax rate is a 16-bit whole percent like the cover's fZRitsu it is copied into;
// the labour prices and the formula constants are doubles. Name fields are 32 bytes (a
// font face name holds 31), era name 4 and report slots 64 as in the cover.
// Code reaches some groups by position: the expense pairs fBunS1, fBunE1 … fBunS14, fBunE14,
// the three colour groups of line kinds 1 … 8 and 11, fRou1 … fRou5 and fPPat1 … fPPat10.
QList<FieldDef> settingsFields()
{
    QList<FieldDef> f {A("fNengo", 4),  S("fWa"),       S("fZRitsu"),    A("fZHasu", 1),
                       A("fZSyori", 1), A("fJyun", 1),  S("fSyaCD"),     A("fKouRen", 1),
                       A("fTaniMd", 1), A("fSuHa", 1),  A("fKinHa", 1),  A("fGSyori", 1),
                       A("fYusen", 1),  A("fSuSyo", 1), A("fTanSyo", 1), S("fHaHin"),
                       I("fHaHinCD"),   I("fAHinCD"),   S("fAHsyCD")};
    f += numbered("fTHasu", 1, 6, FieldType::Short);
    f += numbered("fBunMei", 1, 4, FieldType::String, 32);
    for (int i = 1; i <= 14; ++i) {
        f += numbered("fBunS", i, i, FieldType::Integer);
        f += numbered("fBunE", i, i, FieldType::Integer);
    }
    for (const char *group : {"fMCol", "fMBCol", "fMBold"}) {
        const FieldType type
            = qstrcmp(group, "fMBold") == 0 ? FieldType::Boolean : FieldType::Integer;
        f += numbered(group, 1, 8, type);
        f += numbered(group, 11, 11, type);
    }
    f += numbered("fRou", 1, 5, FieldType::Float);
    f += numbered("fPPat", 1, 10, FieldType::String, 64);
    f += {A("fFName", 32), S("fFSize"), I("fAColor")};
    f += numbered("fMeiPat", 1, 5, FieldType::String, 32);
    f += {S("fHikCD"), N("fFLSu1"), N("fFMSu1")};
    return f;
}

// A new installation holds the settings the settings dialog would store for an untouched
// record, so that what the dialog shows is what the program does from the first start,
// and the consumption-tax rate in force (a cover refuses a rate of 0).
QVariantList defaultSettings(const QList<FieldDef> &fields)
{
    const QString one = QStringLiteral("1");
    const QString two = QStringLiteral("2");
    return fixedRow(fields,
                    {{"fWa", 0},
                     {"fZRitsu", 10},
                     {"fZHasu", one},
                     {"fZSyori", one},
                     {"fKouRen", two},
                     {"fTaniMd", two},
                     {"fSuHa", one},
                     {"fKinHa", one},
                     {"fGSyori", one},
                     {"fYusen", one},
                     {"fSuSyo", QStringLiteral("3")},
                     {"fTanSyo", one},
                     {"fTHasu1", 0},
                     {"fTHasu2", 0},
                     {"fTHasu3", 0},
                     {"fTHasu4", 0},
                     {"fTHasu5", 0},
                     {"fTHasu6", 0},
                     // The report slots name the default layouts the install step writes.
                     {"fPPat1", QStringLiteral("見積書")},
                     {"fPPat2", QStringLiteral("材料集計表")},
                     {"fPPat3", QStringLiteral("原価明細書")},
                     {"fPPat4", QStringLiteral("発注書")},
                     {"fPPat5", QStringLiteral("請求書")}});
}

void addWorkFolderTables(QList<CatalogTable> &c)
{
    const QList<FieldDef> settings = settingsFields();
    c.append({ZMROINI7, {"Z9drv.DB", settings, {}}, {defaultSettings(settings)}});
    // Master numbers are unique; the key keeps them so.
    c.append(
        {ZMROINI7,
         {"Z9hink.DB", {required(S("fCD")), A("fMei", 32), A("fPath", 255)}, {primary({"fCD"})}},
         {}});
    c.append(
        {ZMROINI7, {"TaniTbl.db", {required(S("fCD")), A("fTan", 4)}, {primary({"fCD"})}}, {}});
}

// ---- Code masters (folder of ZMROTBL7) ---------------------------------------------------
// Fields in the order of their master dialogs; the customer export relies on the first ten
// customer fields, and the fifth to tenth fields of Z9KIS.DB are cleared by position.

QList<FieldDef> printHeaderFields()
{
    return {required(S("fCD")), A("fMei", 20),   A("fHinM", 64),    A("fSuM", 6),
            A("fTaniM", 4),     A("fTanM", 12),  A("fKinM", 12),    A("fBiM", 30),
            A("fHBanM", 16),    A("fGyoM", 3),   A("fHyoM", 12),    A("fMoji1", 30),
            A("fMoji2", 30),    A("fImgM", 12),  A("fYMDM", 12),    A("fKaMeiM", 30),
            A("fHin2M", 30),    A("fHin3M", 30), A("fURLM", 30),    A("fExpCD1M", 30),
            A("fExpCD2M", 30),  A("fBi2M", 30),  A("fTeiTanM", 12), A("fTeiKinM", 12)};
}

// Print headers 98 (levels whose lines stand for sub-levels) and 99 (levels of item lines)
// are chosen by the reports themselves and cannot be deleted; their captions are the line
// grid's, the carry and total texts and the title those of the detail sheets.
QList<QVariantList> systemPrintHeaders(const QList<FieldDef> &fields)
{
    QList<QVariantList> rows;
    for (const auto &[code, name, nameCaption] :
         {std::tuple {98, "工事項目", "名　　称"}, std::tuple {99, "明細", "品　　名"}}) {
        rows.append(fixedRow(fields,
                             {{"fCD", code},
                              {"fMei", QString::fromUtf8(name)},
                              {"fHinM", QString::fromUtf8(nameCaption)},
                              {"fSuM", QStringLiteral("数　量")},
                              {"fTaniM", QStringLiteral("単位")},
                              {"fTanM", QStringLiteral("単　価")},
                              {"fKinM", QStringLiteral("金　　額")},
                              {"fBiM", QStringLiteral("備　　考")},
                              {"fHBanM", QStringLiteral("品　番")},
                              {"fGyoM", QStringLiteral("行")},
                              {"fHyoM", QStringLiteral("内訳明細書")},
                              {"fMoji1", QStringLiteral("次　葉　繰　越")},
                              {"fMoji2", QStringLiteral("合　　計")},
                              {"fImgM", QStringLiteral("画　像")},
                              {"fYMDM", QStringLiteral("日　付")},
                              {"fKaMeiM", QStringLiteral("歩掛名称")},
                              {"fHin2M", QStringLiteral("品名２")},
                              {"fHin3M", QStringLiteral("品名３")},
                              {"fURLM", QStringLiteral("URL")},
                              {"fExpCD1M", QStringLiteral("外部コード１")},
                              {"fExpCD2M", QStringLiteral("外部コード２")},
                              {"fBi2M", QStringLiteral("備考２")},
                              {"fTeiTanM", QStringLiteral("定　価")},
                              {"fTeiKinM", QStringLiteral("定価金額")}}));
    }
    return rows;
}

// Condition names 1 to 3 belong to the print titles 1 見積書, 2 請求書 and 3 その他 and cannot
// be deleted; each starts with the captions a new estimate takes when row 1 is missing.
QList<QVariantList> systemConditionNames(const QList<FieldDef> &fields)
{
    QList<QVariantList> rows;
    int code = 0;
    for (const char *title : {"見積書", "請求書", "その他"}) {
        rows.append(fixedRow(fields,
                             {{"fCD", ++code},
                              {"fMei", QString::fromUtf8(title)},
                              {"fMei1", QStringLiteral("工事名")},
                              {"fMei2", QStringLiteral("工事場所")},
                              {"fMei3", QStringLiteral("有効期限")},
                              {"fMei4", QStringLiteral("備  考")},
                              {"fMei5", QStringLiteral("概　要")},
                              {"fMei6", QStringLiteral("支払条件")}}));
    }
    return rows;
}

void addCodeMasters(QList<CatalogTable> &c)
{
    c.append({ZMROTBL7,
              {"Z8TIS.DB",
               {required(I("fTeiCD")), A("fTei1", 64), A("fTei2", 64), A("fAdd1", 64),
                A("fAdd2", 64), A("fTel1", 15), A("fTel2", 15), A("fYubin", 8), I("fTRitsu"),
                S("fHasu"), I("fPNo"), S("fCD2")},
               {primary({"fTeiCD"}), secondary("ix2", {"fCD2", "fTeiCD"})}},
              {}});
    c.append({ZMROTBL7, {"Z8GRP.DB", {required(S("fCD")), A("fMei", 64)}, {primary({"fCD"})}}, {}});
    c.append({ZMROTBL7,
              {"Z6TNT.DB", {required(I("fTanCD")), A("fTMei", 20)}, {primary({"fTanCD"})}},
              {}});
    c.append({ZMROTBL7,
              {"Z6BCO.DB", {required(S("fBikCD")), A("fBikou", 64)}, {primary({"fBikCD"})}},
              {}});
    c.append({ZMROTBL7,
              {"Z8MBC.DB", {required(S("fBikCD")), A("fBikou", 30)}, {primary({"fBikCD"})}},
              {}});
    c.append(
        {ZMROTBL7, {"Z6TANI.DB", {required(S("fCode")), A("fMei", 4)}, {primary({"fCode"})}}, {}});
    c.append({ZMROTBL7, {"Z6KOM.DB", {required(S("fCD")), A("fMei", 64)}, {primary({"fCD"})}}, {}});
    // Rounding digits are 16-bit (0 to 9, empty: the price band decides); composite formulas
    // are entered as up to 60 half-width characters.
    c.append({ZMROTBL7,
              {"Z9FUK.DB",
               {required(S("fCD")), A("fMei", 20), A("fSiki1", 60), A("fSiki2", 60), S("fMaru1"),
                S("fMaru2")},
               {primary({"fCD"})}},
              {}});
    c.append({ZMROTBL7,
              {"Z9KIS.DB",
               {required(S("fCD1")), required(I("fCD2")), A("fMei", 14), required(S("fSyuTai")),
                S("fHSyuS"), S("fHSyuE"), I("fHinS1"), I("fHinE1"), I("fHinS2"), I("fHinE2"),
                A("fSiki1", 36), S("fMaru1"), A("fSiki2", 36), S("fMaru2"), required(S("fKeiKu")),
                S("fKeiKu2")},
               {primary({"fCD1", "fCD2"})}},
              {}});
    {
        QList<FieldDef> f {required(S("fCD")), A("fMei", 30), S("fRi1"), S("fRi2"), S("fFTanCD")};
        f += numbered("fKakeMei", 1, 5, FieldType::String, 32);
        f += N("fHokyu");
        c.append({ZMROTBL7, {"Z7HINCD.DB", f, {primary({"fCD"})}}, {}});
    }
    {
        QList<FieldDef> f {required(S("fCD")), A("fMei", 20)};
        f += numbered("fMei", 1, 6, FieldType::String, 10);
        c.append({ZMROTBL7, {"Z6JYOMEI.DB", f, {primary({"fCD"})}}, systemConditionNames(f)});
    }
    {
        const QList<FieldDef> f = printHeaderFields();
        c.append({ZMROTBL7, {"Z8PRH.db", f, {primary({"fCD"})}}, systemPrintHeaders(f)});
    }
    // Supplier and own-company codes are keys but, unlike the other codes, not required.
    c.append({ZMROTBL7, {"Z6HAT.db", {S("fCD"), A("fMei", 64)}, {primary({"fCD"})}}, {}});
    c.append(
        {ZMROTBL7,
         {"Z8SYA.db",
          {S("fCD"), A("fMei1", 32), A("fMei2", 32), A("fMei3", 32), A("fAdd1", 32), A("fAdd2", 32),
           A("fTel1", 15), A("fTel2", 15), A("fYubin", 8), A("fMail", 32), A("fURL", 128)},
          {primary({"fCD"})}},
         {}});
}

// ---- Item master (folder of ZMROHIN7, one folder per item master) ------------------------

void addItemMaster(QList<CatalogTable> &c)
{
    QList<FieldDef> items {required(I("fCD")), A("fHinban", 64), A("fMei", 80), N("fHinSu1"),
                           A("fTani", 4),      N("fTanka"),      N("fGenka"),   N("fTeika")};
    items += numbered("fKake", 1, 5, FieldType::Float);
    items += {S("fHinsyu"),   A("fSetFlg", 1), S("fRi1"),       S("fRi2"),        N("fHokyu"),
              A("fURL", 128), Blob("fImage"),  A("fTiiki", 20), A("fExpCD1", 32), A("fExpCD2", 18),
              I("fColor"),    A("fType1", 1),  S("fLMode"),     S("fPen"),        S("fLine"),
              S("fClip"),     A("fSymbol", 8)};
    c.append({ZMROHIN7,
              {"Z9HINMEI.DB", items, {primary({"fCD"}), secondary("ix2", {"fHinban"}, true)}},
              {}});
    c.append({ZMROHIN7,
              {"Z9HIMST.DB",
               {required(S("fCD")), required(S("fHinsyu")), A("fMei", 100)},
               {primary({"fCD"})}},
              {}});
    c.append({ZMROHIN7,
              {"Z9HINSET.DB",
               {I("fCD"), S("fGyo"), I("fHinCD"), N("fbai"), I("foCD"), I("foHinCD"), S("fKu1")},
               {primary({"fCD", "fGyo"}), secondary("fHinCD", {"fHinCD"})}},
              {}});
}

QList<CatalogTable> buildCatalog()
{
    QList<CatalogTable> c;
    addWorkTables(c);
    addWorkFolderTables(c);
    addCodeMasters(c);
    addItemMaster(c);
    return c;
}

QList<const CatalogTable *> tablesNamed(std::initializer_list<const char *> names)
{
    QList<const CatalogTable *> out;
    for (const char *n : names)
        out.append(findCatalogTable(n));
    return out;
}

} // namespace

const QList<CatalogTable> &tableCatalog()
{
    static const QList<CatalogTable> catalog = buildCatalog();
    return catalog;
}

const CatalogTable *findCatalogTable(QAnyStringView fileName)
{
    // Letters compare one code unit with one, so a name of Latin-1 or UTF-16 units matches
    // only a table's name of as many: the others are passed over without comparing.
    const qsizetype units = fileName.visit([](auto view) {
        if constexpr (std::is_same_v<decltype(view), QUtf8StringView>)
            return qsizetype(-1);
        else
            return view.size();
    });
    for (const CatalogTable &t : tableCatalog()) {
        if (units >= 0 && t.def.fileName.size() != units)
            continue;
        if (QAnyStringView::compare(t.def.fileName, fileName, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

const TableDef &catalogDef(QAnyStringView fileName)
{
    const CatalogTable *t = findCatalogTable(fileName);
    if (!t)
        qFatal("Table %s is not in the table catalog", qPrintable(fileName.toString()));
    return t->def;
}

QList<const CatalogTable *> workTables()
{
    return tablesNamed({"Z9KENMEI.DB", "Z9KBN.DB", "Z9MEISAI.DB", "Z9memo.db", "Z7Grid.DB"});
}

QList<const CatalogTable *> clipboardTables()
{
    return tablesNamed({"Z9WKEN.DB", "Z9WMEI.DB", "Z9WKBN.DB"});
}

QList<const CatalogTable *> tablesOfAlias(QAnyStringView alias)
{
    QList<const CatalogTable *> out;
    for (const CatalogTable &t : tableCatalog()) {
        if (QAnyStringView::compare(t.alias, alias, Qt::CaseInsensitive) == 0)
            out.append(&t);
    }
    return out;
}

int fieldIndex(const TableDef &def, QAnyStringView fieldName)
{
    for (qsizetype i = 0; i < def.fields.size(); ++i) {
        if (QAnyStringView::compare(def.fields[i].name, fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}
