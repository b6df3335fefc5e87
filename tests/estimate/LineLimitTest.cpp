// A level holds lines 1 to 999: every road that adds lines refuses, before it changes anything,
// to take a level past them, and a level of 999 lines goes through its file, its backup and
// its undo and comes back.
#include "LineFixture.h"
#include "support/GridTyping.h"

#include "core/LineVocabulary.h"
#include "core/ZMGlobals.h"
#include "core/controls/ZMGrid.h"
#include "exchange/ui/ZMInpMei.h"
#include "files/Zmio7.h"
#include "platform/db/Database.h"
#include "platform/text/Cp932.h"
#include "tools/ui/SetSu.h"
#include "tools/ui/ZMHani1.h"
#include "tools/ui/ZMSort1.h"

#include "ui_SetSu.h"
#include "ui_ZMHani1.h"
#include "ui_ZMSort1.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace {

enum class Road { Paste, Type, Insert, TableInput, Set, Import, Merge };

struct LimitCase {
    const char *name;
    Road road;
    int lines; // the level's lines before
    int added; // lines the road adds (pasted, typed, a set's children, a file's lines)
    int after; // the level's lines after; as before: refused
};

// Runs `act` on the modal dialog of type T as soon as one shows (also after another modal
// dialog closed first).
template<class T>
void whenNextShown(std::function<void(T *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

class LineLimitFixture : public LineFixture {
protected:
    void SetUp() override
    {
        LineFixture::SetUp();
        addRow(folders.items, QStringLiteral("Z9HIMST.DB"), {{"fCD", 12}, {"fHinsyu", 100}});
        for (const int code : {12001, 12002, 12003, 12004})
            addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
                   {{"fCD", code},
                    {"fMei", QStringLiteral("品%1").arg(code)},
                    {"fTani", QStringLiteral("個")},
                    {"fTanka", 100},
                    {"fSetFlg", code == 12004 ? QStringLiteral("1") : QStringLiteral("0")}});
        for (int row = 1; row <= 3; ++row)
            addRow(folders.items, QStringLiteral("Z9HINSET.DB"),
                   {{"fCD", 12004}, {"fGyo", row}, {"fHinCD", 12000 + row}, {"fBai", 1}});
    }

    // A new estimate whose top level holds that many item lines, each of its own price (the
    // row), lines 1 and 2 alike; shown, its grid focused.
    TFrmMis *levelOf(int count)
    {
        TFrmMis *w = NewEstimate(*FrmDbm);
        {
            Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
            lines.Open();
            Transaction transaction(lines);
            for (int row = 1; row <= count; ++row) {
                lines.Append();
                lines.FieldByName("fMisNo").SetAsString(w->Key());
                lines.FieldByName("fKouNo").SetAsInteger(0);
                lines.FieldByName("fGyoNo").SetAsInteger(row);
                lines.FieldByName("fHinCD").SetAsString(QStringLiteral("12001"));
                lines.FieldByName("fSHin").SetAsInteger(12001);
                lines.FieldByName("fHinsyu").SetAsInteger(100);
                lines.FieldByName("fGyoKu").SetAsInteger(0);
                lines.FieldByName("fMei").SetAsString(QStringLiteral("品0-%1").arg(row));
                lines.FieldByName("fMSu").SetAsString(QStringLiteral("1"));
                lines.FieldByName("fGSu").SetAsString(QStringLiteral("1"));
                lines.FieldByName("fMTan").SetAsString(QString::number(std::max(row, 2)));
                lines.FieldByName("fMGen").SetAsString(QStringLiteral("0"));
                lines.FieldByName("fKin").SetAsString(QString::number(std::max(row, 2)));
                lines.Post();
            }
            transaction.Commit();
        }
        w->Recalculate();
        main->show();
        showLines(w, 0);
        grid(w)->setFocus();
        UndoAvailable = false;
        return w;
    }

    static TZMGrid *grid(TFrmMis *w) { return w->ui->DBGrd1; }

    static void press(TFrmMis *w, int key)
    {
        TZMGrid *g = grid(w);
        QWidget *target = g->InplaceEditor() ? static_cast<QWidget *>(g->InplaceEditor()) : g;
        QTest::keyClick(target, Qt::Key(key));
        QApplication::processEvents();
    }

    // A code typed into the line being entered and the line posted with Up (Down would go on
    // to a new line). A refused code leaves the line: Esc, Esc.
    void typeLine(TFrmMis *w, const char *code)
    {
        windowAccess(w).SetCodeEntryMode(1);
        testsupport::typeIntoCell(grid(w), "fHinCD", QString::fromLatin1(code));
        if (!w->LineChanging())
            return;
        press(w, Qt::Key_Up);
        for (int i = 0; i < 2 && w->LineChanging(); ++i)
            press(w, Qt::Key_Escape);
    }

    void run(TFrmMis *w, const LimitCase &c)
    {
        switch (c.road) {
        case Road::Paste: {
            for (int row = 1; row <= c.added; ++row) {
                w->Document().TblMei.FindKey({w->Key(), 0, row});
                grid(w)->SelectedRows().SetCurrentRowSelected(true);
            }
            choosePopUpItem(w, "Copy2");
            w->Document().TblMei.FindKey({w->Key(), 0, 2});
            choosePopUpItem(w, "Paste2");
            break;
        }
        case Road::Type:
            w->Document().TblMei.Last();
            press(w, Qt::Key_Down);
            if (w->LineChanging())
                typeLine(w, "12002");
            break;
        case Road::Insert:
            w->Document().TblMei.FindKey({w->Key(), 0, 2});
            press(w, Qt::Key_Insert);
            if (w->LineChanging())
                typeLine(w, "12002");
            break;
        case Road::TableInput:
            // 表形式で入力: the grid edits lines as they are; ↓ on the last one and Insert
            // ask the grid itself for a new line.
            w->Item("MnDEdit")->trigger();
            for (int i = 0; i < 2 && w->LineChanging(); ++i)
                press(w, Qt::Key_Escape);
            w->Document().TblMei.Last();
            for (const int key : {Qt::Key_Down, Qt::Key_Insert}) {
                press(w, key);
                if (w->LineChanging())
                    typeLine(w, "12002");
            }
            break;
        case Road::Set: {
            w->Document().TblMei.FindKey({w->Key(), 0, 2});
            press(w, Qt::Key_Insert);
            ASSERT_TRUE(w->LineChanging());
            QTimer answer;
            QObject::connect(&answer, &QTimer::timeout, [] {
                if (auto *sets = qobject_cast<TFrmSetSu *>(QApplication::activeModalWidget())) {
                    sets->ui->eSu->setText(QStringLiteral("1"));
                    sets->accept();
                }
            });
            answer.start(20);
            typeLine(w, "12004");
            break;
        }
        case Road::Import: {
            QString text;
            for (int i = 0; i < c.added; ++i)
                text += QStringLiteral("12003,取込%1\r\n").arg(i + 1);
            const QString path = files + QStringLiteral("lines.csv");
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(cp932::fromUnicode(text));
            file.close();
            dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {path}};
            whenShown<TFrInpMei>([](TFrInpMei *dialog) {
                auto *map = testsupport::child<QTableWidget>(dialog, "InGrd1");
                map->item(0, 1)->setText(QStringLiteral("1")); // コード
                map->item(3, 1)->setText(QStringLiteral("2")); // 名称
                testsupport::child<QLineEdit>(dialog, "EdHinCD")->setText(QStringLiteral("12003"));
                testsupport::child<QLineEdit>(dialog, "EdHsyCD")->setText(QStringLiteral("100"));
                testsupport::child<QPushButton>(dialog, "Button1")->click();
                if (dialog->isVisible()) // refused: the dialog stays for another choice
                    dialog->reject();
            });
            w->Item("MnInpMei")->trigger();
            break;
        }
        case Road::Merge:
            whenShown<TFrmHani1>([](TFrmHani1 *range) {
                range->ui->Edit1->setText(QStringLiteral("1"));
                range->ui->Edit2->setText(QStringLiteral("999"));
                range->ui->Button1->click();
                whenNextShown<TFrmSort1>([](TFrmSort1 *sort) {
                    sort->ui->CBox1->setChecked(true);
                    sort->ui->Button1->click();
                });
            });
            w->Item("SMnSort1")->trigger();
            break;
        }
    }
};

class LineLimitTest : public LineLimitFixture, public ::testing::WithParamInterface<LimitCase> { };

TEST_P(LineLimitTest, NoRoadTakesALevelPastLine999)
{
    const LimitCase c = GetParam();
    TFrmMis *w = levelOf(c.lines);
    const QStringList before = rowsOf(w, 0);
    dialogs.boxes.clear();
    run(w, c);

    const QStringList after = rowsOf(w, 0);
    ASSERT_EQ(after.size(), c.after) << dialogs.boxTexts().join(u'|').toStdString();
    const bool refused = c.after == c.lines && c.road != Road::Merge;
    if (refused) {
        EXPECT_EQ(after, before);
        ASSERT_FALSE(dialogs.boxes.isEmpty());
        for (const auto &box : dialogs.boxes) // one for each try
            EXPECT_TRUE(box.text.contains(QString::fromUtf8(LineLimitMessage)))
                << box.text.toStdString();
        EXPECT_FALSE(w->LineChanging());
        EXPECT_FALSE(UndoAvailable); // a refused road takes no undo of its own
    } else {
        EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    }
    // Numbered 1 to the last without a gap, as the file's reader wants them.
    for (int i = 0; i < after.size(); ++i)
        ASSERT_TRUE(after[i].startsWith(QStringLiteral("%1:").arg(i + 1)))
            << after[i].toStdString();
    EXPECT_EQ(w->Document().TblMei.RecordCount(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, LineLimitTest,
    ::testing::Values(LimitCase {"pasteOneInto998", Road::Paste, 998, 1, 999},
                      LimitCase {"pasteTwoInto998", Road::Paste, 998, 2, 998},
                      LimitCase {"typeInto998", Road::Type, 998, 1, 999},
                      LimitCase {"typeInto999", Road::Type, 999, 1, 999},
                      LimitCase {"insertInto998", Road::Insert, 998, 1, 999},
                      LimitCase {"insertInto999", Road::Insert, 999, 1, 999},
                      LimitCase {"tableInputInto999", Road::TableInput, 999, 1, 999},
                      LimitCase {"setOfThreeInto996", Road::Set, 996, 3, 999},
                      LimitCase {"setOfThreeInto997", Road::Set, 997, 3, 997},
                      LimitCase {"importTwoInto997", Road::Import, 997, 2, 999},
                      LimitCase {"importTwoInto998", Road::Import, 998, 2, 998},
                      LimitCase {"mergeAt999", Road::Merge, 999, 0, 998}),
    [](const auto &info) { return std::string(info.param.name); });

// A level of exactly 999 lines, the last one pasted: its saved file, its backup and its undo
// snapshot are each read back whole.
TEST_F(LineLimitFixture, ALevelOf999LinesComesBackFromItsFileItsBackupAndItsUndo)
{
    BackupDir = testsupport::freshDir(QStringLiteral("backup")) + u'/';
    TFrmMis *w = levelOf(998);
    w->Document().TblMei.FindKey({w->Key(), 0, 1});
    choosePopUpItem(w, "Copy2");
    w->Document().TblMei.FindKey({w->Key(), 0, 2});
    choosePopUpItem(w, "Paste2");
    ASSERT_EQ(rowsOf(w, 0).size(), 999);
    w->Document().FlushBackup(); // as when the user pauses
    const QStringList lines = rowsOf(w, 0);
    const QString path = files + QStringLiteral("full.zk7");
    ASSERT_EQ(saveAs(w, path), TFrmMis::SaveResult::Saved);

    const QString backup
        = BackupDir + QStringLiteral("~=") + w->Document().BackupName() + QStringLiteral(".zk7");
    for (const QString &file : {path, backup}) {
        SCOPED_TRACE(file.toStdString());
        const QString key = QStringLiteral("back");
        ASSERT_NO_THROW(zmio::LoadEstimateFile(*FrmDbm, file, key));
        Table read(folders.work, QStringLiteral("Z9MEISAI.DB"));
        read.Open();
        read.SetRange({key, 0}, {key, 0});
        EXPECT_EQ(read.RecordCount(), 999);
        read.Close();
        dbm->DeleteEstimateRows(key);
    }

    // The undo swaps the paste out and in again through the two snapshot files.
    w->Document().TblMei.FindKey({w->Key(), 0, 2});
    choosePopUpItem(w, "Cut2");
    ASSERT_EQ(rowsOf(w, 0).size(), 998);
    choosePopUpItem(w, "Undo2");
    EXPECT_EQ(rowsOf(w, 0), lines);
    choosePopUpItem(w, "Undo2");
    EXPECT_EQ(rowsOf(w, 0).size(), 998);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    BackupDir.clear();
}

} // namespace
