#include "core/TableCatalog.h"

#include <QDateTime>

// Field types as the tables declare them: A n text of n CP932 bytes, S 16-bit, I 32-bit,
// N double, $ money, L logical, Timestamp, Memo and Blob.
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

// prefix + first … prefix + last + suffix, all of one type and size ("fPPat1" … "fPPat10").
QList<FieldDef> numbered(const char *prefix, int first, int last, FieldType type, int size = 0,
                         const char *suffix = "")
{
    QList<FieldDef> out;
    for (int i = first; i <= last; ++i)
        out.append({QString::fromLatin1(prefix) + QString::number(i) + QString::fromLatin1(suffix),
                    type, size, false});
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

QList<CatalogTable> buildCatalog()
{
    QList<CatalogTable> c;
    addWorkTables(c);
    return c;
}

QList<const CatalogTable *> tablesNamed(std::initializer_list<const char *> names)
{
    QList<const CatalogTable *> out;
    for (const char *n : names)
        out.append(findCatalogTable(QString::fromLatin1(n)));
    return out;
}

} // namespace

const QList<CatalogTable> &tableCatalog()
{
    static const QList<CatalogTable> catalog = buildCatalog();
    return catalog;
}

const CatalogTable *findCatalogTable(QStringView fileName)
{
    for (const CatalogTable &t : tableCatalog()) {
        if (QStringView(t.def.fileName).compare(fileName, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

const TableDef &catalogDef(QStringView fileName)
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

QList<const CatalogTable *> tablesOfAlias(QStringView alias)
{
    QList<const CatalogTable *> out;
    for (const CatalogTable &t : tableCatalog()) {
        if (QStringView(t.alias).compare(alias, Qt::CaseInsensitive) == 0)
            out.append(&t);
    }
    return out;
}

int fieldIndex(const TableDef &def, QStringView fieldName)
{
    for (qsizetype i = 0; i < def.fields.size(); ++i) {
        if (QStringView(def.fields[i].name).compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}
