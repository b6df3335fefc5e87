// Line entry typed end to end on a real X display: the program's main window with a new
// estimate, every key and click sent by xdotool as a user's would be. Three item lines at the
// top level, a level row with two lines in its sub-level, a subtotal and a tax line; the
// cover's total must equal the sum computed here from what was typed, and the estimate saved
// and opened again must hold the same lines and totals. Run by line_entry.sh under Xvfb.
#include "app/ZMmain.h"
#include "core/Installation.h"
#include "core/SelKake.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/ZMTblEngine.h"
#include "estimate/EstimateRoads.h"
#include "estimate/ZM50Mis.h"
#include "files/Zmio7.h"
#include "platform/db/Table.h"
#include "platform/sys/AppFolders.h"
#include "platform/ui/Dialogs.h"
#include "tools/ZMHani1.h"

#include "ui_ZM50Mis.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>

namespace {

int failures = 0;

void check(bool ok, const QString &what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.toUtf8().constData());
    if (!ok)
        ++failures;
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs xdotool with the arguments and lets the program handle what it sent.
void xdo(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    while (!p.waitForFinished(10))
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    settle(250);
}

void key(const QString &keys)
{
    xdo(QStringList {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")}
        + keys.split(u' '));
}

void type(const QString &text)
{
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
}

// A click into the cell of the current row of the line grid.
void clickCell(TFrmMis *window, const char *field)
{
    DBGrid *grid = window->LineGrid();
    const int column = grid->Columns().IndexOf(QString::fromLatin1(field));
    int row = grid->currentIndex().row();
    if (row < 0)
        row = 0;
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    const QPoint at = grid->viewport()->mapToGlobal(cell.center());
    xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
         QStringLiteral("click"), QStringLiteral("1")});
}

void itemLine(TFrmMis *window, const char *code, const char *quantity, const char *price)
{
    clickCell(window, "fHinCD");
    type(QString::fromLatin1(code));
    key(QStringLiteral("Tab"));
    clickCell(window, "fMSu");
    type(QString::fromLatin1(quantity));
    key(QStringLiteral("Tab"));
    clickCell(window, "fMTan");
    type(QString::fromLatin1(price));
    key(QStringLiteral("Tab"));
    key(QStringLiteral("Down")); // posts the line and goes on to a new one
}

Fixed total(Table &cover)
{
    cover.Refresh();
    return engine::num(cover.FieldByName("fKin"));
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);

    QTemporaryDir data;
    const InstallFolders folders = InstallFolders::under(data.path());
    InstallForUser(data.path());
    TFrmDbm dbm;
    FrmDbm = &dbm;
    dbm.Session0.AddAlias(ZMROINI7.toString(), {{QStringLiteral("PATH"), folders.work},
                                                {QStringLiteral("JOURNAL"), QStringLiteral("WAL")}});
    dbm.Session1.AddStandardAlias(ZMROTBL7.toString(), folders.masters, QStringLiteral("PARADOX"));
    dbm.Session2.AddStandardAlias(ZMROHIN7.toString(), folders.items, QStringLiteral("PARADOX"));
    dbm.TblDrv.Open();
    dbm.TblHsy.Open();
    {
        Table classes(folders.items, QStringLiteral("Z9HIMST.DB"));
        classes.Open();
        classes.Append();
        classes.FieldByName("fCD").SetAsInteger(12);
        classes.FieldByName("fHinsyu").SetAsInteger(100);
        classes.Post();
        Table items(folders.items, QStringLiteral("Z9HINMEI.DB"));
        items.Open();
        const std::tuple<int, const char *, const char *> rows[]
            = {{12001, "塩ビ管", "ｍ"}, {12002, "継手", "個"}, {12003, "接着剤", "缶"}};
        for (const auto &[code, name, unit] : rows) {
            items.Append();
            items.FieldByName("fCD").SetAsInteger(code);
            items.FieldByName("fMei").SetAsString(QString::fromUtf8(name));
            items.FieldByName("fTani").SetAsString(QString::fromUtf8(unit));
            items.Post();
        }
    }
    ui::ScriptedDialogs dialogs; // the file dialog of the save; any box is recorded

    auto main = std::make_unique<TFrmMain>();
    FrmMain = main.get();
    main->resize(1400, 900);
    main->show();
    main->activateWindow();
    settle(500);
    TFrmMis *window = NewEstimate();
    // The tax is entered as lines (the cover page's own entry is not what is tested here).
    window->TblKen.Edit();
    window->TblKen.FieldByName("fZSyori").SetAsString(QStringLiteral("2"));
    window->TblKen.FieldByName("fZRitsu").SetAsInteger(10);
    window->TblKen.Post();
    window->SubWindow()->showMaximized();
    settle(300);

    key(QStringLiteral("F11")); // 明細
    clickCell(window, "fHinCD");
    key(QStringLiteral("Return")); // edit the first line
    key(QStringLiteral("Home")); // item codes instead of level numbers
    itemLine(window, "12001", "3", "1000");
    itemLine(window, "12002", "2", "250");
    itemLine(window, "12003", "5", "80");

    // A level row: level numbers (Home twice from item codes), its name, posted.
    clickCell(window, "fHinCD");
    key(QStringLiteral("Home Home"));
    type(QStringLiteral("1"));
    key(QStringLiteral("Tab"));
    clickCell(window, "fMei");
    type(QStringLiteral("Sub works"));
    key(QStringLiteral("Tab Down"));
    check(window->ui->LKouNo->text() == u"1", QStringLiteral("the window entered level 1: ") + window->ui->LKouNo->text());

    key(QStringLiteral("Down")); // the sub-level's first line
    itemLine(window, "12002", "4", "250");
    itemLine(window, "12003", "10", "80");
    key(QStringLiteral("Escape"));
    key(QStringLiteral("Left")); // one level up
    check(window->ui->LKouNo->text() == u"0", QStringLiteral("back at the top level"));

    window->TblMei.Last();
    settle(100);
    key(QStringLiteral("Down"));
    clickCell(window, "fHinCD");
    type(QStringLiteral("91001"));
    key(QStringLiteral("Tab Down"));
    clickCell(window, "fHinCD");
    type(QStringLiteral("91002"));
    key(QStringLiteral("Tab Down Escape"));

    // The sum from what was typed: the priced lines, the tax at 10 % on them.
    const qint64 top = 3 * 1000 + 2 * 250 + 5 * 80;
    const qint64 sub = 4 * 250 + 10 * 80;
    const qint64 tax = (top + sub) / 10;
    const Fixed expected = Fixed::fromInt(int(top + sub + tax));
    check(total(window->TblKen) == expected,
          QStringLiteral("cover total %1 = %2").arg(total(window->TblKen).toString(), expected.toString()));
    check(window->TblMei.RecordCount() == 6, QStringLiteral("six lines at the top level: %1").arg(window->TblMei.RecordCount()));
    check(dialogs.boxes.isEmpty(), QStringLiteral("no box: ") + dialogs.boxTexts().join(u'|'));

    // Pictures of the window and of its dialogs for a look (ZM_SHOTS=folder).
    if (const QByteArray shots = qgetenv("ZM_SHOTS"); !shots.isEmpty()) {
        const QString folder = QString::fromLocal8Bit(shots) + u'/';
        main->grab().save(folder + QStringLiteral("line-entry-grid.png"));
        window->TblMei.First();
        TFrSelKake factors(window);
        factors.LoadFactors(100, 0, 12001, &window->TblMei);
        factors.show();
        settle(300);
        factors.grab().save(folder + QStringLiteral("factor-choice.png"));
        factors.close();
        TFrmHani1 range(4, 6, window);
        range.SetMaxLine(6);
        range.show();
        settle(300);
        range.grab().save(folder + QStringLiteral("range-dialog.png"));
        range.close();
    }

    // Saved and opened again.
    const QString path = folders.estimates + QStringLiteral("typed.zk7");
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {path});
    check(window->SaveAs1Click() == TFrmMis::SaveResult::Saved, QStringLiteral("saved"));
    QStringList before;
    {
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        for (lines.First(); !lines.Eof(); lines.Next())
            before << lines.FieldByName("fKouNo").AsString() + u'/' + lines.FieldByName("fGyoNo").AsString()
                    + u'/' + lines.FieldByName("fHinCD").AsString() + u'/' + lines.FieldByName("fKin").AsString();
    }
    window->Modified = false;
    QMdiSubWindow *frame = window->SubWindow();
    frame->close();
    delete frame;
    settle(200);
    TFrmMis *reopened = OpenEstimate(path, 0);
    check(reopened != nullptr, QStringLiteral("opened again"));
    if (reopened) {
        check(total(reopened->TblKen) == expected, QStringLiteral("reopened cover total ") + total(reopened->TblKen).toString());
        QStringList after;
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        for (lines.First(); !lines.Eof(); lines.Next())
            after << lines.FieldByName("fKouNo").AsString() + u'/' + lines.FieldByName("fGyoNo").AsString()
                    + u'/' + lines.FieldByName("fHinCD").AsString() + u'/' + lines.FieldByName("fKin").AsString();
        check(before == after, QStringLiteral("the same lines: ") + after.join(u' '));
        reopened->Modified = false;
    }
    main.reset();
    FrmMain = nullptr;
    FrmDbm = nullptr;
    std::printf("%s\n", failures == 0 ? "PASSED" : "FAILED");
    return failures == 0 ? 0 : 1;
}
