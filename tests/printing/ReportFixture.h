#pragma once

#include "core/DataModuleFixture.h"
#include "core/ZMGlobals.h"
#include "platform/print/PrinterList.h"
#include "platform/print/RecordingCanvas.h"
#include "platform/ui/Dialogs.h"
#include "printing/DefaultLayouts.h"
#include "printing/ZMQr0.h"
#include "printing/ZMQr1.h"
#include "printing/ZMQrItem.h"
#include "support/EstimateRows.h"
#include "support/RawRows.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

// An installation with the data module on it and one estimate "FrmMis" in the work tables:
// its cover, levels and lines are written straight into the tables. Layouts are described
// as the default layouts are and written into the case's folder.
class ReportFixture : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        dbm = dataModuleOnInstallation();
        SuSyo = 3;
        TanSyo = 1;
        layouts = testsupport::freshDir(QStringLiteral("layouts")) + u'/';
        rows().addCover({{"fPHyo", QStringLiteral("1")},
                         {"fZSyori", QStringLiteral("1")},
                         {"fZRitsu", 10},
                         {"fZHasu", QStringLiteral("1")},
                         {"fKinHa", 1},
                         {"fHyodai", QStringLiteral("御見積書")}});
    }

    void TearDown() override
    {
        ReleaseTables();
        dbm.reset();
        DataModuleFixture::TearDown();
    }

    void setCover(const QVariantMap &values) { rows().setCover(values); }
    // Cover values no write may store (a damaged file's), put below the table layer.
    void storeCoverBelowRules(const QString &assignments)
    {
        testsupport::storeBelowRules(
            folders.work,
            QStringLiteral("UPDATE \"Z9KENMEI.DB\" SET %1 WHERE fMisNo='%2'")
                .arg(assignments, key));
    }

    void addLevel(int level, int parent, const QVariantMap &values = {})
    {
        rows().addLevel(level, parent, values);
    }

    // An item line: code 1001, quantity × price = amount.
    void addLine(int level, int row, const QString &name, int quantity, int price,
                 const QVariantMap &values = {})
    {
        rows().addItemLine(level, row, name, QString::number(quantity), QString::number(price),
                           values);
    }

    testsupport::EstimateRows rows() const { return {folders.work, key}; }

    // A description of an estimate layout with `rows` rows on every page: band 1 with the
    // title, band 4 captions, the detail columns 026 027 028 029 030, a footer of 032, 033
    // and the page number.
    static QJsonObject estimateLayout(int rows)
    {
        const QByteArray json = R"({
          "kind": "1", "paper": 1,
          "margin": {"left": 150, "top": 100, "right": 100, "bottom": 100},
          "band1": [400, 300], "band4": 80, "rowHeight": 80, "band3": 150,
          "texts": {"carryForward": "次頁へ繰越", "levelTotal": "合計", "broughtForward": "前頁より繰越"},
          "titleSource": "1", "titleText": "内訳",
          "pageNo": {"from": 1, "start": 1, "style": 2},
          "ownDesign": {"band1": true},
          "header": [
            [{"item": 11, "x": 100, "y": 100, "w": 500, "h": 50},
             {"item": 12, "x": 100, "y": 160, "w": 500, "h": 50},
             {"item": 13, "x": 100, "y": 220, "w": 500, "h": 50}],
            [{"item": 0, "x": 100, "y": 20, "w": 500, "h": 50},
             {"item": 35, "x": 100, "y": 100, "w": 800, "h": 50}]
          ],
          "footer": [{"item": 2, "x": 700, "y": 90, "w": 300, "h": 45}],
          "table": {
            "columns": [
              {"caption": "名称", "item": 26, "width": 600},
              {"caption": "数量", "item": 27, "width": 200, "align": "right"},
              {"caption": "単位", "item": 28, "width": 100},
              {"caption": "単価", "item": 29, "width": 250, "align": "right"},
              {"caption": "金額", "item": 30, "width": 300, "align": "right"}
            ],
            "footer": [{"item": 32, "column": 0}, {"item": 33, "column": 4, "align": "right"}]
          }
        })";
        QJsonObject d = QJsonDocument::fromJson(json).object();
        d.insert(QStringLiteral("rows"), QJsonArray {rows, rows});
        return d;
    }

    QString writeLayout(const QString &name, const QJsonObject &description)
    {
        const QString path = layouts + name + QStringLiteral(".rp6");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(BuildLayoutFile(description));
        return path;
    }

    void PrepareTables(int kind, bool onlyPrinted = true)
    {
        hatWasOpen = PrepareEstimateTables(*FrmDbm, key, kind, onlyPrinted);
        prepared = true;
    }
    void ReleaseTables()
    {
        if (prepared && FrmDbm)
            ReleaseEstimateTables(*FrmDbm, hatWasOpen);
        prepared = false;
    }

    // The texts of a recording, page by page: a page begins with the white fill of the
    // whole page.
    static QList<QStringList> pages(const QStringList &log)
    {
        static const QRegularExpression text(QStringLiteral("^text [-0-9]+,[-0-9]+ \"(.*)\" \\["));
        QList<QStringList> out;
        for (const QString &line : log) {
            if (line.startsWith(QLatin1String("fill 0,0,")))
                out.append(QStringList());
            const QRegularExpressionMatch m = text.match(line);
            if (m.hasMatch() && !out.isEmpty())
                out.last().append(m.captured(1));
        }
        return out;
    }

    // Runs a report form to the recording surface instead of the printer.
    template<class Form>
    QList<QStringList> printPages(Form &form)
    {
        print::RecordingCanvas canvas;
        const auto previous = TFrmQr0::setPrintSurface([&] { return &canvas; });
        form.Execute();
        TFrmQr0::setPrintSurface(previous);
        return pages(canvas.log);
    }

    ReportEstimate estimate() const
    {
        ReportEstimate e;
        e.key = key;
        e.caption = QStringLiteral("見積テスト");
        return e;
    }

    const QString key = QStringLiteral("FrmMis");
    std::unique_ptr<TFrmDbm> dbm;
    QString layouts;
    ui::ScriptedDialogs dialogs;
    bool prepared = false;
    bool hatWasOpen = false;
};
