/*
 * Drives the cover page of an estimate window with key clicks, pastes and focus changes, then
 * compares three things: the field in the cover table, the text the control shows and the message
 * boxes recorded in dialogs. A test usually enters a control, types or pastes, and leaves with
 * Tab, which is the moment the entry is taken or refused. Answers to boxes have to be queued in
 * dialogs.boxAnswers before that Tab, since the box comes up while the key is handled. Master rows
 * and settings a test relies on are likewise written before the typing that looks them up.
 */
#include "EstimateFixture.h"

#include "core/FieldRules.h"
#include "core/links/GuideLink.h"
#include "estimate/ColumnLayout.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"
#include "support/CaseNames.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>

#include <tuple>

namespace {

// GoogleTest builds a fresh object of this class for each test, so the window, the recorded boxes
// and the queued answers are set up anew and tests do not depend on their order.
class CoverPageTest : public EstimateFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the window is obtained from the base fixture.
        EstimateFixture::SetUp();
        window = shownNewEstimate();
        // A fatal failure in SetUp keeps the test body from running, so the tests may use window
        // without checking it again.
        ASSERT_NE(window, nullptr);
        window->ui->PgcMis->setCurrentWidget(window->ui->Tbs1);
        QApplication::processEvents();
        // Drops whatever was recorded while the window opened. Tests that count beeps or expect an
        // empty list of boxes rely on starting from zero here.
        dialogs.boxes.clear();
        dialogs.beeps.clear();
    }

    // Finds the control by its Qt object name. The check is an EXPECT because GoogleTest's ASSERT
    // macros return without a value and so cannot stand in a function that returns one.
    DBEdit *edit(const char *name) const
    {
        auto *control = window->findChild<DBEdit *>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    // Enters the control as Tab does, its whole text selected; a text refused before is
    // dropped first, as Escape does.
    DBEdit *enter(const char *name)
    {
        DBEdit *control = edit(name);
        if (auto *current = qobject_cast<DBEdit *>(QApplication::focusWidget()))
            QTest::keyClick(current, Qt::Key_Escape);
        // Focus goes elsewhere first because Qt does nothing when setFocus is called on the widget
        // that already has it. Without this detour, typing twice into the same control would not
        // count as entering it again.
        window->ui->EditMemo->setFocus(Qt::TabFocusReason);
        control->setFocus(Qt::TabFocusReason);
        // With the whole text selected, the first key typed or the paste replaces the old text
        // instead of adding to it.
        control->selectAll();
        return control;
    }

    // Enters the control, replaces its text by typing and leaves it with Tab, as the user
    // does; answers whether the focus left (a refused text keeps it).
    bool type(const char *name, const QString &text)
    {
        DBEdit *control = enter(name);
        // An empty text sends no character keys, so the selected text would stay; Delete removes
        // it and makes an empty entry.
        if (text.isEmpty())
            QTest::keyClick(control, Qt::Key_Delete);
        for (QChar ch : text) {
            // Plain ASCII goes through keyClick, which works out the key from the character. A
            // character such as 様 has no key of its own, so it is sent as the text of an event
            // with an unknown key.
            if (ch.unicode() < 128)
                QTest::keyClick(control, char(ch.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, control, Qt::Key_unknown, QString(ch),
                                    Qt::NoModifier);
        }
        QTest::keyClick(control, Qt::Key_Tab);
        // Lets queued events run before the focus is read, so that a focus change posted during
        // the Tab is already in effect.
        QApplication::processEvents();
        return !control->hasFocus();
    }

    // Pastes the text over the control's text (Ctrl+V) and leaves it with Tab; answers whether
    // the focus left.
    bool paste(const char *name, const QString &text)
    {
        // The control is entered before the clipboard is filled, and the paste then works on the
        // selection that enter leaves. The clipboard is the application's shared one, so each
        // paste overwrites the one before.
        DBEdit *control = enter(name);
        QApplication::clipboard()->setText(text);
        QTest::keyClick(control, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(control, Qt::Key_Tab);
        QApplication::processEvents();
        return !control->hasFocus();
    }

    // Reads the field of the window's own cover table, not the control's text. Tests compare the
    // two where they differ, as with 1500 in the field and 1,500 in the box.
    Field &cover(const char *name) const { return window->Document().TblKen.FieldByName(name); }

    // Changes one field of the settings record and posts it at once, so the new value is in place
    // before the next typing.
    void setSetting(const char *field, const QVariant &value)
    {
        dbm->TblDrv.Edit();
        dbm->TblDrv.FieldByName(field).SetValue(value);
        dbm->TblDrv.Post();
    }

    // The names come in column order, which lets tests check where a column stands and compare
    // whole layouts with one another.
    QStringList gridFields() const
    {
        QStringList fields;
        const DBGridColumns &columns = window->ui->DBGrd1->Columns();
        for (int i = 0; i < columns.Count(); ++i)
            fields << columns[i].FieldName();
        return fields;
    }

    // Opens a table of its own on the masters folder, so the count does not depend on the position
    // or state of a table the window has open.
    int masterRows(const char *table) const
    {
        Table t(folders.masters, QString::fromLatin1(table));
        t.Open();
        return t.RecordCount();
    }

    // Both ends of the range are the same pair of estimate key and layout kind, so only this
    // estimate's rows of that one kind are counted.
    int layoutRowsOf(int kind) const
    {
        Table grid(folders.work, QStringLiteral("Z7Grid.DB"));
        grid.Open();
        grid.SetRange({window->Key(), kind}, {window->Key(), kind});
        return grid.RecordCount();
    }

    TFrmMis *window = nullptr;
};

// ---- Code ranges ---------------------------------------------------------------------------

struct CodeCase {
    // Object name of the control; it also has to appear in the list of pairs at the head of the
    // test, which gives the field to check.
    const char *control;
    const char *text;
    const char *message; // nullptr: taken
    // Read only when message is null. A refused case is compared with the value the field had
    // before the typing instead.
    const char *stored;
};

// Joins the fixture with GoogleTest's parameter interface, so the parameterised test can use type,
// cover and the other helpers.
class CoverCodeRanges : public CoverPageTest, public ::testing::WithParamInterface<CodeCase> { };

TEST_P(CoverCodeRanges, RefusesCodesOutsideTheirRangeComparedAsNumbers)
{
    const CodeCase c = GetParam();
    const char *field = nullptr;
    for (const auto &[control, name] : {std::pair {"EditHasu", "fHasu"},
                                        {"EditSyoHasu", "fZHasu"},
                                        {"EditSyoSyori", "fZSyori"},
                                        {"EditKeiCD", "fKeiCD"},
                                        {"EditInsHyoudai", "fPHyo"},
                                        {"EditTanKu", "fTanKu"}}) {
        // The views compare the characters; comparing the two char pointers directly would compare
        // addresses.
        if (QLatin1StringView(control) == QLatin1StringView(c.control))
            field = name;
    }
    // Stops a case whose control is missing from the pairs above, before the null name reaches
    // cover.
    ASSERT_NE(field, nullptr);
    const QString before = cover(field).AsString();
    const bool left = type(c.control, QString::fromLatin1(c.text));
    if (c.message) {
        EXPECT_FALSE(left);
        // Fatal, because last() on an empty list must not be called.
        ASSERT_FALSE(dialogs.boxes.isEmpty());
        EXPECT_EQ(dialogs.boxes.last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(cover(field).AsString(), before);
    } else {
        EXPECT_TRUE(left);
        EXPECT_EQ(cover(field).AsString(), QString::fromLatin1(c.stored));
    }
}

// The values sit at the edges of the ranges: for EditHasu 0 and 4 are refused and 3 is taken. The
// 10 shows that numbers are compared, since as text "10" sorts between "1" and "3" and would pass.
// The last case shows that an empty EditTanKu is taken and stored empty.
INSTANTIATE_TEST_SUITE_P(
    Cover, CoverCodeRanges,
    ::testing::Values(CodeCase {"EditHasu", "10", "\r\n端数入力の誤り", nullptr},
                      CodeCase {"EditHasu", "0", "\r\n端数入力の誤り", nullptr},
                      CodeCase {"EditHasu", "4", "\r\n端数入力の誤り", nullptr},
                      CodeCase {"EditHasu", "3", nullptr, "3"},
                      CodeCase {"EditSyoHasu", "4", "\r\n端数入力の誤り", nullptr},
                      CodeCase {"EditSyoHasu", "2", nullptr, "2"},
                      CodeCase {"EditSyoSyori", "4", "\r\n消費税処理区分の誤り", nullptr},
                      CodeCase {"EditKeiCD", "5", "\r\n敬称コードの誤り", nullptr},
                      CodeCase {"EditKeiCD", "0", "\r\n敬称コードの誤り", nullptr},
                      CodeCase {"EditInsHyoudai", "4", "\r\n印刷表題コードの誤り", nullptr},
                      CodeCase {"EditTanKu", "4", "\r\n単価区分の誤り", nullptr},
                      CodeCase {"EditTanKu", "", nullptr, ""}),
    [](const auto &info) {
        // GoogleTest needs a different name for each case of a suite, so the pair of control and
        // text must not occur twice in the list.
        const auto &p = info.param;
        return testsupport::caseName(p.control, p.text);
    });

TEST_F(CoverPageTest, DigitFieldsSwallowOtherKeysAndKeepToTheFieldsWidth)
{
    // Keys are sent directly instead of through type, because the text is to be read while it is
    // still being edited; type would leave the control with Tab and have the entry checked.
    DBEdit *rounding = edit("EditHasu");
    rounding->setFocus(Qt::TabFocusReason);
    rounding->selectAll();
    QTest::keyClick(rounding, 'a');
    QTest::keyClick(rounding, '2');
    EXPECT_EQ(rounding->text(), QStringLiteral("2"));
    QTest::keyClick(rounding, '3'); // fHasu is 16-bit: six digits at most
    EXPECT_EQ(rounding->text(), QStringLiteral("23"));
    DBEdit *honorific = edit("EditKeiCD"); // one character
    honorific->setFocus(Qt::TabFocusReason);
    honorific->selectAll();
    QTest::keyClick(honorific, '2');
    QTest::keyClick(honorific, '3');
    EXPECT_EQ(honorific->text(), QStringLiteral("2"));
    // Two keys have been swallowed so far, the 'a' in EditHasu and the '3' in the full EditKeiCD,
    // and two beeps match them. The '3' that EditHasu accepted adds none.
    EXPECT_EQ(dialogs.beeps.count(ui::Beep::Default), 2);

    DBEdit *labour = edit("EditRou1");
    labour->setFocus(Qt::TabFocusReason);
    labour->selectAll();
    // The labour box lets '*' and '.' through because its text may be a calculation; of the six
    // keys only the 'a' is dropped.
    QTest::keyClicks(labour, QStringLiteral("1a*2.5"));
    EXPECT_EQ(labour->text(), QStringLiteral("1*2.5"));
}

// A paste into a box of digits is refused naming the box's field, the focus kept and nothing
// stored (a 提出先No. of letters once made every later save fail).
TEST_F(CoverPageTest, APasteIntoABoxOfDigitsIsRefusedNamingItsFieldAndStoresNothing)
{
    // The full-width ＡＢ is quoted as half-width AB, so the text has been narrowed by the time the
    // message is built. The wording also differs by field: the first three cases say the text is
    // not a number, the last two that it is not a valid integer.
    const struct {
        const char *control, *field, *pasted, *said;
    } cases[] = {
        {"EditTeiCD", "fTeiCD", "ＡＢ", "項目 '提出先No.' : 'AB' は数字ではありません。"},
        {"EditTeiCD", "fTeiCD", "1-2", "項目 '提出先No.' : '1-2' は数字ではありません。"},
        {"EditTanCD", "fTanCD", "x1", "項目 '担当者' : 'x1' は数字ではありません。"},
        {"EditTeiMM", "fMM2", "ＡＢ", "項目 '提出日 月' : 'AB' は有効な整数値ではありません。"},
        {"EdGrpCD", "fGrpCD", "1a", "項目 'ｸﾞﾙｰﾌﾟ' : '1a' は有効な整数値ではありません。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control + std::string(" ") + c.pasted);
        const QString before = cover(c.field).AsString();
        // Cleared for each case, so that the size of 1 below counts this paste's box alone.
        dialogs.boxes.clear();
        // The refused text and the focus stay in the control. The next case can still begin
        // because enter sends Escape to the focused control first.
        EXPECT_FALSE(paste(c.control, QString::fromUtf8(c.pasted)));
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_TRUE(dialogs.boxes[0].text.contains(QString::fromUtf8(c.said)))
            << dialogs.boxes[0].text.toStdString();
        EXPECT_EQ(cover(c.field).AsString(), before);
    }
}

// A text pasted into a box of the cover or the memo with a character Shift-JIS lacks (an en
// dash copied from a mail, an emoji) is refused naming the box's field, the focus kept and
// nothing stored: a file could only hold it as "?".
TEST_F(CoverPageTest, APasteOutsideShiftJisIsRefusedNamingTheFieldAndStoresNothing)
{
    // The box the main window shows for the refusal: the refusal, the table and its folder.
    const auto said = [this](const QString &refusal, const char *table) {
        EXPECT_EQ(dialogs.boxTexts().size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
        // value(0) answers an empty string when no box came up, so a missing box shows as a failed
        // comparison instead of an access outside the list.
        const QString box = dialogs.boxTexts().value(0);
        // The box starts with a line break, so cutting it at the newlines gives "\r" as part 0,
        // the refusal as part 1 and the table as part 2. The folder follows as part 3 and is
        // checked only by its label, as the path depends on the run.
        EXPECT_EQ(box.section(u'\n', 0, 2),
                  QStringLiteral("\r\n") + refusal + QStringLiteral("\nテーブル: ")
                      + QString::fromLatin1(table))
            << box.toStdString();
        EXPECT_TRUE(box.section(u'\n', 3).startsWith(QStringLiteral("フォルダ: ")))
            << box.toStdString();
    };
    // Holds two characters that are refused, the en dash and the emoji, among look-alikes that are
    // taken: 〜, − and ～. The message names the en dash, the first of the two in the text.
    const QString pasted = QStringLiteral("内装工事–A〜B−C～D🏠");
    const struct {
        const char *control, *field, *caption;
        QString text;
    } cases[] = {
        {"EditKouMei", "fKMei", "工事名", pasted},
        {"EditKouBasyo", "fKBasyo", "工事場所", pasted},
        {"EditYuuKigen", "fKigen", "有効期限", pasted},
        {"EditBikou", "fBikou", "備考", pasted},
        {"EdGaiyo", "fGaiyo", "概要", pasted},
        {"EdHarai", "fHarai", "支払条件", pasted},
        {"EditTeiNengou", "fNengo2", "年号", QStringLiteral("令–")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control);
        const QString before = cover(c.field).AsString();
        dialogs.boxes.clear();
        EXPECT_FALSE(paste(c.control, c.text));
        said(QStringLiteral("項目 '%1' : '%2' の '–' は使えない文字です。")
                 .arg(QString::fromUtf8(c.caption), c.text),
             "Z9KENMEI.DB");
        EXPECT_EQ(cover(c.field).AsString(), before);
    }
    // What Shift-JIS holds is taken as it stands.
    EXPECT_TRUE(paste("EditKouMei", QStringLiteral("内装工事A〜B−C～D")));
    EXPECT_EQ(cover("fKMei").AsString(), QStringLiteral("内装工事A〜B−C～D"));

    // The memo pages.
    DBMemo *memo = window->ui->DBMemo1;
    memo->setFocus(Qt::TabFocusReason);
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    // Cleared between the paste and the leaving, so the one box that said counts is the one raised
    // when the memo loses the focus.
    dialogs.boxes.clear();
    window->ui->EditMemo->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    said(QStringLiteral("項目 'メモ欄' : '%1' の '–' は使えない文字です。").arg(pasted),
         "Z9memo.db");
    // The focus had been sent to EditMemo, so finding it here means the refusal brought it back.
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_TRUE(window->Document().TblMem.FieldByName("fMemo").AsString().isEmpty());
}

// A paste wider than its box (the field's width in Shift-JIS bytes) is refused whole naming the
// box's field: the box keeps what it held, nothing is cut and nothing stored.
TEST_F(CoverPageTest, APasteWiderThanItsBoxIsRefusedWholeNamingItsField)
{
    // Widths count bytes, with two for a full-width character: 御見積書御見積書 is 8 characters and so 16
    // bytes, over the limit of 14. The 13 digits take one byte each and are over 12, although the
    // message also gives the limit as 6 full-width characters.
    const struct {
        const char *control, *field, *pasted, *said;
    } cases[] = {
        {"EditHyodai", "fHyodai", "御見積書御見積書",
         "\r\n項目 '表題文字' : '御見積書御見積書' は 14 バイトを超えます（全角 7 文字まで）。"},
        {"EditMisNo2", "fMisNo2", "1234567890123",
         "\r\n項目 '見積No.' : '1234567890123' は 12 バイトを超えます（全角 6 文字まで）。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control);
        const QString before = cover(c.field).AsString();
        // Taken before the paste, as the box must show this same text afterwards and not a
        // shortened form of the pasted one.
        const QString shown = edit(c.control)->text();
        dialogs.boxes.clear();
        // The answer about the focus is not used here; the test looks at the box's text and the
        // stored field instead.
        paste(c.control, QString::fromUtf8(c.pasted));
        ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
        EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(c.said));
        EXPECT_EQ(edit(c.control)->text(), shown);
        EXPECT_EQ(cover(c.field).AsString(), before);
    }
}

// ---- Dates, remarks and labour prices ------------------------------------------------------

TEST_F(CoverPageTest, TheSubmissionYearIsTypedAndShownInTheEra)
{
    // The setting and the cover get the same era offset, so the typed 29 is stored as 1988 + 29 =
    // 2017 and shown as 29 again.
    setSetting("fWa", 1988);
    window->Document().TblKen.Edit();
    cover("fWa2").SetAsInteger(1988);
    window->Document().TblKen.Post();

    EXPECT_TRUE(type("EditTeiYY", QStringLiteral("29")));
    EXPECT_EQ(cover("fYY2").AsInteger(), 2017);
    EXPECT_EQ(edit("EditTeiYY")->text(), QStringLiteral("29"));

    // Only the setting changes here; the cover still holds 1988. Emptying the year stores 0 and
    // also brings the cover's offset up to the setting's 2018.
    setSetting("fWa", 2018);
    EXPECT_TRUE(type("EditTeiYY", QString()));
    EXPECT_EQ(cover("fYY2").AsInteger(), 0);
    EXPECT_EQ(cover("fWa2").AsInteger(), 2018);
    EXPECT_EQ(edit("EditTeiYY")->text(), QString());

    // A stored year equal to the era's offset shows nothing.
    window->Document().TblKen.Edit();
    // 2018 - 2018 gives 0 as the year of the era, and a zero is shown as an empty text.
    cover("fYY2").SetAsInteger(2018);
    EXPECT_EQ(cover("fYY2").DisplayText(), QString());
    // Drops the trial year, so the record is not left in edit mode with it.
    window->Document().TblKen.Cancel();
}

TEST_F(CoverPageTest, ARemarkCodeIsReplacedByItsText)
{
    DataModuleFixture::addRow(folders.masters, QStringLiteral("Z6BCO.DB"),
                              {{"fBikCD", 12}, {"fBikou", QStringLiteral("現場渡し")}});
    // Digits are looked up as a code: 12 gives its text, and 13, which has no row, leaves the
    // remark empty. With leading zeros, as in 0012, or a letter, as in 12a, the entry is kept as
    // an ordinary remark.
    const struct {
        const char *typed;
        QString stored;
    } cases[] = {{"12", QStringLiteral("現場渡し")},
                 {"13", QString()},
                 {"0012", QStringLiteral("0012")},
                 {"12a", QStringLiteral("12a")}};
    for (const auto &c : cases) {
        EXPECT_TRUE(type("EditBikou", QString::fromLatin1(c.typed)));
        EXPECT_EQ(cover("fBikou").AsString(), c.stored) << c.typed;
    }
}

TEST_F(CoverPageTest, LabourPricesAreExpressionsOnTheStoredPrice)
{
    EXPECT_TRUE(type("EditRou1", QStringLiteral("1500")));
    EXPECT_EQ(cover("fRoumu1").AsString(), QStringLiteral("1500"));
    EXPECT_EQ(edit("EditRou1")->text(), QStringLiteral("1,500"));
    // An entry that starts with an operator is applied to the stored price: 1500 + 200 = 1700, and
    // then 1700 * 1.1 = 1870. Each step therefore depends on the one before having been stored.
    EXPECT_TRUE(type("EditRou1", QStringLiteral("+200")));
    EXPECT_EQ(cover("fRoumu1").AsString(), QStringLiteral("1700"));
    EXPECT_TRUE(type("EditRou1", QStringLiteral("*1.1")));
    EXPECT_EQ(cover("fRoumu1").AsString(), QStringLiteral("1870"));

    EXPECT_FALSE(type("EditRou1", QStringLiteral("1500++")));
    EXPECT_EQ(dialogs.boxes.last().text, QStringLiteral("\r\n労務単価入力の誤り"));
    // 999 stands for no pending error, as the check after the later valid entry shows; while a
    // refused entry is open the value is something else.
    EXPECT_NE(window->PendingErrorColumn(), 999);
    EXPECT_EQ(cover("fRoumu1").AsString(), QStringLiteral("1870"));

    // A price that does not fit the six characters of the field is refused, not cut.
    EXPECT_TRUE(type("EditRou2", QStringLiteral("999999")));
    // 999999 * 10 = 9999990 needs seven characters, so the stored price has to stay as it was.
    EXPECT_FALSE(type("EditRou2", QStringLiteral("*10")));
    EXPECT_EQ(cover("fRoumu2").AsString(), QStringLiteral("999999"));
    // This entry starts with a number, so the stored 999999 plays no part: 10 / 3 is kept to three
    // decimals as 3.333, five characters long.
    EXPECT_TRUE(type("EditRou2", QStringLiteral("10/3")));
    EXPECT_EQ(cover("fRoumu2").AsString(), QStringLiteral("3.333"));
    EXPECT_EQ(window->PendingErrorColumn(), 999);
    EXPECT_TRUE(type("EditRou2", QString()));
    // An emptied price is stored as "0" while the box shows nothing, so field and text differ on
    // purpose.
    EXPECT_EQ(cover("fRoumu2").AsString(), QStringLiteral("0"));
    EXPECT_EQ(edit("EditRou2")->text(), QString());
}

// ---- Tax handling and print title ----------------------------------------------------------

TEST_F(CoverPageTest, TaxIncludedPricesAddTheirColumnsAndOfferARecalculation)
{
    // Starts in mode 2 with a rate of 10 and one line of 2 * 1000 = 2000; the cover's total is set
    // to the same 2000 to agree with that line.
    setCover(window, "fZSyori", QStringLiteral("2"));
    setCover(window, "fZRitsu", 10);
    addLine(window, 0, 1,
            {{"fHinCD", QStringLiteral("1001")},
             {"fGyoKu", 0},
             {"fMSu", QStringLiteral("2")},
             {"fMTan", QStringLiteral("1000")},
             {"fKin", QStringLiteral("2000")}});
    setCover(window, "fKin", 2000);
    // Makes sure the starting layout has the price column, as its position is the reference for
    // the column added later.
    ASSERT_TRUE(gridFields().contains(QStringLiteral("fMTan")));

    dialogs.boxAnswers = {ui::Answer::Yes};
    EXPECT_TRUE(type("EditSyoSyori", QStringLiteral("3")));
    EXPECT_EQ(dialogs.boxTexts().last(),
              QStringLiteral("\r\n見積書を再計算して税込単価、税込金額を設定しますか？"));
    const QStringList fields = gridFields();
    // indexOf answers -1 for a column that is not there, so a missing fSouTan cannot pass: the
    // right side is never below 0.
    EXPECT_EQ(fields.indexOf(QStringLiteral("fSouTan")),
              fields.indexOf(QStringLiteral("fMTan")) + 1);
    EXPECT_EQ(fields.indexOf(QStringLiteral("fSouKin")),
              fields.indexOf(QStringLiteral("fKin")) + 1);
    EXPECT_EQ(window->ui->EditZei->text(), QStringLiteral("消費税込み"));
    EXPECT_FALSE(window->ui->LSKin->isHidden());
    // The recalculation ran with the new mode: the line's tax-included price is set.
    window->Document().TblMei.SetRange({window->Key(), 0}, {window->Key(), 0});
    window->Document().TblMei.First();
    // 1000 plus 10 percent is 1100. The line was added without this field, so the value comes from
    // the recalculation.
    EXPECT_EQ(window->Document().TblMei.FieldByName("fSouTan").AsFloat(), 1100);
    EXPECT_EQ(cover("fZSyori").AsString(), QStringLiteral("3"));

    // Going back to mode 1 has to undo what mode 3 added: both columns and the LSKin display.
    EXPECT_TRUE(type("EditSyoSyori", QStringLiteral("1")));
    EXPECT_FALSE(gridFields().contains(QStringLiteral("fSouTan")));
    EXPECT_FALSE(gridFields().contains(QStringLiteral("fSouKin")));
    EXPECT_TRUE(window->ui->LSKin->isHidden());

    // Automatic tax is refused while tax lines hold tax.
    EXPECT_TRUE(type("EditSyoSyori", QStringLiteral("2")));
    // The amount is put into the cover's total; no tax line is added. That total alone is enough
    // to have mode 1 refused.
    setCover(window, "fZei", 200);
    EXPECT_FALSE(type("EditSyoSyori", QStringLiteral("1")));
    EXPECT_EQ(dialogs.boxTexts().last(),
              QStringLiteral("明細に消費税が入力されています。自動計算設定できません"));
    EXPECT_EQ(cover("fZSyori").AsString(), QStringLiteral("2"));
}

TEST_F(CoverPageTest, ABillTitleSwitchesTheGridToTheBillLayout)
{
    ASSERT_FALSE(window->ui->BtSei->isEnabled());
    {
        // The inner block keeps current alive only while the columns are loaded and ends it before
        // the typing starts.
        AsCurrentEstimate current(window);
        // Gives the bill layout three columns of its own, so that it differs from the estimate's
        // and the switch can be seen in the grid.
        layout::LoadColumns(*FrmDbm,
                            {{QStringLiteral("fGyoNo"), 30},
                             {QStringLiteral("fMei"), 200},
                             {QStringLiteral("fDate"), 70}},
                            LayoutKind::Bill);
    }
    // Kept from before the switch, to show first that the columns change and later that the same
    // ones come back.
    const QStringList estimateFields = gridFields();
    dialogs.boxAnswers = {ui::Answer::Cancel}; // keep the condition names
    EXPECT_TRUE(type("EditInsHyoudai", QStringLiteral("2")));
    EXPECT_EQ(dialogs.boxTexts().last(), QStringLiteral("\r\n条件名を変更しますか？"));
    EXPECT_TRUE(window->ui->BtSei->isEnabled());
    EXPECT_FALSE(window->Item("MnMeiPat")->isEnabled());
    EXPECT_EQ(window->LayoutKind(), LayoutKind::Bill);
    // Title 2 also brings its own heading into the cover, although the condition names were
    // declined with Cancel.
    EXPECT_EQ(cover("fHyodai").AsString(), QStringLiteral("御請求書"));
    EXPECT_EQ(window->ui->EdHyodai2->text(), QStringLiteral("請求書"));
    EXPECT_NE(gridFields(), estimateFields);
    const QStringList billFields = gridFields();

    // Payments typed as lines keep the bill.
    setCover(window, "fNyuKu", 0);
    setCover(window, "fNyukin", 5000);
    EXPECT_FALSE(type("EditInsHyoudai", QStringLiteral("1")));
    EXPECT_EQ(
        dialogs.boxTexts().last(),
        QStringLiteral(
            "明細に入金行が入力されています。入金行を削除してから印刷表題を変更してください。"));
    EXPECT_EQ(cover("fPHyo").AsString(), QStringLiteral("2"));

    // With the amount back at 0 the same entry is accepted, so it was the amount that held the
    // title.
    setCover(window, "fNyukin", 0);
    // Ok takes over the condition names of the new title, where the Cancel above kept the old
    // ones; the last check of the test depends on it.
    dialogs.boxAnswers = {ui::Answer::Ok};
    EXPECT_TRUE(type("EditInsHyoudai", QStringLiteral("1")));
    EXPECT_EQ(gridFields(), estimateFields);
    EXPECT_FALSE(window->ui->BtSei->isEnabled());
    EXPECT_TRUE(window->PatternItem(0)->isChecked());
    // The columns shown for the bill are now rows of this estimate's own layout, one for each
    // column, so leaving the bill has not lost them.
    EXPECT_EQ(layoutRowsOf(LayoutKind::Bill), billFields.size());
    // The condition names of title 1 were taken.
    Table names(folders.masters, QStringLiteral("Z6JYOMEI.DB"));
    names.Open();
    // Fatal, because the comparison below reads the row that FindKey has moved to.
    ASSERT_TRUE(names.FindKey({1}));
    EXPECT_EQ(cover("fJyo1").AsString(), names.FieldByName("fMei1").AsString());
}

// ---- Honorific -----------------------------------------------------------------------------

TEST_F(CoverPageTest, TheHonorificCodeFillsTheTextAndMovesTheFocus)
{
    EXPECT_TRUE(type("EditKeiCD", QStringLiteral("2")));
    QApplication::processEvents();
    EXPECT_EQ(cover("fKeisyo").AsString(), QStringLiteral("様"));
    // Code 2 has a fixed text, so the focus passes over the honorific's own box and lands on the
    // next entry.
    EXPECT_TRUE(window->ui->EditTanRistu->hasFocus());
    EXPECT_TRUE(type("EditKeiCD", QStringLiteral("4")));
    QApplication::processEvents();
    EXPECT_TRUE(window->ui->EditKeisyo->hasFocus());
    // Code 4 leaves the wording to the user, so the text box must accept typing; the entry of 先生
    // just below needs this.
    EXPECT_FALSE(window->ui->EditKeisyo->isReadOnly());
    EXPECT_TRUE(type("EditKeisyo", QStringLiteral("先生")));
    EXPECT_EQ(cover("fKeisyo").AsString(), QStringLiteral("先生"));
}

// ---- Customers and staff -------------------------------------------------------------------

TEST_F(CoverPageTest, AKnownCustomerFillsTheCover)
{
    // The group, customer and staff rows have to exist before the codes are typed. The customer's
    // fCD2 of 3 points to the group with fCD 3, which is how 元請 reaches the cover.
    DataModuleFixture::addRow(folders.masters, QStringLiteral("Z8GRP.DB"),
                              {{"fCD", 3}, {"fMei", QStringLiteral("元請")}});
    DataModuleFixture::addRow(folders.masters, QStringLiteral("Z8TIS.DB"),
                              {{"fTeiCD", 7},
                               {"fTei1", QStringLiteral("山田建設")},
                               {"fTei2", QStringLiteral("工事部")},
                               {"fAdd1", QStringLiteral("東京都")},
                               {"fTel1", QStringLiteral("03-1111")},
                               {"fYubin", QStringLiteral("100-0001")},
                               {"fTRitsu", 90},
                               {"fCD2", 3}});
    // An older master's rounding of 0, outside the list: stored below the table layer.
    testsupport::storeBelowRules(folders.masters,
                                 QStringLiteral("UPDATE \"Z8TIS.DB\" SET fHasu=0 WHERE fTeiCD=7"));
    DataModuleFixture::addRow(folders.masters, QStringLiteral("Z6TNT.DB"),
                              {{"fTanCD", 5}, {"fTMei", QStringLiteral("佐藤")}});
    EXPECT_TRUE(type("EditTeiCD", QStringLiteral("7")));
    EXPECT_EQ(cover("fTei1").AsString(), QStringLiteral("山田建設"));
    EXPECT_EQ(cover("fTei2").AsString(), QStringLiteral("工事部"));
    EXPECT_EQ(cover("fTAdd1").AsString(), QStringLiteral("東京都"));
    EXPECT_EQ(cover("fTYubin").AsString(), QStringLiteral("100-0001"));
    EXPECT_EQ(cover("fTRitsu").AsInteger(), 90);
    EXPECT_EQ(cover("fHasu").AsInteger(), 1); // below 1 becomes 1
    EXPECT_EQ(cover("fGrpCD").AsInteger(), 3);
    EXPECT_EQ(cover("fGrpMei").AsString(), QStringLiteral("元請"));
    EXPECT_TRUE(type("EditTanCD", QStringLiteral("5")));
    EXPECT_EQ(cover("fTMei").AsString(), QStringLiteral("佐藤"));
    // Both codes were found, so there was no question about registering a new one.
    EXPECT_TRUE(dialogs.boxes.isEmpty());

    // Emptying the code takes the customer's name and address off the cover again, so they do not
    // stay behind without a code.
    EXPECT_TRUE(type("EditTeiCD", QString()));
    EXPECT_EQ(cover("fTei1").AsString(), QString());
    EXPECT_EQ(cover("fTAdd1").AsString(), QString());
}

// A customer of an older master whose 単価率 or 端数処理 the cover does not take is refused as
// its code is typed, naming the field and the customer: nothing of it reaches the cover.
TEST_F(CoverPageTest, ACustomerTheCoverDoesNotTakeIsRefusedNamingFieldAndCustomer)
{
    // With the rules in force these rows could not be written. They are taken away just for the
    // two inserts and put back before the typing, so the cover is checked under the normal rules.
    dbdomain::install({}); // an older master holds what the customers' master refuses now
    // Each row breaks one rule only: customer 8 has a rate of 600, over the 500 allowed, and
    // customer 9 a rounding of 7, which is not in the list. That ties each message to its cause.
    for (const auto &[code, rate, rounding] : {std::tuple {8, 600, 1}, std::tuple {9, 90, 7}})
        DataModuleFixture::addRow(folders.masters, QStringLiteral("Z8TIS.DB"),
                                  {{"fTeiCD", code},
                                   {"fTei1", QStringLiteral("山田建設")},
                                   {"fTRitsu", rate},
                                   {"fHasu", rounding}});
    installFieldRules();
    const struct {
        const char *code, *said;
    } cases[] = {
        {"8", "提出先ｺｰﾄﾞ 8 : 項目 '単価率' は 0 から 500 の範囲が許されます"},
        {"9", "提出先ｺｰﾄﾞ 9 : 項目 '端数' : '7' は一覧の値ではありません。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        dialogs.boxes.clear();
        EXPECT_FALSE(type("EditTeiCD", QString::fromLatin1(c.code)));
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_TRUE(dialogs.boxes[0].text.contains(QString::fromUtf8(c.said)))
            << dialogs.boxes[0].text.toStdString();
        EXPECT_EQ(cover("fTeiCD").AsString(), QString());
        EXPECT_EQ(cover("fTei1").AsString(), QString());
        // 100 is the rate the cover had before. For customer 9 the rate of 90 would be acceptable
        // by itself, so this also shows that nothing is taken over in part.
        EXPECT_EQ(cover("fTRitsu").AsInteger(), 100);
    }
}

TEST_F(CoverPageTest, NewCodesAreRegisteredAtThePostUnlessAnotherUserWasFirst)
{
    // The answers are used in order: the first Yes is for the customer code, the second for the
    // staff code.
    dialogs.boxAnswers = {ui::Answer::Yes, ui::Answer::Yes};
    EXPECT_TRUE(type("EditTeiCD", QStringLiteral("25")));
    EXPECT_EQ(dialogs.boxTexts().last(),
              QStringLiteral("提出先コードがありません！追加登録しますか？"));
    EXPECT_TRUE(type("EditTeiSaki", QStringLiteral("新規商事")));
    EXPECT_TRUE(type("EditTanCD", QStringLiteral("8")));
    EXPECT_EQ(dialogs.boxTexts().last(),
              QStringLiteral("担当者コードがありません！追加登録しますか？"));
    EXPECT_TRUE(type("EditTanMei", QStringLiteral("鈴木")));
    // Another user registers the same staff code before this cover is posted.
    DataModuleFixture::addRow(folders.masters, QStringLiteral("Z6TNT.DB"),
                              {{"fTanCD", 8}, {"fTMei", QStringLiteral("他人")}});
    // The Yes answers only marked the codes; this post does the registering. Customer 25 is
    // written with the name typed after the question, while staff code 8 is found to be taken and
    // the other user's row is kept.
    window->Document().TblKen.Post();

    Table customers(folders.masters, QStringLiteral("Z8TIS.DB"));
    customers.Open();
    ASSERT_TRUE(customers.FindKey({25}));
    EXPECT_EQ(customers.FieldByName("fTei1").AsString(), QStringLiteral("新規商事"));
    EXPECT_EQ(customers.FieldByName("fCD2").AsInteger(), 0);
    Table staff(folders.masters, QStringLiteral("Z6TNT.DB"));
    staff.Open();
    ASSERT_TRUE(staff.FindKey({8}));
    EXPECT_EQ(staff.FieldByName("fTMei").AsString(), QStringLiteral("他人"));
    // A count of 1 shows that no second row was added beside the other user's.
    EXPECT_EQ(masterRows("Z6TNT.DB"), 1);
    EXPECT_EQ(dialogs.boxTexts().last(),
              QStringLiteral("他のﾕｰｻﾞｰが先に担当者ｺｰﾄﾞ 8 を登録しています"));
    // Both marks are cleared, also the one for the staff code that could not be registered;
    // otherwise the next post would try again and show the message again.
    EXPECT_FALSE(window->RegisterCustomer);
    EXPECT_FALSE(window->RegisterStaff);

    // The marks are gone: a later post registers nothing again.
    const int shown = dialogs.boxes.size();
    setCover(window, "fMemo", QStringLiteral("x"));
    EXPECT_EQ(dialogs.boxes.size(), shown);
    EXPECT_EQ(masterRows("Z8TIS.DB"), 1);

    // A No registers nothing.
    dialogs.boxAnswers = {ui::Answer::No};
    // The entry is still accepted after a No: the focus leaves and the code may stay on the cover
    // without a row in the master.
    EXPECT_TRUE(type("EditTeiCD", QStringLiteral("26")));
    window->Document().TblKen.Post();
    EXPECT_EQ(masterRows("Z8TIS.DB"), 1);
}

TEST_F(CoverPageTest, TheCoversPostDatesItAndFillsEmptyNumbers)
{
    setSetting("fNengo", QStringLiteral("令和"));
    setSetting("fWa", 2018);
    // The fields are made null first, so the values found after the post must have been filled in
    // by the post itself.
    window->Document().TblKen.Edit();
    for (const char *name : {"fRoumu2", "fZenSei", "fNyukin", "fGrpCD", "fYY1", "fWa2"})
        cover(name).Clear();
    window->Document().TblKen.Post();
    EXPECT_EQ(cover("fRoumu2").AsString(), QStringLiteral("0"));
    for (const char *name : {"fZenSei", "fNyukin", "fGrpCD"})
        EXPECT_FALSE(cover(name).IsNull()) << name;
    EXPECT_EQ(cover("fNengo1").AsString(), QStringLiteral("令和"));
    // The full calendar year is stored and the era's offset is kept beside it in fWa1; a stored
    // 2020 with an offset of 2018 would be year 2 of the era.
    EXPECT_EQ(cover("fYY1").AsInteger(), QDate::currentDate().year());
    EXPECT_EQ(cover("fMM1").AsInteger(), QDate::currentDate().month());
    EXPECT_EQ(cover("fWa1").AsInteger(), 2018);
    EXPECT_EQ(cover("fWa2").AsInteger(), 2018);
}

TEST_F(CoverPageTest, OwnCompanyCodesMustBeInTheMaster)
{
    DataModuleFixture::addRow(folders.masters, QStringLiteral("Z8SYA.db"),
                              {{"fCD", 2}, {"fMei1", QStringLiteral("自社")}});
    // Unlike an unknown customer or staff code, this one is refused outright: there is no offer to
    // register it, and the focus stays.
    EXPECT_FALSE(type("DbSyaCD", QStringLiteral("3")));
    EXPECT_EQ(dialogs.boxTexts().last(), QStringLiteral("自社名コードがありません！"));
    EXPECT_TRUE(type("DbSyaCD", QStringLiteral("2")));
    EXPECT_EQ(cover("fSyaCD").AsInteger(), 2);
    EXPECT_EQ(window->ui->DbSyaMei->text(), QStringLiteral("自社"));
}

// ---- Guide picks ---------------------------------------------------------------------------

TEST_F(CoverPageTest, GuidePicksGoToTheirHeaderFields)
{
    DataModuleFixture::addRow(folders.masters, QStringLiteral("Z6TNT.DB"),
                              {{"fTanCD", 5}, {"fTMei", QStringLiteral("佐藤")}});
    // Activating the form makes this window the target of guide picks; the check is fatal because
    // the picks below go through that pointer.
    window->FormActivate();
    ASSERT_EQ(guide::pickTarget(), window);
    guide::pickTarget()->PutCodePick(1, QStringLiteral("5"), QStringLiteral("佐藤"));
    EXPECT_EQ(cover("fTanCD").AsString(), QStringLiteral("5"));
    EXPECT_EQ(cover("fTMei").AsString(), QStringLiteral("佐藤"));

    // A remark pick depends on the focus, so the remark box is entered first. Only the text is
    // stored; the code 12 does not reach the field.
    window->ui->EditBikou->setFocus(Qt::TabFocusReason);
    guide::pickTarget()->PutCodePick(2, QStringLiteral("12"), QStringLiteral("現場渡し"));
    EXPECT_EQ(cover("fBikou").AsString(), QStringLiteral("現場渡し"));
    // A remark picked while another field has the focus goes nowhere.
    window->ui->EditMemo->setFocus(Qt::TabFocusReason);
    guide::pickTarget()->PutCodePick(2, QStringLiteral("13"), QStringLiteral("別"));
    // The field of the focused box stays empty too, so the pick is not put into whichever box
    // happens to have the focus.
    EXPECT_EQ(cover("fMemo").AsString(), QString());
}

} // namespace
