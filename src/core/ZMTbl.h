#pragma once

#include "platform/db/BatchMove.h"
#include "platform/db/DataSource.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"

#include <QObject>
#include <QString>

// The data module: the four database sessions, the three aliases pointed at their folders,
// every table component that more than one window shares, and the estimate engine that
// computes on the work tables of open estimates. One instance, FrmDbm, lives from the
// start of the program to the end of its message loop.
class TFrmDbm : public QObject {
    Q_OBJECT
public:
    explicit TFrmDbm(QObject *parent = nullptr);
    ~TFrmDbm() override;

    // ---- Sessions -------------------------------------------------------------------
    Session Session0 {QStringLiteral("Session0")}; // ZMROINI7: work folder
    Session Session1 {QStringLiteral("Session1")}; // ZMROTBL7: code masters
    Session Session2 {QStringLiteral("Session2")}; // ZMROHIN7: item master in use
    Session Session3 {QStringLiteral("Session3")}; // ZMROHIN7 on the code-master folder,
                                                   // and the temporary ZMROHIN4A

    // ---- Work folder (ZMROINI7, Session0) -------------------------------------------
    Table TblKen;  // Z9KENMEI.DB  estimate covers
    Table TblMei;  // Z9MEISAI.DB  estimate lines
    Table TblMei4; // Z9MEISAI.DB  by MeiIX4 (fMisNo;fKouNo;fGyoKu)
    Table TblKbn;  // Z9KBN.DB     estimate levels
    Table TblMem;  // Z9memo.db    memo pages
    Table TblGrd;  // Z7Grid.DB    line-grid columns
    Table TblWKen; // Z9WKEN.DB    clipboard cover
    Table TblWMei; // Z9WMEI.DB    clipboard lines
    Table TblWKbn; // Z9WKBN.DB    clipboard levels
    Table TblDrv;  // Z9drv.DB     the settings record
    Table TblHik;  // Z9hink.DB    item masters

    // ---- Code masters (ZMROTBL7, Session1) ------------------------------------------
    Table TblTis; // Z8TIS.DB     customers
    Table TblGrp; // Z8GRP.DB     customer groups
    Table TblTnt; // Z6TNT.DB     staff
    Table TblBco; // Z6BCO.DB     remarks
    Table TblMbc; // Z8MBC.DB     line remarks
    Table TblTan; // Z6TANI.DB    units
    Table TblKom; // Z6KOM.DB     construction-item names
    Table TblFuk; // Z9FUK.DB     composite unit-price formulas
    Table TblKis; // Z9KIS.DB     automatically calculated items
    Table TblHsy; // Z7HINCD.DB   item kinds
    Table TblJMe; // Z6JYOMEI.DB  condition names
    Table TblPrh; // Z8PRH.db     line print headers
    Table TblHat; // Z6HAT.db     suppliers
    Table TblSya; // Z8SYA.db     own company

    // ---- Item master in use (ZMROHIN7, Session2) ------------------------------------
    Table TblHme;  // Z9HIMST.DB   item classes
    Table TblHin;  // Z9HINMEI.DB  items
    Table TblHin2; // Z9HINMEI.DB  by ix2 (fHinban)
    Table TblSet;  // Z9HINSET.db  set-item children

    // ---- Data sources and batch move ------------------------------------------------
    DataSource DsrKen;
    DataSource DsrMei;
    DataSource DsrDrv;
    DataSource DsrGid;
    BatchMove BMove1; // into TblWMei

    // The start-up result (StopCode); 0 lets the start go on.
    int Tag = 0;

    // ---- Start-up and shared services -----------------------------------------------
    // The start-up preparation: the start-up checks, the sessions and aliases on the
    // folders of the INI file (taken over from the installation on a first run), the item
    // master in use, the work tables emptied and the backup folder; the result in Tag.
    void DataModuleCreate();
    // Closes the item-master, settings and estimate tables and the sessions 1 to 3.
    void DataModuleDestroy();
    // Closes every table component of session "Session" + n (before its alias moves).
    void CloseSessionTables(int n);
    // Deletes every row of the estimate key from the five work tables.
    void DeleteEstimateRows(const QString &key);
    // AmountRounding and PercentUnitRule from the cover of the key (the settings globals
    // KinHa and TaniPer when it has none); leaves TblKen open.
    void ReadKinHa(const QString &key);

    // Calculation rules of the estimate being worked on (ReadKinHa, SumLevel).
    quint8 AmountRounding = 1;
    quint8 PercentUnitRule = 0;

    // ---- Estimate engine --------------------------------------------------------------

private:
    void setUpComponents();
};

extern TFrmDbm *FrmDbm;
