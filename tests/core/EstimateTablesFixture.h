/*
 * Gives tests an installation with the data module on it and one small estimate to work on. SetUp
 * lets the base class prepare the folders, creates the module and writes the cover, the company it
 * refers to and level 0; tests then add levels and lines through the helpers. The helpers write to
 * the work tables directly, so no total is recalculated on the way.
 */
#pragma once

#include "core/DataModuleFixture.h"
#include "core/Fixed.h"
#include "support/EstimateRows.h"

// An installation with the data module on it and one estimate "FrmMis" in the work tables:
// a cover with an own company, level 0, and helpers that write levels and lines straight into
// the tables.
class EstimateTablesFixture : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        dbm = dataModuleOnInstallation();
        // The amount is simply written here; no line backs it up. fSyaCD 1 points to the company
        // row added below with fCD 1.
        rows().addCover({{"fMisNo2", QStringLiteral("No-123")},
                         {"fPHyo", QStringLiteral("1")},
                         {"fZSyori", QStringLiteral("1")},
                         {"fZRitsu", 10},
                         {"fZHasu", QStringLiteral("1")},
                         {"fKin", 100000.0},
                         {"fHyodai", QStringLiteral("御見積書")},
                         {"fTei1", QStringLiteral("株式会社 山田工務店")},
                         {"fKeisyo", QStringLiteral("御中")},
                         {"fTMei", QStringLiteral("佐藤")},
                         {"fSyaCD", 1},
                         {"fJyo1", QStringLiteral("工事名")},
                         {"fKMei", QStringLiteral("山田邸新築工事")},
                         {"fJyo6", QStringLiteral("支払条件")},
                         {"fHarai", QStringLiteral("月末締め翌月払い")}});
        addRow(folders.masters, QStringLiteral("Z8SYA.db"),
               {{"fCD", 1},
                {"fMei1", QStringLiteral("有限会社 田中建設")},
                {"fMei2", QStringLiteral("本社")},
                {"fYubin", QStringLiteral("100-0001")},
                {"fAdd1", QStringLiteral("東京都千代田区1-1")},
                {"fTel1", QStringLiteral("03-1111-2222")},
                {"fTel2", QStringLiteral("03-1111-3333")}});
        // Level 0 is there from the start, so tests add only the levels below it.
        addLevel(0, 0);
    }

    void TearDown() override
    {
        // The module goes before the base class cleans up, so it is not left working on an
        // installation being taken down.
        dbm.reset();
        DataModuleFixture::TearDown();
    }

    void setCover(const QVariantMap &values) { rows().setCover(values); }

    void addLevel(int level, int parent, const QVariantMap &values = {})
    {
        rows().addLevel(level, parent, values);
    }

    // An item line: quantity × price = amount.
    void addLine(int level, int row, const QString &name, const QString &quantity,
                 const QString &price, const QVariantMap &values = {})
    {
        rows().addItemLine(level, row, name, quantity, price, values);
    }

    // Built anew on each call from the work folder and the key; it holds no state between calls.
    testsupport::EstimateRows rows() const { return {folders.work, key}; }

    // `count` lines of quantity 1 and price 100 in a level.
    void addLines(int level, int count, int firstRow = 1)
    {
        for (int i = 0; i < count; ++i)
            addLine(level, firstRow + i, QStringLiteral("品名%1").arg(i + 1), QStringLiteral("1"),
                    QStringLiteral("100"));
    }

    const QString key = QStringLiteral("FrmMis");
    std::unique_ptr<TFrmDbm> dbm;
};
