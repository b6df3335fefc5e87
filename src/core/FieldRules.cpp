#include "core/FieldRules.h"

#include "core/FieldNumbers.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/myLib50.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/sys/SettingsStore.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qint64 U = 10000; // units of a whole number

using Rules = QHash<QString, FieldDomain>; // by field name, upper-cased

// ---- What every field of its type takes ---------------------------------------------------

FieldDomain byType(const QString &table, const FieldDef &def)
{
    FieldDomain d;
    // The names the messages gave before the rules, where there were; the lines and levels
    // by their columns' titles.
    d.caption = CatalogFieldLabel(table, def.name);
    if (d.caption.isEmpty())
        d.caption = EstimateFieldCaption(table, def.name);
    switch (def.type) {
    case FieldType::String:
    case FieldType::Memo:
        d.kind = FieldDomain::Kind::Text;
        d.width = def.type == FieldType::String ? def.size : 0;
        break;
    case FieldType::Short:
        d.kind = FieldDomain::Kind::Number;
        d.decimals = 0;
        d.low = -32768 * U;
        d.high = 32767 * U;
        d.fallback = 0;
        break;
    case FieldType::Integer:
    case FieldType::AutoInc:
        d.kind = FieldDomain::Kind::Number;
        d.decimals = 0;
        d.low = qint64(std::numeric_limits<qint32>::min()) * U;
        d.high = qint64(std::numeric_limits<qint32>::max()) * U;
        d.fallback = 0;
        break;
    case FieldType::Float:
    case FieldType::Currency:
        d.kind = FieldDomain::Kind::Number;
        d.fallback = 0.0;
        break;
    default:
        d.kind = FieldDomain::Kind::Other;
        break;
    }
    return d;
}

// ---- The declarations -----------------------------------------------------------------------

// A declared bound in units of 1/10000, its whole part exact (14 digits exceed a double's
// precision once multiplied).
qint64 units(double value)
{
    const double whole = std::trunc(value);
    return qint64(whole) * U + std::llround((value - whole) * U);
}

struct Declare {
    Rules &rules;

    FieldDomain &operator[](const char *field)
    {
        const auto it = rules.find(QString::fromLatin1(field).toUpper());
        if (it == rules.end())
            qFatal("Field rule for the unknown field %s", field);
        return *it;
    }
    // A whole or decimal number within low … high (in the field's own units).
    // `decimals` are kept, `entry` are what a typed or read value is rounded to.
    void number(const char *field, double low, double high, int decimals = -1, int entry = -1,
                DomainRounding rounding = DomainRounding::HalfUp)
    {
        FieldDomain &d = (*this)[field];
        d.kind = FieldDomain::Kind::Number;
        d.low = units(low);
        d.high = units(high);
        if (decimals >= 0)
            d.decimals = decimals;
        d.entryDecimals = entry >= 0 ? entry : d.decimals;
        d.rounding = rounding;
        if (!d.fallback.isValid())
            d.fallback = d.width > 0 ? QVariant(QStringLiteral("0")) : QVariant(0);
    }
    // A number kept as decimal text (quantities, prices, amounts).
    void textNumber(const char *field, double low, double high, int decimals, int entry,
                    bool textInPlace = false)
    {
        number(field, low, high, decimals, entry);
        (*this)[field].textInPlace = textInPlace;
    }
    // One of the list's codes; "0" or 0 kept as no choice where a file keeps an empty code so.
    void list(const char *field, const QList<FieldChoice> &choices, bool zeroIsEmpty,
              const char *fallback = nullptr)
    {
        FieldDomain &d = (*this)[field];
        const bool text = d.kind == FieldDomain::Kind::Text;
        d.kind = FieldDomain::Kind::Code;
        d.choices = choices;
        d.zeroIsEmpty = zeroIsEmpty;
        const QString code = fallback ? QString::fromUtf8(fallback) : d.choices.first().code;
        d.fallback = text ? QVariant(code) : QVariant(code.toLongLong());
    }
    // A code kept as text of digits only (提出先No., 担当者).
    void digits(const char *field)
    {
        FieldDomain &d = (*this)[field];
        d.digitsOnly = true;
    }
    void caption(const char *field, const char *text)
    {
        (*this)[field].caption = QString::fromUtf8(text);
    }
    // Captions of numbered fields: prefix + n is captioned format with n ("fJyo1" … "fJyo6").
    void captions(const char *prefix, int first, int last, const char *format)
    {
        for (int n = first; n <= last; ++n)
            (*this)[(QByteArray(prefix) + QByteArray::number(n)).constData()].caption
                = QString::fromUtf8(format).arg(n);
    }
    // A whole number in one of the pieces (each low … high), the first of them its default.
    void pieces(const char *field, std::initializer_list<std::pair<int, int>> pieces)
    {
        FieldDomain &d = (*this)[field];
        number(field, pieces.begin()->first, (pieces.end() - 1)->second, 0);
        for (const auto &[from, to] : pieces)
            d.pieces.append({qint64(from) * U, qint64(to) * U});
    }
};

// The entries of a list: its codes with their names, in the order given.
QList<FieldChoice> choices(std::initializer_list<std::pair<const char *, const char *>> entries)
{
    QList<FieldChoice> out;
    for (const auto &[code, name] : entries)
        out << FieldChoice {QString::fromLatin1(code), QString::fromUtf8(name)};
    return out;
}

const QList<FieldChoice> kRounding {{QStringLiteral("1"), QStringLiteral("四捨五入")},
                                    {QStringLiteral("2"), QStringLiteral("切り捨て")},
                                    {QStringLiteral("3"), QStringLiteral("切り上げ")}};

// The estimate's cover: its ranges, its codes and the boxes that take digits only.
void declareCover(Declare d)
{
    d.number("fMM1", 0, 12);
    d.number("fDD1", 0, 31);
    d.number("fMM2", 0, 12);
    d.number("fDD2", 0, 31);
    d.number("fTRitsu", 0, 500);
    d["fTRitsu"].fallback = 100; // what a new cover starts with
    d.number("fZRitsu", 1, 100);
    d["fZRitsu"].fallback = 10; // the settings' rate of a new installation
    d.number("fGrpCD", 0, 999);
    d.digits("fTeiCD");
    d.digits("fTanCD");
    d.list("fHasu", kRounding, true);
    d.list("fZHasu", kRounding, true);
    d.list("fKinHa", kRounding, true);
    d.list("fZSyori",
           {{QStringLiteral("1"), QStringLiteral("自動計算する")},
            {QStringLiteral("2"), QStringLiteral("自動計算しない")},
            {QStringLiteral("3"), QStringLiteral("消費税込み")}},
           true);
    d.list("fJyuKu",
           {{QStringLiteral("1"), QStringLiteral("未定")},
            {QStringLiteral("2"), QStringLiteral("受注")},
            {QStringLiteral("3"), QStringLiteral("失注")}},
           true);
    d.list("fTanKu",
           {{QStringLiteral("1"), QStringLiteral("単価")},
            {QStringLiteral("2"), QStringLiteral("原価")},
            {QStringLiteral("3"), QStringLiteral("定価")}},
           true);
    d.list("fPHyo",
           {{QStringLiteral("1"), QStringLiteral("見積書")},
            {QStringLiteral("2"), QStringLiteral("請求書")},
            {QStringLiteral("3"), QStringLiteral("その他")}},
           true);
    d.list("fYusen",
           {{QStringLiteral("1"), QStringLiteral("項目優先")},
            {QStringLiteral("2"), QStringLiteral("品名優先")}},
           true);
    // Labour unit prices kept as text of at most six characters, three decimals at most.
    for (const char *field : {"fRoumu1", "fRoumu2", "fRoumu3", "fRoumu4", "fRoumu5"})
        d.textNumber(field, -99999, 999999, 3, 3);
}

// An estimate line: the typed ranges of quantities and prices, the rates and the codes.
void declareLine(Declare d)
{
    // Quantities keep three decimals; prices keep what the master gives (four decimals) and
    // are typed with one. A price-text line holds its text in place of price and amount.
    for (const char *field : {"fMSu", "fGSu"})
        d.textNumber(field, -999999.999, 999999.999, 3, 3);
    // The prices' range is an item line's: a level row holds its level's totals in their place
    // (lineRow).
    for (const char *field : {"fMTan", "fMGen"})
        d.textNumber(field, -9999999999.9, 9999999999.9, 4, 1, true);
    d.number("fTeiTan", -9999999999.9, 9999999999.9, 4, 1);
    d.textNumber("fKin", -99999999999999, 99999999999999, 4, 4, true);
    d.number("fRitsu1", -999, 999);
    d.number("fRitsu2", -999, 999);
    d.list("fKake1",
           {{QStringLiteral("1"), QStringLiteral("歩掛１")},
            {QStringLiteral("2"), QStringLiteral("歩掛２")},
            {QStringLiteral("3"), QStringLiteral("歩掛３")},
            {QStringLiteral("4"), QStringLiteral("歩掛４")},
            {QStringLiteral("5"), QStringLiteral("歩掛５")}},
           true, "0");
    d.number("fHatCD", 0, 999);
}

// The settings record: the choices of the settings dialog. A value outside them (left by an
// older version, or edited) is brought to the fallback, what a new installation holds.
void declareSettings(Declare d)
{
    d.number("fZRitsu", 1, 100);
    d["fZRitsu"].fallback = 10;
    d.list("fJyun",
           {{QStringLiteral("0"), QStringLiteral("標準")},
            {QStringLiteral("1"), QStringLiteral("工事項目番号順")}},
           false, "1");
    d.list("fKouRen",
           {{QStringLiteral("0"), QStringLiteral("連動する")},
            {QStringLiteral("1"), QStringLiteral("連動しない")},
            {QStringLiteral("2"), QStringLiteral("記入しない")}},
           false, "2");
    d.list("fTaniMd",
           {{QStringLiteral("1"), QStringLiteral("手動入力")},
            {QStringLiteral("2"), QStringLiteral("自動入力")}},
           false, "2");
    // The item codes a line without one and the remainder of 金額設定 take; 0 none.
    for (const char *field : {"fAHinCD", "fHaHinCD"}) {
        d.number(field, FirstItemCode, LastItemCode);
        d[field].zeroIsEmpty = true;
    }
    // The cost ranges: item codes, a pair left empty (or 0, as earlier versions left it)
    // unused.
    for (int n = 1; n <= 14; ++n) {
        for (const char *end : {"fBunS", "fBunE"}) {
            const QByteArray field = QByteArray(end) + QByteArray::number(n);
            d.number(field.constData(), FirstItemCode, LastItemCode);
            d[field.constData()].zeroIsEmpty = true;
            d[field.constData()].fallback = QVariant();
        }
    }
    // The price bands' rounding: the position in the band's list ("初期設定", "整数", "10" and
    // a place more for each band after the first).
    for (int band = 1; band <= 6; ++band)
        d.number(("fTHasu" + QByteArray::number(band)).constData(), 0, band + 1);
    // What a new cover can take of the labour prices (its six characters).
    for (int n = 1; n <= 5; ++n)
        d.number(("fRou" + QByteArray::number(n)).constData(), -99999, 999999);
    d.number("fFSize", 7, 36);
    d["fFSize"].fallback = 9;
    // A code of the settings is one of the dialog's choices; "0" is none of them.
    d.list("fZHasu", kRounding, false);
    d.list("fSuHa", kRounding, false);
    d.list("fKinHa", kRounding, false);
    d.list("fZSyori",
           {{QStringLiteral("1"), QStringLiteral("する")},
            {QStringLiteral("2"), QStringLiteral("しない")},
            {QStringLiteral("3"), QStringLiteral("消費税込み")}},
           false);
    d.list("fSuSyo",
           {{QStringLiteral("0"), {}},
            {QStringLiteral("1"), {}},
            {QStringLiteral("2"), {}},
            {QStringLiteral("3"), {}}},
           false, "3");
    d.list("fTanSyo", {{QStringLiteral("0"), {}}, {QStringLiteral("1"), {}}}, false, "1");
    d.list("fYusen",
           {{QStringLiteral("1"), QStringLiteral("項目優先")},
            {QStringLiteral("2"), QStringLiteral("品名優先")}},
           false);
    d.list("fGSyori",
           {{QStringLiteral("1"), QStringLiteral("原価数量×原価")},
            {QStringLiteral("2"), QStringLiteral("見積数量×原価")}},
           false);
}

// The item master: the codes of items, the quantity and prices a line takes from it.
void declareItems(Declare d)
{
    const std::pair<const char *, const char *> captions[] = {
        {"fCD", "コード"},        {"fHinban", "品番"},      {"fMei", "品名"},
        {"fHinSu1", "数量"},      {"fTani", "単位"},        {"fTanka", "単価"},
        {"fGenka", "原価"},       {"fTeika", "定価"},       {"fKake1", "歩掛１"},
        {"fKake2", "歩掛２"},     {"fKake3", "歩掛３"},     {"fKake4", "歩掛４"},
        {"fKake5", "歩掛５"},     {"fHinsyu", "品種"},      {"fSetFlg", "ｾｯﾄ"},
        {"fRi1", "率１"},         {"fRi2", "率２"},         {"fHokyu", "補給率"},
        {"fURL", "URL"},          {"fImage", "画像"},       {"fTiiki", "地域名"},
        {"fExpCD1", "外部ｺｰﾄﾞ1"}, {"fExpCD2", "外部ｺｰﾄﾞ2"},
    };
    for (const auto &[field, caption] : captions)
        d.caption(field, caption);
    d.number("fCD", FirstItemCode, LastItemCode);
    // What a line's quantity and prices hold.
    d.number("fHinSu1", -999999.999, 999999.999, 4, 3);
    for (const char *field : {"fTanka", "fGenka", "fTeika"})
        d.number(field, -9999999999.9, 9999999999.9, 4, 1);
    // 1 a set item, 2 a member of a set; empty (解除, or the 0 of older masters) neither.
    d.list("fSetFlg",
           {{QStringLiteral("1"), QStringLiteral("ｾｯﾄ")},
            {QStringLiteral("2"), QStringLiteral("子品番")}},
           true, "");
    d["fSetFlg"].fallback = QVariant();
    d.number("fRi1", -999, 999);
    d.number("fRi2", -999, 999);
}

void declareSets(Declare d)
{
    d.caption("fCD", "ｾｯﾄ品番");
    d.caption("fGyo", "行");
    d.caption("fHinCD", "品ｺｰﾄﾞ");
    d.caption("fbai", "数量");
    d.caption("fKu1", "数量区分");
    d.number("fCD", FirstItemCode, LastItemCode);
    d.number("fHinCD", 0, LastItemCode);
    d.number("fbai", -999999.999, 999999.999, 4, 3);
    d.list("fKu1",
           {{QStringLiteral("0"), QStringLiteral("手入力")},
            {QStringLiteral("1"), QStringLiteral("ﾏｽﾀ数量")}},
           false);
}

void declareCustomers(Declare d)
{
    const std::pair<const char *, const char *> captions[] = {
        {"fTeiCD", "コード"},  {"fTei1", "提出先上段"}, {"fTei2", "提出先下段"},
        {"fAdd1", "住所１"},   {"fAdd2", "住所２"},     {"fTel1", "電話１"},
        {"fTel2", "電話２"},   {"fYubin", "郵便番号"},  {"fTRitsu", "単価率"},
        {"fHasu", "端数処理"}, {"fCD2", "グループ"},    {"fPNo", "印刷表題No"},
    };
    for (const auto &[field, caption] : captions)
        d.caption(field, caption);
    d.number("fTeiCD", 1, 9999);
    d.number("fTRitsu", 0, 300);
    d.list("fHasu", kRounding, false);
    d.number("fCD2", 0, 999);
    d.number("fPNo", 0, 255);
}

void declareUnits(Declare d)
{
    d.caption("fCode", "コード");
    d.caption("fMei", "単位");
}

void declareFormulas(Declare d)
{
    // Composite price formulas: their number, name, formulas and rounding digits 0 to 9.
    const std::pair<const char *, const char *> captions[] = {
        {"fCD", "ｺｰﾄﾞ"},
        {"fMei", "名称"},
        {"fSiki1", "複合単価計算式"},
        {"fSiki2", "複合原価計算式"},
        {"fMaru1", "ﾏﾙﾒ桁"},
        {"fMaru2", "ﾏﾙﾒ桁"},
    };
    for (const auto &[field, caption] : captions)
        d.caption(field, caption);
    d.number("fCD", 1, 9999);
    d.number("fMaru1", 0, 9);
    d.number("fMaru2", 0, 9);
}

// The rest of the cover: what its page and dialogs call each field, the codes the file and the
// dialogs keep, and the file's path, which the program writes and no user types.
void declareCoverRest(Declare d)
{
    const std::pair<const char *, const char *> captions[] = {
        {"fNengo1", "表紙の日付 年号"},
        {"fYY1", "表紙の日付 年"},
        {"fWa1", "表紙の日付 和暦計算値"},
        {"fMM1", "表紙の日付 月"},
        {"fDD1", "表紙の日付 日"},
        {"fNengo2", "年号"},
        {"fWa2", "提出日 和暦計算値"},
        {"fKMei", "工事名"},
        {"fKBasyo", "工事場所"},
        {"fKigen", "有効期限"},
        {"fBikou", "備考"},
        {"fGaiyo", "概要"},
        {"fHarai", "支払条件"},
        {"fTMei", "担当者名"},
        {"fSeiMei", "請求書名"},
        {"fID", "ID"},
        {"fPPatNo", "最後に使ったﾚﾎﾟｰﾄ 見積書"},
        {"fZPatNo", "最後に使ったﾚﾎﾟｰﾄ 材料集計表"},
        {"fGPatNo", "最後に使ったﾚﾎﾟｰﾄ 原価明細書"},
        {"fPass", "ﾌｧｲﾙ名"},
        {"fTAdd1", "住所１"},
        {"fTAdd2", "住所２"},
        {"fTTel1", "電話１"},
        {"fTTel2", "電話２"},
        {"fTYubin", "郵便番号"},
        {"fGrpMei", "提出先グループ名"},
    };
    for (const auto &[field, caption] : captions)
        d.caption(field, caption);
    d.captions("fJyo", 1, 6, "条件名%1");
    d.captions("fPPat", 1, 10, "ﾚﾎﾟｰﾄ ﾌｧｲﾙ名 %1");
    d.captions("fPPatS", 1, 10, "ﾚﾎﾟｰﾄ ﾌｧｲﾙ名 %1 を見積ﾌｧｲﾙに保存");
    // The honorific: 1 御中, 2 様, 3 殿, 4 typed in 敬称's text; a file keeps an empty code as 0.
    d.list("fKeiCD", choices({{"1", "御中"}, {"2", "様"}, {"3", "殿"}, {"4", "その他"}}), true, "");
    d["fKeiCD"].fallback = QVariant();
    // The amount of a line whose unit is "%": quantity × price, or that divided by 100.
    d.list("fTaniPer", choices({{"0", "数量×単価"}, {"1", "数量×単価÷100"}}), false, "1");
    // How a bill's payments are entered: as payment lines, or typed in 請求項目.
    d.list("fNyuKu", choices({{"0", "明細行に入金行を入力する"}, {"1", "当月入金額を入力する"}}),
           false, "0");
    // The path of the estimate's file is the program's, as long as the system allows: it holds
    // any character, and a path longer than the field keeps what fits.
    d["fPass"].shiftJis = false;
    d["fPass"].keepsWhatFits = true;
}

// A line's code, kind and item kind, and the texts printed in place of its price and amount.
void declareLineCodes(Declare d)
{
    // 1 … 999 a level row, 1001 … 90999 an item, 91000 … 91004 the special lines. A code a
    // file gives outside them makes the line one of the first item code: a line without a code
    // would not be saved.
    d.pieces("fHinCD",
             {{FirstLevelCode, LastLevelCode}, {FirstItemCode, LastItemCode}, {91000, 91004}});
    d["fHinCD"].fallback = QString::number(FirstItemCode);
    d.list("fGyoKu",
           choices({{"0", ""},
                    {"1", "複合単価"},
                    {"2", "計算式"},
                    {"3", "自動計算式"},
                    {"4", "消費税"},
                    {"5", "小計"},
                    {"6", "注釈"},
                    {"7", "単価文字"},
                    {"8", "工事項目名"},
                    {"11", "入金"}}),
           false, "0");
    // An item kind; 0 (or empty) none.
    d.number("fHinsyu", 100, 9999);
    d["fHinsyu"].zeroIsEmpty = true;
    d["fHinsyu"].fallback = 0;
    d.caption("fSHin", "コードの数値");
    d.caption("fTanStr", "単価欄 文字");
    d.caption("fKinStr", "金額欄 文字");
    d.caption("fHikCD", "品名ﾏｽﾀ");
}

// A level: whether it is in use, its parent, how its breakdown prints.
void declareLevels(Declare d)
{
    const std::pair<const char *, const char *> captions[] = {
        {"fKouNo", "工事項目No"}, {"fFLG", "使用区分"}, {"fOKouNo", "上位の工事項目No"},
        {"fPNo", "明細ﾍｯﾀﾞ"},     {"fPrtCD", "印刷順"}, {"fLayout", "明細ﾚｲｱｳﾄ"},
        {"fPrtFlg", "内訳印刷"},
    };
    for (const auto &[field, caption] : captions)
        d.caption(field, caption);
    d.list("fFLG", choices({{"0", "使用しない"}, {"1", "使用する"}}), false, "1");
    // A level of 0 … 999, or 1000 for a level detached from the tree.
    d.number("fOKouNo", 0, 1000);
    d["fOKouNo"].fallback = 1000;
    // 0 自動, 98 項目, 99 明細, or a print header of the master.
    d.number("fPNo", 0, 99);
    d.list(
        "fLayout",
        choices({{"0", "使用しない"}, {"3", "3"}, {"4", "4"}, {"5", "5"}, {"6", "6"}, {"7", "7"}}),
        false, "0");
    d.list("fPrtFlg", choices({{"0", "印刷する"}, {"1", "印刷しない"}}), false, "0");
}

// The estimate's two memo pages.
void declareMemoPages(Declare d)
{
    d.caption("fPage", "メモ欄No");
    d.caption("fMemo", "メモ欄");
}

// The line grid's columns of each layout kind. The kind and the column's number place the row
// (a file's row of a kind no window shows is kept where nothing shows it).
void declareGridColumns(Declare d)
{
    const std::pair<const char *, const char *> captions[] = {
        {"fPHyo", "明細ﾊﾟﾀｰﾝ"}, {"fNo", "列の位置"},         {"fFldName", "項目名"},
        {"fWidth", "項目の幅"}, {"fRead", "読取専用"},       {"fCColor", "列の色"},
        {"fFColor", "文字色"},  {"fTAlign", "見出しの位置"},
    };
    for (const auto &[field, caption] : captions)
        d.caption(field, caption);
    d.list("fTAlign", choices({{"0", "左寄せ"}, {"1", "右寄せ"}, {"2", "中央"}}), false, "2");
}

// The list of item masters: a master's number, name and folder (a path, of any character).
void declareItemMasterList(Declare d)
{
    d.caption("fCD", "コード");
    d.caption("fMei", "名  称");
    d.caption("fPath", "パス情報");
    d.number("fCD", 1, 9999);
    d["fPath"].shiftJis = false;
}

// The construction price book's units.
void declarePriceBookUnits(Declare d)
{
    d.caption("fCD", "コード");
    d.caption("fTan", "単位");
    d.number("fCD", 1, 99);
}

// Item kinds: their rates, composite formula and labour factor names.
void declareKinds(Declare d)
{
    const std::pair<const char *, const char *> captions[] = {
        {"fCD", "コード"}, {"fMei", "名称"},      {"fRi1", "率１"},
        {"fRi2", "率２"},  {"fFTanCD", "式Ｎｏ"}, {"fHokyu", "補給率"},
    };
    for (const auto &[field, caption] : captions)
        d.caption(field, caption);
    for (int n = 1; n <= 5; ++n) {
        static const char16_t *const digits[] = {u"１", u"２", u"３", u"４", u"５"};
        d[("fKakeMei" + QByteArray::number(n)).constData()].caption
            = QStringLiteral("歩掛名称") + QString::fromUtf16(digits[n - 1]);
    }
    d.number("fCD", 1, 9999);
    d.number("fRi1", 0, 999);
    d.number("fRi2", 0, 999);
    // A composite formula's number; empty (or 0) none.
    d.number("fFTanCD", 1, 9999);
    d["fFTanCD"].zeroIsEmpty = true;
    d["fFTanCD"].fallback = QVariant();
}

// An item's kind: 0 (or empty) stands for its classification's.
void declareItemKind(Declare d)
{
    d.number("fHinsyu", 0, 9999);
}

// Automatically calculated items: the item, the lines their formulas sum, the formulas and
// when a line of the item is recalculated.
void declareAutoFormulas(Declare d)
{
    const std::pair<const char *, const char *> captions[] = {
        {"fCD1", "品 種"},        {"fCD2", "品 番"},
        {"fMei", "名  称"},       {"fSyuTai", "範 囲"},
        {"fHSyuS", "開始品種"},   {"fHSyuE", "終了品種"},
        {"fHinS1", "開始品番１"}, {"fHinE1", "終了品番１"},
        {"fHinS2", "開始品番２"}, {"fHinE2", "終了品番２"},
        {"fSiki1", "単価計算式"}, {"fMaru1", "桁"},
        {"fSiki2", "原価計算式"}, {"fMaru2", "桁"},
        {"fKeiKu", "ｵｰﾄ"},        {"fKeiKu2", "工事項目行の内訳"},
    };
    for (const auto &[field, caption] : captions)
        d.caption(field, caption);
    for (const char *field : {"fCD1", "fHSyuS", "fHSyuE"})
        d.number(field, 100, 9999);
    for (const char *field : {"fCD2", "fHinS1", "fHinE1", "fHinS2", "fHinE2"})
        d.number(field, FirstItemCode, LastItemCode);
    d.list("fSyuTai", choices({{"1", "ｺｰﾄﾞ"}, {"2", "材料"}, {"3", "経費"}, {"4", "労務費"}}),
           false);
    d.number("fMaru1", 0, 9);
    d.number("fMaru2", 0, 9);
    d.list("fKeiKu", choices({{"1", "再計算しない"}, {"2", "再計算する"}, {"3", "自動計算"}}),
           false);
    d.list("fKeiKu2", choices({{"1", "内訳含まない"}, {"2", "内訳を含む"}}), false);
}

// The rest of the settings record: the kinds of the settings' item codes, the item master in
// use and the colours of the line kinds.
void declareSettingsRest(Declare d)
{
    for (const char *field : {"fHaHin", "fAHsyCD"}) {
        d.number(field, 100, 9999);
        d[field].zeroIsEmpty = true;
        d[field].fallback = QVariant();
    }
    d.number("fHikCD", 1, 9999);
    d["fHikCD"].zeroIsEmpty = true;
    d["fHikCD"].fallback = QVariant();
    static const std::pair<int, const char *> kinds[] = {
        {1, "1 複合単価"}, {2, "2 計算式"},   {3, "3 自動計算式"}, {4, "4 消費税"}, {5, "5 小計"},
        {6, "6 注釈"},     {7, "7 単価文字"}, {8, "8 工事項目名"}, {11, "11 入金"},
    };
    for (const auto &[kind, name] : kinds) {
        const QByteArray n = QByteArray::number(kind);
        const QString of = QStringLiteral("明細行の色 ") + QString::fromUtf8(name);
        d[("fMCol" + n).constData()].caption = of + QStringLiteral(" 文字色");
        d[("fMBCol" + n).constData()].caption = of + QStringLiteral(" 背景色");
        d[("fMBold" + n).constData()].caption = of + QStringLiteral(" 太文字");
    }
}

// The values of the settings file that the settings dialog edits and the program reads as
// choices or gives to fields (a new cover's 印刷表題 and 単位「％」の金額計算, a line's 歩掛),
// in the dialog's order. They are kept as texts.
Rules declareSettingsFile(QStringList &order)
{
    Rules rules;
    const auto add = [&rules, &order](const char *name, FieldDomain d) {
        order << QString::fromLatin1(name);
        rules.insert(order.last().toUpper(), d);
    };
    const auto choice = [&add](const char *name, const char *caption,
                               std::initializer_list<const char *> names, const char *fallback) {
        FieldDomain d;
        d.caption = QString::fromUtf8(caption);
        d.kind = FieldDomain::Kind::Code;
        for (const char *n : names)
            d.choices << FieldChoice {QString::number(d.choices.size()), QString::fromUtf8(n)};
        d.fallback = QString::fromLatin1(fallback);
        add(name, d);
    };
    const auto text = [&add](const char *name, const char *caption, int width) {
        FieldDomain d;
        d.caption = QString::fromUtf8(caption);
        d.kind = FieldDomain::Kind::Text;
        d.width = width;
        d.fallback = QString();
        add(name, d);
    };
    choice("IniFName", "保存ﾌｧｲﾙ名の初期値", {"見積No.", "工事名", "空白", "日付", "使用しない"},
           "0");
    choice("DEdit", "表形式入力", {"しない", "する"}, "0");
    text("Hyodai1Str", "印刷表題 初期値 見積書", 14);
    text("Hyodai2Str", "印刷表題 初期値 請求書", 14);
    text("Hyodai3Str", "印刷表題 初期値 その他", 14);
    text("Memo1Str", "メモ欄ﾀｲﾄﾙ名 初期値 1", 16);
    text("Memo2Str", "メモ欄ﾀｲﾄﾙ名 初期値 2", 16);
    text("HyoMaxCnt", "一回の最大読込件数", 5);
    rules[QStringLiteral("HYOMAXCNT")].digitsOnly = true;
    rules[QStringLiteral("HYOMAXCNT")].fallback = QStringLiteral("0");
    text("SumStr", "小計行 文字", 64);
    choice("KakeKu", "歩掛 初期値", {"常に選択", "歩掛１", "歩掛２", "歩掛３", "歩掛４", "歩掛５"},
           "1");
    choice("TaniPer", "単位「％」の金額計算", {"数量×単価", "数量×単価÷100"}, "1");
    // The windows' fonts: a face name, and a size of its list (one not in it shows as 9).
    const auto font = [&add](const char *name, const char *caption) {
        FieldDomain d;
        d.caption = QString::fromUtf8(caption);
        d.kind = FieldDomain::Kind::Text;
        d.fallback = QString();
        add(name, d);
    };
    const auto size = [&add](const char *name, const char *caption, QList<int> sizes) {
        FieldDomain d;
        d.caption = QString::fromUtf8(caption);
        d.kind = FieldDomain::Kind::Code;
        for (int n : sizes)
            d.choices << FieldChoice {QString::number(n), {}};
        d.fallback = QStringLiteral("9");
        add(name, d);
    };
    QList<int> wide, narrow {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 22, 24};
    for (int n = 7; n <= 36; ++n)
        wide << n;
    font("HinFont", "品名ﾏｽﾀ ﾌｫﾝﾄ");
    size("HinFSize", "品名ﾏｽﾀ ｻｲｽﾞ", wide);
    font("KenFont", "表紙画面のﾌｫﾝﾄ");
    size("KenFSize", "表紙画面のﾌｫﾝﾄ ｻｲｽﾞ", narrow);
    font("ZaiFont", "材料ｶﾞｲﾄﾞ ﾌｫﾝﾄ");
    size("ZaiFSize", "材料ｶﾞｲﾄﾞ ｻｲｽﾞ", narrow);
    font("CodeFont", "ｺｰﾄﾞｶﾞｲﾄﾞ ﾌｫﾝﾄ");
    size("CodeFSize", "ｺｰﾄﾞｶﾞｲﾄﾞ ｻｲｽﾞ", narrow);
    return rules;
}

QStringList &settingsFileOrder()
{
    static QStringList order;
    return order;
}

using Declaration = void (*)(Declare);

QHash<QString, Rules> buildRules()
{
    // The work tables and their clipboard copies follow one declaration.
    const std::pair<const char *, Declaration> declared[] = {
        {"Z9kenmei.DB", declareCover},
        {"Z9WKen.db", declareCover},
        {"Z9meisai.DB", declareLine},
        {"Z9WMei.db", declareLine},
        {"Z9drv.DB", declareSettings},
        {"Z9HINMEI.DB", declareItems},
        {"Z9HINSET.DB", declareSets},
        {"Z8TIS.DB", declareCustomers},
        {"Z6TANI.DB", declareUnits},
        {"Z9FUK.DB", declareFormulas},
        // The declarations of the remaining tables and fields.
        {"Z9kenmei.DB", declareCoverRest},
        {"Z9WKen.db", declareCoverRest},
        {"Z9meisai.DB", declareLineCodes},
        {"Z9WMei.db", declareLineCodes},
        {"Z9kbn.DB", declareLevels},
        {"Z9WKbn.db", declareLevels},
        {"Z9memo.db", declareMemoPages},
        {"Z7Grid.DB", declareGridColumns},
        {"Z9hink.DB", declareItemMasterList},
        {"TaniTbl.db", declarePriceBookUnits},
        {"Z7HINCD.DB", declareKinds},
        {"Z9HINMEI.DB", declareItemKind},
        {"Z9KIS.DB", declareAutoFormulas},
        {"Z9drv.DB", declareSettingsRest},
    };
    QHash<QString, Rules> all;
    for (const CatalogTable &table : tableCatalog()) {
        Rules rules;
        // The clipboard copies give their fields the captions of the tables they copy.
        QString captionsOf = table.def.fileName;
        if (captionsOf.compare(u"Z9WKen.db", Qt::CaseInsensitive) == 0)
            captionsOf = QStringLiteral("Z9kenmei.DB");
        else if (captionsOf.compare(u"Z9WMei.db", Qt::CaseInsensitive) == 0)
            captionsOf = QStringLiteral("Z9meisai.DB");
        else if (captionsOf.compare(u"Z9WKbn.db", Qt::CaseInsensitive) == 0)
            captionsOf = QStringLiteral("Z9kbn.DB");
        for (const FieldDef &def : table.def.fields)
            rules.insert(def.name.toUpper(), byType(captionsOf, def));
        // The estimate's key is its file's path, which may hold any character.
        if (const auto key = rules.find(QStringLiteral("FMISNO")); key != rules.end())
            key->shiftJis = false;
        for (const auto &[name, declare] : declared)
            if (table.def.fileName.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0)
                declare(Declare {rules});
        all.insert(table.def.fileName.toUpper(), rules);
    }
    all.insert(QString::fromLatin1(fieldrule::SettingsFile).toUpper(),
               declareSettingsFile(settingsFileOrder()));
    return all;
}

const QHash<QString, Rules> &allRules()
{
    static const QHash<QString, Rules> rules = buildRules();
    return rules;
}

// ---- Rules across a row's fields ------------------------------------------------------------

// An estimate line: its prices (単価, 原価, 定価) hold their range, an item line's, on every
// line but a level row (a code of 1 to 999), which holds its level's totals in their place, as
// wide as the fields.
RowDomain lineRow()
{
    RowDomain r;
    r.kindField = QStringLiteral("fHinCD");
    r.otherLow = FirstLevelCode;
    r.otherHigh = LastLevelCode;
    r.fields = {QStringLiteral("fMTan"), QStringLiteral("fMGen"), QStringLiteral("fTeiTan")};
    r.place = LinePlace(QStringLiteral("%1"), QStringLiteral("%2"));
    r.placeFields = {QStringLiteral("fKouNo"), QStringLiteral("fGyoNo")};
    return r;
}

const QHash<QString, RowDomain> &allRowRules()
{
    // The lines and their clipboard copy follow one declaration.
    static const QHash<QString, RowDomain> rules {
        {QStringLiteral("Z9MEISAI.DB"), lineRow()},
        {QStringLiteral("Z9WMEI.DB"), lineRow()},
    };
    return rules;
}

} // namespace

const RowDomain *RowRule(const QString &table)
{
    const QHash<QString, RowDomain> &all = allRowRules();
    const auto it = all.constFind(table.toUpper());
    return it == all.constEnd() ? nullptr : &*it;
}

const FieldDomain *FieldRule(const QString &table, const QString &field)
{
    const QHash<QString, Rules> &all = allRules();
    const auto t = all.constFind(table.toUpper());
    if (t == all.constEnd())
        return nullptr;
    const auto f = t->constFind(field.toUpper());
    return f == t->constEnd() ? nullptr : &*f;
}

const FieldDomain &FieldRuleOf(const char *table, const char *field)
{
    const FieldDomain *rule = FieldRule(QString::fromLatin1(table), QString::fromLatin1(field));
    if (!rule)
        qFatal("No field rule for %s.%s", table, field);
    return *rule;
}

void ApplyRuleRange(Field &field)
{
    const FieldDomain *rule = field.Domain();
    if (!rule || !rule->hasRange())
        return;
    field.SetMinValue(double(rule->low) / U);
    field.SetMaxValue(double(rule->high) / U);
}

QStringList SettingsFileValues()
{
    allRules();
    return settingsFileOrder();
}

QVariant KeptValue(const Field &field)
{
    const FieldDomain *rule = field.Domain();
    return rule ? dbdomain::bring(*rule, field.Value()).value : field.Value();
}

QString KeptSettingsValue(const SettingsStore &file, const char *name, const QString &missing)
{
    const QString key = QString::fromLatin1(name);
    if (!file.valueExists(key))
        return missing;
    const QString text = file.readString(key);
    const FieldDomain *rule = FieldRule(QString::fromLatin1(fieldrule::SettingsFile), key);
    return rule ? dbdomain::bring(*rule, text).value.toString() : text;
}

void installFieldRules()
{
    dbdomain::install(FieldRule);
    dbdomain::installRows(RowRule);
}

QString FieldRuleRefusal(const Field &field, const QVariant &value, const QString &place)
{
    const QString why = field.DomainRefusal(value);
    if (why.isEmpty())
        return {};
    const QString label = field.MessageLabel();
    QString message = why.startsWith(u'は') ? field.MessageSubject() + u' ' + why
        : label.isEmpty() || why.startsWith(u"項目 '")
        ? why
        : QStringLiteral("項目 '%1' : ").arg(label) + why;
    if (!place.isEmpty())
        message = place + QStringLiteral(" : ") + message;
    return message;
}

QString LinePlace(const QString &level, const QString &row)
{
    return QStringLiteral("工事項目 %1, 行 %2").arg(level, row);
}

QString LinePlace(int level, int row)
{
    return LinePlace(QString::number(level), QString::number(row));
}

QString LinePlace(DataSet &line)
{
    return LinePlace(line.FieldByName(QStringLiteral("fKouNo")).AsInteger(),
                     line.FieldByName(QStringLiteral("fGyoNo")).AsInteger());
}

namespace {

QString beyondRange(const FieldDomain *rule, const QString &caption, const QString &place,
                    bool rangeHolds)
{
    QString message = Field::Subject(caption);
    // A total in a price's place (a level row's) holds what the field's width holds, not the
    // item line's range.
    if (rule && rule->hasRange() && rangeHolds)
        message += QStringLiteral(" は %1 から %2 の範囲が許されます")
                       .arg(dbdomain::unitsText(rule->low), dbdomain::unitsText(rule->high));
    else
        message += QStringLiteral(" : 数値が大きすぎます");
    return place.isEmpty() ? message : place + QStringLiteral(" : ") + message;
}

} // namespace

void CheckComputed(const FieldDomain *rule, Fixed value, const QString &place)
{
    if (rule && rule->kind == FieldDomain::Kind::Number && rule->hasRange()
        && (value.raw() < rule->low || value.raw() > rule->high))
        throw CommandRefusal(beyondRange(rule, rule->caption, place, true));
}

void CheckComputed(const Field &field, Fixed value, const QString &place)
{
    const FieldDomain *rule = field.Domain();
    if (rule && rule->kind == FieldDomain::Kind::Number && rule->hasRange()
        && (value.raw() < rule->low || value.raw() > rule->high)
        && !(field.RangeByRow() && !field.Owner().RowHoldsRange()))
        throw CommandRefusal(beyondRange(rule, field.MessageLabel(), place, true));
}

void CheckLineFigures(DataSet &line, const QString &place)
{
    // A level row's prices hold its level's totals, as the line's rule across its fields says.
    const bool rowHoldsRange = line.RowHoldsRange();
    for (const char *name : {"fMSu", "fGSu", "fMTan", "fMGen", "fTeiTan", "fKin"}) {
        const Field &field = line.FieldByName(name);
        if (field.IsNull() || !field.Domain())
            continue;
        const bool rangeHolds = rowHoldsRange || !field.RangeByRow();
        Fixed value;
        try {
            value = engine::num(field);
        } catch (const NumberError &e) {
            if (e.kind() == NumberError::Kind::NotANumber)
                continue; // a price text
            if (!rangeHolds)
                RefuseTotalOverflow(field, place);
            RefuseOverflow(field, place);
        }
        if (rangeHolds)
            CheckComputed(field, value, place);
    }
}

namespace {

// The rounding kind a figure is brought by: the command's, else the field's own.
int broughtBy(const FieldDomain &rule, int rounding)
{
    if (rounding >= 0 && rounding <= RoundingKind::Up)
        return rounding;
    switch (rule.rounding) {
    case DomainRounding::Down:
        return RoundingKind::Truncate;
    case DomainRounding::Up:
        return RoundingKind::Up;
    case DomainRounding::HalfUp:
        break;
    }
    return RoundingKind::HalfUp;
}

Fixed bring(const FieldDomain *rule, const QString &caption, Fixed value, int rounding,
            const QString &place, int digits, bool rangeHolds = true)
{
    if (rule && rule->kind == FieldDomain::Kind::Number) {
        const int kind = broughtBy(*rule, rounding);
        int decimals = std::clamp(std::min(digits, rule->decimals), 0, 4);
        const auto rounded = [&] {
            try {
                return RoundValue(kind, decimals, value);
            } catch (const NumberError &) {
                throw CommandRefusal(beyondRange(rule, caption, place, true));
            }
        };
        Fixed brought = rounded();
        // A number kept as text holds the decimals its width leaves beside the whole digits.
        while (rule->width > 0 && decimals > 0 && brought.toString().size() > rule->width) {
            --decimals;
            brought = rounded();
        }
        value = brought;
        if (rangeHolds && rule->hasRange() && (value.raw() < rule->low || value.raw() > rule->high))
            throw CommandRefusal(beyondRange(rule, caption, place, true));
    }
    return value;
}

} // namespace

Fixed BringComputed(const FieldDomain *rule, Fixed value, int rounding, const QString &place,
                    int digits)
{
    return bring(rule, rule ? rule->caption : QString(), value, rounding, place, digits);
}

Fixed BringComputed(const Field &field, Fixed value, int rounding, const QString &place, int digits)
{
    // A level row's price holds its level's total, as the line's rule across its fields says.
    return bring(field.Domain(), field.MessageLabel(), value, rounding, place, digits,
                 !(field.RangeByRow() && !field.Owner().RowHoldsRange()));
}

int KeptDecimals(const Field &field)
{
    const FieldDomain *rule = field.Domain();
    return rule && rule->kind == FieldDomain::Kind::Number ? std::clamp(rule->decimals, 0, 4) : 4;
}

void RefuseOverflow(const FieldDomain *rule, const QString &place)
{
    throw CommandRefusal(beyondRange(rule, rule ? rule->caption : QString(), place, true));
}

void RefuseOverflow(const Field &field, const QString &place)
{
    throw CommandRefusal(beyondRange(field.Domain(), field.MessageLabel(), place, true));
}

void RefuseTotalOverflow(const Field &field, const QString &place)
{
    throw CommandRefusal(
        beyondRange(field.Domain(), field.MessageLabel(), place, !field.RangeByRow()));
}

QString LevelPlace(int level)
{
    return QStringLiteral("工事項目 %1").arg(level);
}
