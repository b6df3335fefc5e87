// What the system calls its tables and the fields of its settings record, its cover and its
// code masters, for the messages of the table layer.
#include "core/TableCatalog.h"

#include "core/FieldRules.h"
#include "platform/db/Vocabulary.h"

#include <QHash>

namespace {

// The key is plain Latin-1 and the text a UTF-16 literal, so each is converted by its own function
// in hashOf; swapping the two types would garble the Japanese captions.
struct Name {
    const char *key;
    const char16_t *text;
};

// Keys upper-cased, as table and field names compare without regard to case.
QHash<QString, QString> hashOf(std::initializer_list<Name> names)
{
    QHash<QString, QString> hash;
    // A key given twice keeps the later text, since insert replaces. "Z9memo.db" is stored as
    // "Z9MEMO.DB", so a lookup has to upper-case the name it asks for.
    for (const Name &name : names)
        hash.insert(QString::fromLatin1(name.key).toUpper(), QString::fromUtf16(name.text));
    return hash;
}

// Built at the first call and kept until the program ends, so the returned reference stays valid.
// Looking up a file name that is not listed gives an empty string.
const QHash<QString, QString> &tableMeanings()
{
    static const QHash<QString, QString> meanings = hashOf({
        {"Z9kenmei.DB", u"見積表紙"},      {"Z9meisai.DB", u"見積明細"},
        {"Z9kbn.DB", u"工事階層"},         {"Z9memo.db", u"見積メモ"},
        {"Z7Grid.DB", u"明細項目設定"},    {"Z9WKen.db", u"表紙のｺﾋﾟｰ"},
        {"Z9WMei.db", u"明細のｺﾋﾟｰ"},      {"Z9WKbn.db", u"工事階層のｺﾋﾟｰ"},
        {"Z9drv.DB", u"初期設定"},         {"Z9hink.DB", u"品名管理ﾌｧｲﾙ"},
        {"TaniTbl.db", u"建設物価単位"},   {"Z8TIS.DB", u"提出先ﾏｽﾀ"},
        {"Z8GRP.DB", u"ｸﾞﾙｰﾌﾟ名ﾏｽﾀ"},      {"Z6TNT.DB", u"担当者ﾏｽﾀ"},
        {"Z6BCO.DB", u"備考ﾏｽﾀ"},          {"Z8MBC.DB", u"明細備考ﾏｽﾀ"},
        {"Z6TANI.DB", u"単位ﾏｽﾀ"},         {"Z6KOM.DB", u"工事項目ﾏｽﾀ"},
        {"Z9FUK.DB", u"複合単価式ﾏｽﾀ"},    {"Z9KIS.DB", u"計算式ﾏｽﾀ"},
        {"Z7HINCD.DB", u"品種ﾏｽﾀ"},        {"Z6JYOMEI.DB", u"条件名ﾏｽﾀ"},
        {"Z8PRH.db", u"明細印刷ﾍｯﾀﾞﾌｧｲﾙ"}, {"Z6HAT.db", u"発注先ﾏｽﾀ"},
        {"Z8SYA.db", u"自社名ﾏｽﾀ"},        {"Z9HINMEI.DB", u"品名ﾏｽﾀ"},
        {"Z9HIMST.DB", u"分類ﾏｽﾀ"},        {"Z9HINSET.DB", u"ｾｯﾄ品番ﾏｽﾀ"},
    });
    return meanings;
}

// The settings record's fields by the captions of the settings dialog.
QHash<QString, QString> settingsLabels()
{
    // The first part holds the fields with a caption of their own; the numbered families are added
    // below by loops. The caller keeps the finished hash in a static, so this runs once.
    QHash<QString, QString> labels = hashOf({
        {"fNengo", u"年号"},
        {"fWa", u"和暦計算値"},
        {"fZRitsu", u"消費税率(％)"},
        {"fZHasu", u"消費税 端数処理"},
        {"fZSyori", u"消費税 自動計算"},
        {"fJyun", u"見積出力順序"},
        {"fSyaCD", u"自社名 初期値"},
        {"fKouRen", u"項目名称の連動"},
        {"fTaniMd", u"単位「式」の数量"},
        {"fSuHa", u"数量端数処理"},
        {"fKinHa", u"金額端数処理"},
        {"fGSyori", u"原価計算設定"},
        {"fYusen", u"明細第１画面"},
        {"fSuSyo", u"小数点以下桁数 数量"},
        {"fTanSyo", u"小数点以下桁数 単価"},
        {"fHaHin", u"端数調整品番 品種"},
        {"fHaHinCD", u"端数調整品番 品ｺｰﾄﾞ"},
        {"fAHinCD", u"自動ｾｯﾄ 品ｺｰﾄﾞ"},
        {"fAHsyCD", u"自動ｾｯﾄ 品種ｺｰﾄﾞ"},
        {"fFName", u"明細行のﾌｫﾝﾄ"},
        {"fFSize", u"明細行のﾌｫﾝﾄ ｻｲｽﾞ"},
        {"fAColor", u"ｵｰﾄﾏｽﾀの色"},
        {"fHikCD", u"使用中の品名ﾏｽﾀ"},
        {"fFLSu1", u"複合単価 定数L"},
        {"fFMSu1", u"複合単価 定数M"},
    });
    // Inserts directly into the hash and so has to upper-case the key itself, as hashOf does for
    // the list above: "fTHasu" with 3 becomes "FTHASU3".
    const auto numbered = [&labels](const char *field, int n, const QString &text) {
        labels.insert(QStringLiteral("%1%2").arg(QLatin1StringView(field)).arg(n).toUpper(), text);
    };
    for (int n = 1; n <= 6; ++n)
        numbered("fTHasu", n, QStringLiteral("単価端数処理 %1").arg(n));
    for (int n = 1; n <= 4; ++n)
        numbered("fBunMei", n, QStringLiteral("その他%1 名称").arg(n));
    // Each n adds a pair, the start code and the end code of one expense class, so both fields of
    // a class carry the same number in their captions: FBUNS2 and FBUNE2 both end in 2.
    for (int n = 1; n <= 14; ++n) {
        numbered("fBunS", n, QStringLiteral("経費の分類 開始ｺｰﾄﾞ %1").arg(n));
        numbered("fBunE", n, QStringLiteral("経費の分類 終了ｺｰﾄﾞ %1").arg(n));
    }
    // The letter is picked by position: n = 1 takes rates[0], "A", and n = 5 takes "E". Raising
    // the loop's limit needs a longer string here, or the index runs past its end.
    const QString rates = QStringLiteral("ABCDE");
    for (int n = 1; n <= 5; ++n) {
        numbered("fRou", n, QStringLiteral("労務単価 ") + rates[n - 1]);
        numbered("fMeiPat", n, QStringLiteral("ユーザーパターン%1 名称").arg(n));
    }
    for (int n = 1; n <= 10; ++n)
        numbered("fPPat", n, QStringLiteral("ﾚﾎﾟｰﾄ ﾌｧｲﾙ名 %1").arg(n));
    return labels;
}

// The cover's fields by the captions of the cover page, its totals and its dialogs.
QHash<QString, QString> coverLabels()
{
    // Several fields may share one caption, as fKeiCD and fKeisyo do, so a caption cannot be
    // traced back to a single field. The numbered totals and labour prices follow below the list.
    QHash<QString, QString> labels = hashOf({
        {"fMisNo2", u"見積No."},
        {"fYY2", u"提出日 年"},
        {"fMM2", u"提出日 月"},
        {"fDD2", u"提出日 日"},
        {"fTeiCD", u"提出先No."},
        {"fGrpCD", u"ｸﾞﾙｰﾌﾟ"},
        {"fTei1", u"名称（上）"},
        {"fTei2", u"名称（下）"},
        {"fKeiCD", u"敬称"},
        {"fKeisyo", u"敬称"},
        {"fTanKu", u"見積単価"},
        {"fTRitsu", u"単価率"},
        {"fHasu", u"端数"},
        {"fTanCD", u"担当者"},
        {"fSyaCD", u"自社名"},
        {"fPHyo", u"印刷表題"},
        {"fHyodai", u"表題文字"},
        {"fJyuKu", u"受注区分"},
        {"fMemo", u"メモ"},
        {"fZSyori", u"消費税"},
        {"fZRitsu", u"消費税 率"},
        {"fZHasu", u"消費税 端数"},
        {"fYusen", u"明細第１画面"},
        {"fHKu", u"表紙の区分"},
        {"fKeiKu", u"開くときの再計算"},
        {"fKin", u"税抜金額"},
        {"fGenka", u"原価金額"},
        {"fZai", u"材料費"},
        {"fZGen", u"材料費原価"},
        {"fRKin", u"労務費"},
        {"fRGen", u"労務費原価"},
        {"fKKin", u"諸経費"},
        {"fKGen", u"諸経費原価"},
        {"fTa0Kin", u"その他"},
        {"fTa0Gen", u"その他原価"},
        {"fZei", u"消費税額"},
        {"fBuKin", u"見積数×歩掛"},
        {"fBuGen", u"原価数×歩掛"},
        {"fBuKin2", u"見積数×歩掛２"},
        {"fBuGen2", u"原価数×歩掛２"},
        {"fSouKin", u"税込金額"},
        {"fZenSei", u"前月請求額"},
        {"fNyukin", u"当月入金額"},
        {"fTeiKin", u"定価金額"},
        {"fCrDate", u"作成日"},
        {"fEdDate", u"更新日"},
        {"fPrDate", u"印刷日"},
        {"fKinHa", u"金額端数処理"},
        {"fTaniPer", u"単位「％」の計算"},
        {"fNyuKu", u"入金の入力"},
    });
    const QString others = QStringLiteral("１２３４");
    // These inserts bypass hashOf, so the keys are written in upper case by hand; a key in mixed
    // case would never be found. For n = 2, FTA2KIN becomes "その他２" and FTA2GEN "その他２原価".
    for (int n = 1; n <= 4; ++n) {
        labels.insert(QStringLiteral("FTA%1KIN").arg(n), QStringLiteral("その他") + others[n - 1]);
        labels.insert(QStringLiteral("FTA%1GEN").arg(n),
                      QStringLiteral("その他%1原価").arg(others[n - 1]));
    }
    // Full-width letters here, unlike the half-width ones of the settings record. The blank before
    // the letter is for display; EstimateFieldCaption takes it out, which turns "労務単価 Ａ" into
    // "労務単価Ａ".
    const QString rates = QStringLiteral("ＡＢＣＤＥ");
    for (int n = 1; n <= 5; ++n)
        labels.insert(QStringLiteral("FROUMU%1").arg(n),
                      QStringLiteral("労務単価 ") + rates[n - 1]);
    return labels;
}

// The titles of the line grid's columns.
constexpr FieldCaption kLineCaptions[] = {
    {"fMisNo", "見積No"},
    {"fKouNo", "工事項目No"},
    {"fGyoNo", "行"},
    {"fHinCD", "コード"},
    {"fGyoKu", "区"},
    {"fHinsyu", "品種"},
    {"fHinban", "品　番"},
    {"fMei", "名　　称"},
    {"fMSu", "見積数"},
    {"fGSu", "原価数"},
    {"fTani", "単位"},
    {"fKake", "歩掛"},
    {"fMTan", "単　価"},
    {"fMasTan", "ﾏｽﾀ単価"},
    {"fMGen", "原　価"},
    {"fMasGen", "ﾏｽﾀ原価"},
    {"fMKake1", "ﾏｽﾀ歩掛1"},
    {"fMKake2", "ﾏｽﾀ歩掛2"},
    {"fKin", "金  額"},
    {"fGen", "原価金額"},
    {"fZai", "材料費"},
    {"fZGen", "材料費原価"},
    {"fRoumu", "労務費"},
    {"fRGen", "労務費原価"},
    {"fKeihi", "諸経費"},
    {"fKGen", "諸経費原価"},
    {"fEKei", "その他"},
    {"fEGen", "その他原価"},
    {"fEKei1", "その他１"},
    {"fEGen1", "その他１原価"},
    {"fEKei2", "その他２"},
    {"fEGen2", "その他２原価"},
    {"fEKei3", "その他３"},
    {"fEGen3", "その他３原価"},
    {"fEKei4", "その他４"},
    {"fEGen4", "その他４原価"},
    {"fBikou", "備　　考"},
    {"fRitsu1", "率1"},
    {"fRitsu2", "率2"},
    {"fKake1", "歩区"},
    {"fHatCD", "発注"},
    {"fURL", "URL"},
    {"fImage", "画像"},
    {"fSouTan", "税込単価"},
    {"fSouKin", "税込金額"},
    {"fDate", "日付"},
    {"fMKake3", "ﾏｽﾀ歩掛3"},
    {"fMKake4", "ﾏｽﾀ歩掛4"},
    {"fMKake5", "ﾏｽﾀ歩掛5"},
    {"fTiiki", "単価地域名"},
    {"fHokyu", "補給率"},
    {"fBikou2", "備考２"},
    {"fKaMei0", "歩掛名称"},
    {"fKaMei1", "ﾏｽﾀ歩掛名称１"},
    {"fKaMei2", "ﾏｽﾀ歩掛名称２"},
    {"fKaMei3", "ﾏｽﾀ歩掛名称３"},
    {"fKaMei4", "ﾏｽﾀ歩掛名称４"},
    {"fKaMei5", "ﾏｽﾀ歩掛名称５"},
    {"fExpCD1", "外部ｺｰﾄﾞ1"},
    {"fExpCD2", "外部ｺｰﾄﾞ2"},
    {"fTeiTan", "定　価"},
    {"fTeiKin", "定価金額"},
    {"fBuKin", "見積数×歩掛"},
    {"fBuGen", "原価数×歩掛"},
    {"fHinSu", "品名数量"},
    {"fHatMei", "発注先名"},
    {"fFTanCD", "複合単価ｺｰﾄﾞ"},
    {"fFSiki1", "複合単価式（単価）"},
    {"fFSiki2", "複合単価式（原価）"},
};

// The levels' totals by the captions of the line fields they add up.
QHash<QString, QString> levelLabels()
{
    QHash<QString, QString> labels;
    // Finds a line field's caption by a plain search. The comparison is exact, including case, so
    // the names in the pairs below have to be spelled as in kLineCaptions.
    const auto line = [](const char *field) {
        for (const FieldCaption &c : kLineCaptions)
            if (qstrcmp(c.field, field) == 0)
                return QString::fromUtf8(c.caption);
        // A name that is not found would not stop the build: its total would be entered with an
        // empty caption, which callers read as having none.
        return QString();
    };
    // Each pair is a level total and the line field whose caption it borrows, so a retitled grid
    // column changes both. fTRou, for example, leads to fRoumu and gets "労務費".
    static const char *const totals[][2]
        = {{"fTKin", "fKin"},      {"fTGen", "fGen"},     {"fTZai", "fZai"},
           {"fTZGen", "fZGen"},    {"fTRou", "fRoumu"},   {"fTRGen", "fRGen"},
           {"fTKei", "fKeihi"},    {"fTKGen", "fKGen"},   {"fTEKei", "fEKei"},
           {"fTEGen", "fEGen"},    {"fTEKei1", "fEKei1"}, {"fTEGen1", "fEGen1"},
           {"fTEKei2", "fEKei2"},  {"fTEGen2", "fEGen2"}, {"fTEKei3", "fEKei3"},
           {"fTEGen3", "fEGen3"},  {"fTEKei4", "fEKei4"}, {"fTEGen4", "fEGen4"},
           {"fTKake1", "fBuKin"},  {"fTKake2", "fBuGen"}, {"fTSouKin", "fSouKin"},
           {"fTTeiKin", "fTeiKin"}};
    for (const auto &[total, field] : totals)
        labels.insert(QString::fromLatin1(total).toUpper(), line(field));
    // The remaining fields have no entry to borrow in kLineCaptions, so their captions are given
    // here, with the keys already in upper case.
    labels.insert(QStringLiteral("FROUTAN"), QStringLiteral("労務単価"));
    labels.insert(QStringLiteral("FROUGEN"), QStringLiteral("労務原価"));
    labels.insert(QStringLiteral("FTZEI"), QStringLiteral("消費税額"));
    labels.insert(QStringLiteral("FTNYUKIN"), QStringLiteral("入金額"));
    labels.insert(QStringLiteral("FTKAKEF1"), QStringLiteral("見積数×歩掛２"));
    labels.insert(QStringLiteral("FTKAKEF2"), QStringLiteral("原価数×歩掛２"));
    return labels;
}

// Fields of the code masters, the same in each of them.
const QHash<QString, QString> &masterLabels()
{
    // One list serves all code masters, so the code field appears under each of its names. fTanCD
    // means the master's own code here but "担当者" on the cover, which is why fieldLabel settles the
    // table before it looks up the field.
    static const QHash<QString, QString> labels = hashOf({
        {"fCD", u"ｺｰﾄﾞ"},
        {"fCode", u"ｺｰﾄﾞ"},
        {"fTanCD", u"ｺｰﾄﾞ"},
        {"fBikCD", u"ｺｰﾄﾞ"},
        {"fMei", u"名称"},
        {"fMei1", u"名称"},
        {"fTMei", u"担当者名"},
        {"fBikou", u"備考"},
    });
    return labels;
}

// Finds the table in the catalog first and then picks the caption list: settings record and cover
// by file name, code masters by their folder's alias. A table outside the catalog, or in none of
// these groups, gives an empty string.
QString fieldLabel(const QString &table, const QString &field)
{
    const CatalogTable *catalogued = findCatalogTable(table);
    if (!catalogued)
        return {};
    const QString key = field.toUpper();
    if (catalogued->def.fileName.compare(QLatin1StringView("Z9drv.DB"), Qt::CaseInsensitive) == 0) {
        // The list is built when a settings field is first asked for and reused afterwards; the
        // cover's list below works the same way.
        static const QHash<QString, QString> labels = settingsLabels();
        return labels.value(key);
    }
    if (catalogued->def.fileName.compare(QLatin1StringView("Z9kenmei.DB"), Qt::CaseInsensitive)
        == 0) {
        static const QHash<QString, QString> labels = coverLabels();
        return labels.value(key);
    }
    // A code master needs no entry of its own here: being catalogued under this alias is enough to
    // get the shared captions.
    if (catalogued->alias == ZMROTBL7)
        return masterLabels().value(key);
    return {};
}

} // namespace

QString CatalogFieldLabel(const QString &table, const QString &field)
{
    return fieldLabel(table, field);
}

std::span<const FieldCaption> LineFieldCaptions()
{
    // The span points at a constant array with static storage, so it may be kept for as long as
    // the program runs; it carries the array's length with it.
    return kLineCaptions;
}

// Lines and levels have their own lists here, because fieldLabel knows no captions for them; other
// tables are passed on to it. The blanks are removed at the end, for whichever list supplied the
// caption.
QString EstimateFieldCaption(const QString &table, const QString &field)
{
    const CatalogTable *catalogued = findCatalogTable(table);
    if (!catalogued)
        return {};
    const QString &name = catalogued->def.fileName;
    QString caption;
    if (name.compare(QLatin1StringView("Z9meisai.DB"), Qt::CaseInsensitive) == 0) {
        // The labour price and cost a line was priced with are no column of the grid. A
        // field named twice has the caption named last.
        static const QHash<QString, QString> captions = [] {
            static constexpr FieldCaption kLabour[]
                = {{"fRouTan", "労務単価"}, {"fRouGen", "労務原価"}};
            using Captions = std::span<const FieldCaption>;
            QHash<QString, QString> byField;
            // The two arrays differ in length and therefore in type; viewing both as spans lets
            // one loop walk them. kLabour comes second, so its captions would win over equal names
            // in the grid's list.
            for (const Captions named : {Captions(kLineCaptions), Captions(kLabour)})
                for (const FieldCaption &c : named)
                    byField.insert(QString::fromLatin1(c.field).toUpper(),
                                   QString::fromUtf8(c.caption));
            return byField;
        }();
        caption = captions.value(field.toUpper());
    } else if (name.compare(QLatin1StringView("Z9kbn.DB"), Qt::CaseInsensitive) == 0) {
        static const QHash<QString, QString> labels = levelLabels();
        caption = labels.value(field.toUpper());
    } else {
        // This branch covers the cover, but also answers for the settings record and the code
        // masters, since fieldLabel knows those as well.
        caption = fieldLabel(table, field);
    }
    caption.remove(u' ');
    caption.remove(u'\u3000');
    return caption;
}

void installTableVocabulary()
{
    installFieldRules();
    // Hands over two lookups, one for tables and one for fields. The table lookup upper-cases its
    // argument to match hashOf; fieldLabel does that for the field itself. Both answer an empty
    // string for a name they do not know.
    dbvocab::install(
        {[](const QString &table) { return tableMeanings().value(table.toUpper()); }, fieldLabel});
}
