#include "EstimateFixture.h"

#include "core/controls/SaNumEdit.h"
#include "printing/ZMPg1.h"
#include "tools/MaterialSummary.h"
#include "tools/ui/ZMChart.h"
#include "tools/ui/ZMJyou.h"
#include "tools/ui/ZaiTanHen.h"

#include "support/ModalDialogs.h"

#include "ui_ZM50Mis.h"
#include "ui_ZMJyou.h"
#include "ui_ZaiTanHen.h"

#include <QLabel>
#include <QPieSeries>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

using testsupport::whenShown;

class MaterialSummaryPageTest : public EstimateFixture {
protected:
    // Two lines of the item 12001 (kind 1200) at 100 in levels 0 and 2 (level row quantity
    // 3), a lump sum 90101 (kind 9901) and 12002 at 50.
    TFrmMis *estimate()
    {
        TFrmMis *w = shownNewEstimate();
        addLevel(w, 2, 0);
        const auto line = [&](int level, int row, const char *code, int kind, const char *q,
                              const char *price, const char *unit) {
            addLine(w, level, row,
                    {{"fHinCD", QString::fromLatin1(code)},
                     {"fGyoKu", 0},
                     {"fHinsyu", kind},
                     {"fMei", QStringLiteral("品") + QString::fromLatin1(code)},
                     {"fMSu", QString::fromLatin1(q)},
                     {"fGSu", QString::fromLatin1(q)},
                     {"fTani", QString::fromUtf8(unit)},
                     {"fMTan", QString::fromLatin1(price)},
                     {"fMGen", QStringLiteral("0")}});
        };
        addLine(w, 0, 1,
                {{"fHinCD", QStringLiteral("2")},
                 {"fGyoKu", 0},
                 {"fMei", QStringLiteral("基礎")},
                 {"fMSu", QStringLiteral("3")},
                 {"fGSu", QStringLiteral("3")}});
        line(0, 2, "12001", 1200, "1", "100", "m");
        line(2, 1, "12001", 1200, "2", "100", "m");
        line(0, 3, "12002", 1200, "4", "50", "m");
        line(0, 4, "90101", 9901, "1", "5000", "式");
        w->Recalculate();
        return w;
    }

    static QStringList column(TFrmMis *w, int c)
    {
        QStringList out;
        for (const QStringList &row : w->SummaryRows())
            out << row.value(c);
        return out;
    }

    // F12: the summary page, through the conditions dialog the first time.
    static void openSummary(TFrmMis *w)
    {
        whenShown<TFrmJyou>([](TFrmJyou *conditions) { conditions->ui->Button1->click(); });
        w->Item("K5")->trigger();
    }

    // Keeps a picture of the widget when ZM_SHOTS names a folder.
    static void shot(QWidget *widget, const char *name)
    {
        if (const QString keep = qEnvironmentVariable("ZM_SHOTS"); !keep.isEmpty())
            widget->grab().save(keep + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
    }

    QString lineText(TFrmMis *w, int level, int row, const char *field) const
    {
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        return lines.FindKey({w->Key(), level, row}) ? lines.FieldByName(field).AsString()
                                                     : QStringLiteral("<none>");
    }
};

TEST_F(MaterialSummaryPageTest, F12SummarisesTheEstimateInEachLayout)
{
    TFrmMis *w = estimate();
    EXPECT_TRUE(w->Item("K5")->isEnabled());
    EXPECT_EQ(w->Item("K5")->shortcut(), QKeySequence(QStringLiteral("F12")));
    openSummary(w);
    ASSERT_EQ(w->ui->PgcMis->currentWidget(), w->ui->Tbs4);
    EXPECT_EQ(
        column(w, summary::Code),
        (QStringList {"1200", "12001", "12002", "", "", "9900", "9901", "90101", "", "", ""}));
    // 1 + 2 × 3 of 12001, priced once from the sum.
    EXPECT_EQ(w->SummaryRows()[1][summary::Quantity], QStringLiteral("7"));
    EXPECT_EQ(w->SummaryRows()[1][summary::Amount], QStringLiteral("700"));
    EXPECT_EQ(w->ui->LKouNo2->text(), QStringLiteral("0"));
    EXPECT_EQ(w->ui->LKin2->text(), QStringLiteral("5,900"));
    EXPECT_EQ(w->MaterialSummaryTotals.mid(0, 3), (QStringList {"900", "0", "900"}));
    // A five-digit item code fits its column.
    EXPECT_GT(w->ui->StrGrd1->columnWidth(summary::Code),
              w->ui->StrGrd1->fontMetrics().horizontalAdvance(QStringLiteral("12001")) + 4);
    w->SubWindow()->resize(1100, 500);
    shot(w->SubWindow(), "summary");

    w->ui->BtnHinsyu->click();
    // 1200, the material subtotal, 9900, the category, the cost total and the total.
    EXPECT_EQ(w->SummaryRows().size(), 6u);
    EXPECT_EQ(w->ui->StrGrd1->property("Tag").toInt(), 1);
    // Back on the page later, the summary is shown again by kind, without the dialog.
    w->Item("K2")->trigger();
    w->Item("K5")->trigger();
    EXPECT_EQ(w->SummaryRows().size(), 6u);
    w->ui->BtnHinDai->click();
    EXPECT_EQ(w->SummaryMode, 2);
    w->ui->BtnMeisai->click();
    EXPECT_EQ(w->SummaryRows().size(), 11u);

    // 集計開始 cancelled changes nothing.
    whenShown<TFrmJyou>([](TFrmJyou *conditions) { conditions->ui->Button2->click(); });
    w->ui->BtnSyukei->click();
    EXPECT_EQ(w->SummaryRows().size(), 11u);
}

// A row's new name and price reach every line it stands for, in every level; the estimate is
// recalculated and 元に戻す brings the lines back. A lump-sum row offers no change.
TEST_F(MaterialSummaryPageTest, TheItemChangeRewritesTheLinesAndCanBeUndone)
{
    TFrmMis *w = estimate();
    openSummary(w);
    QTableWidget *grid = w->ui->StrGrd1;
    grid->setCurrentCell(7, 0); // the lump sum 90101
    EXPECT_FALSE(w->ui->BtnTan1->isEnabled());
    grid->setCurrentCell(1, 0); // 12001
    ASSERT_TRUE(w->ui->BtnTan1->isEnabled());
    openMenu(w, "K1");
    EXPECT_TRUE(w->Item("MnZaiTan")->isEnabled());

    whenShown<TFrZaiTan1>([](TFrZaiTan1 *dialog) {
        EXPECT_EQ(dialog->ui->EdCD1->GetText(), QStringLiteral("12001"));
        EXPECT_EQ(dialog->ui->EdOldTan->GetText(), QStringLiteral("100"));
        shot(dialog, "itemchange");
        dialog->ui->EdName2->setText(QStringLiteral("新品名"));
        dialog->ui->EdNewTan->SetText(QStringLiteral("120"));
        dialog->ui->Button1->click();
    });
    w->ui->BtnTan1->click();
    for (auto [level, row] : {std::pair {0, 2}, {2, 1}}) {
        EXPECT_EQ(lineText(w, level, row, "fMTan"), QStringLiteral("120"));
        EXPECT_EQ(lineText(w, level, row, "fMei"), QStringLiteral("新品名"));
    }
    EXPECT_EQ(lineText(w, 0, 3, "fMTan"), QStringLiteral("50"));
    EXPECT_EQ(lineText(w, 0, 2, "fKin"), QStringLiteral("120")); // recalculated
    EXPECT_EQ(w->SummaryRows()[1][summary::Amount], QStringLiteral("840"));

    ASSERT_TRUE(UndoAvailable);
    chooseItem(w, "Undo1");
    EXPECT_EQ(lineText(w, 2, 1, "fMTan"), QStringLiteral("100"));
    EXPECT_EQ(lineText(w, 2, 1, "fMei"), QStringLiteral("品12001"));
}

// ｸﾞﾗﾌ... charts the summary shown; without one it says so.
TEST_F(MaterialSummaryPageTest, TheChartOfTheSummary)
{
    TFrmMis *w = estimate();
    whenShown<TFrmJyou>([](TFrmJyou *conditions) { conditions->ui->Button2->click(); });
    w->Item("K5")->trigger();
    w->ui->Button1->click();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(
        dialogs.boxes[0].text,
        QStringLiteral("\r\n材料集計の明細が１件もありません。ｸﾞﾗﾌを表示するには、材料集計を行"
                       "ってください。"));

    w->ui->BtnMeisai->click();
    int slices = 0;
    whenShown<TFrmChr>([&slices](TFrmChr *chart) {
        slices = chart->Series1->count();
        chart->resize(760, 538);
        shot(chart, "chart");
        chart->reject();
    });
    w->ui->Button1->click();
    EXPECT_EQ(slices, 2); // the major kind 12 and the category of the lump sum
}

// The summary page prints its summary: on a page that shows none yet (its conditions were
// cancelled), one Ctrl+P or one click on 印刷... asks the conditions, makes the summary and
// opens the print dialog on it; the conditions cancelled again, nothing opens.
TEST_F(MaterialSummaryPageTest, PrintingAPageWithoutItsSummaryMakesItFirst)
{
    TFrmMis *w = estimate();
    whenShown<TFrmJyou>([](TFrmJyou *conditions) { conditions->ui->Button2->click(); });
    w->Item("K5")->trigger();
    ASSERT_EQ(w->ui->PgcMis->currentWidget(), w->ui->Tbs4);
    ASSERT_EQ(column(w, summary::Code).join(QString()), QString()); // no summary shown

    const std::function<void()> roads[] = {
        [w] { QTest::keyClick(w->ui->StrGrd1, Qt::Key_P, Qt::ControlModifier); },
        [w] { w->ui->BtnPrt1->click(); },
    };
    for (bool answered : {false, true}) {
        for (const auto &road : roads) {
            SCOPED_TRACE(answered);
            if (answered)
                w->ui->StrGrd1->clearContents(); // the page shows no summary again
            QStringList shown;
            QChar kind;
            int summaryRows = 0;
            QTimer dialogs;
            QObject::connect(&dialogs, &QTimer::timeout, [&] {
                QWidget *dialog = QApplication::activeModalWidget();
                if (auto *conditions = qobject_cast<TFrmJyou *>(dialog)) {
                    shown << QStringLiteral("conditions");
                    (answered ? conditions->ui->Button1 : conditions->ui->Button2)->click();
                } else if (auto *print = qobject_cast<TFrmPg1 *>(dialog)) {
                    shown << QStringLiteral("print");
                    kind = print->PrintKind;
                    summaryRows = int(w->SummaryRows().size());
                    print->reject();
                }
            });
            dialogs.start(10);
            // Back from the dialogs, the main window is active again, as the window manager
            // leaves it.
            QApplication::setActiveWindow(main.get());
            road();
            dialogs.stop();
            if (answered) {
                EXPECT_EQ(shown, (QStringList {"conditions", "print"}));
                EXPECT_EQ(kind, u'2');
                EXPECT_EQ(summaryRows, 11);
            } else {
                EXPECT_EQ(shown, QStringList {"conditions"});
            }
        }
    }
}

} // namespace
