#include "DbUiFixture.h"

#include "platform/ui/DbCtrlGrid.h"
#include "platform/ui/DbGrid.h"

#include <QDialog>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <sqlite3.h>

namespace {

// The region a widget paints, summed over its paint events.
struct PaintedRegion : QObject {
    explicit PaintedRegion(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
    QRegion region;
};

// Ten items (codes 1 to 10, names 品目1 …) in a grid with the code and name columns.
class Grid : public DbUiTest {
protected:
    void SetUp() override
    {
        DbUiTest::SetUp();
        QList<std::tuple<int, const char *, double>> rows;
        static const QByteArray names[] = {"品目1", "品目2", "品目3", "品目4", "品目5",
                                           "品目6", "品目7", "品目8", "品目9", "品目10"};
        for (int i = 0; i < 10; ++i)
            rows.append({i + 1, names[i].constData(), 100.0 * (i + 1)});
        addItems(rows);
        items = table();
        source.SetDataSet(items.get());
        auto *layout = new QVBoxLayout(window.get());
        grid = new DBGrid(window.get());
        grid->setObjectName(QStringLiteral("DBGrd1"));
        grid->SetDataSource(&source);
        grid->Columns().Add().SetFieldName(QStringLiteral("fCD"));
        grid->Columns().Add().SetFieldName(QStringLiteral("fMei"));
        other = new QPushButton(QStringLiteral("閉じる"), window.get());
        layout->addWidget(grid);
        layout->addWidget(other);
        items->Open();
    }

    void TearDown() override
    {
        window.reset();
        items.reset();
        DbUiTest::TearDown();
    }

    QPoint cellCentre(int row, int column) const
    {
        return grid->visualRect(grid->model()->index(row, column)).center();
    }

    void click(int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cellCentre(row, column));
    }

    void wheel(int delta)
    {
        const QPointF at = cellCentre(0, 0);
        QWheelEvent event(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &event);
    }

    QString code() { return items->FieldByName(QStringLiteral("fCD")).AsString(); }

    // The text typed over the cell's own in its editor (F2), which stays open; false when
    // no editor opened.
    bool typeIntoCell(int row, int column, const QString &text)
    {
        click(row, column);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        if (!grid->InplaceEditor())
            return false;
        grid->InplaceEditor()->selectAll();
        type(grid->InplaceEditor(), text);
        return true;
    }

    std::unique_ptr<Table> items;
    DataSource source;
    DBGrid *grid = nullptr;
    QPushButton *other = nullptr;
};

TEST_F(Grid, CurrentRowAndCurrentRecordAreOne)
{
    showWindow();
    EXPECT_EQ(grid->currentIndex().row(), 0);
    items->SetRecNo(4);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    ASSERT_TRUE(items->Locate(QStringLiteral("fCD"), {9}));
    EXPECT_EQ(grid->currentIndex().row(), 8);

    click(2, 1);
    EXPECT_EQ(items->RecNo(), 3);
    EXPECT_EQ(code(), QStringLiteral("3"));
    EXPECT_EQ(grid->SelectedIndex(), 1);
    EXPECT_EQ(grid->SelectedField()->FieldName(), QStringLiteral("fMei"));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(code(), QStringLiteral("4"));
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(code(), QStringLiteral("2"));
}

TEST_F(Grid, ShowsTheDataSetsOrderRangeAndFilter)
{
    EXPECT_EQ(grid->model()->rowCount(), 10);
    items->SetRange({3}, {6});
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("品目3"));
    items->CancelRange();
    items->SetFilter(QStringLiteral("fTanka > 800"));
    items->SetFiltered(true);
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->model()->index(1, 0).data().toString(), QStringLiteral("10"));
}

TEST_F(Grid, OtherRowsAreReadWithoutMovingTheDataSet)
{
    Field &name = items->FieldByName(QStringLiteral("fMei"));
    name.OnGetText = [](Field &f, QString &text, bool display) {
        text = display ? QStringLiteral("[%1]").arg(f.AsString()) : f.AsString();
    };
    items->SetRecNo(2);
    int scrolls = 0;
    items->AfterScroll = [&scrolls](DataSet &) { ++scrolls; };
    EXPECT_EQ(grid->model()->index(6, 1).data().toString(), QStringLiteral("[品目7]"));
    EXPECT_EQ(grid->model()->index(6, 1).data(Qt::EditRole).toString(), QStringLiteral("品目7"));
    EXPECT_EQ(items->RecNo(), 2);
    EXPECT_EQ(name.AsString(), QStringLiteral("品目2"));
    EXPECT_EQ(scrolls, 0);
}

TEST_F(Grid, PaintingWhileControlsAreDisabledReadsNoVanishedRow)
{
    grid->resize(400, 400);
    showWindow();
    items->DisableControls();
    for (int i = 0; i < 6; ++i)
        items->Delete();
    grid->viewport()->repaint(); // the grid still believes in ten rows
    items->EnableControls();
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("7"));
}

TEST_F(Grid, EditsInPlaceAndPostsWhenTheRowIsLeft)
{
    showWindow();
    ASSERT_TRUE(typeIntoCell(1, 1, QStringLiteral("継手")));
    EXPECT_EQ(items->State(), DataSetState::Edit) << "typing puts the record into edit";
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    QApplication::processEvents(); // the editor takes Enter before it is closed
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(items->FieldByName(QStringLiteral("fMei")).AsString(), QStringLiteral("継手"));
    EXPECT_EQ(stored(2, QStringLiteral("fMei")), QStringLiteral("品目2")) << "not posted yet";
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(items->State(), DataSetState::Browse);
    EXPECT_EQ(stored(2, QStringLiteral("fMei")), QStringLiteral("継手"));
    EXPECT_EQ(code(), QStringLiteral("3"));
}

TEST_F(Grid, ARefusedCellKeepsItsEditorRowAndRecord)
{
    items->FieldByName(QStringLiteral("fMei")).OnValidate = [](Field &f) {
        if (f.AsString().startsWith(u'x'))
            throw DbError(QStringLiteral("品名の誤り"));
    };
    showWindow();
    click(1, 1);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    grid->InplaceEditor()->selectAll();
    type(grid->InplaceEditor(), QStringLiteral("xx"));
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Down);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes.first().text.contains(QStringLiteral("品名の誤り")));
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    EXPECT_TRUE(grid->InplaceEditor()->hasFocus());
    EXPECT_EQ(grid->InplaceEditor()->text(), QStringLiteral("xx"));
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(code(), QStringLiteral("2"));

    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Tab); // Tab is refused the same way
    EXPECT_EQ(dialogs.boxes.size(), 2);
    EXPECT_EQ(grid->currentIndex().column(), 1);

    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Escape); // the text goes back
    EXPECT_EQ(grid->InplaceEditor()->text(), QStringLiteral("品目2"));
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Escape); // and then the record
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(items->State(), DataSetState::Browse);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(code(), QStringLiteral("3"));
    EXPECT_EQ(stored(2, QStringLiteral("fMei")), QStringLiteral("品目2"));
}

enum class Typed {
    Key, // the key 5 into the cell
    KeyIntoTheOpenEditor, // the key 5 into the editor the grid keeps open
    InputMethod, // 55 as the input method's commit
};

struct RefusedEditCase {
    const char *name;
    const char *otherProgram; // what another program does to item 2 meanwhile
    Typed typed;
    const char *box;
    const char *shown; // the code of the record shown after the box
    const char *storedPrice; // item 2's, when it is still there
};

class RefusedEdit : public Grid, public ::testing::WithParamInterface<RefusedEditCase> { };

// Another program deletes or changes item 2 while the grid shows it; the user types at its
// price. The edit is refused with the box and the grid shows what is stored; none of the keys
// lands on a record, neither the one shown in item 2's place nor item 2 as it is now, and a move
// stores nothing of them.
TEST_P(RefusedEdit, NoKeyTypedAtTheRecordLandsOnAnother)
{
    const RefusedEditCase &c = GetParam();
    grid->Columns().Add().SetFieldName(QStringLiteral("fTanka"));
    if (c.typed == Typed::KeyIntoTheOpenEditor)
        grid->SetOptions(grid->Options() | DBGrid::AlwaysShowEditor);
    showWindow();
    grid->setFocus();
    click(1, 2);
    ASSERT_EQ(code(), QStringLiteral("2"));
    ASSERT_EQ(grid->InplaceEditor() != nullptr, c.typed == Typed::KeyIntoTheOpenEditor);
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open((folder + u'/' + Database::FileName()).toUtf8().constData(), &other),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, c.otherProgram, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(other);
    sqlite3_close(other);

    if (c.typed == Typed::InputMethod) {
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("５５"));
        QApplication::sendEvent(grid, &commit);
    } else {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
    }
    ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QString::fromUtf8(c.box)))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(items->State(), DataSetState::Browse);
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(code(), QString::fromLatin1(c.shown));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(stored(3, QStringLiteral("fTanka")), QStringLiteral("300"));
    EXPECT_EQ(stored(2, QStringLiteral("fTanka")), QString::fromLatin1(c.storedPrice));
}

const char *const kDeleteItem2 = "DELETE FROM \"ITEMS.DB\" WHERE fCD=2";
const char *const kGone = "レコードは他のユーザーに削除されています。";

INSTANTIATE_TEST_SUITE_P(
    OtherPrograms, RefusedEdit,
    ::testing::Values(
        RefusedEditCase {"DeletedTypedKey", kDeleteItem2, Typed::Key, kGone, "3", "<missing>"},
        RefusedEditCase {"DeletedKeyIntoTheOpenEditor", kDeleteItem2, Typed::KeyIntoTheOpenEditor,
                         kGone, "3", "<missing>"},
        RefusedEditCase {"DeletedInputMethod", kDeleteItem2, Typed::InputMethod, kGone, "3",
                         "<missing>"},
        RefusedEditCase {"ChangedInputMethod", "UPDATE \"ITEMS.DB\" SET fTanka=777 WHERE fCD=2",
                         Typed::InputMethod, "レコードは他のユーザーに変更されています。", "2",
                         "777"}),
    [](const auto &info) { return info.param.name; });

struct CellCommitCase {
    const char *name;
    int column; // 0 code (closed), 1 name, 2 price (a number, no mode set)
    const char *committed;
    const char *shown; // in the cell editor the commit opened
    const char *stored;
    ImeMode nameMode = ImeMode::Hiragana;
};

class CellCommit : public Grid, public ::testing::WithParamInterface<CellCommitCase> { };

// What the input method commits on a cell whose editor is not open yet reaches the cell as it
// was typed: plain keys where the column holds a number or a code, which refuse the input
// method (its composing shows nowhere), the text itself in a name column; a closed text column
// lets the user open it for words but reads keys alone as the keys (ＳＵ－１ as SU-1) and keeps
// the words of a phrase (the ー of ケース).
TEST_P(CellCommit, TheInputMethodReachesTheCellAsTheColumnTakesIt)
{
    const CellCommitCase &c = GetParam();
    grid->Columns().Add().SetFieldName(QStringLiteral("fTanka"));
    grid->Columns()[0].SetImeMode(ImeMode::Closed);
    grid->Columns()[1].SetImeMode(c.nameMode);
    showWindow();
    click(1, c.column);
    grid->setFocus();
    ASSERT_EQ(grid->InplaceEditor(), nullptr);
    const bool open = c.column == 1; // the code and the price are numbers
    EXPECT_EQ(grid->testAttribute(Qt::WA_InputMethodEnabled), open);
    QInputMethodEvent composing(QString::fromUtf8(c.committed), {});
    QApplication::sendEvent(grid, &composing);
    if (!open) {
        EXPECT_TRUE(!grid->InplaceEditor() || grid->InplaceEditor()->text().isEmpty());
    }
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8(c.committed));
    QApplication::sendEvent(QApplication::focusWidget(), &commit);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(grid->InplaceEditor()->text(), QString::fromUtf8(c.shown));
    QInputMethodQueryEvent asked(Qt::ImEnabled); // what the platform's input method asks
    QApplication::sendEvent(grid->InplaceEditor(), &asked);
    EXPECT_EQ(asked.value(Qt::ImEnabled).toBool(), open);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    QApplication::processEvents();
    const char *field = c.column == 0 ? "fCD" : c.column == 1 ? "fMei" : "fTanka";
    EXPECT_EQ(items->FieldByName(QString::fromLatin1(field)).AsString(),
              QString::fromUtf8(c.stored));
}

INSTANTIATE_TEST_SUITE_P(
    Columns, CellCommit,
    ::testing::Values(
        CellCommitCase {"CodeTakesFullWidthDigits", 0, "１２", "12", "12"},
        CellCommitCase {"PriceTakesTheIdeographicPoint", 2, "１２。５", "12.5", "12.5"},
        CellCommitCase {"PriceRefusesKana", 2, "あ１", "1", "1"},
        CellCommitCase {"NameTakesTheText", 1, "継手", "継手", "継手"},
        CellCommitCase {"ClosedTextTakesKeys", 1, "ＳＵ－１", "SU-1", "SU-1", ImeMode::Closed},
        CellCommitCase {"ClosedTextKeepsTheWordsOfAPhrase", 1, "ケース", "ケース", "ケース",
                        ImeMode::Closed}),
    [](const auto &info) { return info.param.name; });

// A phrase the input method commits into a cell near its width keeps the whole characters that
// fit, and the cut is heard.
TEST_F(Grid, APhraseLongerThanTheRoomLeftIsCutAtAWholeCharacter)
{
    showWindow();
    click(1, 1);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    grid->InplaceEditor()->end(false);
    dialogs.beeps.clear();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("あいう"));
    QApplication::sendEvent(grid->InplaceEditor(), &commit);
    EXPECT_EQ(grid->InplaceEditor()->text(), QStringLiteral("品目2あ")); // 7 of 8 bytes
    EXPECT_EQ(dialogs.beeps.size(), 1);
}

// A cell whose number shows as blank while it is zero opens blank: a digit typed there is
// the number, not a digit before a 0 nobody saw.
TEST_F(Grid, AZeroShownBlankIsEditedFromABlankCell)
{
    items->FieldByName(QStringLiteral("fTanka")).SetDisplayFormat(QStringLiteral(",0.#;;#"));
    grid->Columns().Add().SetFieldName(QStringLiteral("fTanka"));
    items->Edit();
    items->FieldByName(QStringLiteral("fTanka")).SetAsFloat(0);
    items->Post();
    showWindow();
    EXPECT_EQ(grid->model()->index(0, 2).data().toString(), QString());
    click(0, 2);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(grid->InplaceEditor()->text(), QString());
    grid->InplaceEditor()->home(false);
    type(grid->InplaceEditor(), QStringLiteral("2"));
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Down);
    EXPECT_EQ(stored(1, QStringLiteral("fTanka")), QStringLiteral("2"));
}

TEST_F(Grid, KeysInsertAppendAndDeleteRecords)
{
    showWindow();
    grid->setFocus();
    items->Last();
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(items->State(), DataSetState::Insert);
    EXPECT_EQ(grid->model()->rowCount(), 11);
    EXPECT_EQ(grid->currentIndex().row(), 10);
    QTest::keyClick(grid, Qt::Key_Down); // once only
    EXPECT_EQ(grid->model()->rowCount(), 11);
    QTest::keyClick(grid, Qt::Key_Up); // leaving the untouched record drops it
    EXPECT_EQ(items->State(), DataSetState::Browse);
    EXPECT_EQ(grid->model()->rowCount(), 10);
    EXPECT_EQ(grid->currentIndex().row(), 9);

    items->SetRecNo(3);
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(items->State(), DataSetState::Insert);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(grid->model()->index(3, 1).data().toString(), QStringLiteral("品目3"))
        << "the rows from the new one on shift down";
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(grid->model()->rowCount(), 10);

    dialogs.boxAnswers = {ui::Answer::Cancel, ui::Answer::Ok};
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(items->RecordCount(), 10);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(items->RecordCount(), 9);
    EXPECT_EQ(stored(3, QStringLiteral("fMei")), QStringLiteral("<missing>"));
    EXPECT_EQ(dialogs.boxes.size(), 2);
}

// Escape, Enter and F2 are the grid's keys alone (the keypad's Enter too): with Ctrl, Shift or
// Alt held they are other keys and leave the record, the cell and its editor as they were.
TEST_F(Grid, EscapeEnterAndF2ActOnlyAsPlainKeys)
{
    struct Modifier {
        const char *name;
        Qt::KeyboardModifiers held;
        bool plain;
    };
    const Modifier modifiers[] = {{"none", Qt::NoModifier, true},
                                  {"keypad", Qt::KeypadModifier, true},
                                  {"Ctrl", Qt::ControlModifier, false},
                                  {"Shift", Qt::ShiftModifier, false},
                                  {"Alt", Qt::AltModifier, false},
                                  {"Ctrl+Shift", Qt::ControlModifier | Qt::ShiftModifier, false}};
    showWindow();
    for (const Modifier &m : modifiers) {
        SCOPED_TRACE(m.name);
        // Escape on a new record drops it.
        grid->setFocus();
        items->SetRecNo(3);
        QTest::keyClick(grid, Qt::Key_Insert);
        ASSERT_EQ(items->State(), DataSetState::Insert);
        QTest::keyClick(grid, Qt::Key_Escape, m.held);
        EXPECT_EQ(items->State(), m.plain ? DataSetState::Browse : DataSetState::Insert);
        if (items->State() != DataSetState::Browse)
            items->Cancel();

        // Enter and F2 open the cell's editor.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2}) {
            SCOPED_TRACE(key);
            click(1, 1);
            grid->setFocus();
            ASSERT_EQ(grid->InplaceEditor(), nullptr);
            QTest::keyClick(grid, key, m.held);
            EXPECT_EQ(grid->InplaceEditor() != nullptr, m.plain);
            if (grid->InplaceEditor())
                QTest::keyClick(grid->InplaceEditor(), Qt::Key_Escape);
            ASSERT_EQ(grid->InplaceEditor(), nullptr);
        }

        // In the editor, Escape takes back the typed text and Enter closes it with the text.
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
            SCOPED_TRACE(key);
            ASSERT_TRUE(typeIntoCell(1, 1, QStringLiteral("継手")));
            QTest::keyClick(grid->InplaceEditor(), key, m.held);
            QApplication::processEvents(); // the editor takes Enter before it is closed
            if (!m.plain) {
                ASSERT_NE(grid->InplaceEditor(), nullptr);
                EXPECT_EQ(grid->InplaceEditor()->text(), QStringLiteral("継手"));
            } else if (key == Qt::Key_Escape) {
                ASSERT_NE(grid->InplaceEditor(), nullptr);
                EXPECT_EQ(grid->InplaceEditor()->text(), QStringLiteral("品目2"));
            } else {
                EXPECT_EQ(grid->InplaceEditor(), nullptr);
                EXPECT_EQ(items->FieldByName(QStringLiteral("fMei")).AsString(),
                          QStringLiteral("継手"));
            }
            for (int n = 0; n < 2 && grid->InplaceEditor(); ++n)
                QTest::keyClick(grid->InplaceEditor(), Qt::Key_Escape);
            ASSERT_EQ(grid->InplaceEditor(), nullptr);
            if (items->State() != DataSetState::Browse)
                items->Cancel();
        }
        EXPECT_EQ(stored(2, QStringLiteral("fMei")), QStringLiteral("品目2"));
    }
}

// Down on the last row stores the changed record before a new one follows; when storing it
// has the grid choose rows again (or shows other rows), no new record is appended.
TEST_F(Grid, DownAppendsOnlyWhereTheStoredRecordLeavesTheGridEditing)
{
    for (bool keepsEditing : {true, false}) {
        SCOPED_TRACE(keepsEditing);
        showWindow();
        items->Last();
        items->AfterPost = [this, keepsEditing](DataSet &) {
            if (!keepsEditing)
                grid->SetOptions((grid->Options() & ~DBGrid::Editing) | DBGrid::RowSelect);
        };
        ASSERT_TRUE(typeIntoCell(items->RecordCount() - 1, 1, QStringLiteral("継手")));
        QTest::keyClick(grid->InplaceEditor(), Qt::Key_Down);
        EXPECT_EQ(stored(items->RecordCount(), QStringLiteral("fMei")), QStringLiteral("継手"));
        EXPECT_EQ(items->State(), keepsEditing ? DataSetState::Insert : DataSetState::Browse);
        if (items->State() == DataSetState::Insert)
            QTest::keyClick(grid, Qt::Key_Escape);
        items->AfterPost = nullptr;
        grid->SetOptions((grid->Options() | DBGrid::Editing) & ~DBGrid::RowSelect);
    }
}

TEST_F(Grid, CancelOnExitDropsAnUntouchedNewRecord)
{
    showWindow();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_EQ(items->State(), DataSetState::Insert);
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(items->State(), DataSetState::Browse);
    EXPECT_EQ(items->RecordCount(), 10);
}

// Entry and exit follow the focus within the grid's window: a dialog that takes the focus
// and gives it back is neither (a handler that opens a dialog on entry would open it again
// and again), while the focus coming back to another control is an exit.
TEST_F(Grid, EntryAndExitAreMovesWithinItsOwnWindow)
{
    QStringList events;
    QObject::connect(grid, &DBGrid::entered, [&] { events << QStringLiteral("enter"); });
    QObject::connect(grid, &DBGrid::exited, [&] { events << QStringLiteral("exit"); });
    showWindow();
    auto *box = new QDialog(window.get());
    auto *edit = new QLineEdit(box);
    auto visitBox = [&](QWidget *back) {
        box->show();
        QApplication::setActiveWindow(box);
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        edit->setFocus();
        box->hide();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        back->setFocus();
        QApplication::processEvents();
    };

    grid->setFocus();
    ASSERT_EQ(events, QStringList {"enter"});
    visitBox(grid);
    EXPECT_EQ(events, QStringList {"enter"});
    visitBox(other);
    EXPECT_EQ(events, (QStringList {"enter", "exit"}));
    grid->setFocus();
    EXPECT_EQ(events, (QStringList {"enter", "exit", "enter"}));
}

// A field's handler that asks something in a dialog while the cell's text is written (a
// choice, a count): the dialog taking the focus from the editor writes nothing again and
// leaves the editor to the write, which then goes on as the key asked.
TEST_F(Grid, ADialogShownWhileACellIsWrittenNeitherWritesAgainNorClosesTheEditor)
{
    int writes = 0;
    items->FieldByName(QStringLiteral("fMei")).OnSetText = [&](Field &f, const QString &text) {
        ++writes;
        QDialog box(window.get());
        QTimer::singleShot(0, &box, [&] {
            QApplication::setActiveWindow(&box);
            QApplication::processEvents();
            box.accept();
        });
        box.exec();
        f.SetAsString(text);
    };
    showWindow();
    ASSERT_TRUE(typeIntoCell(1, 1, QStringLiteral("継手")));
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Tab);
    QApplication::setActiveWindow(window.get());
    QApplication::processEvents();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(stored(2, QStringLiteral("fMei")), QStringLiteral("継手"));
    EXPECT_EQ(code(), QStringLiteral("3")) << "Tab went on from the last column to the next row";
    EXPECT_EQ(grid->SelectedIndex(), 0);
}

// Down in the cell editor of the last row posts the record and appends one: the rows are
// read again, which lets the editor go (with the editor always shown, the one opened again at
// once) once; nothing asks the view to close it again.
TEST_F(Grid, APostThatReadsTheRowsAgainLetsTheCellEditorGoOnce)
{
    grid->SetOptions(grid->Options() | DBGrid::AlwaysShowEditor);
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg && text.contains(QStringLiteral("closeEditor")))
                warnings << text;
        });
    showWindow();
    ASSERT_TRUE(typeIntoCell(9, 1, QStringLiteral("継手")));
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Down);
    QApplication::processEvents();
    qInstallMessageHandler(previous);
    EXPECT_EQ(stored(10, QStringLiteral("fMei")), QStringLiteral("継手"));
    EXPECT_EQ(items->State(), DataSetState::Insert);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST_F(Grid, TheWheelMovesOneRowPerNotch)
{
    showWindow();
    items->SetRecNo(5);
    wheel(-120);
    EXPECT_EQ(code(), QStringLiteral("6"));
    wheel(-360);
    EXPECT_EQ(code(), QStringLiteral("9"));
    wheel(240);
    EXPECT_EQ(code(), QStringLiteral("7"));
    wheel(-60); // half a notch waits for the other half
    EXPECT_EQ(code(), QStringLiteral("7"));
    wheel(-60);
    EXPECT_EQ(code(), QStringLiteral("8"));
    wheel(-1200); // stops at the last row
    EXPECT_EQ(code(), QStringLiteral("10"));
    EXPECT_EQ(grid->currentIndex().row(), 9);
}

TEST_F(Grid, ChosenRowsAreBookmarksThatFollowTheirRecords)
{
    grid->SetOptions(grid->Options() | DBGrid::RowSelect | DBGrid::MultiSelect);
    showWindow();
    click(1, 0);
    click(3, 0, Qt::ControlModifier);
    click(6, 0, Qt::ControlModifier);
    DBGridBookmarks &chosen = grid->SelectedRows();
    ASSERT_EQ(chosen.Count(), 3);
    QStringList codes;
    for (const Bookmark &b : chosen.Items()) {
        items->GotoBookmark(b);
        codes << code();
    }
    EXPECT_EQ(codes, (QStringList {"2", "4", "7"}));
    EXPECT_TRUE(chosen.CurrentRowSelected());

    // Another component adds a row before them: after a refresh the same records stay chosen.
    {
        auto t = table();
        t->Open();
        t->Append();
        t->FieldByName(QStringLiteral("fCD")).SetAsInteger(0);
        t->Post();
    }
    items->Refresh();
    ASSERT_EQ(chosen.Count(), 3);
    QList<int> rows;
    for (const QModelIndex &i : grid->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QList<int> {2, 4, 7}));

    // A chosen record that is deleted drops out.
    items->GotoBookmark(chosen[1]);
    items->Delete();
    EXPECT_EQ(chosen.Count(), 2);

    items->First();
    chosen.SetCurrentRowSelected(true);
    EXPECT_EQ(chosen.Count(), 3);
    chosen.Clear();
    EXPECT_EQ(chosen.Count(), 0);
    EXPECT_TRUE(grid->selectionModel()->selectedRows().isEmpty());
}

TEST_F(Grid, ColumnsCarryTitlesWidthsAlignmentAndReadOnly)
{
    DBGridColumns &columns = grid->Columns();
    columns[0].SetTitleCaption(QStringLiteral("ｺｰﾄﾞ"));
    columns[0].SetWidth(41);
    columns[0].SetReadOnly(true);
    columns[1].SetTitleAlignment(Qt::AlignHCenter);
    DBGridColumn &price = columns.Add();
    price.SetFieldName(QStringLiteral("fTanka"));
    price.SetVisible(false);
    QAbstractItemModel *m = grid->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ｺｰﾄﾞ"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("fMei"))
        << "without a caption the field's label";
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter,
              Qt::AlignHCenter);
    EXPECT_EQ(grid->columnWidth(0), 41);
    EXPECT_TRUE(grid->isColumnHidden(2));
    EXPECT_EQ(m->index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight)
        << "numbers right-aligned";
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);

    grid->horizontalHeader()->resizeSection(1, 250); // the user drags the border
    EXPECT_EQ(columns[1].Width(), 250);

    // Another grid assembles a column set from copies (the column settings dialog).
    DBGrid assembly;
    assembly.Columns().Add().Assign(columns[1]);
    assembly.Columns().Add().Assign(columns[0]);
    columns.Assign(assembly.Columns());
    ASSERT_EQ(columns.Count(), 2);
    EXPECT_EQ(columns[0].FieldName(), QStringLiteral("fMei"));
    EXPECT_EQ(columns[1].TitleCaption(), QStringLiteral("ｺｰﾄﾞ"));
    EXPECT_EQ(grid->columnWidth(0), 250);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("品目1"));
}

// The titles are as high as a header measuring every title each time makes them: after a
// title changes, in another font, and after the rows are read again.
TEST_F(Grid, TheTitlesAreAsHighAsTheirTextsInTheTitleFont)
{
    window->show();
    QHeaderView *titles = grid->horizontalHeader();
    QHeaderView measured(Qt::Horizontal);
    measured.setModel(grid->model());
    int before = 0;
    const auto expectMeasured = [&](const char *step, bool higher) {
        measured.setFont(titles->font());
        const QSize size = titles->sizeHint();
        EXPECT_EQ(size, measured.sizeHint()) << step;
        if (higher) {
            EXPECT_GT(size.height(), before) << step;
        }
        before = size.height();
    };
    expectMeasured("at first", false);
    grid->Columns()[1].SetTitleCaption(QStringLiteral("品名\n（規格）"));
    expectMeasured("a title of two lines", true);
    QFont large = grid->TitleFont();
    large.setPointSizeF(large.pointSizeF() * 2);
    grid->SetTitleFont(large);
    expectMeasured("a larger font", true);
    items->Refresh();
    expectMeasured("the rows read again", false);
    grid->Columns()[1].SetTitleCaption(QStringLiteral("品名"));
    expectMeasured("one line again", false);
    EXPECT_LT(titles->sizeHint().height(), measured.fontMetrics().height() * 2);
}

// Columns set up together lay the grid out once: one reset when columns come or go (the
// current cell still on the current record), one header change when only their looks change.
TEST_F(Grid, ColumnsSetUpTogetherLayTheGridOutOnce)
{
    showWindow();
    items->SetRecNo(4);
    QSignalSpy resets(grid->model(), &QAbstractItemModel::modelReset);
    QSignalSpy headers(grid->model(), &QAbstractItemModel::headerDataChanged);
    DBGridColumns &columns = grid->Columns();
    {
        const DBGridColumns::Update update(columns);
        columns.Clear();
        for (const char *field : {"fMei", "fTanka", "fCD"}) {
            DBGridColumn &c = columns.Add();
            c.SetFieldName(QString::fromLatin1(field));
            c.SetWidth(60);
            c.SetTitleCaption(QStringLiteral("T%1").arg(columns.Count()));
        }
        {
            const DBGridColumns::Update nested(columns);
            columns[0].SetWidth(150);
        }
        EXPECT_EQ(resets.count(), 0) << "nothing reaches the view before the last end";
    }
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(grid->horizontalHeader()->count(), 3);
    EXPECT_EQ(grid->columnWidth(0), 150);
    EXPECT_EQ(grid->columnWidth(2), 60);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("T2"));
    EXPECT_EQ(grid->currentIndex().row(), 3);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("品目1"));

    resets.clear();
    headers.clear();
    {
        const DBGridColumns::Update update(columns);
        columns[1].SetWidth(90);
        columns[2].SetTitleCaption(QStringLiteral("ｺｰﾄﾞ"));
    }
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(headers.count(), 1);
    EXPECT_EQ(grid->columnWidth(1), 90);
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("ｺｰﾄﾞ"));
}

// Opening or closing the data set tells its state and its rows: the rows are read once, and
// a change of the rows that follows is read again.
TEST_F(Grid, OpeningOrClosingReadsTheRowsOnce)
{
    showWindow();
    QSignalSpy resets(grid->model(), &QAbstractItemModel::modelReset);
    items->Close();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(grid->model()->rowCount(), 0);
    items->Open();
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(grid->model()->rowCount(), 10);
    items->SetRange({3}, {6});
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("品目3"));

    // Reopened with the controls held: read when they are given back.
    items->DisableControls();
    items->Close();
    items->Open();
    items->SetRange({5}, {6});
    items->EnableControls();
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("品目5"));
    items->SetRange({7}, {8}); // as many rows as before, other records
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("品目7"));
}

// A column without a width of its own is as wide as its caption where that is the wider,
// measured in the grid's font: again after the caption or the font changed.
TEST_F(Grid, AColumnWithoutAWidthFitsItsCaptionInTheGridsFont)
{
    DBGridColumn &name = grid->Columns()[1];
    const auto captionWidth
        = [&] { return QFontMetrics(grid->font()).horizontalAdvance(name.TitleCaption()) + 8; };
    name.SetTitleCaption(QString(80, u'幅'));
    EXPECT_EQ(grid->columnWidth(1), captionWidth());
    name.SetTitleCaption(QString(100, u'幅'));
    EXPECT_EQ(grid->columnWidth(1), captionWidth());
    const int before = grid->columnWidth(1);
    QFont larger = grid->font();
    larger.setPointSize(larger.pointSize() * 2);
    grid->setFont(larger);
    items->Refresh(); // the rows read again lay the columns out again
    EXPECT_EQ(grid->columnWidth(1), captionWidth());
    EXPECT_GT(grid->columnWidth(1), before);
}

// Cell texts sit two pixels from the left edge, so that a column keeps the texts its width
// was chosen for: a unit of two kanji in 28 pixels shows whole, not cut to 人…
TEST_F(Grid, ATwoKanjiUnitShowsWholeInTwentyEightPixels)
{
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(12);
    grid->setFont(font);
    grid->Columns()[1].SetWidth(28);
    showWindow();
    const QRect cell = grid->visualRect(grid->model()->index(1, 1));
    items->Next();
    items->Edit();
    items->FieldByName(QStringLiteral("fMei")).SetAsString(QStringLiteral("人工"));
    items->Post();
    QApplication::processEvents();
    items->First(); // the row is not the current one: plain colours
    QApplication::processEvents();
    const QImage shot = grid->viewport()->grab(cell).toImage();
    // 工 has its top stroke in the upper half of the line; the dots of … have none there.
    const QColor background = shot.pixelColor(0, 0);
    bool topStroke = false;
    for (int x = shot.width() / 2; x < shot.width() - 1; ++x) {
        for (int y = 1; y < shot.height() / 2; ++y)
            topStroke = topStroke || qGray(shot.pixel(x, y)) < qGray(background.rgb()) - 80;
    }
    EXPECT_TRUE(topStroke);
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(QStringLiteral("人工")), cell.width() - 3);
}

// The window decides each cell's colours from the fields of the row being drawn.
TEST_F(Grid, CellColoursComeFromTheRowsFields)
{
    const QColor subtotal(0x00, 0x80, 0x00);
    QStringList drawn;
    grid->OnDrawColumnCell = [&](const DBGridColumn &column, int, const DBGridDrawState &state,
                                 DBGridCellStyle &style) {
        const Field &price = *items->FindField(QStringLiteral("fTanka"));
        if (column.FieldName() == QStringLiteral("fCD"))
            drawn << code();
        if (!state.selected && price.AsFloat() >= 500)
            style.background = subtotal;
    };
    grid->resize(400, 400);
    showWindow();
    const QImage image = grid->viewport()->grab().toImage();
    EXPECT_EQ(drawn.mid(0, 10), (QStringList {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    const auto pixel = [&](int row) {
        const QRect r = grid->visualRect(grid->model()->index(row, 1));
        return image.pixelColor(r.left() + 2, r.top() + 2);
    };
    EXPECT_EQ(pixel(5), subtotal);
    EXPECT_NE(pixel(2), subtotal);
    EXPECT_EQ(items->RecNo(), 1) << "drawing moved nothing";
}

// After values changed, only the cells shown with another text are painted again; a cell
// painted in part with a new text is painted whole, with its row, when the texts are next
// compared.
TEST_F(Grid, OnlyCellsShowingAnotherTextArePaintedAgain)
{
    QStringList renamed;
    items->FieldByName(QStringLiteral("fMei")).OnGetText
        = [&renamed](Field &f, QString &text, bool) {
              text = f.AsString();
              if (renamed.contains(text))
                  text += QStringLiteral("改");
          };
    grid->resize(400, 400);
    showWindow();
    QApplication::processEvents();
    PaintedRegion paints(grid->viewport());
    const auto cell
        = [&](int row, int column) { return grid->visualRect(grid->model()->index(row, column)); };

    grid->InvalidateChangedText();
    QApplication::processEvents();
    EXPECT_TRUE(paints.region.isEmpty());

    renamed << QStringLiteral("品目7");
    grid->InvalidateChangedText();
    QApplication::processEvents();
    EXPECT_EQ(paints.region, QRegion(cell(6, 1)));

    renamed << QStringLiteral("品目3");
    grid->viewport()->repaint(cell(2, 1).adjusted(0, 0, 0, -cell(2, 1).height() / 2));
    paints.region = QRegion();
    grid->InvalidateChangedText();
    QApplication::processEvents();
    EXPECT_EQ(paints.region, QRegion(cell(2, 0)) + QRegion(cell(2, 1)));
}

// A record changed in place paints again, once the event that changed it is done, only the
// cells of its row that look different from how they were painted: a new text, or colours
// that follow the record's state (here the colour of a record being edited).
TEST_F(Grid, AChangedRowPaintsOnlyTheCellsThatLookDifferent)
{
    bool editColour = false;
    grid->OnDrawColumnCell
        = [&](const DBGridColumn &, int, const DBGridDrawState &, DBGridCellStyle &style) {
              if (editColour && items->State() != DataSetState::Browse)
                  style.background = Qt::yellow;
          };
    grid->resize(400, 400);
    showWindow();
    QApplication::processEvents();
    PaintedRegion paints(grid->viewport());
    const auto cell = [&](int row, int column) {
        return QRegion(grid->visualRect(grid->model()->index(row, column)));
    };

    struct Case {
        const char *what;
        bool editColour;
        bool shownWhileEdited; // the edited record painted before it is posted
        const char *name; // typed into the name, null: nothing typed
        bool codePainted;
        bool namePainted;
    };
    const Case cases[] = {
        {"posted as it was", false, false, nullptr, false, false},
        {"a new name posted at once", false, false, "鉄骨", false, true},
        {"a new name shown, then posted", false, true, "鋼材", false, false},
        {"edit colour: a new name posted at once", true, false, "型枠", false, true},
        {"edit colour: shown while edited, then posted", true, true, "合板", true, true},
    };
    for (const Case &c : cases) {
        editColour = c.editColour;
        items->Edit();
        if (c.name)
            items->FieldByName(QStringLiteral("fMei")).SetText(QString::fromUtf8(c.name));
        if (c.shownWhileEdited)
            QApplication::processEvents();
        paints.region = QRegion();
        items->Post();
        QApplication::processEvents();
        QRegion expected;
        if (c.codePainted)
            expected += cell(0, 0);
        if (c.namePainted)
            expected += cell(0, 1);
        EXPECT_EQ(paints.region, expected) << c.what;
        if (c.name) {
            EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QString::fromUtf8(c.name))
                << c.what;
        }
    }
}

TEST_F(Grid, KeyHookSeesKeysOfTheGridAndOfItsEditorFirst)
{
    QList<int> seen;
    grid->OnKeyDown = [&seen](int &key, Qt::KeyboardModifiers) {
        seen << key;
        if (key == Qt::Key_Down)
            key = 0;
    };
    showWindow();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(code(), QStringLiteral("1")) << "a consumed key does nothing";
    click(0, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Up);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_A);
    EXPECT_EQ(seen, (QList<int> {Qt::Key_Down, Qt::Key_F2, Qt::Key_Up, Qt::Key_A}))
        << "each key once, also when the editor passes it on to the grid";
}

TEST_F(Grid, ColumnEntryAndExitAreSignalled)
{
    QStringList events;
    QObject::connect(grid, &DBGrid::colExit,
                     [&] { events << QStringLiteral("exit %1").arg(grid->SelectedIndex()); });
    QObject::connect(grid, &DBGrid::colEnter,
                     [&] { events << QStringLiteral("enter %1").arg(grid->SelectedIndex()); });
    showWindow();
    grid->SetSelectedField(QStringLiteral("fMei"));
    items->Next(); // a move of the record alone enters no column
    grid->SetSelectedIndex(0);
    EXPECT_EQ(events, (QStringList {"exit 0", "enter 1", "exit 1", "enter 0"}));
}

// A column the window skips by sending Tab from its column-entry handler: past the last column
// Tab goes on to the next row, and the record follows.
TEST_F(Grid, AColumnSkippedFromTheEntryHandlerMovesOnWithTheRecord)
{
    grid->Columns().Add().SetFieldName(QStringLiteral("fTanka"));
    QObject::connect(grid, &DBGrid::colEnter, [this] {
        if (grid->SelectedIndex() == 2)
            QTest::keyClick(grid, Qt::Key_Tab);
    });
    showWindow();
    grid->setFocus();
    grid->SetSelectedIndex(1);
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(grid->SelectedIndex(), 0);
    EXPECT_EQ(code(), QStringLiteral("2"));
}

// Tab through the cells of a row whose columns switch the always-shown editor on and off as
// they are entered, as the item master's do, and past a column the entry handler skips: the
// grid never asks for an editor a cell cannot have.
TEST_F(Grid, TabThroughSwitchingAndSkippedColumnsAsksForNoImpossibleEditor)
{
    grid->Columns().Add().SetFieldName(QStringLiteral("fTanka"));
    grid->Columns().Add().SetFieldName(QStringLiteral("fKu"));
    grid->Columns()[0].SetReadOnly(true);
    QObject::connect(grid, &DBGrid::colEnter, [this] {
        if (grid->SelectedIndex() == 2) {
            QTest::keyClick(grid, Qt::Key_Tab);
            return;
        }
        const bool editor = grid->SelectedIndex() == 1;
        grid->SetOptions(editor ? grid->Options() | DBGrid::AlwaysShowEditor
                                : grid->Options() & ~DBGrid::AlwaysShowEditor);
    });
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg && text.contains(QStringLiteral("edit")))
                warnings << text;
        });
    showWindow();
    ASSERT_TRUE(typeIntoCell(1, 1, QStringLiteral("継手")));
    for (int key :
         {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab}) {
        QWidget *target = grid->InplaceEditor() ? static_cast<QWidget *>(grid->InplaceEditor())
                                                : static_cast<QWidget *>(grid);
        QTest::keyClick(target, Qt::Key(key),
                        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::processEvents();
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'|').toStdString();
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(stored(2, QStringLiteral("fMei")), QStringLiteral("継手"));
}

// A control grid of 2 columns × 3 rows, horizontal: records run down each column.
TEST_F(Grid, ControlGridPanelsStandForRecords)
{
    auto *tiles = new DBCtrlGrid(window.get());
    tiles->SetOrientation(DBCtrlGrid::Horizontal);
    tiles->SetColCount(2);
    tiles->SetRowCount(3);
    tiles->SetDataSource(&source);
    DBCtrlGridText &codeText = tiles->AddText(QStringLiteral("DBText1"));
    codeText.SetDataField(QStringLiteral("fCD"));
    codeText.SetGeometry(QRect(0, 0, 40, 20));
    window->layout()->addWidget(tiles);
    tiles->setFixedSize(300, 90 + 2 * tiles->frameWidth());
    showWindow();
    const QSize panel = tiles->PanelSize();
    EXPECT_EQ(panel, QSize(tiles->viewport()->width() / 2, tiles->viewport()->height() / 3));

    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {},
                      QPoint(panel.width() + 5, panel.height() + 5));
    EXPECT_EQ(code(), QStringLiteral("5")) << "second column, second row";
    QTest::keyClick(tiles, Qt::Key_Up);
    EXPECT_EQ(code(), QStringLiteral("4"));
    QTest::keyClick(tiles, Qt::Key_Left);
    EXPECT_EQ(code(), QStringLiteral("1"));
    QTest::keyClick(tiles, Qt::Key_End);
    EXPECT_EQ(code(), QStringLiteral("10"));
    EXPECT_EQ(tiles->horizontalScrollBar()->value(), 2) << "scrolled by whole columns";
    EXPECT_EQ(tiles->Text(QStringLiteral("DBText1")), &codeText);
}

} // namespace
