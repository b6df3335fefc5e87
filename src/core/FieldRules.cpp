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
};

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
    d.number("fGyoKu", 0, 11);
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
    // Composite price formulas: rounding digits 0 to 9.
    d.number("fMaru1", 0, 9);
    d.number("fMaru2", 0, 9);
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
        {"Z9kenmei.DB", declareCover}, {"Z9WKen.db", declareCover},
        {"Z9meisai.DB", declareLine},  {"Z9WMei.db", declareLine},
        {"Z9drv.DB", declareSettings}, {"Z9HINMEI.DB", declareItems},
        {"Z9HINSET.DB", declareSets},  {"Z8TIS.DB", declareCustomers},
        {"Z6TANI.DB", declareUnits},   {"Z9FUK.DB", declareFormulas},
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
