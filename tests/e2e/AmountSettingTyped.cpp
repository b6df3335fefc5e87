// 金額設定 and 金額表示 typed end to end on a real X display: the estimate window's menu opened
// with its keys, the target and an exclusion typed into the dialog, OK taken with Enter; the
// cover must meet the target (a remainder line absorbs the rounding), the excluded line keep
// its price, and the undo key take it all back. Then 試算 clicked: Escape in the preview (the
// focus in its grid) leaves everything as it was, 確定 gives what OK gave. The amount display
// opens from the same menu.
#include "EstimateRows.h"
#include "TypedRun.h"

#include "app/ZMmain.h"
#include "core/FieldNumbers.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "estimate/EstimateRoads.h"
#include "estimate/KinSet.h"
#include "estimate/ZM50Mis.h"
#include "platform/db/Table.h"
#include "platform/ui/DbGrid.h"
#include "tools/ui/ZMKin.h"

#include "ui_KinSet.h"
#include "ui_ZMKin.h"

#include <QApplication>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>

namespace {

using namespace typed;

// An item line: kind, quantity, price (its cost half the price), name.
void addItem(const testsupport::EstimateRows &estimateRows, int level, int row, const char *code,
             int kind, const char *quantity, int price, const char *name)
{
    estimateRows.addLine(level, row, QString::fromLatin1(code),
                         {{"fHinsyu", kind},
                          {"fMSu", QString::fromLatin1(quantity)},
                          {"fGSu", QString::fromLatin1(quantity)},
                          {"fMTan", QString::number(price)},
                          {"fMGen", QString::number(price / 2)},
                          {"fTani", QStringLiteral("個")},
                          {"fMei", QString::fromUtf8(name)}});
}

Fixed coverTotal(TFrmMis *window)
{
    window->Document().TblKen.Refresh();
    return engine::num(window->Document().TblKen.FieldByName("fKin"));
}

// The price of a line of the level.
QString priceOf(const QString &folder, const QString &key, int level, int row)
{
    Table lines(folder, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    return lines.FindKey({key, level, row}) ? engine::num(lines.FieldByName("fMTan")).toString()
                                            : QStringLiteral("<none>");
}

// Every line's price and amount and the cover's totals.
QStringList figures(const QString &folder, const QString &key)
{
    QStringList out;
    Table lines(folder, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    lines.SetRange({key}, {key});
    for (lines.First(); !lines.Eof(); lines.Next()) {
        out << QStringLiteral("%1.%2: %3 %4")
                   .arg(lines.FieldByName("fKouNo").AsInteger())
                   .arg(lines.FieldByName("fGyoNo").AsInteger())
                   .arg(engine::num(lines.FieldByName("fMTan")).toString(),
                        engine::num(lines.FieldByName("fKin")).toString());
    }
    Table covers(folder, QStringLiteral("Z9KENMEI.DB"));
    covers.Open();
    if (covers.FindKey({key})) {
        for (const char *field : {"fKin", "fZai", "fGenka"})
            out << QString::fromLatin1(field) + u'='
                    + engine::num(covers.FieldByName(field)).toString();
    }
    return out;
}

// The rows of the key in the table.
int rowsOf(const QString &folder, const char *table, const QString &key)
{
    Table rows(folder, QString::fromLatin1(table));
    rows.Open();
    rows.SetRange({key}, {key});
    int n = 0;
    for (rows.First(); !rows.Eof(); rows.Next())
        ++n;
    return n;
}

// A click in the middle of a button.
void clickButton(QWidget *button)
{
    clickAt(button->mapToGlobal(button->rect().center()));
}

// The keys of a number, one by one.
QString digits(const char *number)
{
    QStringList keys;
    for (const char *c = number; *c; ++c)
        keys << QString(QChar::fromLatin1(*c));
    return keys.join(u' ');
}

QString tabs(int n)
{
    return QStringList(n, QStringLiteral("Tab")).join(u' ');
}

} // namespace

int main(int argc, char **argv)
{
    Home home;
    QApplication app(argc, argv);
    Program program;
    const QString &work = program.folders.work;
    TFrmDbm &dbm = program.dbm;
    ui::ScriptedDialogs &dialogs = program.dialogs;

    step(QStringLiteral("an estimate of two levels with a remainder item"));
    TFrmMis *window = NewEstimate(*FrmDbm);
    const QString estimate = window->Key();
    // Level 0: an item and the row of level 1; level 1: two items and the remainder item.
    const testsupport::EstimateRows estimateRows(work, estimate);
    estimateRows.addLevel(1, 0);
    addItem(estimateRows, 0, 1, "1001", 100, "2", 1234, "化粧合板");
    estimateRows.addLine(0, 2, QStringLiteral("1"),
                         {{"fMSu", QStringLiteral("1")},
                          {"fGSu", QStringLiteral("1")},
                          {"fMei", QStringLiteral("A工事")}});
    addItem(estimateRows, 1, 1, "1002", 300, "10", 12345, "軽量鉄骨下地");
    addItem(estimateRows, 1, 2, "9001", 900, "1", 100, "端数調整");
    addItem(estimateRows, 1, 3, "5003", 100, "3", 980, "石膏ボード");
    dbm.TblDrv.Edit();
    dbm.TblDrv.FieldByName("fHaHin").SetAsInteger(900);
    dbm.TblDrv.FieldByName("fHaHinCD").SetAsInteger(9001);
    dbm.TblDrv.Post();
    dbm.RecalcLevel(estimate, 0, 1, 0);
    window->Document().TblKen.Refresh();
    window->Document().TblKbn.Refresh();
    window->SubWindow()->showMaximized();
    settle(300);
    key(QStringLiteral("F11")); // 明細
    window->FillTree();
    window->ShowLevel(0);
    settle(300);
    const Fixed before = coverTotal(window);
    check(before == Fixed::fromInt(2 * 1234 + 10 * 12345 + 100 + 3 * 980),
          QStringLiteral("start: cover ") + before.toString());

    step(QStringLiteral("金額設定: a target and an exclusion typed, OK with Enter"));
    QString shown;
    whenModal("TFrmKin", [&shown](QWidget *dialog) {
        auto *kin = static_cast<TFrmKin *>(dialog);
        shown = kin->ui->Edit1->text();
        // Combo1 has the focus: the target, then ComboT3 to hundreds, then the first pair.
        answerWithKeys(dialog,
                       QStringLiteral("Tab ") + digits("150000") + QStringLiteral(" ") + tabs(3)
                           + QStringLiteral(" Home Down Down Down ") + tabs(5)
                           + QStringLiteral(" 1 0 0 Tab 5 0 0 3"));
        check(kin->ui->ComboT3->currentIndex() == 3,
              QStringLiteral("ComboT3: ") + kin->ui->ComboT3->currentText());
        check(kin->ui->EdHinCD1->text() == u"5003",
              QStringLiteral("the pair typed: ") + kin->ui->EdHsyCD1->text() + u','
                  + kin->ui->EdHinCD1->text());
        answerWithKeys(dialog, QStringLiteral("Return"), QStringLiteral("amount-setting-typed"));
    });
    clickCell(window->LineGrid(), 0, QStringLiteral("fGyoNo"));
    key(QStringLiteral("alt+m s"));
    check(modalAnswered(), QStringLiteral("the dialog opened from the menu"));
    check(shown == u"128,958", QStringLiteral("the current total shown: ") + shown);
    check(coverTotal(window) == Fixed::fromInt(150000),
          QStringLiteral("the cover meets the target: ") + coverTotal(window).toString());
    check(priceOf(work, estimate, 0, 1) == u"1400",
          QStringLiteral("rounded to hundreds: ") + priceOf(work, estimate, 0, 1));
    check(priceOf(work, estimate, 1, 3) == u"980",
          QStringLiteral("the excluded line: ") + priceOf(work, estimate, 1, 3));
    check(window->Document().IsModified(), QStringLiteral("the estimate is modified"));
    const QStringList afterOk = figures(work, estimate);

    step(QStringLiteral("undo"));
    clickCell(window->LineGrid(), 0, QStringLiteral("fGyoNo"));
    key(QStringLiteral("ctrl+z"));
    check(coverTotal(window) == before,
          QStringLiteral("undone: cover ") + coverTotal(window).toString());
    check(priceOf(work, estimate, 0, 1) == u"1234",
          QStringLiteral("the price back: ") + priceOf(work, estimate, 0, 1));

    // The trial: the target typed again (the bands and the exclusion pair are kept), 試算
    // clicked; the preview opens over the dialog and Escape closes it like キャンセル.
    const auto trial = [&](std::function<void(QWidget *)> inPreview) {
        whenModal("TFrmKin", [inPreview](QWidget *dialog) {
            auto *kin = static_cast<TFrmKin *>(dialog);
            answerWithKeys(dialog, QStringLiteral("Tab ") + digits("150000"));
            check(kin->ui->EdHinCD1->text() == u"5003" && kin->ui->ComboT3->currentIndex() == 3,
                  QStringLiteral("the choices kept: ") + kin->ui->EdHinCD1->text());
            whenModal("TFrSisan", inPreview);
            clickButton(kin->ui->BtCalc);
            check(modalAnswered(), QStringLiteral("the preview opened from 試算"));
            if (kin->isVisible())
                answerWithKeys(dialog, QStringLiteral("Escape"));
        });
        clickCell(window->LineGrid(), 0, QStringLiteral("fGyoNo"));
        key(QStringLiteral("alt+m s"));
        check(modalAnswered(), QStringLiteral("the dialog opened from the menu"));
    };
    const auto noScratchRows = [&work] {
        int rows = 0;
        for (const char *table :
             {"Z9KENMEI.DB", "Z9KBN.DB", "Z9MEISAI.DB", "Z9memo.db", "Z7Grid.DB"})
            rows += rowsOf(work, table, QStringLiteral("FrmMis_zzz"));
        return rows == 0;
    };

    step(QStringLiteral("試算, then Escape in the preview"));
    window->Document().ForgetChanges();
    UndoAvailable = false;
    const QStringList beforeTrial = figures(work, estimate);
    bool previewClosed = false;
    trial([&previewClosed](QWidget *preview) {
        // The focus in the grid of lines, where Escape would cancel an edit.
        auto *grid = preview->findChild<DBGrid *>(QStringLiteral("MeiGrd1"));
        settle(200);
        shot(preview, QStringLiteral("amount-preview-typed"));
        clickCell(grid, 0, QStringLiteral("fMei"));
        check(grid->hasFocus(), QStringLiteral("the grid has the focus"));
        key(QStringLiteral("Escape"));
        previewClosed = waitFor([preview] { return !preview->isVisible(); }, 3000,
                                QStringLiteral("the preview to close on Escape"));
    });
    check(previewClosed, QStringLiteral("Escape closed the preview"));
    check(figures(work, estimate) == beforeTrial && coverTotal(window) == before,
          QStringLiteral("the estimate unchanged: cover ") + coverTotal(window).toString());
    check(!window->Document().IsModified() && !UndoAvailable,
          QStringLiteral("neither modified nor an undo step"));
    check(noScratchRows(), QStringLiteral("no rows of the scratch copy left"));

    step(QStringLiteral("試算, then 確定"));
    trial([](QWidget *preview) {
        settle(200);
        shot(preview, QStringLiteral("amount-preview-confirm"));
        clickButton(preview->findChild<QPushButton *>(QStringLiteral("Button1")));
    });
    check(figures(work, estimate) == afterOk,
          QStringLiteral("the same as OK: ") + figures(work, estimate).join(u", "));
    check(window->Document().IsModified() && UndoAvailable,
          QStringLiteral("modified, with an undo step"));
    check(noScratchRows(), QStringLiteral("no rows of the scratch copy left"));

    step(QStringLiteral("金額表示 from the menu"));
    int rows = 0;
    whenModal("TFrmKinH", [&rows](QWidget *dialog) {
        rows = static_cast<TFrmKinH *>(dialog)->ui->StrKinH->rowCount();
        answerWithKeys(dialog, QStringLiteral("Escape"), QStringLiteral("amount-display-typed"));
    });
    clickCell(window->LineGrid(), 0, QStringLiteral("fGyoNo"));
    key(QStringLiteral("alt+m k"));
    check(modalAnswered() && rows == 19, QStringLiteral("the display's rows: %1").arg(rows));
    check(dialogs.boxes.isEmpty(), QStringLiteral("no box: ") + dialogs.boxTexts().join(u'|'));

    window->Document().ForgetChanges();
    return finish();
}
