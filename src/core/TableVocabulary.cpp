// What the system calls its tables and the fields of its settings record, its cover and its
// code masters, for the messages of the table layer.
#include "core/TableCatalog.h"

#include "platform/db/Vocabulary.h"

#include <QHash>

namespace {

struct Name {
    const char *key;
    const char16_t *text;
};

// Keys upper-cased, as table and field names compare without regard to case.
QHash<QString, QString> hashOf(std::initializer_list<Name> names)
{
    QHash<QString, QString> hash;
    for (const Name &name : names)
        hash.insert(QString::fromLatin1(name.key).toUpper(), QString::fromUtf16(name.text));
    return hash;
}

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
    const auto numbered = [&labels](const char *field, int n, const QString &text) {
        labels.insert(QStringLiteral("%1%2").arg(QLatin1StringView(field)).arg(n).toUpper(), text);
    };
    for (int n = 1; n <= 6; ++n)
        numbered("fTHasu", n, QStringLiteral("単価端数処理 %1").arg(n));
    for (int n = 1; n <= 4; ++n)
        numbered("fBunMei", n, QStringLiteral("その他%1 名称").arg(n));
    for (int n = 1; n <= 14; ++n) {
        numbered("fBunS", n, QStringLiteral("経費の分類 開始ｺｰﾄﾞ %1").arg(n));
        numbered("fBunE", n, QStringLiteral("経費の分類 終了ｺｰﾄﾞ %1").arg(n));
    }
    const QString rates = QStringLiteral("ABCDE");
    for (int n = 1; n <= 5; ++n) {
        numbered("fRou", n, QStringLiteral("労務単価 ") + rates[n - 1]);
        numbered("fMeiPat", n, QStringLiteral("ユーザーパターン%1 名称").arg(n));
    }
    for (int n = 1; n <= 10; ++n)
        numbered("fPPat", n, QStringLiteral("ﾚﾎﾟｰﾄ ﾌｧｲﾙ名 %1").arg(n));
    return labels;
}

// The cover's fields by the captions of the cover page.
QHash<QString, QString> coverLabels()
{
    QHash<QString, QString> labels = hashOf({
        {"fMisNo2", u"見積No."},    {"fYY2", u"提出日 年"},   {"fMM2", u"提出日 月"},
        {"fDD2", u"提出日 日"},     {"fTeiCD", u"提出先No."}, {"fGrpCD", u"ｸﾞﾙｰﾌﾟ"},
        {"fTei1", u"名称（上）"},   {"fTei2", u"名称（下）"}, {"fKeiCD", u"敬称"},
        {"fKeisyo", u"敬称"},       {"fTanKu", u"見積単価"},  {"fTRitsu", u"単価率"},
        {"fHasu", u"端数"},         {"fTanCD", u"担当者"},    {"fSyaCD", u"自社名"},
        {"fPHyo", u"印刷表題"},     {"fHyodai", u"表題文字"}, {"fJyuKu", u"受注区分"},
        {"fMemo", u"メモ"},         {"fZSyori", u"消費税"},   {"fZRitsu", u"消費税 率"},
        {"fZHasu", u"消費税 端数"},
    });
    const QString rates = QStringLiteral("ＡＢＣＤＥ");
    for (int n = 1; n <= 5; ++n)
        labels.insert(QStringLiteral("FROUMU%1").arg(n),
                      QStringLiteral("労務単価 ") + rates[n - 1]);
    return labels;
}

// Fields of the code masters, the same in each of them.
const QHash<QString, QString> &masterLabels()
{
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

QString fieldLabel(const QString &table, const QString &field)
{
    const CatalogTable *catalogued = findCatalogTable(table);
    if (!catalogued)
        return {};
    const QString key = field.toUpper();
    if (catalogued->def.fileName.compare(QLatin1StringView("Z9drv.DB"), Qt::CaseInsensitive) == 0) {
        static const QHash<QString, QString> labels = settingsLabels();
        return labels.value(key);
    }
    if (catalogued->def.fileName.compare(QLatin1StringView("Z9kenmei.DB"), Qt::CaseInsensitive)
        == 0) {
        static const QHash<QString, QString> labels = coverLabels();
        return labels.value(key);
    }
    if (catalogued->alias == ZMROTBL7)
        return masterLabels().value(key);
    return {};
}

} // namespace

void installTableVocabulary()
{
    dbvocab::install(
        {[](const QString &table) { return tableMeanings().value(table.toUpper()); }, fieldLabel});
}
