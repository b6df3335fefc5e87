#include "core/ZMTbl.h"

#include "core/TableCatalog.h"

TFrmDbm *FrmDbm = nullptr;

TFrmDbm::TFrmDbm(QObject *parent) : QObject(parent)
{
    setUpComponents();
}

TFrmDbm::~TFrmDbm() = default;

void TFrmDbm::setUpComponents()
{
    struct Component {
        Table &table;
        const char *session;
        QLatin1StringView alias;
        const char *tableName;
        const char *indexName;
    };
    const Component components[] = {
        {TblKen, "Session0", ZMROINI7, "Z9KENMEI.DB", ""},
        {TblMei, "Session0", ZMROINI7, "Z9MEISAI.DB", ""},
        {TblMei4, "Session0", ZMROINI7, "Z9MEISAI.DB", "MeiIX4"},
        {TblKbn, "Session0", ZMROINI7, "Z9KBN.DB", ""},
        {TblMem, "Session0", ZMROINI7, "Z9memo.db", ""},
        {TblGrd, "Session0", ZMROINI7, "Z7Grid.DB", ""},
        {TblWKen, "Session0", ZMROINI7, "Z9WKEN.DB", ""},
        {TblWMei, "Session0", ZMROINI7, "Z9WMEI.DB", ""},
        {TblWKbn, "Session0", ZMROINI7, "Z9WKBN.DB", ""},
        {TblDrv, "Session0", ZMROINI7, "Z9drv.DB", ""},
        {TblHik, "Session0", ZMROINI7, "Z9hink.DB", ""},
        {TblTis, "Session1", ZMROTBL7, "Z8TIS.DB", ""},
        {TblGrp, "Session1", ZMROTBL7, "Z8GRP.DB", ""},
        {TblTnt, "Session1", ZMROTBL7, "Z6TNT.DB", ""},
        {TblBco, "Session1", ZMROTBL7, "Z6BCO.DB", ""},
        {TblMbc, "Session1", ZMROTBL7, "Z8MBC.DB", ""},
        {TblTan, "Session1", ZMROTBL7, "Z6TANI.DB", ""},
        {TblKom, "Session1", ZMROTBL7, "Z6KOM.DB", ""},
        {TblFuk, "Session1", ZMROTBL7, "Z9FUK.DB", ""},
        {TblKis, "Session1", ZMROTBL7, "Z9KIS.DB", ""},
        {TblHsy, "Session1", ZMROTBL7, "Z7HINCD.DB", ""},
        {TblJMe, "Session1", ZMROTBL7, "Z6JYOMEI.DB", ""},
        {TblPrh, "Session1", ZMROTBL7, "Z8PRH.db", ""},
        {TblHat, "Session1", ZMROTBL7, "Z6HAT.db", ""},
        {TblSya, "Session1", ZMROTBL7, "Z8SYA.db", ""},
        {TblHme, "Session2", ZMROHIN7, "Z9HIMST.DB", ""},
        {TblHin, "Session2", ZMROHIN7, "Z9HINMEI.DB", ""},
        {TblHin2, "Session2", ZMROHIN7, "Z9HINMEI.DB", "ix2"},
        {TblSet, "Session2", ZMROHIN7, "Z9HINSET.db", ""},
    };
    for (const Component &c : components) {
        c.table.SetSessionName(QString::fromLatin1(c.session));
        c.table.SetDatabaseName(c.alias.toString());
        c.table.SetTableName(QString::fromLatin1(c.tableName));
        c.table.SetIndexName(QString::fromLatin1(c.indexName));
    }
    TblTis.SetAutoCalcFields(false);

    DsrKen.SetDataSet(&TblKen);
    DsrMei.SetDataSet(&TblMei);
    DsrDrv.SetDataSet(&TblDrv);
    BMove1.Destination = &TblWMei;
}
