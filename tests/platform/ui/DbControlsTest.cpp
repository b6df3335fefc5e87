/*
 * Drives the data-bound controls with keys, clicks and input-method events, and compares what the
 * control shows, what the field of the current record holds and what is stored in the table. The
 * shared fixture puts an edit and a button in a window over a table of three items; derived
 * fixtures add case parameters or a second table that serves as a lookup list. Typed text first
 * waits in the control, goes into the field when the control is left or the record posted, and
 * reaches the stored row with Post. Message boxes and beeps are collected in dialogs, where the
 * tests count and read them.
 */
#include "DbUiFixture.h"

#include "platform/ui/DbControls.h"
#include "platform/ui/DbLookup.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/DbUiSupport.h"

#include <QBuffer>
#include <QImage>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// An item table with three rows, a data source and a form of controls over it.
class Controls : public DbUiTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the steps below use its window and tables.
        DbUiTest::SetUp();
        // Key, name and price of each row. The remaining columns get no value here; the check box
        // and radio group tests rely on fFlg and fKu being null.
        addItems({{1, "鋼管", 1200.5}, {2, "ﾊﾞﾙﾌﾞ", 80}, {3, "継手", 0}});
        items = table();
        source.SetDataSet(items.get());
        // Built with the window as parent, the layout installs itself there, and the widgets added
        // to it become children of the window.
        auto *layout = new QVBoxLayout(window.get());
        edit = new DBEdit(window.get());
        edit->setObjectName(QStringLiteral("EdMei"));
        edit->SetDataSource(&source);
        edit->SetDataField(QStringLiteral("fMei"));
        other = new QPushButton(QStringLiteral("OK"), window.get());
        layout->addWidget(edit);
        layout->addWidget(other);
    }

    void TearDown() override
    {
        // The controls go with the window while the table they are bound to still exists; the base
        // fixture is taken down last.
        window.reset();
        items.reset();
        DbUiTest::TearDown();
    }

    // Tabs into a control from the button, as the user does (an edit selects its text).
    void enter(QWidget *control)
    {
        // Moving to the button first makes the control receive a focus event even if it already
        // had the focus.
        other->setFocus(Qt::TabFocusReason);
        control->setFocus(Qt::TabFocusReason);
    }

    // Types into a control, then moves the focus on with Tab.
    void typeAndLeave(QWidget *control, const QString &text)
    {
        enter(control);
        type(control, text);
        // Tab takes the focus away, and that hands the pending text to the field.
        QTest::keyClick(control, Qt::Key_Tab);
    }

    std::unique_ptr<Table> items;
    DataSource source;
    // Children of the window, which deletes them; after the reset in TearDown these pointers must
    // not be used.
    DBEdit *edit = nullptr;
    QPushButton *other = nullptr;
};

TEST_F(Controls, TypedTextIsPostedIntoTheTableRow)
{
    items->Open();
    showWindow();
    enter(edit);
    type(edit, QStringLiteral("配管"));
    EXPECT_EQ(items->State(), DataSetState::Edit) << "typing puts the record into edit";
    EXPECT_EQ(items->FieldByName(QStringLiteral("fMei")).AsString(), QStringLiteral("鋼管"))
        << "the field takes the text only when the edit is left or the record posted";
    // The edit still has the focus, so Post itself has to fetch the waiting text before it writes
    // the row.
    items->Post();
    EXPECT_EQ(stored(1, QStringLiteral("fMei")), QStringLiteral("配管"));
    EXPECT_EQ(edit->text(), QStringLiteral("配管"));
}

TEST_F(Controls, LeavingTheEditWritesThroughOnSetText)
{
    items->Open();
    // The handler receives the text of the edit and puts the value into the field itself. Here ab
    // goes in as AB, and the edit shows the field's text once it is left.
    items->FieldByName(QStringLiteral("fMei")).OnSetText
        = [](Field &f, const QString &text) { f.SetAsString(text.toUpper()); };
    showWindow();
    typeAndLeave(edit, QStringLiteral("ab"));
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(items->FieldByName(QStringLiteral("fMei")).AsString(), QStringLiteral("AB"));
    EXPECT_EQ(edit->text(), QStringLiteral("AB"));
}

struct EntryCase {
    // Becomes the name of the test, so it must be unique in its table and consist of letters and
    // digits.
    const char *name;
    const char *field;
    const char *typed;
    const char *stored;
};

// Controls already brings in the gtest base class, so the parameter comes through
// WithParamInterface; TestWithParam would add that base a second time.
class Entry : public Controls, public ::testing::WithParamInterface<EntryCase> { };

// A text field takes no more than its width in CP932 bytes; a number field refuses the
// characters no number of its kind has.
TEST_P(Entry, TheFieldLimitsWhatCanBeTyped)
{
    const EntryCase &c = GetParam();
    edit->SetDataField(QString::fromUtf8(c.field));
    items->Open();
    showWindow();
    enter(edit);
    // The text selected on entry is replaced, so the limit applies to the typed characters alone.
    type(edit, QString::fromUtf8(c.typed));
    QTest::keyClick(edit, Qt::Key_Tab);
    items->Post();
    EXPECT_EQ(stored(1, QString::fromUtf8(c.field)), QString::fromUtf8(c.stored));
}

// fMei holds eight bytes. Five full-width characters would need ten, so the fifth is refused;
// half-width kana need one each, so eight of the nine go in. The float case drops the x and stores
// 2.50 as the number 2.5.
INSTANTIATE_TEST_SUITE_P(
    Fields, Entry,
    ::testing::Values(EntryCase {"AsciiFillsTheWidth", "fMei", "ABCDEFGHIJ", "ABCDEFGH"},
                      EntryCase {"FullWidthTakesTwoBytes", "fMei", "あいうえお", "あいうえ"},
                      EntryCase {"HalfWidthKanaTakesOne", "fMei", "ｱｲｳｴｵｶｷｸｹ", "ｱｲｳｴｵｶｷｸ"},
                      EntryCase {"IntegerRefusesPointAndLetters", "fHatCD", "1a.2", "12"},
                      EntryCase {"FloatTakesThePoint", "fTanka", "2x.50", "2.5"}),
    [](const auto &info) { return info.param.name; });

struct BoxCommitCase {
    const char *name;
    const char *field;
    bool append; // after the field's text, else over it
    const char *committed;
    const char *stored;
    // Beeps expected from the commit: one when part of it is refused, none when it is taken whole.
    int beeps;
};

class BoxCommit : public Controls, public ::testing::WithParamInterface<BoxCommitCase> { };

// What the input method commits into a box: a number box tells the input method it takes none
// and reads what comes all the same as the keys it was typed with; a text box near its width keeps
// the whole characters of the phrase that fit, with the beep.
TEST_P(BoxCommit, TheBoxTakesWhatTheInputMethodCommits)
{
    const BoxCommitCase &c = GetParam();
    edit->SetDataField(QString::fromUtf8(c.field));
    items->Open();
    showWindow();
    enter(edit);
    // Puts the caret at the end and drops the selection, so the commit is added to the text;
    // otherwise it replaces the selected text.
    if (c.append)
        edit->end(false);
    // Beeps from opening and entering the box must not count.
    dialogs.beeps.clear();
    // What the platform's input method asks before it takes the keys.
    QInputMethodQueryEvent asked(Qt::ImEnabled);
    QApplication::sendEvent(edit, &asked);
    EXPECT_EQ(asked.value(Qt::ImEnabled).toBool(), !edit->field()->IsNumeric());
    // A phrase still being composed is not yet text of the box. It must leave neither characters
    // nor a beep behind, which the checks on the stored text and the count would reveal.
    QInputMethodEvent composing(QStringLiteral("きょう"), {});
    QApplication::sendEvent(edit, &composing);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8(c.committed));
    QApplication::sendEvent(edit, &commit);
    QTest::keyClick(edit, Qt::Key_Tab);
    items->Post();
    EXPECT_EQ(stored(1, QString::fromUtf8(c.field)), QString::fromUtf8(c.stored));
    EXPECT_EQ(dialogs.beeps.size(), c.beeps);
}

// 鋼管 already takes four of the eight bytes, so two characters of あいう fit and the third is dropped
// with one beep. Of ３あ the digit is kept as 3 and the kana costs a beep.
INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxCommit,
    ::testing::Values(
        BoxCommitCase {"PriceReadsFullWidthDigitsAndPoint", "fTanka", false, "１２。５", "12.5", 0},
        BoxCommitCase {"CodeReadsFullWidthDigits", "fHatCD", false, "２０２７", "2027", 0},
        BoxCommitCase {"NumberRefusesKana", "fHatCD", false, "３あ", "3", 1},
        BoxCommitCase {"PhraseCutAtTheWidth", "fMei", true, "あいう", "鋼管あい", 1},
        BoxCommitCase {"PhraseThatFitsIsTakenWhole", "fMei", true, "あい", "鋼管あい", 0}),
    [](const auto &info) { return info.param.name; });

// A box whose number shows as blank while it is zero starts its edit blank too, wherever the
// click puts the caret: 2 typed there is 2, not 20.
TEST_F(Controls, AZeroShownBlankIsEditedFromABlankBox)
{
    edit->SetDataField(QStringLiteral("fTanka"));
    items->Open();
    // The third section applies to zero and prints nothing for it, hence the empty box.
    items->FieldByName(QStringLiteral("fTanka")).SetDisplayFormat(QStringLiteral("0.0000;;#.####"));
    items->Last(); // 継手, price 0
    showWindow();
    EXPECT_EQ(edit->text(), QString());
    // A click selects nothing, unlike Tab, so a 0 placed in the box on entry would stay beside the
    // typed 2.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
    EXPECT_EQ(edit->text(), QString());
    type(edit, QStringLiteral("2"));
    QTest::keyClick(edit, Qt::Key_Tab);
    items->Post();
    EXPECT_EQ(stored(3, QStringLiteral("fTanka")), QStringLiteral("2"));
}

// A refusal names the field as the user knows it, never by its internal name.
TEST_F(Controls, ARefusalNeverShowsTheInternalFieldName)
{
    edit->SetDataField(QStringLiteral("fHatCD"));
    items->Open();
    items->FieldByName(QStringLiteral("fHatCD")).SetMinValue(1);
    // Together with the minimum this gives the range named in the message; 1000 is the first whole
    // number above it.
    items->FieldByName(QStringLiteral("fHatCD")).SetMaxValue(999);
    showWindow();
    typeAndLeave(edit, QStringLiteral("1000"));
    // An assertion that ends the test here, since the checks below index the first box.
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_FALSE(dialogs.boxes[0].text.contains(QStringLiteral("fHatCD")))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("1 から 999")))
        << dialogs.boxes[0].text.toStdString();
}

TEST_F(Controls, ShowsTheDisplayTextUntilFocusedAndTheEditTextWhileFocused)
{
    edit->SetDataField(QStringLiteral("fTanka"));
    items->Open();
    Field &price = items->FieldByName(QStringLiteral("fTanka"));
    price.SetDisplayFormat(QStringLiteral("#,##0.00"));
    showWindow();
    // The formatted text appears only without the focus, which the edit may have received when the
    // window opened.
    other->setFocus(Qt::TabFocusReason);
    source.SetEnabled(false);
    source.SetEnabled(true); // shown again with the format
    EXPECT_EQ(edit->text(), QStringLiteral("1,200.50"));
    edit->setFocus(Qt::TabFocusReason);
    // Text() is the form for editing; compared with the field itself, the check does not depend on
    // how that form is written.
    EXPECT_EQ(edit->text(), price.Text());
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(edit->text(), QStringLiteral("1,200.50"));
}

TEST_F(Controls, FollowsTheRecordAndChangesOfTheField)
{
    auto *label = new DBText(window.get());
    label->SetDataSource(&source);
    label->SetDataField(QStringLiteral("fMei"));
    items->Open();
    EXPECT_EQ(edit->text(), QStringLiteral("鋼管"));
    items->Next();
    EXPECT_EQ(edit->text(), QStringLiteral("ﾊﾞﾙﾌﾞ"));
    EXPECT_EQ(label->text(), QStringLiteral("ﾊﾞﾙﾌﾞ"));
    items->Edit();
    // Set by code rather than typed: both controls follow the field at once, before anything is
    // posted.
    items->FieldByName(QStringLiteral("fMei")).SetAsString(QStringLiteral("弁"));
    EXPECT_EQ(edit->text(), QStringLiteral("弁"));
    EXPECT_EQ(label->text(), QStringLiteral("弁"));
    // Cancel brings back the value of the record, and the controls are told of it as of any other
    // change.
    items->Cancel();
    EXPECT_EQ(label->text(), QStringLiteral("ﾊﾞﾙﾌﾞ"));
    // With the table closed there is no record to show, so the controls go blank rather than keep
    // the last text.
    items->Close();
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(label->text(), QString());
}

TEST_F(Controls, ARefusedEntryShowsTheErrorAndKeepsTheFocusAndTheText)
{
    items->Open();
    // The validator finds the new value already in the field and refuses it by throwing. The field
    // must then return to its old value, as the check for 鋼管 below shows.
    items->FieldByName(QStringLiteral("fMei")).OnValidate = [](Field &f) {
        if (f.AsString() == QStringLiteral("NG"))
            throw DbError(QStringLiteral("名称の誤り"));
    };
    showWindow();
    typeAndLeave(edit, QStringLiteral("NG"));
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes.first().text.contains(QStringLiteral("名称の誤り")));
    // Tab had moved on to the button; the refusal brings the focus back so that the entry can be
    // corrected.
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("NG"));
    // The refused text stays and is selected, so the next typing replaces it.
    EXPECT_EQ(edit->selectedText(), QStringLiteral("NG"));
    EXPECT_EQ(items->FieldByName(QStringLiteral("fMei")).AsString(), QStringLiteral("鋼管"));

    // A post refused the same way stays in edit with the edit focused.
    other->setFocus(Qt::MouseFocusReason); // leaving fails again and comes back
    EXPECT_TRUE(edit->hasFocus());
    // Called from code, Post passes the refusal to its caller as an exception, and the stored row
    // is left untouched.
    EXPECT_THROW(items->Post(), DbError);
    EXPECT_EQ(items->State(), DataSetState::Edit);
    EXPECT_EQ(stored(1, QStringLiteral("fMei")), QStringLiteral("鋼管"));

    // Corrected, it is taken.
    edit->selectAll();
    type(edit, QStringLiteral("OK"));
    QTest::keyClick(edit, Qt::Key_Tab);
    items->Post();
    EXPECT_EQ(stored(1, QStringLiteral("fMei")), QStringLiteral("OK"));
}

TEST_F(Controls, EscapeDropsThePendingText)
{
    items->Open();
    showWindow();
    enter(edit);
    type(edit, QStringLiteral("XY"));
    // With Ctrl, Shift or Alt held it is another key.
    for (const Qt::KeyboardModifiers held :
         {Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier}) {
        QTest::keyClick(edit, Qt::Key_Escape, held);
        EXPECT_EQ(edit->text(), QStringLiteral("XY"));
    }
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), QStringLiteral("鋼管"));
    // Escape has dropped the text, so Post finds nothing waiting and the stored name stays.
    items->Post();
    EXPECT_EQ(stored(1, QStringLiteral("fMei")), QStringLiteral("鋼管"));
}

TEST_F(Controls, AReadOnlyFieldOrControlTakesNoTyping)
{
    items->Open();
    items->FieldByName(QStringLiteral("fMei")).SetReadOnly(true);
    // The flag was set after the table was opened; switching the source off and on makes the edit
    // take up the field afresh.
    source.SetEnabled(false);
    source.SetEnabled(true);
    showWindow();
    enter(edit);
    type(edit, QStringLiteral("X"));
    // The keystroke must not even put the record into edit, or a mere attempt to type would leave
    // a change to post.
    EXPECT_EQ(items->State(), DataSetState::Browse);
    EXPECT_EQ(edit->text(), QStringLiteral("鋼管"));
}

TEST_F(Controls, CheckBoxWritesItsValuesAndShowsNullAsTheThirdState)
{
    auto *check = new DBCheckBox(window.get());
    check->SetDataSource(&source);
    check->SetDataField(QStringLiteral("fFlg"));
    // A list split by ';': both 1 and Y show as checked, and a click writes the first of them.
    check->SetValueChecked(QStringLiteral("1;Y"));
    check->SetValueUnchecked(QStringLiteral("0"));
    items->Open();
    showWindow();
    // The column is null in this row, which is neither of the two values; the first click leads
    // from there to checked.
    EXPECT_EQ(check->checkState(), Qt::PartiallyChecked);
    check->click();
    EXPECT_EQ(items->State(), DataSetState::Edit);
    EXPECT_EQ(items->FieldByName(QStringLiteral("fFlg")).AsString(), QStringLiteral("1"));
    check->click();
    EXPECT_EQ(items->FieldByName(QStringLiteral("fFlg")).AsString(), QStringLiteral("0"));
    items->FieldByName(QStringLiteral("fFlg")).SetAsString(QStringLiteral("Y"));
    EXPECT_EQ(check->checkState(), Qt::Checked);
    items->Post();
    EXPECT_EQ(stored(1, QStringLiteral("fFlg")), QStringLiteral("Y"));
}

TEST_F(Controls, RadioGroupShowsTheItemOfTheValueAndWritesTheChosenValue)
{
    auto *group = new DBRadioGroup(window.get());
    group->SetItems(
        {QStringLiteral("連動する"), QStringLiteral("連動しない"), QStringLiteral("記入しない")});
    // Matched with the items by position: the third item, 記入しない, stands for the value 2.
    group->SetValues({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    group->SetDataSource(&source);
    group->SetDataField(QStringLiteral("fKu"));
    items->Open();
    showWindow();
    EXPECT_EQ(group->ItemIndex(), -1) << "a null field checks no item";
    // Setting the index from code changes what is shown and writes nothing; a click on a button,
    // as below, is what reaches the field.
    group->SetItemIndex(0); // the default item shown for a null field
    EXPECT_EQ(items->State(), DataSetState::Browse);
    EXPECT_TRUE(items->FieldByName(QStringLiteral("fKu")).IsNull());

    const QList<QRadioButton *> buttons = group->findChildren<QRadioButton *>();
    ASSERT_EQ(buttons.size(), 3);
    buttons.at(2)->click();
    EXPECT_EQ(items->FieldByName(QStringLiteral("fKu")).AsString(), QStringLiteral("2"));
    items->Post();
    EXPECT_EQ(stored(1, QStringLiteral("fKu")), QStringLiteral("2"));
    // Moving away and back makes the group read the field again: the next row is null and checks
    // no item, the first has its 2.
    items->Next();
    EXPECT_EQ(group->ItemIndex(), -1);
    items->Prior();
    EXPECT_EQ(group->ItemIndex(), 2);
}

TEST_F(Controls, ComboBoxWritesTheChosenItemWhenLeft)
{
    auto *combo = new DBComboBox(window.get());
    combo->SetEditable(false);
    combo->addItems(
        {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    combo->SetDataSource(&source);
    combo->SetDataField(QStringLiteral("fKu"));
    window->layout()->addWidget(combo);
    items->Open();
    showWindow();
    EXPECT_EQ(combo->currentIndex(), -1);
    combo->setFocus(Qt::TabFocusReason);
    // The arrow key picks an item and puts the record into edit at once; the field is checked
    // after the focus has moved on.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(items->State(), DataSetState::Edit);
    other->setFocus(Qt::TabFocusReason);
    // Compared with the combo's own text, so the test does not depend on which item the key
    // picked.
    EXPECT_EQ(items->FieldByName(QStringLiteral("fKu")).AsString(), combo->currentText());
}

// A typed text stands for the entry of a pick list it names or whose code it is; an empty one
// stays empty; any other is refused as the field refuses what it cannot hold.
struct ListEntryCase {
    const char *typed;
    const char *entry; // null: refused
};

class ListEntry : public Controls, public ::testing::WithParamInterface<ListEntryCase> { };

TEST_P(ListEntry, ATypedTextStandsForAnEntryOrIsRefused)
{
    const ListEntryCase c = GetParam();
    // A code is the part before the blank. The third has a full-width digit, and both 2 and ２ must
    // find it.
    const QStringList entries {QStringLiteral("解除"), QStringLiteral("1 ｾｯﾄ"),
                               QStringLiteral("２ 子品番")};
    items->Open();
    Field &field = items->FieldByName(QStringLiteral("fFlg"));
    field.SetDisplayLabel(QStringLiteral("ｾｯﾄ"));
    const QString typed = QString::fromUtf8(c.typed);
    if (c.entry) {
        EXPECT_EQ(dbui::listEntry(field, entries, typed), QString::fromUtf8(c.entry));
        return;
    }
    try {
        dbui::listEntry(field, entries, typed);
        // Reached when the text was accepted although the case expects a refusal; without it such
        // a case would pass.
        ADD_FAILURE() << "taken: " << c.typed;
    } catch (const DbError &error) {
        // Compares the first line of the message alone. It names the field by its display label
        // and quotes the typed text without the blanks around it.
        EXPECT_EQ(
            error.Message().section(u'\n', 0, 0),
            QStringLiteral("項目 'ｾｯﾄ' : '%1' は一覧の値ではありません。").arg(typed.trimmed()));
    }
}

// A part of an entry is not enough: ｾｯﾄ is neither a whole entry nor a code, "1 ｾｯﾄ2" runs past
// one, and 12 must not be taken for code 1 or 2.
INSTANTIATE_TEST_SUITE_P(
    Typed, ListEntry,
    ::testing::Values(ListEntryCase {"", ""}, ListEntryCase {"  ", ""},
                      ListEntryCase {"1 ｾｯﾄ", "1 ｾｯﾄ"}, ListEntryCase {" 1 ", "1 ｾｯﾄ"},
                      ListEntryCase {"解除", "解除"}, ListEntryCase {"2", "２ 子品番"},
                      ListEntryCase {"２", "２ 子品番"}, ListEntryCase {"3", nullptr},
                      ListEntryCase {"ｾｯﾄ", nullptr}, ListEntryCase {"1 ｾｯﾄ2", nullptr},
                      ListEntryCase {"12", nullptr}));

TEST_F(Controls, MemoStoresLineBreaksAsTheFilesCarryThem)
{
    auto *memo = new DBMemo(window.get());
    memo->SetDataSource(&source);
    memo->SetDataField(QStringLiteral("fMemo"));
    window->layout()->addWidget(memo);
    items->Open();
    showWindow();
    memo->setFocus(Qt::TabFocusReason);
    type(memo, QStringLiteral("一行目"));
    QTest::keyClick(memo, Qt::Key_Return);
    type(memo, QStringLiteral("二行目"));
    // The memo still has the focus, so Post fetches its text as it does for an edit.
    items->Post();
    // The widget holds a bare line feed, while the field stores carriage return and line feed.
    EXPECT_EQ(stored(1, QStringLiteral("fMemo")), QStringLiteral("一行目\r\n二行目"));
    items->Next();
    // Leaving the row and coming back loads the memo from the field, which tests the way back to
    // bare line feeds.
    items->Prior();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("一行目\n二行目"));
}

// The supplier master is the list; the item's supplier code is the bound field.
class Lookup : public Controls {
protected:
    void SetUp() override
    {
        Controls::SetUp();
        // A second table, with its own source, so that moving through the list and moving through
        // the items stay apart.
        suppliers = table(QStringLiteral("HAT.DB"));
        suppliers->Open();
        for (const auto &[code, name] : QList<std::pair<int, QString>> {
                 {1, QStringLiteral("山田商店")}, {2, QStringLiteral("鈴木建材")}}) {
            suppliers->Append();
            suppliers->FieldByName(QStringLiteral("fCD")).SetAsInteger(code);
            suppliers->FieldByName(QStringLiteral("fMei")).SetAsString(name);
            suppliers->Post();
        }
        listSource.SetDataSet(suppliers.get());
        combo = new DBLookupComboBox(window.get());
        combo->SetListSource(&listSource);
        // The key field supplies the value to be stored, the list field the text to be shown. The
        // combo is not bound to an item field here, because one test needs it unbound.
        combo->SetKeyField(QStringLiteral("fCD"));
        combo->SetListField(QStringLiteral("fMei"));
    }

    void TearDown() override
    {
        // The combo goes before the supplier table it lists. The base fixture resets the window
        // again, which does nothing on an empty pointer.
        window.reset();
        suppliers.reset();
        Controls::TearDown();
    }

    std::unique_ptr<Table> suppliers;
    DataSource listSource;
    DBLookupComboBox *combo = nullptr;
};

TEST_F(Lookup, ShowsTheListRowOfTheFieldsKeyAndWritesTheChosenKey)
{
    combo->SetDataSource(&source);
    combo->SetDataField(QStringLiteral("fHatCD"));
    items->Open();
    items->Edit();
    items->FieldByName(QStringLiteral("fHatCD")).SetAsInteger(2);
    items->Post();
    ASSERT_EQ(combo->count(), 2);
    // Code 2 in the item leads to the supplier row with that key, and its name is shown.
    EXPECT_EQ(combo->currentText(), QStringLiteral("鈴木建材"));

    QVariant chosen;
    QObject::connect(combo, &DBLookupComboBox::keyChosen,
                     [&chosen](const QVariant &k) { chosen = k; });
    // Qt sends activated for a choice made by the user, not for an index set by code, so emitting
    // it stands for picking the first row, code 1.
    emit combo->activated(0);
    EXPECT_EQ(items->State(), DataSetState::Edit);
    EXPECT_EQ(items->FieldByName(QStringLiteral("fHatCD")).AsInteger(), 1);
    // The signal hands over the key of the row, not its index, which would be 0.
    EXPECT_EQ(chosen.toInt(), 1);

    items->Next(); // posts
    EXPECT_EQ(combo->currentIndex(), -1) << "a code no row has shows nothing";
    EXPECT_EQ(stored(1, QStringLiteral("fHatCD")), QStringLiteral("1"));
}

TEST_F(Lookup, ListBoxWritesTheClickedRowsKey)
{
    auto *list = new DBLookupListBox(window.get());
    list->SetListSource(&listSource);
    list->SetKeyField(QStringLiteral("fCD"));
    // Two list fields are shown side by side, joined by two blanks: "2  鈴木建材".
    list->SetListField(QStringLiteral("fCD;fMei"));
    list->SetDataSource(&source);
    list->SetDataField(QStringLiteral("fHatCD"));
    items->Open();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("2  鈴木建材"));
    EXPECT_EQ(list->currentRow(), -1);
    // Emitted in place of a real click: the second row carries key 2, and that is what goes into
    // the field.
    emit list->itemClicked(list->item(1));
    EXPECT_EQ(items->FieldByName(QStringLiteral("fHatCD")).AsInteger(), 2);
    EXPECT_EQ(list->currentRow(), 1);
    // The field returns to its former value, which matches no row, so the selection goes too.
    items->Cancel();
    EXPECT_EQ(list->currentRow(), -1);
}

TEST_F(Lookup, WithoutABoundFieldItChoosesKeysAndFollowsTheList)
{
    // With no field bound, the combo keeps the key itself and KeyValue gives it back.
    combo->SetKeyValue(1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("山田商店"));
    suppliers->Append();
    suppliers->FieldByName(QStringLiteral("fCD")).SetAsInteger(3);
    suppliers->FieldByName(QStringLiteral("fMei")).SetAsString(QStringLiteral("佐藤設備"));
    // Posting into the list table refreshes the combo, which gains the new row at index 2 without
    // any call to it.
    suppliers->Post();
    EXPECT_EQ(combo->count(), 3);
    emit combo->activated(2);
    EXPECT_EQ(combo->KeyValue().toInt(), 3);
}

// Text codes are told apart as text: "01" and "1" are two keys.
TEST_F(Lookup, TextKeysThatReadAsTheSameNumberAreDifferentKeys)
{
    TableDef def;
    def.fileName = QStringLiteral("KBN.DB");
    // The key is a text column, so a leading zero is part of the value.
    def.fields = {{QStringLiteral("fKey"), FieldType::String, 4, false},
                  {QStringLiteral("fMei"), FieldType::String, 16, false}};
    Database::CreateTable(folder, def);
    Table kinds(folder, def.fileName);
    kinds.Open();
    for (const auto &[key, name] :
         QList<std::pair<QString, QString>> {{QStringLiteral("01"), QStringLiteral("一般")},
                                             {QStringLiteral("1"), QStringLiteral("特注")}}) {
        kinds.Append();
        kinds.FieldByName(QStringLiteral("fKey")).SetAsString(key);
        kinds.FieldByName(QStringLiteral("fMei")).SetAsString(name);
        kinds.Post();
    }
    DataSource kindSource;
    kindSource.SetDataSet(&kinds);
    auto *kindCombo = new DBLookupComboBox(window.get());
    kindCombo->SetListSource(&kindSource);
    kindCombo->SetKeyField(QStringLiteral("fKey"));
    kindCombo->SetListField(QStringLiteral("fMei"));
    ASSERT_EQ(kindCombo->count(), 2);
    // A comparison as numbers would find the row "01" first and show 一般 for both keys.
    kindCombo->SetKeyValue(QStringLiteral("1"));
    EXPECT_EQ(kindCombo->currentText(), QStringLiteral("特注"));
    kindCombo->SetKeyValue(QStringLiteral("01"));
    EXPECT_EQ(kindCombo->currentText(), QStringLiteral("一般"));
    // The combo is a child of the window, which outlives this body; it must go before the local
    // source and table it refers to.
    delete kindCombo;
}

TEST_F(Controls, ImageShowsThePictureOfTheRecord)
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    // The buffer has to be open before the picture is saved; the JPEG bytes then land directly in
    // the array.
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    items->Open();
    items->Edit();
    items->FieldByName(QStringLiteral("fImage")).SetAsBytes(jpeg);
    items->Post();

    auto *image = new DBImage(window.get());
    // Twice the width and four times the height of the picture: stretching stops at a factor of 2,
    // where the width is filled, and gives 80 by 40.
    image->resize(80, 80);
    image->SetDataSource(&source);
    image->SetDataField(QStringLiteral("fImage"));
    EXPECT_EQ(image->pixmap().size(), QSize(40, 20));
    image->SetStretch(true);
    EXPECT_EQ(image->pixmap().size(), QSize(80, 40)) << "scaled keeping its proportions";
    items->Next();
    // The next row has no picture, and the one shown before must not linger.
    EXPECT_TRUE(image->pixmap().isNull());
}

TEST_F(Controls, NavigatorEnablesWhatCanRunAndAsksBeforeDeleting)
{
    edit->SetDataSource(nullptr); // the navigator alone follows the data set
    auto *nav = new DBNavigator(window.get());
    nav->SetDataSource(&source);
    items->Open();
    // Asks the button afresh at each call, since the states change with the record and with the
    // edit state.
    const auto enabled = [nav](DBNavigator::Button b) { return nav->button(b)->isEnabled(); };
    EXPECT_FALSE(enabled(DBNavigator::First));
    EXPECT_TRUE(enabled(DBNavigator::Next));
    EXPECT_TRUE(enabled(DBNavigator::Edit));
    EXPECT_FALSE(enabled(DBNavigator::Post));

    nav->BtnClick(DBNavigator::Last);
    // Records are counted from 1, so the last of three is number 3, and there is no next one to go
    // to.
    EXPECT_EQ(items->RecNo(), 3);
    EXPECT_FALSE(enabled(DBNavigator::Next));
    nav->BtnClick(DBNavigator::Edit);
    EXPECT_TRUE(enabled(DBNavigator::Post));
    EXPECT_TRUE(enabled(DBNavigator::Cancel));
    EXPECT_FALSE(enabled(DBNavigator::Edit));
    nav->BtnClick(DBNavigator::Cancel);

    // Answers for the two questions to come, used in order: the first Delete is called off and
    // keeps all three rows, the second is confirmed.
    dialogs.boxAnswers = {ui::Answer::Cancel, ui::Answer::Ok};
    nav->BtnClick(DBNavigator::Delete);
    EXPECT_EQ(items->RecordCount(), 3);
    nav->BtnClick(DBNavigator::Delete);
    EXPECT_EQ(items->RecordCount(), 2);
    // The record pointer was still on the last row, so that is the one deleted; stored() reports a
    // row that is gone as <missing>.
    EXPECT_EQ(stored(3, QStringLiteral("fMei")), QStringLiteral("<missing>"));
    EXPECT_EQ(dialogs.boxes.size(), 2);
}

TEST_F(Controls, NavigatorPostWritesTheFocusedEditAndShowsARefusal)
{
    auto *nav = new DBNavigator(window.get());
    nav->SetDataSource(&source);
    window->layout()->addWidget(nav);
    items->Open();
    items->FieldByName(QStringLiteral("fMei")).OnValidate = [](Field &f) {
        if (f.AsString().isEmpty())
            throw DbError(QStringLiteral("名称を入力してください"));
    };
    showWindow();
    edit->setFocus(Qt::TabFocusReason);
    // Clears the selection made on entry, so the typed 管 is added and 鋼管 becomes 鋼管管.
    edit->end(false);
    type(edit, QStringLiteral("管"));
    // The text still waits in the edit when the button is clicked, so posting has to fetch it
    // first.
    QTest::mouseClick(nav->button(DBNavigator::Post), Qt::LeftButton);
    EXPECT_EQ(stored(1, QStringLiteral("fMei")), QStringLiteral("鋼管管"));

    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // With everything selected, Delete empties the box, and the empty text is what the validator
    // refuses.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::mouseClick(nav->button(DBNavigator::Post), Qt::LeftButton);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes.first().text.contains(QStringLiteral("名称を入力してください")));
    // The refusal comes up as a box, the record stays in edit and the edit keeps the focus, so the
    // user can go on correcting.
    EXPECT_EQ(items->State(), DataSetState::Edit);
    EXPECT_TRUE(edit->hasFocus());
}

} // namespace
