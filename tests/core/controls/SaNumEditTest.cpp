/*
 * Drives the numeric edit box through simulated keys, mouse, clipboard, input method and focus
 * changes, and compares the plain value, the formatted image, the beeps and the OnChange count.
 * Keyboard tests mostly work on a box placed between two line edits in a shown window; tests of
 * filtering, menu and drawing use a bare box. The value holds just the number, while the image
 * adds commas, padding and marks. Typed keys that break a limit are refused with a beep, whereas
 * text set by code is filtered and raises neither OnChange nor an undo step.
 */
#include "core/controls/SaNumEdit.h"

#include "platform/ui/Dialogs.h"
#include "support/CaseNames.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A window with the box between two line edits, the box focused.
class NumEditFixture {
public:
    NumEditFixture()
    {
        auto *layout = new QVBoxLayout(&window);
        before->setObjectName(QStringLiteral("EdBefore"));
        edit->setObjectName(QStringLiteral("EdNum"));
        after->setObjectName(QStringLiteral("EdAfter"));
        layout->addWidget(before);
        layout->addWidget(edit);
        layout->addWidget(after);
        window.resize(300, 120);
        window.show();
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
        // Focus comes last because a widget only gets it for certain in an active window. The
        // order in which the three edits are created also gives the tab order that the focus tests
        // rely on.
        edit->setFocus();
    }

    TSaNumEdit *box() const { return window.findChild<TSaNumEdit *>(QStringLiteral("EdNum")); }

    // '<' is Backspace, '~' Delete; other characters are typed as they are.
    void type(const char *keys)
    {
        for (const char *k = keys; *k; ++k) {
            if (*k == '<')
                QTest::keyClick(edit, Qt::Key_Backspace);
            else if (*k == '~')
                QTest::keyClick(edit, Qt::Key_Delete);
            else
                QTest::keyClick(edit, *k);
        }
    }

    // Declared first, so it is there before the window can beep and goes only after the window is
    // gone.
    ui::ScriptedDialogs dialogs; // catches the beeps
    QWidget window;
    QLineEdit *before = new QLineEdit;
    TSaNumEdit *edit = new TSaNumEdit;
    QLineEdit *after = new QLineEdit;
    QSignalSpy changes {edit, &TSaNumEdit::OnChange};
};

// One set of box properties per table row. All of them are applied, so a row does not lean on the
// defaults of the box.
struct Settings {
    int integerLength = 9;
    int decimalLength = 3;
    bool minus = true;
    bool integerFixed = false;
    bool decimalFixed = false;
    bool readOnly = false;

    void apply(TSaNumEdit *e) const
    {
        e->setIntegerLength(integerLength);
        e->setDecimalLength(decimalLength);
        e->setMinus(minus);
        e->setIntegerFixed(integerFixed);
        e->setDecimalFixed(decimalFixed);
        e->setReadOnly(readOnly);
    }
};

Settings lengths(int integerLength, int decimalLength)
{
    Settings s;
    s.integerLength = integerLength;
    s.decimalLength = decimalLength;
    return s;
}

Settings noMinus()
{
    Settings s;
    s.minus = false;
    return s;
}

Settings readOnly()
{
    Settings s;
    s.readOnly = true;
    return s;
}

Settings fixedDecimals()
{
    Settings s;
    s.decimalFixed = true;
    return s;
}

Settings fixedInteger()
{
    Settings s;
    s.integerFixed = true;
    s.integerLength = 4;
    return s;
}

} // namespace

// ---- typing ------------------------------------------------------------------------------

struct TypeCase {
    const char *name;
    Settings settings;
    const char *keys;
    const char *value;
    const char *image;
    int beeps;
    int changes;
};

class TypingTest : public ::testing::TestWithParam<TypeCase> { };

TEST_P(TypingTest, KeysEditTheValueAtItsEnd)
{
    const TypeCase c = GetParam();
    NumEditFixture f;
    c.settings.apply(f.edit);
    f.type(c.keys);
    EXPECT_EQ(f.edit->GetText(), QString::fromUtf8(c.value));
    EXPECT_EQ(f.edit->Image(), QString::fromUtf8(c.image));
    EXPECT_EQ(f.dialogs.beeps.size(), c.beeps);
    EXPECT_EQ(f.changes.size(), c.changes);
    for (ui::Beep b : f.dialogs.beeps)
        EXPECT_EQ(b, ui::Beep::Default);
}

// Each accepted digit raises OnChange once, even if it vanishes: 007 ends as 7 after three
// changes. A refused key beeps and is skipped, so 1.5 without decimals becomes 15 with one beep,
// and 12345 with three integer digits keeps 123 with two. Backspace on 12.5 leaves 12, as the
// point goes with its last decimal. A point in an empty box becomes 0. in a single change, and a
// read-only box stays silent. A minus with a fixed integer shows -0 while the value is just the
// minus.
INSTANTIATE_TEST_SUITE_P(
    Keys, TypingTest,
    ::testing::Values(
        TypeCase {"LeadingZerosGo", {}, "007", "7", "7", 0, 3},
        TypeCase {"PointIntoEmptyBox", {}, ".", "0.", "0.", 0, 1},
        TypeCase {"Commas", {}, "1234567.5", "1234567.5", "1,234,567.5", 0, 9},
        TypeCase {"IntegerDigitsLimited", lengths(3, 3), "12345", "123", "123", 2, 3},
        TypeCase {"DecimalDigitsLimited", lengths(9, 2), "1.234", "1.23", "1.23", 1, 4},
        TypeCase {"IntegerLimitIgnoredAfterPoint", lengths(2, 3), "12.5", "12.5", "12.5", 0, 4},
        TypeCase {"NoPointWithoutDecimals", lengths(9, 0), "1.5", "15", "15", 1, 2},
        TypeCase {"SecondPointRefused", {}, "1..2", "1.2", "1.2", 1, 3},
        TypeCase {"MinusTogglesWhereverTheCaretIs", {}, "5-", "-5", "-5", 0, 2},
        TypeCase {"MinusTwiceRemovesIt", {}, "-5-", "5", "5", 0, 3},
        TypeCase {"MinusRefusedWhenNotAllowed", noMinus(), "-5", "5", "5", 1, 1},
        TypeCase {"BackspaceTakesThePointWithTheLastDecimal", {}, "12.5<", "12", "12", 0, 5},
        TypeCase {"DeleteIsBackspace", {}, "123~", "12", "12", 0, 4},
        TypeCase {"BackspaceOnLoneMinus", {}, "-<", "", "", 0, 2},
        TypeCase {"BackspaceOnEmptyBox", {}, "<", "", "", 0, 0},
        TypeCase {"OtherCharactersBeep", {}, "1a b+", "1", "1", 4, 1},
        TypeCase {"ReadOnlyChangesNothingSilently", readOnly(), "12-.<", "", "", 0, 0},
        TypeCase {"FixedDecimalsPadTheImage", fixedDecimals(), "12", "12", "12.000", 0, 2},
        TypeCase {"FixedIntegerShowsZero", fixedInteger(), "-", "-", "-0", 0, 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SaNumEdit, DigitWiderThanTheBoxIsRefused)
{
    NumEditFixture f;
    // Frame 2 and margin 2 on each side, and twice the border again.
    f.edit->setFixedWidth(f.edit->TextWidth(QStringLiteral("1,234")) + 12);
    // The box is exactly wide enough for 1,234. The fifth digit would need the room of 12,345, so
    // it is refused although the default integer length would allow it.
    f.type("12345");
    EXPECT_EQ(f.edit->GetText(), QStringLiteral("1234"));
    EXPECT_EQ(f.dialogs.beeps.size(), 1);
    EXPECT_LT(f.edit->InnerWidth(), f.edit->TextWidth(QStringLiteral("12,345")));
}

TEST(SaNumEdit, FullWidthCharactersOfTheInputMethodAreTyped)
{
    NumEditFixture f;
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("－１２．５"));
    // One commit event with five full-width characters counts as five typed keys, hence five
    // changes.
    QApplication::sendEvent(f.edit, &commit);
    EXPECT_EQ(f.edit->GetText(), QStringLiteral("-12.5"));
    EXPECT_EQ(f.changes.size(), 5);
}

TEST(SaNumEdit, TypingOverASelectionReplacesTheValue)
{
    NumEditFixture f;
    f.edit->SetText(QStringLiteral("123"));
    QTest::keyClick(f.edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.edit->SelLength(), 3);
    f.type("4");
    EXPECT_EQ(f.edit->GetText(), QStringLiteral("4"));
    EXPECT_EQ(f.edit->SelLength(), 0);

    // Backspace on a selection empties the box without OnChange.
    QTest::keyClick(f.edit, Qt::Key_Right, Qt::ShiftModifier);
    // Shift+Right has selected the value again. The count is taken after that, so only the
    // Backspace is measured.
    const qsizetype changes = f.changes.size();
    f.type("<");
    EXPECT_EQ(f.edit->GetText(), QString());
    EXPECT_EQ(f.changes.size(), changes);
}

TEST(SaNumEdit, UndoTwiceRedoes)
{
    NumEditFixture f;
    f.type("123");
    // There is a single undo step that swaps the value with the former one: 123 goes back to 12,
    // and a second call returns 123. Each call raises OnChange, which with three keys makes five,
    // and the restored value is selected.
    f.edit->Undo();
    EXPECT_EQ(f.edit->GetText(), QStringLiteral("12"));
    EXPECT_EQ(f.edit->SelLength(), 2);
    f.edit->Undo();
    EXPECT_EQ(f.edit->GetText(), QStringLiteral("123"));
    EXPECT_EQ(f.changes.size(), 5);
}

// ---- setting the text and pasting ---------------------------------------------------------

struct FilterCase {
    const char *text;
    int integerLength;
    int decimalLength;
    bool minus;
    const char *value;
};

class SetTextTest : public ::testing::TestWithParam<FilterCase> { };

TEST_P(SetTextTest, StoresTheNormalisedNumber)
{
    const FilterCase c = GetParam();
    TSaNumEdit edit;
    QSignalSpy changes(&edit, &TSaNumEdit::OnChange);
    edit.setIntegerLength(c.integerLength);
    edit.setDecimalLength(c.decimalLength);
    edit.setMinus(c.minus);
    edit.SetText(QString::fromUtf8(c.text));
    EXPECT_EQ(edit.GetText(), QString::fromUtf8(c.value));
    EXPECT_EQ(changes.size(), 0);
    EXPECT_FALSE(edit.CanUndo());
}

// An integer part that is too long is treated in two ways: -1234567890 without a point is cut to
// nine digits, but 1234567890.5 is dropped whole. Surplus decimals are cut, so 12.5 with none
// allowed gives 12. Filtering ends at the first character that does not fit and keeps what came
// before: 12-3 gives 12, 1.2.3 gives 1.2, and a leading blank or a forbidden minus leaves nothing.
// Leading zeros shrink to the one needed, as in -0.50 from -00.50.
INSTANTIATE_TEST_SUITE_P(
    Texts, SetTextTest,
    ::testing::Values(FilterCase {"１，２３４，５６７．８９０１", 9, 3, true, "1234567.890"},
                      FilterCase {"-1234567890", 9, 3, true, "-123456789"},
                      FilterCase {"1234567890.5", 9, 3, true, ""},
                      FilterCase {"-1,234", 9, 3, false, ""}, FilterCase {"12-3", 9, 3, true, "12"},
                      FilterCase {"1.2.3", 9, 3, true, "1.2"},
                      FilterCase {"12.5", 9, 0, true, "12"}, FilterCase {"００７", 9, 3, true, "7"},
                      FilterCase {"000", 9, 3, true, "0"}, FilterCase {".5", 9, 3, true, "0.5"},
                      FilterCase {"-00.50", 9, 3, true, "-0.50"},
                      FilterCase {"１２３あ４", 9, 3, true, "123"},
                      FilterCase {"12ｱ3", 9, 3, true, "12"}, FilterCase {" 12", 9, 3, true, ""},
                      FilterCase {"－５", 9, 3, true, "-5"}, FilterCase {"-", 9, 3, true, "-"}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName(p.text, p.integerLength, p.decimalLength,
                                     p.minus ? "Minus" : "NoMinus");
    });

TEST(SaNumEdit, FilterStopsAtALeadByteWithoutItsTrailByte)
{
    TSaNumEdit edit;
    // The filter works on Shift-JIS bytes. A lead byte at the end stops it and keeps 12. The pair
    // 82 53 is a full-width 4, so the 3 behind it is still read, while 82 A0 is a kana and ends
    // the number at 12. The literals are split because a hex escape would swallow the 3.
    EXPECT_EQ(edit.FilterText(QByteArray("12\x82")), QStringLiteral("12"));
    EXPECT_EQ(edit.FilterText(QByteArray("12\x82\x53"
                                         "3")),
              QStringLiteral("1243"));
    EXPECT_EQ(edit.FilterText(QByteArray("12\x82\xA0"
                                         "3")),
              QStringLiteral("12"));
}

TEST(SaNumEdit, ChangingTheLengthsRefiltersTheValue)
{
    TSaNumEdit edit;
    edit.SetText(QStringLiteral("-12345.678"));
    edit.setDecimalLength(1);
    EXPECT_EQ(edit.GetText(), QStringLiteral("-12345.6"));
    // Five integer digits in front of a point exceed the new length of 4, so the value is dropped
    // whole rather than cut, as with text set anew.
    edit.setIntegerLength(4);
    EXPECT_EQ(edit.GetText(), QString());
    edit.SetText(QStringLiteral("-12"));
    edit.setMinus(false);
    EXPECT_EQ(edit.GetText(), QString());
    edit.setIntegerLength(-1); // refused
    EXPECT_EQ(edit.IntegerLength(), 4);
}

struct PasteCase {
    const char *clipboard;
    const char *before;
    bool selected;
    const char *value;
    const char *image;
};

class PasteTest : public ::testing::TestWithParam<PasteCase> { };

TEST_P(PasteTest, PastedTextJoinsOrReplacesTheValue)
{
    const PasteCase c = GetParam();
    NumEditFixture f;
    // SetText raises no OnChange, so the single change counted below is the paste's, even where
    // the value ends as it began.
    f.edit->SetText(QString::fromUtf8(c.before));
    if (c.selected)
        f.edit->SelectAll();
    QApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.edit->GetText(), QString::fromUtf8(c.value));
    EXPECT_EQ(f.edit->Image(), QString::fromUtf8(c.image));
    EXPECT_EQ(f.edit->SelLength(), 0);
    EXPECT_EQ(f.changes.size(), 1);
    f.edit->Undo();
    EXPECT_EQ(f.edit->GetText(), QString::fromUtf8(c.before));
}

// The clipboard text is put behind the old value and the result filtered as a whole: 34 after 12
// gives 1234, 5 after 0. gives 0.5, and -3 after 12 stops at the minus and leaves 12. With a
// selection only the pasted 34 counts.
INSTANTIATE_TEST_SUITE_P(
    Clipboard, PasteTest,
    ::testing::Values(
        PasteCase {"１，２３４，５６７．８９０１", "", false, "1234567.890", "1,234,567.890"},
        PasteCase {"-1234567890", "", false, "-123456789", "-123,456,789"},
        PasteCase {"1234567890.5", "", false, "", ""},
        PasteCase {"34", "12", false, "1234", "1,234"}, PasteCase {"34", "12", true, "34", "34"},
        PasteCase {"5", "0.", false, "0.5", "0.5"}, PasteCase {"007", "", false, "7", "7"},
        PasteCase {"-3", "12", false, "12", "12"}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName(p.clipboard, p.before, p.selected ? "Selected" : "AtTheEnd");
    });

TEST(SaNumEdit, ReadOnlyBoxDoesNotPasteOrCut)
{
    NumEditFixture f;
    f.edit->SetText(QStringLiteral("12"));
    f.edit->setReadOnly(true);
    f.edit->SelectAll();
    QApplication::clipboard()->setText(QStringLiteral("9"));
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(f.edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(f.edit->GetText(), QStringLiteral("12"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("9"));
    EXPECT_TRUE(f.dialogs.beeps.isEmpty());
}

TEST(SaNumEdit, CopyAndCutTakeTheValueOrTheImage)
{
    NumEditFixture f;
    f.edit->setLeftMark(QStringLiteral("￥"));
    f.edit->SetText(QStringLiteral("1234.5"));
    QTest::keyClick(f.edit, Qt::Key_C, Qt::ControlModifier); // nothing selected
    QApplication::clipboard()->setText(QStringLiteral("none"));
    QTest::keyClick(f.edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("none"));

    f.edit->SelectAll();
    QTest::keyClick(f.edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1234.5"));
    // From here the clipboard gets the image, so the cut yields ￥1,234.5 where the copy above gave
    // 1234.5. A cut raises OnChange, unlike Backspace on a selection.
    f.edit->setImageCopy(true);
    QTest::keyClick(f.edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("￥1,234.5"));
    EXPECT_EQ(f.edit->GetText(), QString());
    EXPECT_EQ(f.changes.size(), 1);
}

// ---- keys, focus and mouse ----------------------------------------------------------------

TEST(SaNumEdit, SelectionKeys)
{
    NumEditFixture f;
    f.edit->SetText(QStringLiteral("12"));
    // A selection covers the whole value or nothing, so the length is 2 or 0. The rows run on one
    // box and depend on their order: each selecting key is followed by one that clears, so every
    // row has something to change.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int selLength;
    } cases[] = {
        {Qt::Key_Left, Qt::ShiftModifier, 2},  {Qt::Key_Home, Qt::NoModifier, 0},
        {Qt::Key_Right, Qt::ShiftModifier, 2}, {Qt::Key_End, Qt::NoModifier, 0},
        {Qt::Key_A, Qt::ControlModifier, 2},   {Qt::Key_Left, Qt::NoModifier, 0},
        {Qt::Key_A, Qt::ControlModifier, 2},   {Qt::Key_PageDown, Qt::NoModifier, 0},
    };
    for (const auto &c : cases) {
        QTest::keyClick(f.edit, c.key, c.mods);
        EXPECT_EQ(f.edit->SelLength(), c.selLength) << int(c.key);
    }
    EXPECT_TRUE(f.dialogs.beeps.isEmpty());
}

TEST(SaNumEdit, ArrowsAndEnterMoveTheFocusOnlyWhenAsked)
{
    NumEditFixture f;
    QTest::keyClick(f.edit, Qt::Key_Down);
    QTest::keyClick(f.edit, Qt::Key_Return); // no dialog default button: refused
    EXPECT_TRUE(f.edit->hasFocus());
    EXPECT_EQ(f.dialogs.beeps.size(), 1);

    f.edit->setArrowFocusMove(true);
    QTest::keyClick(f.edit, Qt::Key_Down);
    EXPECT_TRUE(f.after->hasFocus());
    f.edit->setFocus();
    QTest::keyClick(f.edit, Qt::Key_Up);
    EXPECT_TRUE(f.before->hasFocus());

    f.edit->setFocus();
    // Replaces the whole option set, so Down alone stays allowed and Up leaves the focus where it
    // is.
    f.edit->setOptions(TSaNumEdit::eoArrowDown);
    QTest::keyClick(f.edit, Qt::Key_Up);
    EXPECT_TRUE(f.edit->hasFocus());

    f.edit->setEnterFocusMove(true);
    QTest::keyClick(f.edit, Qt::Key_Return);
    EXPECT_TRUE(f.after->hasFocus());
    EXPECT_EQ(f.dialogs.beeps.size(), 1);
}

TEST(SaNumEdit, EnterAndEscapeReachTheDialogsButtons)
{
    ui::ScriptedDialogs dialogs;
    for (const bool enter : {true, false}) {
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *edit = new TSaNumEdit;
        auto *ok = new QPushButton(QStringLiteral("OK"));
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        layout->addWidget(edit);
        layout->addWidget(ok);
        dialog.show();
        edit->setFocus();
        QTest::keyClick(edit, enter ? Qt::Key_Return : Qt::Key_Escape);
        // Rejected is also the result of a fresh dialog, so for Escape it is the visibility check
        // that proves the dialog closed.
        EXPECT_EQ(dialog.result(), enter ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_TRUE(dialogs.beeps.isEmpty());
}

TEST(SaNumEdit, LeavingWithALoneMinusEmptiesIt)
{
    NumEditFixture f;
    f.type("-");
    f.after->setFocus();
    EXPECT_EQ(f.edit->GetText(), QString());
    // The one change is from typing the minus; emptying the box on leaving raises none.
    EXPECT_EQ(f.changes.size(), 1);

    f.edit->setFocus();
    // Added to the present options, so the others stay. With it a lone minus survives leaving the
    // box.
    f.edit->setOptions(f.edit->Options() | TSaNumEdit::eoMinusOnly);
    f.type("-");
    f.after->setFocus();
    EXPECT_EQ(f.edit->GetText(), QStringLiteral("-"));
}

TEST(SaNumEdit, EnteringSelectsAllAndLeavingDropsTheSelection)
{
    NumEditFixture f;
    f.edit->SetText(QStringLiteral("5"));
    f.after->setFocus();
    f.edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(f.edit->SelLength(), 1);
    f.after->setFocus();
    EXPECT_EQ(f.edit->SelLength(), 0);

    // Without automatic selection entering selects nothing, and with hiding off a selection
    // survives the loss of focus.
    f.edit->setAutoSelect(false);
    f.edit->setHideSelection(false);
    f.edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(f.edit->SelLength(), 0);
    f.edit->SelectAll();
    f.after->setFocus();
    EXPECT_EQ(f.edit->SelLength(), 1);
}

TEST(SaNumEdit, ClickClearsTheSelectionAndDoubleClickSelectsAll)
{
    NumEditFixture f;
    f.edit->SetText(QStringLiteral("42"));
    f.edit->SelectAll();
    QTest::mouseClick(f.edit, Qt::LeftButton);
    EXPECT_EQ(f.edit->SelLength(), 0);
    QTest::mouseDClick(f.edit, Qt::LeftButton);
    EXPECT_EQ(f.edit->SelLength(), 2);
}

// ---- context menu -------------------------------------------------------------------------

struct MenuCase {
    const char *name;
    const char *value;
    bool selected;
    bool undo;
    bool readOnly;
    bool clipboardText;
    const char *enabled; // the items enabled, by their first letters of the accelerator
};

class ContextMenuTest : public ::testing::TestWithParam<MenuCase> { };

TEST_P(ContextMenuTest, ItemsFollowTheStateOfTheBox)
{
    const MenuCase c = GetParam();
    TSaNumEdit edit;
    edit.SetText(QString::fromUtf8(c.value));
    // Clearing and undoing leaves the same value but gives the box an undo step.
    if (c.undo) {
        edit.ClearText();
        edit.Undo();
    }
    // Undo selects what it restores, so the selection is set explicitly after it.
    if (!c.selected)
        edit.ClearSelection();
    else
        edit.SelectAll();
    edit.setReadOnly(c.readOnly);
    // The clipboard is shared by the whole program, so both cases set it instead of relying on
    // what an earlier test left.
    if (c.clipboardText)
        QApplication::clipboard()->setText(QStringLiteral("1"));
    else
        QApplication::clipboard()->clear();
    // The items are enabled for the state at the time of the popup, so it has to come after the
    // setup and before the actions are read.
    edit.PopupMenuPopup();

    QString enabled;
    QStringList captions;
    for (QAction *item : edit.PopupMenu()->actions()) {
        captions.append(item->isSeparator() ? QStringLiteral("-") : item->text());
        if (!item->isSeparator() && item->isEnabled())
            enabled += item->text().at(item->text().indexOf(QLatin1Char('&')) + 1);
    }
    EXPECT_EQ(enabled, QString::fromUtf8(c.enabled));
    EXPECT_EQ(captions,
              (QStringList {"元に戻す(&U)", "-", "切り取り(&T)", "コピー(&C)", "貼り付け(&P)",
                            "削除(&D)", "-", "すべて選択(&A)"}));
}

// Select-all is offered only while something is there and not yet selected, which is why A is
// missing once 5 is selected. Cut, copy and delete need a selection, paste needs clipboard text,
// and read-only leaves just copy even with an undo step and a full clipboard.
INSTANTIATE_TEST_SUITE_P(
    States, ContextMenuTest,
    ::testing::Values(MenuCase {"Empty", "", false, false, false, false, ""},
                      MenuCase {"EmptyWithClipboard", "", false, false, false, true, "P"},
                      MenuCase {"Value", "5", false, false, false, false, "A"},
                      MenuCase {"Selected", "5", true, false, false, true, "TCPD"},
                      MenuCase {"AfterUndo", "5", true, true, false, false, "UTCD"},
                      MenuCase {"ReadOnlySelected", "5", true, true, true, true, "C"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SaNumEdit, MenuDeleteClearsWithoutOnChange)
{
    TSaNumEdit edit;
    QSignalSpy changes(&edit, &TSaNumEdit::OnChange);
    edit.SetText(QStringLiteral("5"));
    edit.SelectAll();
    edit.PopupMenuPopup();
    edit.PopupMenu()->actions().at(5)->trigger();
    EXPECT_EQ(edit.GetText(), QString());
    EXPECT_EQ(changes.size(), 0);
    // Opened again so that the undo item is enabled: triggering a disabled action does nothing.
    // Items are taken by position with separators counted, so index 5 is delete and 0 is undo.
    edit.PopupMenuPopup();
    edit.PopupMenu()->actions().at(0)->trigger(); // undo brings it back
    EXPECT_EQ(edit.GetText(), QStringLiteral("5"));
    EXPECT_EQ(changes.size(), 1);
}

// ---- layout and drawing -------------------------------------------------------------------

TEST(SaNumEdit, CaretStandsAfterTheTypedPart)
{
    NumEditFixture f;
    f.edit->setDecimalFixed(true);
    f.edit->SetText(QStringLiteral("12"));
    EXPECT_EQ(f.edit->Image(), QStringLiteral("12.000"));
    const QRect text = f.edit->TextRect();
    // The caret follows the typed 12, not the padded zeros, one pixel to the left of the end of
    // the text.
    EXPECT_EQ(f.edit->CaretPoint(),
              QPoint(text.left() + f.edit->TextWidth(QStringLiteral("12")) - 1, text.top()));
    EXPECT_EQ(text.right() + 1, f.edit->NumberRect().right() + 1);

    f.edit->setDecimalFixed(false);
    f.edit->SetText(QString());
    // The value is now 0. but the caret is placed after the 0, before the point.
    f.type(".");
    EXPECT_EQ(f.edit->CaretPoint().x(),
              f.edit->TextRect().left() + f.edit->TextWidth(QStringLiteral("0")) - 1);
}

struct AlignCase {
    TSaNumEdit::TAlignment alignment;
    TSaNumEdit::TVertAlignment vertical;
};

class LayoutTest : public ::testing::TestWithParam<AlignCase> { };

TEST_P(LayoutTest, MarksSitOutsideTheNumberArea)
{
    const AlignCase c = GetParam();
    TSaNumEdit edit;
    edit.resize(200, 40);
    // Automatic size ties the height to the font, so the 40 pixels hold only once it is off and
    // the box is resized again.
    edit.setAutoSize(false);
    edit.resize(200, 40);
    edit.setAlignment(c.alignment);
    edit.setVertAlignment(c.vertical);
    edit.setLeftMark(QStringLiteral("￥"));
    edit.setRightMark(QStringLiteral("円"));
    // Fixed integers reserve room for the widest image, minus and separator included: length 5
    // gives -00,000. The number area is thus much wider than the single 5 shown in it.
    edit.setIntegerFixed(true);
    edit.setIntegerLength(5);
    edit.SetText(QStringLiteral("5"));

    const QRect left = edit.LeftMarkRect(), area = edit.NumberRect(), text = edit.TextRect(),
                right = edit.RightMarkRect();
    const int cw = edit.contentsRect().width(), ch = edit.contentsRect().height();
    EXPECT_EQ(left.width(), edit.TextWidth(QStringLiteral("￥")));
    EXPECT_EQ(area.width(), edit.TextWidth(QStringLiteral("-00,000")));
    EXPECT_EQ(area.left(), left.left() + left.width());
    EXPECT_EQ(text.left() + text.width(), area.left() + area.width());
    const int h = edit.fontMetrics().height();
    // With a contents height of 36 and a font height of 14, the text starts at 2, at 20 or at 11,
    // the last from (36 - 14 - 4) / 2 + 2.
    const int top = c.vertical == TSaNumEdit::taTopJustify ? 2
        : c.vertical == TSaNumEdit::taBottomJustify        ? ch - h - 2
                                                           : (ch - h - 4) / 2 + 2;
    EXPECT_EQ(text.top(), top);
    switch (c.alignment) {
    case TSaNumEdit::taLeftJustify:
        EXPECT_EQ(left.left(), 2);
        EXPECT_EQ(right.left(), area.left() + area.width());
        break;
    case TSaNumEdit::taRightJustify:
        EXPECT_EQ(right.left(), cw - right.width() - 2 - 1);
        EXPECT_EQ(right.left(), area.left() + area.width());
        break;
    case TSaNumEdit::taCenter: {
        // Both ends are placed from the middle, each half rounded toward zero.
        const int half = (area.width() + left.width() + right.width()) / 2;
        // With a contents width of 196 and 61 pixels in all, half is 30: the left mark starts at
        // 98 - 30 = 68 and the right one ends at 98 + 30 = 128. An odd total thus loses a pixel,
        // so the right mark need not start where the number area ends.
        EXPECT_EQ(left.left(), 2 + (cw - 4) / 2 - half);
        EXPECT_EQ(right.left(), 2 + (cw - 4) / 2 + half - right.width());
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Alignments, LayoutTest,
    ::testing::Values(AlignCase {TSaNumEdit::taLeftJustify, TSaNumEdit::taTopJustify},
                      AlignCase {TSaNumEdit::taRightJustify, TSaNumEdit::taVCenter},
                      AlignCase {TSaNumEdit::taCenter, TSaNumEdit::taBottomJustify}),
    [](const auto &info) {
        const auto &p = info.param;
        return testsupport::caseName(int(p.alignment), int(p.vertical));
    });

TEST(SaNumEdit, SelectionHighlightsTheMarksWithTheNumber)
{
    TSaNumEdit edit;
    edit.resize(200, 24);
    edit.setLeftMark(QStringLiteral("￥"));
    const QColor highlight = edit.palette().color(QPalette::Highlight);
    const auto colourAtMark = [&] {
        const QImage image = edit.grab().toImage();
        // The mark is measured inside the contents, the picture from the widget's corner, so the
        // frame has to be added. The pixel sampled lies just inside the mark's corner, where
        // background is expected rather than the glyph.
        const QRect mark = edit.LeftMarkRect().translated(edit.contentsRect().topLeft());
        return image.pixelColor(mark.left() + 1, mark.top() + 1);
    };

    EXPECT_EQ(edit.LeftMarkRect().width(), 0); // an empty box has no mark
    edit.SetText(QStringLiteral("5"));
    EXPECT_EQ(edit.Image(), QStringLiteral("￥5"));
    EXPECT_LT(edit.LeftMarkRect().right(), edit.TextRect().left());
    EXPECT_NE(colourAtMark(), highlight);
    edit.SelectAll();
    EXPECT_EQ(colourAtMark(), highlight);
}

TEST(SaNumEdit, HeightFollowsTheFont)
{
    TSaNumEdit edit;
    EXPECT_EQ(edit.width(), 121);
    // The first 4 is the top and bottom margin of 2 each, the second the frame. Raising the top
    // margin to 10 thus turns the first 4 into 12.
    EXPECT_EQ(edit.height(), edit.fontMetrics().height() + 4 + 4);
    QFont big = edit.font();
    big.setPixelSize(30);
    edit.setFont(big);
    EXPECT_EQ(edit.height(), edit.fontMetrics().height() + 4 + 4);
    edit.setTopMargin(10);
    EXPECT_EQ(edit.height(), edit.fontMetrics().height() + 12 + 4);
}
