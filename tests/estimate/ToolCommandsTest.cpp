/*
 * Drives the estimate window's bulk conversions, sort, supplier entry, calculators and item
 * registration through their real menu items and dialogs, then checks what reached the database
 * tables. A test builds a small estimate, arms a handler for the modal dialog, triggers the
 * command and then looks at the stored rows, the totals, the message boxes and the undo. The
 * handler has to be armed before the trigger, because the dialog is filled in and closed while the
 * trigger is still running. Where one dialog leads to another, the first handler arms the second.
 * Tests share the window-building helpers, the global undo flag and the list of recorded message
 * boxes, which loops clear before each case.
 */
#include "LineFixture.h"

#include "core/FieldRules.h"
#include "core/ZMGlobals.h"
#include "estimate/Saikeisan.h"
#include "files/Zmio7.h"
#include "platform/db/Query.h"
#include "platform/ui/DbGrid.h"
#include "tools/ui/GyoSel1.h"
#include "tools/ui/HatEdit.h"
#include "tools/ui/ZMHani1.h"
#include "tools/ui/ZMKei.h"
#include "tools/ui/ZMSort1.h"
#include "tools/ui/ZMTanHen.h"

#include "ui_GyoSel1.h"
#include "ui_HatEdit.h"
#include "ui_ZMHani1.h"
#include "ui_ZMKei1.h"
#include "ui_ZMKei2.h"
#include "ui_ZMKei3.h"
#include "ui_ZMRoum1.h"
#include "ui_ZMSort1.h"
#include "ui_ZMTanHen.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <tuple>

namespace {

// Runs `act` on the modal dialog of type T as soon as one shows (also after another modal
// dialog closed first).
template<class T>
void whenNextShown(std::function<void(T *)> act)
{
    // A zero-interval timer fires on each pass of the event loop, including the nested loop of a
    // modal dialog, so it keeps looking until the active modal widget is a T. A modal dialog of
    // another type, such as the range dialog still closing, fails the cast and is simply passed
    // over.
    auto *timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stop before calling act: act may click a button that runs another event loop, and a
            // timer still running there would call act a second time on the same dialog. The timer
            // is deleted later, not at once, because the lambda being executed belongs to its
            // connection.
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

// Gives the tests one standard estimate plus readers that go to the tables on disk instead of the
// window's own datasets. That separation matters: a value seen through field or rowsStored has
// been written, while one seen through the window's TblMei may still be an edit that was not
// posted.
class ToolCommandsTest : public LineFixture {
protected:
    // An estimate with item lines of prices 1234, 500 and 2000 (quantity 2) under the root,
    // a level row to level 1 with one line, every total computed.
    TFrmMis *estimate()
    {
        TFrmMis *w = NewEstimate(*FrmDbm);
        addLevel(w, 1, 0);
        // Adds a line with default values that a test can rely on: quantity 2 for both estimate
        // and cost, cost price 100, class 100. Entries in more are written over these defaults, so
        // the 500 line ends up with class 0 instead of 100.
        const auto item = [&](int level, int row, const char *price, const QVariantMap &more) {
            QVariantMap values {{"fMSu", QStringLiteral("2")},
                                {"fGSu", QStringLiteral("2")},
                                {"fMTan", QString::fromLatin1(price)},
                                {"fMGen", QStringLiteral("100")},
                                {"fHinsyu", 100},
                                {"fSHin", 1001}};
            for (auto it = more.begin(); it != more.end(); ++it)
                values[it.key()] = it.value();
            line(w, level, row, "1001", values);
        };
        // The only line with a factor. The odd price and the four-decimal factor are useful
        // because rounding shows on them: 1234 cut to hundreds is 1200, and half of 0.1235 is
        // 0.06175.
        item(0, 1, "1234", {{"fKake", 0.1235}});
        item(0, 2, "500", {{"fHinsyu", 0}});
        // The row standing for level 1, with quantity 1, so its amount is the level's own: 300 × 2
        // = 600, and its cost 100 × 2 = 200. Tools that rewrite item lines are expected to leave
        // this row alone.
        line(w, 0, 3, "1", {{"fMSu", QStringLiteral("1")}, {"fGSu", QStringLiteral("1")}});
        item(0, 4, "2000", {});
        item(1, 1, "300", {});
        w->Recalculate();
        showLines(w, 0);
        // Building the estimate may have touched the flag, so it is reset here. A test that later
        // finds it true knows that the command it ran made the undo.
        UndoAvailable = false;
        return w;
    }

    QString field(TFrmMis *w, int level, int row, const char *name) const
    {
        // Opens its own Table each time, so the value comes from storage and not from the window's
        // current record or a pending edit. A missing row gives "<no row>", which keeps it apart
        // from a row whose field is empty; the merge test relies on this to see that a line is
        // gone.
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        return lines.FindKey({w->Key(), level, row}) ? lines.FieldByName(name).AsString()
                                                     : QStringLiteral("<no row>");
    }

    // Every stored value of the estimate's lines and levels and of the cover's fields named (all
    // when none are), a row a line by rowid.
    std::string rowsStored(TFrmMis *w, const QStringList &coverFields = {}) const
    {
        QStringList rows;
        for (const char *table : {"Z9KENMEI.DB", "Z9MEISAI.DB", "Z9KBN.DB"}) {
            Query q;
            q.SetDatabaseName(folders.work);
            // rowid is selected and used for the order, so two results are equal only if the same
            // records hold the same values. A row deleted and inserted again under another rowid
            // would show as a difference even with equal contents.
            q.SetSQL(QStringLiteral("SELECT rowid, * FROM \"%1\" WHERE fMisNo=:k ORDER BY rowid")
                         .arg(QLatin1String(table)));
            q.ParamByName(QStringLiteral("k")).SetValue(w->Key());
            q.Open();
            const bool cover = QLatin1String(table) == QLatin1String("Z9KENMEI.DB");
            for (; !q.Eof(); q.Next()) {
                QStringList values {QLatin1String(table)};
                for (int i = 0; i < q.FieldCount(); ++i) {
                    const QString name = q.Fields(i).FieldName();
                    // The filter applies to the cover table only; lines and levels are always
                    // taken whole. With a filter given, cover fields such as the name drop out, so
                    // a test can change them between two snapshots and still compare the rest.
                    if (!cover || coverFields.isEmpty() || coverFields.contains(name))
                        values << name + QStringLiteral("='") + q.Fields(i).AsString() + u'\'';
                }
                rows << values.join(u' ');
            }
        }
        return rows.join(u'\n').toStdString();
    }

    // The cover's amount as the tools left it equals what a full recalculation gives.
    void expectTotalsAsRecalculated(TFrmMis *w)
    {
        // The amount and cost are read before RecalcLevel runs, as it computes the same totals
        // afresh. The Refresh on both sides is needed because the window's cover record may be
        // older than what the tool or the recalculation stored. A tool that adjusts totals by
        // differences and drifts from a full computation fails here.
        w->Document().TblKen.Refresh();
        const QString left = w->Document().TblKen.FieldByName("fKin").AsString();
        const double cost = w->Document().TblKen.FieldByName("fGenka").AsFloat();
        FrmDbm->RecalcLevel(w->Key(), 0, 1, 0);
        w->Document().TblKen.Refresh();
        EXPECT_EQ(left, w->Document().TblKen.FieldByName("fKin").AsString());
        EXPECT_EQ(cost, w->Document().TblKen.FieldByName("fGenka").AsFloat());
    }

    // ｿｰﾄ from the menu over the lines first to last, with or without 数量を集計する.
    static void sortFromMenu(TFrmMis *w, const char *first, const char *last, bool merge)
    {
        // The range dialog comes first and the sort dialog only after it is accepted, so the
        // second handler is armed inside the first, after the click. The arguments are captured by
        // value since the inner handler runs after the outer one has returned; first and last must
        // point to text that lives through the trigger, such as literals.
        whenShown<TFrmHani1>([first, last, merge](TFrmHani1 *range) {
            range->ui->Edit1->setText(QString::fromLatin1(first));
            range->ui->Edit2->setText(QString::fromLatin1(last));
            range->ui->Button1->click();
            whenNextShown<TFrmSort1>([merge](TFrmSort1 *sort) {
                sort->ui->CBox1->setChecked(merge);
                sort->ui->Button1->click();
            });
        });
        w->Item("SMnSort1")->trigger();
    }

    // Handlers attached and controls enabled again after a tool.
    static void expectWindowRestored(TFrmMis *w)
    {
        EXPECT_TRUE(bool(w->Document().TblMei.BeforePost));
        EXPECT_TRUE(bool(w->Document().TblMei.AfterPost));
        EXPECT_FALSE(w->Document().TblMei.ControlsDisabled());
    }
};

// ---- Bulk conversions ------------------------------------------------------------------------

TEST_F(ToolCommandsTest, PriceConversionRunsFromItsMenuItemAndCanBeUndone)
{
    TFrmMis *w = estimate();
    whenShown<TFrmTan1>([](TFrmTan1 *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("単価一括変換"));
        EXPECT_EQ(dialog->ui->Combo1->itemText(2), QStringLiteral("ﾏｽﾀｰ単価"));
        // Only the digits are entered, leaving the percentage as the dialog offers it. Two digits
        // bring 1234 to 1200, while 500 and 2000 are already whole hundreds and stay as they are.
        dialog->ui->Edit4->setText(QStringLiteral("2"));
        dialog->ui->Button2->click();
    });
    w->Item("MnTanHen")->trigger();
    EXPECT_EQ(field(w, 0, 1, "fMTan"), QStringLiteral("1200"));
    EXPECT_EQ(field(w, 0, 2, "fMTan"), QStringLiteral("500"));
    EXPECT_EQ(field(w, 0, 4, "fMTan"), QStringLiteral("2000"));
    EXPECT_EQ(field(w, 1, 1, "fMTan"), QStringLiteral("300")); // another level
    EXPECT_EQ(w->Document().TblMei.FieldByName("fKin").AsString().isEmpty(), false);
    EXPECT_TRUE(UndoAvailable);
    expectTotalsAsRecalculated(w);
    expectWindowRestored(w);
    // Undo is chosen after the totals check, which recalculates the cover itself, so this also
    // shows that such a recalculation does not use up the tool's undo.
    chooseItem(w, "Undo1");
    EXPECT_EQ(field(w, 0, 1, "fMTan"), QStringLiteral("1234"));
}

// The grid reads a level shown, and the lines a tool rewrote, once each (one reset), and then
// shows the rows as stored.
TEST_F(ToolCommandsTest, ALevelShownAndAToolRunResetTheGridOnce)
{
    TFrmMis *w = estimate();
    DBGrid *grid = w->ui->DBGrd1;
    // Counts the model's full resets. A second reset for one action would mean that the grid read
    // the same lines twice; none would leave it showing the old rows.
    QSignalSpy resets(grid->gridModel(), &QAbstractItemModel::modelReset);
    for (const int level : {1, 0}) {
        resets.clear();
        w->ShowLevel(level);
        EXPECT_EQ(resets.count(), 1) << "level " << level;
        EXPECT_EQ(grid->gridModel()->rowCount(), w->Document().TblMei.RecordCount())
            << "level " << level;
    }
    resets.clear();
    whenShown<TFrmTan1>([](TFrmTan1 *dialog) {
        dialog->ui->Edit4->setText(QStringLiteral("2"));
        dialog->ui->Button2->click();
    });
    w->Item("MnTanHen")->trigger();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(grid->gridModel()->rowCount(), w->Document().TblMei.RecordCount());
    const int price = grid->Columns().IndexOf(QStringLiteral("fMTan"));
    // IndexOf can come back negative when the column is absent, and the model index built from it
    // would give an empty text; stopping here names the real cause.
    ASSERT_GE(price, 0);
    // The grid may group thousands, so the commas are taken out before comparing: both "1,200" and
    // "1200" pass.
    EXPECT_EQ(grid->gridModel()->index(0, price).data().toString().remove(u','),
              QStringLiteral("1200"));
    expectWindowRestored(w);
}

// With a backup folder set, the run leaves the backup for the user's pause, as a posted line
// does; once the pause is over the backup is the estimate as it stands after the run, whole
// and in place.
TEST_F(ToolCommandsTest, AConversionIsBackedUpOnceTheUserPauses)
{
    TFrmMis *w = estimate();
    // The trailing slash belongs to the setting: the backup's path is made by plain concatenation
    // of the folder, "~=", the document's backup name and ".zk7".
    BackupDir = testsupport::freshDir(QStringLiteral("backup")) + u'/';
    const QString backup
        = BackupDir + QStringLiteral("~=") + w->Document().BackupName() + QStringLiteral(".zk7");
    // Shortens the pause after which the backup starts, so that the test does not wait for the
    // normal one. It still leaves the backup to the event loop: right after the trigger it must be
    // pending with no file yet.
    EstimateDocument::Seam.backupDelayMs = 50;
    whenShown<TFrmTan1>([](TFrmTan1 *dialog) {
        dialog->ui->Edit4->setText(QStringLiteral("2"));
        dialog->ui->Button2->click();
    });
    w->Item("MnTanHen")->trigger();
    EXPECT_TRUE(w->Document().BackupPending());
    EXPECT_FALSE(QFile::exists(backup));
    // The wait keeps the event loop running, which lets the delay elapse. The limit of 120000 ms
    // only bounds a failure; the wait ends as soon as nothing is pending.
    EXPECT_TRUE(QTest::qWaitFor([w] { return !w->Document().BackupPending(); }, 120000));
    w->Document().FinishBackup(); // written behind the window: in place once it has ended
    const auto bytesOf = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The file written after the pause is kept in memory, removed, and then written again by a
    // direct BackupEstimate call. Equal bytes show that the delayed backup held the finished run
    // and not a state halfway through it. The emptiness check comes first, because two unreadable
    // files would compare equal as well.
    const QByteArray written = bytesOf(backup);
    ASSERT_FALSE(written.isEmpty());
    ASSERT_TRUE(QFile::remove(backup));
    zmio::BackupEstimate(*FrmDbm, w->Key(), w->Context());
    EXPECT_EQ(bytesOf(backup), written);
    // Hidden files are listed too, so a temporary file left beside the backup would fail the test.
    EXPECT_EQ(QDir(BackupDir).entryList(QDir::Files | QDir::Hidden),
              QStringList(QFileInfo(backup).fileName()));
    // The folder setting is not local to this test; emptying it turns backups off again for what
    // runs afterwards.
    BackupDir.clear();
}

// A run's undo puts back every row the run wrote, exactly, and of the cover its totals only:
// what the user changed on the cover since stays. A second undo redoes the run. The run writes
// no snapshot of the estimate.
TEST_F(ToolCommandsTest, AToolsUndoPutsBackExactlyWhatTheRunWroteAndASecondRedoes)
{
    TFrmMis *w = estimate();
    const QString snapshot = zmio::UndoSnapshotPath(*FrmDbm, 1);
    // Removed beforehand, so if the file exists after the run, it was the run that wrote it.
    QFile::remove(snapshot);
    const QStringList &totals = zmio::UndoRestoredCoverFields();
    // Of the cover only the fields that an undo restores are compared. The name edited further
    // down is therefore not part of the comparison and gets its own check.
    const std::string before = rowsStored(w, totals);
    whenShown<TFrmTan1>([](TFrmTan1 *dialog) {
        // 150 % makes 1851 of 1234, 750 of 500 and 3000 of 2000, so several lines and the cover's
        // totals change and the undo has more than one row to put back.
        dialog->ui->Edit3->setText(QStringLiteral("150"));
        dialog->ui->Button2->click();
    });
    w->Item("MnTanHen")->trigger();
    EXPECT_FALSE(QFile::exists(snapshot));
    const std::string after = rowsStored(w, totals);
    ASSERT_NE(after, before);
    w->ui->PgcMis->setCurrentWidget(w->ui->Tbs1);
    // A change made by the user between the run and its undo. An undo that restored the whole
    // cover record would lose this name.
    w->Document().TblKen.Edit();
    w->Document().TblKen.FieldByName("fKMei").SetAsString(QStringLiteral("改修工事"));
    w->Document().TblKen.Post();

    chooseItem(w, "Undo1");
    EXPECT_EQ(rowsStored(w, totals), before);
    w->Document().TblKen.Refresh();
    EXPECT_EQ(w->Document().TblKen.FieldByName("fKMei").AsString(), QStringLiteral("改修工事"));
    // The flag stays set after an undo because the next undo goes the other way and redoes the
    // run.
    EXPECT_TRUE(UndoAvailable);
    chooseItem(w, "Undo1");
    EXPECT_EQ(rowsStored(w, totals), after);
    expectTotalsAsRecalculated(w);
}

// Sends one wrong entry at a time to three conversion commands and expects exactly one message, a
// dialog still open for correction, unchanged data and no undo. The cases cover a range whose
// first row lies after its last, text in the percentage, a digit count one above the limit (7
// where 6 is allowed, 4 where 3 is) and a fraction that MnMSuHen does not accept as its number.
TEST_F(ToolCommandsTest, TheConversionDialogsRefuseWrongEntriesAndStayOpen)
{
    TFrmMis *w = estimate();
    struct Case {
        const char *item, *first, *last, *percent, *digits, *message;
    };
    const Case cases[] = {
        {"MnGenHen", "3", "2", "100", "", "\r\n行範囲指定の誤り"},
        {"MnGenHen", "1", "4", "abc", "", "\r\n'abc' は数値ではありません"},
        {"MnGenHen", "1", "4", "100", "7", "\r\n端数処理桁は 0 から 6 の範囲が許されます"},
        {"MnSuHen", "1", "4", "100", "4", "\r\n小数点以下桁は 0 から 3 の範囲が許されます"},
        {"MnMSuHen", "1", "4", "1.5", "", "\r\n'1.5' は数値ではありません"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.percent);
        dialogs.boxes.clear();
        bool open = false;
        // The handler asks for the common base TFrmTan, so a single one serves the dialogs of the
        // different commands. It may capture locals by reference because the trigger below returns
        // only after the dialog has been dealt with.
        whenShown<TFrmTan>([&](TFrmTan *dialog) {
            dialog->ui->Edit1->setText(QString::fromLatin1(c.first));
            dialog->ui->Edit2->setText(QString::fromLatin1(c.last));
            dialog->ui->Edit3->setText(QString::fromLatin1(c.percent));
            dialog->ui->Edit4->setText(QString::fromLatin1(c.digits));
            dialog->ui->Button2->click();
            // Visibility has to be read before reject, which closes the dialog in any case. The
            // reject itself is needed: a refused entry leaves the modal dialog open, and the
            // trigger would not return.
            open = dialog->isVisible();
            dialog->reject();
        });
        w->Item(c.item)->trigger();
        EXPECT_TRUE(open);
        EXPECT_EQ(dialogs.boxTexts(), QStringList {QString::fromUtf8(c.message)});
        EXPECT_EQ(field(w, 0, 1, "fMGen"), QStringLiteral("100"));
        expectWindowRestored(w);
    }
    // Checked once after the loop: the flag was cleared by estimate, so a single refused case that
    // made an undo would show here.
    EXPECT_FALSE(UndoAvailable);
}

TEST_F(ToolCommandsTest, AValueTooLargeStopsTheRunAndLeavesTheWindowWorking)
{
    TFrmMis *w = estimate();
    Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    ASSERT_TRUE(lines.FindKey({w->Key(), 0, 4}));
    lines.Edit();
    lines.FieldByName("fMTan").SetAsString(QStringLiteral("9999999999"));
    lines.Post();
    bool open = false;
    whenShown<TFrmTan1>([&](TFrmTan1 *dialog) {
        dialog->ui->Edit3->setText(QStringLiteral("99999"));
        dialog->ui->Button2->click();
        open = dialog->isVisible();
        dialog->reject();
    });
    w->Item("MnTanHen")->trigger();
    EXPECT_TRUE(open);
    EXPECT_EQ(dialogs.boxTexts().size(), 1);
    EXPECT_EQ(field(w, 0, 1, "fMTan"), QStringLiteral("1234"));
    expectWindowRestored(w);
}

// A command whose figure for a line its field does not take (a quantity beyond 999,999.999, a
// price beyond 9,999,999,999.9, an amount beyond 14 digits or beyond what can be computed)
// refuses its whole run naming the field and the line: nothing of the estimate is written and
// the undo stays as it was; the same command on figures that fit stores its result.
TEST_F(ToolCommandsTest, ACommandsFigureOutsideItsFieldsRuleIsRefusedNamingFieldAndLine)
{
    // For refused cases stored is null and never read; the branch is chosen by whether refused is
    // empty. The figures that fit are 2 × 999 % = 19.98, 2000 × 500 % = 10000 and 3 × 2000 = 6000.
    // Of the amounts refused, 20000 × 9999999999 = 199,999,999,980,000 has 15 digits, one more
    // than the field takes.
    const struct {
        const char *item; // the menu item; K11 runs 再計算
        const char *percent;
        const char *quantity, *price, *cost; // of line 4 before the run
        const char *field; // what the run stores into line 4 when the figures fit
        const char *stored;
        const char *refused; // the message, "" when the figures fit
    } cases[] = {
        {"MnSuHen", "999", "2", "2000", "100", "fMSu", "19.98", ""},
        {"MnSuHen", "999", "999999.999", "2000", "100", "fMSu", nullptr,
         "工事項目 0, 行 4 : 項目 '見積数' は -999999.999 から 999999.999 の範囲が許されます"},
        {"MnGSuHen", "999", "999999.999", "2000", "100", "fGSu", nullptr,
         "工事項目 0, 行 4 : 項目 '原価数' は -999999.999 から 999999.999 の範囲が許されます"},
        {"MnTanHen", "500", "2", "2000", "100", "fMTan", "10000", ""},
        {"MnTanHen", "500", "2", "9999999999", "100", "fMTan", nullptr,
         "工事項目 0, 行 4 : 項目 '単価' は -9999999999.9 から 9999999999.9 の範囲が許されます"},
        // 原価一括変換 from the price.
        {"MnGenHen", "500", "2", "9999999999", "100", "fMGen", nullptr,
         "工事項目 0, 行 4 : 項目 '原価' は -9999999999.9 から 9999999999.9 の範囲が許されます"},
        {"K11", "", "3", "2000", "100", "fKin", "6000", ""},
        // Beyond the amount's 14 digits, and beyond what can be computed at all.
        {"K11", "", "20000", "9999999999", "100", "fKin", nullptr,
         "工事項目 0, 行 4 : 項目 '金額' は -99999999999999 から 99999999999999 "
         "の範囲が許されます"},
        {"K11", "", "999999", "9999999999", "100", "fKin", nullptr,
         "工事項目 0, 行 4 : 項目 '金額' は -99999999999999 から 99999999999999 "
         "の範囲が許されます"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.quantity + " × " + c.price);
        // A fresh estimate for each case clears the undo flag and keeps the extreme figures of one
        // case out of the next.
        TFrmMis *w = estimate();
        // The figures go in through a Table of the test's own, so the handlers attached to the
        // window's TblMei do not run for this post. The line can thus hold a quantity and price
        // whose product does not fit, which is what the recalculation then has to refuse.
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        ASSERT_TRUE(lines.FindKey({w->Key(), 0, 4}));
        lines.Edit();
        lines.FieldByName("fMSu").SetAsString(QString::fromLatin1(c.quantity));
        lines.FieldByName("fGSu").SetAsString(QString::fromLatin1(c.quantity));
        lines.FieldByName("fMTan").SetAsString(QString::fromLatin1(c.price));
        lines.FieldByName("fMGen").SetAsString(QString::fromLatin1(c.cost));
        lines.Post();
        // Taken after the direct edit, so any difference found later comes from the command alone.
        // The modified mark is remembered and not assumed, as building the estimate may already
        // have set it.
        const std::string before = rowsStored(w);
        const bool modified = w->Document().IsModified();
        dialogs.boxes.clear();
        // string_view makes this a comparison of text; two const char pointers would be compared
        // by address. The recalculation has its own dialog with nothing to fill in, whereas the
        // conversions share the base TFrmTan.
        if (std::string_view(c.item) == "K11") {
            whenShown<TFrSai1>(
                [](TFrSai1 *dialog) { child<QPushButton>(dialog, "Button1")->click(); });
        } else {
            whenShown<TFrmTan>([&c](TFrmTan *dialog) {
                dialog->ui->Edit3->setText(QString::fromLatin1(c.percent));
                dialog->ui->Button2->click();
                // A run that succeeds has closed the dialog already; after a refusal it is still
                // open and has to be rejected for the command to return.
                if (dialog->isVisible())
                    dialog->reject();
            });
        }
        chooseItem(*w, c.item);
        if (*c.refused) {
            ASSERT_EQ(dialogs.boxes.size(), 1);
            EXPECT_TRUE(dialogs.boxes[0].text.contains(QString::fromUtf8(c.refused)))
                << dialogs.boxes[0].text.toStdString();
            EXPECT_EQ(rowsStored(w), before);
            EXPECT_EQ(w->Document().IsModified(), modified);
            EXPECT_FALSE(UndoAvailable);
        } else {
            EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
            EXPECT_EQ(field(w, 0, 4, c.field), QString::fromLatin1(c.stored));
        }
        expectWindowRestored(w);
    }
}

// The lines' rules as they are with some fields declared to keep fewer decimals (one line of
// the declaration changed), for as long as it lives.
class FewerDecimals {
public:
    // Copies the current rule of each named field, lowers its decimals and then installs a lookup
    // that answers with these copies. The hash has to be complete before the lookup is installed,
    // because the lookup hands out pointers into it and a later insert could move the entries.
    explicit FewerDecimals(std::initializer_list<std::pair<const char *, int>> fields)
    {
        for (const auto &[name, decimals] : fields) {
            FieldDomain rule = FieldRuleOf(fieldrule::Lines, name);
            rule.decimals = decimals;
            // What may be typed cannot be finer than what is kept, so the entry decimals come down
            // as well; if they are already lower they stay.
            rule.entryDecimals = std::min(rule.entryDecimals, decimals);
            // Keys are stored in upper case and looked up in upper case, so the spelling of a
            // field name does not matter. The table name is compared without regard to case for
            // the same reason.
            rules_.insert(QString::fromLatin1(name).toUpper(), rule);
        }
        // The lookup captures this, so the object must outlive its installation. That is why the
        // destructor puts the regular rules back and why copying is deleted: a second object's
        // destructor would end the declaration while the first still lives.
        dbdomain::install([this](const QString &table, const QString &field) {
            if (table.compare(QLatin1StringView(fieldrule::Lines), Qt::CaseInsensitive) == 0) {
                const auto found = rules_.constFind(field.toUpper());
                if (found != rules_.constEnd())
                    return &*found;
            }
            // Other tables, and line fields that were not named, keep their regular rules.
            return FieldRule(table, field);
        });
    }
    ~FewerDecimals() { installFieldRules(); }
    FewerDecimals(const FewerDecimals &) = delete;
    FewerDecimals &operator=(const FewerDecimals &) = delete;

private:
    QHash<QString, FieldDomain> rules_;
};

// A command brings each figure it computes to the decimals its field keeps, by the rounding
// the command gives, and stores it: the field's rule says how many, wherever the settings or
// the dialog round to. With 見積数 and 原価数 keeping 2 decimals, 数量一括変換 at 110 % of
// 1.23 (to 3 decimals by the settings) stores 1.35; with 単価 keeping none, 単価一括変換 at
// 105 % of 1,234 (to 1 decimal) stores 1,296, and so does 原価一括変換 from that price into a
// 原価 keeping none; with 歩掛 keeping 2, 歩掛一括変換 at 50 % of 0.1235 stores 0.06 rounded
// half up or cut and 0.07 rounded up.
TEST_F(ToolCommandsTest, ACommandsFigureIsBroughtToTheDecimalsItsFieldKeeps)
{
    // Each case names one command, the field to look at and the row holding a telling value: row 4
    // for the quantities set to 1.23, row 1 for the price 1234 and the factor 0.1235. The exact
    // results are 1.353, 1295.7 and 0.06175. MnSuHen appears twice because it converts both
    // quantities.
    const struct {
        const char *item;
        const char *field;
        int decimals; // what the field keeps in this case
        const char *percent;
        int rounding; // 歩掛一括変換's choice: 0 四捨五入, 1 切り捨て, 2 切り上げ
        int row;
        const char *stored;
    } cases[] = {
        {"MnSuHen", "fMSu", 2, "110", 0, 4, "1.35"},
        {"MnSuHen", "fGSu", 2, "110", 0, 4, "1.35"},
        {"MnMSuHen", "fMSu", 2, "110", 0, 4, "1.35"},
        {"MnTanHen", "fMTan", 0, "105", 0, 1, "1296"},
        {"MnGenHen", "fMGen", 0, "105", 0, 1, "1296"},
        {"MnKakeHen", "fKake", 2, "50", 0, 1, "0.06"},
        {"MnKakeHen", "fKake", 2, "50", 1, 1, "0.06"},
        {"MnKakeHen", "fKake", 2, "50", 2, 1, "0.07"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.field + " " + std::to_string(c.rounding));
        TFrmMis *w = estimate();
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        ASSERT_TRUE(lines.FindKey({w->Key(), 0, 4}));
        lines.Edit();
        lines.FieldByName("fMSu").SetAsString(QStringLiteral("1.23"));
        lines.FieldByName("fGSu").SetAsString(QStringLiteral("1.23"));
        lines.Post();
        // Declared after the post and before the command, and kept to the end of the iteration, so
        // the run and the check both see the reduced decimals. Leaving the loop body restores the
        // rules for the next case.
        const FewerDecimals declared {{c.field, c.decimals}};
        dialogs.boxes.clear();
        whenShown<TFrmTan>([&c](TFrmTan *dialog) {
            dialog->ui->Edit3->setText(QString::fromLatin1(c.percent));
            // Only TFrmTan4 has its rounding chosen here; for the other dialogs Combo2 is left as
            // they set it.
            if (qobject_cast<TFrmTan4 *>(dialog))
                dialog->ui->Combo2->setCurrentIndex(c.rounding);
            dialog->ui->Button2->click();
            if (dialog->isVisible())
                dialog->reject();
        });
        chooseItem(*w, c.item);
        EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
        EXPECT_EQ(field(w, 0, c.row, c.field), QString::fromLatin1(c.stored));
        expectWindowRestored(w);
    }
}

// A refused 再計算 leaves the estimate as it was in every way: a saved estimate stays unchanged,
// and the undo still returns to before the change that went before it.
TEST_F(ToolCommandsTest, ARefusedRecalculationKeepsTheUndoAndTheUnchangedMark)
{
    TFrmMis *w = estimate();
    // A first, successful run supplies the undo that the refused recalculation must not replace: 2
    // × 110 % = 2.2.
    whenShown<TFrmTan2>([](TFrmTan2 *dialog) {
        dialog->ui->Edit3->setText(QStringLiteral("110"));
        dialog->ui->Button2->click();
    });
    w->Item("MnSuHen")->trigger();
    ASSERT_EQ(field(w, 0, 1, "fMSu"), QStringLiteral("2.2"));
    // Line 4's figures fit, their amount does not.
    Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    ASSERT_TRUE(lines.FindKey({w->Key(), 0, 4}));
    lines.Edit();
    lines.FieldByName("fMSu").SetAsString(QStringLiteral("20000"));
    lines.FieldByName("fMTan").SetAsString(QStringLiteral("9999999999"));
    lines.Post();
    // Clears the modified mark, so that a mark found after the refusal could only come from the
    // recalculation.
    w->Document().ForgetChanges(); // as saved
    const std::string before = rowsStored(w);
    dialogs.boxes.clear();
    whenShown<TFrSai1>([](TFrSai1 *dialog) { child<QPushButton>(dialog, "Button1")->click(); });
    chooseItem(*w, "K11");
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(u"工事項目 0, 行 4 : 項目 '金額'"))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(rowsStored(w), before);
    EXPECT_FALSE(w->Document().IsModified());
    // The undo must still belong to the quantity conversion. Had the refused run put its own in
    // place, the quantity would stay 2.2 instead of returning to 2.
    ASSERT_TRUE(w->Item("Undo1")->isEnabled());
    w->Item("Undo1")->trigger();
    EXPECT_EQ(field(w, 0, 1, "fMSu"), QStringLiteral("2"));
}

// Runs three conversions one after the other on the same estimate, so the later figures build on
// the earlier ones: the cost quantity 1.1 is 50 % of the estimate quantity 2.2 left by the first
// run, not of the original 2.
TEST_F(ToolCommandsTest, QuantityAndFactorConversionsRunFromTheirItems)
{
    TFrmMis *w = estimate();
    whenShown<TFrmTan2>([](TFrmTan2 *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("数量一括変換"));
        dialog->ui->Edit3->setText(QStringLiteral("110"));
        dialog->ui->Button2->click();
    });
    w->Item("MnSuHen")->trigger();
    EXPECT_EQ(field(w, 0, 1, "fMSu"), QStringLiteral("2.2"));
    EXPECT_EQ(field(w, 0, 3, "fMSu"), QStringLiteral("1")); // a level row
    expectTotalsAsRecalculated(w);

    whenShown<TFrmTan3>([](TFrmTan3 *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("原価数量一括変換"));
        EXPECT_EQ(dialog->ui->Combo1->currentIndex(), 0); // from the estimate quantity
        dialog->ui->Edit3->setText(QStringLiteral("50"));
        dialog->ui->Button2->click();
    });
    w->Item("MnGSuHen")->trigger();
    EXPECT_EQ(field(w, 0, 1, "fGSu"), QStringLiteral("1.1"));

    whenShown<TFrmTan4>([](TFrmTan4 *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("歩掛一括変更"));
        EXPECT_TRUE(dialog->ui->Edit4->isHidden());
        dialog->ui->Edit3->setText(QStringLiteral("50"));
        // Choice 1 cuts instead of rounding: 0.1235 × 50 % = 0.06175 becomes 0.061, where rounding
        // half up would give 0.062.
        dialog->ui->Combo2->setCurrentIndex(1);
        dialog->ui->Button2->click();
    });
    w->Item("MnKakeHen")->trigger();
    EXPECT_EQ(field(w, 0, 1, "fKake"), QStringLiteral("0.061"));
    EXPECT_EQ(field(w, 0, 2, "fKake"), QString()); // an empty factor stays
    expectTotalsAsRecalculated(w);
}

// The main window's tool bar has to reach the current estimate's command. The action is enabled by
// hand before it is triggered, since a disabled QAction ignores trigger. The result 617 is half
// the price 1234; half the old cost of 100 would have been 50.
TEST_F(ToolCommandsTest, TheRangeToolBarRunsTheCurrentEstimatesTools)
{
    TFrmMis *w = estimate();
    main->SetCommandEnabled(QStringLiteral("SpGenHen"), true);
    whenShown<TFrmTan1>([](TFrmTan1 *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("原価一括変換"));
        dialog->ui->Edit3->setText(QStringLiteral("50"));
        dialog->ui->Button2->click();
    });
    main->findChild<QAction *>(QStringLiteral("SpGenHen"))->trigger();
    EXPECT_EQ(field(w, 0, 1, "fMGen"), QStringLiteral("617")); // the price × 50 %
}

// ---- Sort and supplier -----------------------------------------------------------------------

TEST_F(ToolCommandsTest, SortAndMergeRunFromTheRangeDialogAndCanBeUndone)
{
    TFrmMis *w = estimate();
    whenShown<TFrmHani1>([](TFrmHani1 *range) {
        EXPECT_TRUE(range->ui->Rg1->isHidden());
        range->ui->Edit1->setText(QStringLiteral("1"));
        // The last row asked for may lie beyond the last line, which is row 4; the sort dialog
        // shows 999 as entered.
        range->ui->Edit2->setText(QStringLiteral("999"));
        range->ui->Button1->click();
        whenNextShown<TFrmSort1>([](TFrmSort1 *sort) {
            EXPECT_EQ(sort->ui->LEndGyo->text(), QStringLiteral("999"));
            // Merging is offered by default and left on, yet the result still has four rows: the
            // lines at 1234 and 2000 share code and class but not their price.
            EXPECT_TRUE(sort->ui->CBox1->isChecked());
            sort->ui->Button1->click();
        });
    });
    w->Item("SMnSort1")->trigger();
    // Class 0 first (the level row, then the 500 line), then class 1 in line order.
    EXPECT_EQ(rowsOf(w, 0), (QStringList {"1:品0-3", "2:品0-2", "3:品0-1", "4:品0-4"}));
    expectTotalsAsRecalculated(w);
    expectWindowRestored(w);
    chooseItem(w, "Undo1");
    EXPECT_EQ(field(w, 0, 1, "fMTan"), QStringLiteral("1234"));
}

// A sort of a range holding sum lines only reorders: the subtotals and the tax line keep their
// places and no line crosses the first or last row of their ranges, so every sum and the level
// add up to what they did; 元に戻す gives the order back.
TEST_F(ToolCommandsTest, ASortKeepsWhatTheSumLinesAndTheLevelAddUpTo)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    // Sets the cover's tax fields before any line is computed; with the rate of 10 the tax line
    // below comes to 150 on 1500.
    setCover(w, "fZSyori", QStringLiteral("2"));
    setCover(w, "fZRitsu", 10);
    const auto item = [&](int row, int code, int kind, const char *price, const char *name) {
        line(w, 0, row, QByteArray::number(code).constData(),
             {{"fHinsyu", kind},
              {"fSHin", code},
              {"fMSu", QStringLiteral("1")},
              {"fGSu", QStringLiteral("1")},
              {"fMTan", QString::fromLatin1(price)},
              {"fMGen", QStringLiteral("0")},
              {"fMei", QString::fromUtf8(name)}});
    };
    // A sum line keeps the first and last row of its range in fMSu and fGSu, the fields that hold
    // quantities on an item line. A sort that moved or renumbered them like quantities would
    // change what is added up.
    const auto sum = [&](int row, int code, int kind, int first, int last, const char *name) {
        line(w, 0, row, QByteArray::number(code).constData(),
             {{"fGyoKu", kind},
              {"fSHin", code},
              {"fMSu", QString::number(first)},
              {"fGSu", QString::number(last)},
              {"fMei", QString::fromUtf8(name)}});
    };
    // The two subtotals overlap: the first takes rows 1 to 5, the second rows 4 to 9. Sorting rows
    // 1 to 5 as one block would bring 戊 and 甲 to rows 4 and 5, worth 600 instead of 900, and
    // change the second subtotal, so the sort has to stop at the edge between rows 3 and 4.
    item(1, 1001, 300, "100", "甲");
    item(2, 1002, 100, "200", "乙");
    item(3, 1003, 200, "300", "丙");
    item(4, 1005, 200, "500", "戊");
    item(5, 1004, 100, "400", "丁");
    sum(6, 91001, int(LineKind::Subtotal), 1, 5, "小計");
    sum(7, 91002, int(LineKind::Tax), 1, 6, "消費税");
    item(8, 1006, 100, "600", "己");
    item(9, 1007, 0, "700", "庚");
    sum(10, 91001, int(LineKind::Subtotal), 4, 9, "小計2");
    w->Recalculate();
    showLines(w, 0);
    UndoAvailable = false;
    const QStringList before = rowsOf(w, 0);
    const QStringList sums {field(w, 0, 6, "fKin"), field(w, 0, 7, "fKin"),
                            field(w, 0, 10, "fKin")};
    // Rows 1 to 5 give 1500 and the tax is 10 % of that, 150. The second subtotal is 500 + 400 +
    // 150 + 600 + 700 = 2350: the tax line inside its range counts, the first subtotal does not.
    // The level is 1500 + 150 + 600 + 700 = 2950.
    ASSERT_EQ(sums, (QStringList {"1500", "150", "2350"}));
    w->Document().TblKen.Refresh();
    const QString total = w->Document().TblKen.FieldByName("fKin").AsString();
    ASSERT_EQ(total, QStringLiteral("2950"));

    sortFromMenu(w, "1", "10", true);
    // Rows 1-3, 4-5 and 8-9 each in order of class and code between the sums' edges.
    EXPECT_EQ(rowsOf(w, 0),
              (QStringList {"1:乙", "2:丙", "3:甲", "4:丁", "5:戊", "6:小計", "7:消費税", "8:庚",
                            "9:己", "10:小計2"}));
    // The ranges must read as before, since the sort kept the sum lines and the edges of their
    // ranges in place.
    for (const auto &[row, first, last] :
         {std::tuple {6, "1", "5"}, std::tuple {7, "1", "6"}, std::tuple {10, "4", "9"}}) {
        EXPECT_EQ(field(w, 0, row, "fMSu"), QString::fromLatin1(first)) << row;
        EXPECT_EQ(field(w, 0, row, "fGSu"), QString::fromLatin1(last)) << row;
    }
    EXPECT_EQ(
        (QStringList {field(w, 0, 6, "fKin"), field(w, 0, 7, "fKin"), field(w, 0, 10, "fKin")}),
        sums);
    w->Document().TblKen.Refresh();
    EXPECT_EQ(w->Document().TblKen.FieldByName("fKin").AsString(), total);
    expectTotalsAsRecalculated(w);

    chooseItem(w, "Undo1");
    EXPECT_EQ(rowsOf(w, 0), before);
    w->Document().TblKen.Refresh();
    EXPECT_EQ(w->Document().TblKen.FieldByName("fKin").AsString(), total);
}

// Two lump sums of 333 merged into one of 666: its tax-included price is the one of 666
// (732.6 at 10 %), not the sum of the rounded tax-included amounts (732), so a recalculation
// moves nothing.
TEST_F(ToolCommandsTest, AMergedLumpSumTakesTheTaxIncludedPriceOfItsPrice)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    setCover(w, "fZRitsu", 10);
    setCover(w, "fKinHa", 1);
    for (int row = 1; row <= 2; ++row)
        line(w, 0, row, "1001",
             {{"fHinsyu", 100},
              {"fSHin", 1001},
              {"fMSu", QStringLiteral("1")},
              {"fGSu", QStringLiteral("1")},
              {"fTani", QStringLiteral("式")},
              {"fMTan", QStringLiteral("333")},
              {"fMGen", QStringLiteral("0")}});
    w->Recalculate();
    showLines(w, 0);
    // Before the merge each line's tax-included amount is 366.3 rounded to 366, so adding the two
    // stored amounts would give 732, while 666 × 1.1 = 732.6 rounds to 733.
    ASSERT_EQ(field(w, 0, 1, "fSouKin"), QStringLiteral("366"));
    sortFromMenu(w, "1", "2", true);
    // The second line is gone and its value sits in the price of the first: the merged lump sum is
    // one of 666, not two of 333.
    ASSERT_EQ(field(w, 0, 2, "fMTan"), QStringLiteral("<no row>"));
    EXPECT_EQ(field(w, 0, 1, "fMTan"), QStringLiteral("666"));
    EXPECT_EQ(field(w, 0, 1, "fSouTan"), QStringLiteral("732.6"));
    EXPECT_EQ(field(w, 0, 1, "fSouKin"), QStringLiteral("733"));
    const QStringList totals {QStringLiteral("fKin"), QStringLiteral("fSouKin")};
    // Besides the lines, only these two cover fields are compared before and after the
    // recalculation. Equality means the merge left figures that a full computation arrives at too.
    const std::string merged = rowsStored(w, totals);
    w->Recalculate();
    EXPECT_EQ(rowsStored(w, totals), merged);
}

// Checks a supplier code that does not exist, one that does, and the same one entered again. The
// unknown code is refused with a message and makes no undo; the known one reaches item lines of
// the range and of the level below, but not the level row itself.
TEST_F(ToolCommandsTest, SupplierEntryFillsTheLevelsBelowAndANoOpKeepsTheUndo)
{
    TFrmMis *w = estimate();
    // The supplier has to be in the master table before the dialog looks it up; code 8, used for
    // the refusal, is left out.
    Table suppliers(folders.masters, QStringLiteral("Z6HAT.db"));
    suppliers.Open();
    suppliers.Append();
    suppliers.FieldByName("fCD").SetAsInteger(7);
    suppliers.FieldByName("fMei").SetAsString(QStringLiteral("山田商店"));
    suppliers.Post();
    const auto enter = [&](const char *code, bool levels) {
        whenShown<TFrEdHat>([code, levels](TFrEdHat *dialog) {
            dialog->ui->Edit1->setText(QStringLiteral("1"));
            dialog->ui->Edit2->setText(QStringLiteral("4"));
            dialog->ui->EdHatCD->setText(QString::fromLatin1(code));
            dialog->ui->CbOpt1->setChecked(levels);
            dialog->ui->Button2->click();
            // The refused code leaves the dialog open, so it is rejected for the command to
            // return; an accepted entry has closed it already.
            if (dialog->isVisible())
                dialog->reject();
        });
        w->Item("MnEdHat")->trigger();
    };
    enter("8", true);
    EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("\r\n発注先ﾏｽﾀが見つかりません")});
    EXPECT_FALSE(UndoAvailable);

    enter("7", true);
    EXPECT_EQ(field(w, 0, 1, "fHatCD"), QStringLiteral("7"));
    EXPECT_EQ(field(w, 1, 1, "fHatCD"), QStringLiteral("7"));
    EXPECT_EQ(field(w, 0, 3, "fHatCD"), QString());

    // A price conversion, then an entry that changes nothing: undo still takes the prices back.
    whenShown<TFrmTan1>([](TFrmTan1 *dialog) {
        dialog->ui->Edit3->setText(QStringLiteral("200"));
        dialog->ui->Button2->click();
    });
    w->Item("MnTanHen")->trigger();
    enter("7", true);
    chooseItem(w, "Undo1");
    EXPECT_EQ(field(w, 0, 1, "fMTan"), QStringLiteral("1234"));
    EXPECT_EQ(field(w, 0, 1, "fHatCD"), QStringLiteral("7"));
}

// ---- Calculators -----------------------------------------------------------------------------

TEST_F(ToolCommandsTest, TheRangeCalculatorWritesItsResultIntoTheSelectedColumn)
{
    TFrmMis *w = estimate();
    w->Document().TblMei.FindKey({w->Key(), 0, 2});
    w->LineGrid()->SetSelectedField(QStringLiteral("fMTan"));
    whenShown<TFrmHani1>([](TFrmHani1 *range) {
        EXPECT_FALSE(range->ui->Rg1->isHidden());
        range->ui->Edit1->setText(QStringLiteral("1"));
        range->ui->Edit2->setText(QStringLiteral("4"));
        range->ui->Button1->click();
        whenNextShown<TFrmKei1>([](TFrmKei1 *calc) {
            calc->ui->Combo1->setCurrentIndex(1); // 見積数: 2 + 2 + 1 + 2
            // The total of the chosen column is 7 and the entry multiplies it: 7 × 1500 = 10,500.
            // The label shows this at once, before the button hands it over.
            EXPECT_EQ(calc->ui->LSiki->text(), QStringLiteral("＝"));
            calc->ui->Edit3->setText(QStringLiteral("1500"));
            EXPECT_EQ(calc->ui->LKin->text(), QStringLiteral("10,500"));
            calc->ui->Button1->click();
        });
    });
    w->Item("MnHaniP")->trigger();
    // Read from the window's dataset and not through field, because the result is put into the
    // line being edited; the Cancel at the end drops it again.
    EXPECT_EQ(w->Document().TblMei.FieldByName("fMTan").AsString(), QStringLiteral("10500"));
    const int rate = w->Document().TblKen.FieldByName("fZRitsu").AsInteger();
    // The tax-included price must follow the new price: 10500 × (100 + rate) / 100 is 105 × (100 +
    // rate), written this way to stay in whole numbers whatever the rate is.
    EXPECT_EQ(w->Document().TblMei.FieldByName("fSouTan").AsFloat(), 105 * (100 + rate));
    w->Document().TblMei.Cancel();
}

TEST_F(ToolCommandsTest, TheOtherCalculatorsOpenFromTheirItems)
{
    TFrmMis *w = estimate();
    w->Document().TblMei.FindKey({w->Key(), 0, 4});
    w->LineGrid()->SetSelectedField(QStringLiteral("fMGen"));
    whenShown<TFrmKei2>([](TFrmKei2 *calc) {
        EXPECT_EQ(calc->ui->Combo1->count(), 17);
        calc->ui->Combo1->setCurrentIndex(8); // 原価計 of the other lines: 200 × 3
        EXPECT_EQ(calc->ui->Edit1->text(), QStringLiteral("600"));
        calc->ui->Edit3->setText(QStringLiteral("10"));
        calc->ui->Button1->click();
    });
    w->Item("MnKei")->trigger();
    EXPECT_EQ(w->Document().TblMei.FieldByName("fMGen").AsString(), QStringLiteral("60"));
    w->Document().TblMei.Cancel();

    whenShown<TFrmKei3>([](TFrmKei3 *calc) {
        EXPECT_EQ(calc->windowTitle(), QStringLiteral("単価・原価計算（単価×％）"));
        EXPECT_EQ(calc->ui->Edit1->text(), QStringLiteral("2000"));
        // A number with two points is refused with a message and the calculator stays open, so the
        // same handler can correct the entry and press the button again: 2000 × 15 % = 300.
        calc->ui->Edit2->setText(QStringLiteral("1.2.3"));
        calc->ui->Button1->click();
        EXPECT_TRUE(calc->isVisible());
        calc->ui->Edit2->setText(QStringLiteral("15"));
        calc->ui->Button1->click();
    });
    w->Item("MnTanP")->trigger();
    EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("\r\n数値入力の誤り")});
    EXPECT_EQ(w->Document().TblMei.FieldByName("fMGen").AsString(), QStringLiteral("300"));
    w->Document().TblMei.Cancel();

    whenShown<TFrmRoum1>([](TFrmRoum1 *calc) {
        calc->ui->Edit2->setText(QStringLiteral("20000"));
        calc->ui->Button1->click();
    });
    w->Item("MnRoum")->trigger();
    // 0.1235 × 2 → 0.247 × 20000
    EXPECT_EQ(w->Document().TblMei.FieldByName("fMGen").AsString(), QStringLiteral("4940"));
    EXPECT_EQ(w->Document().TblMei.FieldByName("fRouGen").AsFloat(), 20000);
    w->Document().TblMei.Cancel();
}

// ---- 品登録 ----------------------------------------------------------------------------------

TEST_F(ToolCommandsTest, RegisteringTheCurrentLineAsksBeforeOverwriting)
{
    TFrmMis *w = estimate();
    Table classes(folders.items, QStringLiteral("Z9HIMST.DB"));
    classes.Open();
    // The class record is added only when it is missing, since the masters may already have one
    // with this key and a second would be a duplicate.
    if (!classes.FindKey({1})) {
        classes.Append();
        classes.FieldByName("fCD").SetAsInteger(1);
        classes.FieldByName("fHinsyu").SetAsInteger(1);
        classes.Post();
    }
    // The dialog takes its fields from the current line, here the one priced 2000. The code is
    // then changed from 1001 to 1500, so the registration makes a new item and does not touch an
    // existing one.
    w->Document().TblMei.FindKey({w->Key(), 0, 4});
    whenShown<TFrmHen1>([](TFrmHen1 *dialog) {
        EXPECT_EQ(dialog->ui->eGyoNo->text(), QStringLiteral("4"));
        EXPECT_EQ(dialog->ui->eHinCD->text(), QStringLiteral("1001"));
        EXPECT_EQ(dialog->ui->EdTan->text(), QStringLiteral("2000"));
        dialog->ui->eHinCD->setText(QStringLiteral("1500"));
        dialog->ui->Button1->click();
    });
    w->Item("MnTou")->trigger();
    Table items(folders.items, QStringLiteral("Z9HINMEI.DB"));
    items.Open();
    ASSERT_TRUE(items.FindKey({1500}));
    EXPECT_EQ(items.FieldByName("fTanka").AsFloat(), 2000);

    dialogs.boxes.clear();
    // The same code is registered a second time with Cancel prepared as the answer to the
    // question. Declining must return to the open dialog, which the handler then closes itself.
    dialogs.boxAnswers = {ui::Answer::Cancel};
    whenShown<TFrmHen1>([](TFrmHen1 *dialog) {
        dialog->ui->eHinCD->setText(QStringLiteral("1500"));
        dialog->ui->Button1->click();
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
    });
    w->Item("MnTou")->trigger();
    // value(0) gives an empty string when no box was shown, so a missing question fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(dialogs.boxTexts().value(0),
              QStringLiteral("品ｺｰﾄﾞ 1500 の品名ﾏｽﾀがすでに存在します。上書きしますか？"));
}

} // namespace
