#pragma once

#include "XlsReader.h"
#include "core/EstimateTablesFixture.h"
#include "core/ZMTbl.h"
#include "spreadsheet/SheetWriter.h"

// The estimate of EstimateTablesFixture written to a workbook and read back with our own reader.
class SheetFixture : public EstimateTablesFixture {
protected:
    void SetUp() override
    {
        EstimateTablesFixture::SetUp();
        out = testsupport::freshDir(QStringLiteral("sheets"));
    }

    SheetRun run(int layout) const
    {
        SheetRun r;
        r.key = key;
        r.date = QStringLiteral("令和6年4月1日");
        r.options.layout = layout;
        r.fileName = out + QStringLiteral("/estimate%1.xls").arg(layout);
        return r;
    }

    // Writes the workbook and reads it back.
    xlsread::File write(const SheetRun &r)
    {
        WriteEstimateSheets(*FrmDbm, r);
        xlsread::File file = xlsread::readFile(r.fileName);
        EXPECT_TRUE(file.ok()) << file.problems.join(u'\n').toStdString();
        return file;
    }

    // What a cell shows: the value of the merged area it lies in.
    static QString shown(const sheet::Worksheet &ws, const char *cell)
    {
        const sheet::Range at = sheet::Range::parse(QString::fromLatin1(cell));
        const sheet::Range area = ws.mergeAreaOf(at.top, at.left);
        return ws.displayText(area.top, area.left);
    }
    static sheet::CellStyle style(const sheet::Worksheet &ws, const char *cell)
    {
        const sheet::Range at = sheet::Range::parse(QString::fromLatin1(cell));
        const sheet::Cell *x = ws.cell(at.top, at.left);
        return x ? x->style : sheet::CellStyle {};
    }

    QString out;
};
