#include "AppFixture.h"

#include "app/ZM50drv.h"
#include "app/ZMmain.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "platform/sys/IniFile.h"
#include "platform/ui/DbControls.h"
#include "support/RawRows.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

class SettingsDialogTest : public AppFixture {
protected:
    // The base comes first, as it provides the folders used here. The ini entries are written
    // before the main window is created, so that whatever it reads at its creation is already the
    // test's own.
    void SetUp() override
    {
        AppFixture::SetUp();
        // The folder is kept with its closing slash, as the folder and alias comparisons below
        // expect it.
        estimates = testsupport::freshDir(QStringLiteral("estimates")) + u'/';
        IniFile ini(AppFolders::iniFilePath());
        ini.writeFolder(QStringLiteral("Path"), QStringLiteral("AliasTbl"), masters);
        ini.writeFolder(QStringLiteral("Path"), QStringLiteral("DatDir"), estimates);
        main = std::make_unique<TFrmMain>();
        setMainWindowHost(main.get());
    }
    void TearDown() override
    {
        // The host pointer is cleared before the window is destroyed, so that it never points at a
        // window that is gone. The base is torn down last, after the window that may use what it
        // set up.
        setMainWindowHost(nullptr);
        main.reset();
        AppFixture::TearDown();
    }

    // Finds a child by object name and class, QLineEdit when none is given. A control that was
    // renamed in the form, or is of another class, fails here with its name.
    template<class T = QLineEdit>
    static T *control(const TFrmDrv &dialog, const QString &name)
    {
        T *found = dialog.findChild<T *>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    // Replaces the text one key press at a time, so the box's own key handling sees each
    // character, which setText would bypass. The events go straight to the box: it needs neither
    // focus nor a visible dialog. An empty text just leaves the box cleared.
    static void type(const TFrmDrv &dialog, const QString &edit, const QString &text)
    {
        QLineEdit *line = control(dialog, edit);
        line->clear();
        for (const QChar ch : text) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(line, &key);
        }
    }
    // The click runs the dialog's handler before it returns, so boxes, result and stored values
    // can be checked on the next line.
    static void ok(TFrmDrv &dialog)
    {
        control<QPushButton>(dialog, QStringLiteral("Button2"))->click();
    }

    // The stored settings record, read afresh.
    QVariant stored(const char *field) const
    {
        // A table of its own, not the shared dbm->TblDrv, so that a change still being edited
        // there does not count as stored. A null field gives an invalid QVariant, which the tests
        // take as the sign that nothing was posted.
        Table drv(work, QStringLiteral("Z9drv.DB"));
        drv.Open();
        return drv.FieldByName(QString::fromLatin1(field)).Value();
    }

    QString estimates;
    std::unique_ptr<TFrmMain> main;
};

// ---- Checks of OK ------------------------------------------------------------------------

struct RangeCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char *name;
    // The number that ends the names of both boxes: 4 stands for EdBunS4 and EdBunE4.
    int pair;
    const char *start, *end;
    const char *message; // empty: OK goes through
    // Which box of the pair has the focus after a refusal; not looked at when OK goes through.
    bool focusOnStart;
};
class ExpenseRangeTest : public SettingsDialogTest,
                         public ::testing::WithParamInterface<RangeCase> { };

// Types one pair and leaves the others alone, so the message and the focus can come only from that
// pair. A case that OK accepts ends early, as its dialog is closed and no focus is left to check.
TEST_P(ExpenseRangeTest, ChecksEachPairBeforeAnythingIsSaved)
{
    const RangeCase c = GetParam();
    TFrmDrv dialog;
    dialog.show();
    // QApplication::focusWidget() answers only for the active window, so the dialog is made active
    // before the focus is compared below.
    QApplication::setActiveWindow(&dialog);
    const QString start = QStringLiteral("EdBunS%1").arg(c.pair);
    const QString end = QStringLiteral("EdBunE%1").arg(c.pair);
    type(dialog, start, QString::fromLatin1(c.start));
    type(dialog, end, QString::fromLatin1(c.end));
    ok(dialog);

    const QString message = QString::fromUtf8(c.message);
    if (message.isEmpty()) {
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialogs.boxTexts().isEmpty());
        return;
    }
    EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("\r\n") + message});
    EXPECT_EQ(dialogs.beeps, QList<ui::Beep> {ui::Beep::Information});
    EXPECT_TRUE(dialog.isVisible());
    // The refusal has to bring forward the page that holds the pairs; a box on a hidden page could
    // not take the focus.
    EXPECT_EQ(
        control<QTabWidget>(dialog, QStringLiteral("PageControl1"))->currentWidget()->objectName(),
        QStringLiteral("TabSheet3"));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focusOnStart ? start : end);
    // fSuSyo serves as the witness because OK stores a default there even when nobody touched it:
    // still null means that the whole record was left unposted.
    EXPECT_FALSE(stored("fSuSyo").isValid()) << "the record was posted";
}

// Both limits are themselves allowed: the cases pass 1001 and 90999 and refuse 1000 and 91000.
const char *const OutOfRange = "経費ｺｰﾄﾞは 1001 から 90999 の値が許されます";

// An empty pair is accepted, a half-filled one is refused at its empty box. A full pair needs
// start no greater than end: 3000 to 3000 passes, 3000 to 2999 is refused with the focus on the
// start. The cases use different pair numbers, up to 12, so that a pair left out of the check
// would show.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ExpenseRangeTest,
    ::testing::Values(RangeCase {"BothEmpty", 1, "", "", "", true},
                      RangeCase {"StartEmpty", 2, "", "2000", "開始ｺｰﾄﾞを入力してください", true},
                      RangeCase {"EndEmpty", 3, "2000", "", "終了ｺｰﾄﾞを入力してください", false},
                      RangeCase {"StartBelow", 4, "1000", "2000", OutOfRange, true},
                      RangeCase {"Limits", 5, "1001", "90999", "", true},
                      RangeCase {"EndAbove", 6, "2000", "91000", OutOfRange, false},
                      RangeCase {"Reversed", 7, "3000", "2999", "ｺｰﾄﾞ範囲指定の誤り", true},
                      RangeCase {"Equal", 9, "3000", "3000", "", true},
                      RangeCase {"ReversedPair12", 12, "5000", "4000", "ｺｰﾄﾞ範囲指定の誤り", true}),
    [](const auto &info) { return std::string(info.param.name); });

// A value typed outside its field's rule is refused by the field's caption; nothing is saved.
struct TypedSettingCase {
    const char *name;
    const char *edit;
    const char *typed;
    // Only a part of the box's text, so the rest of the wording may change without touching the
    // case.
    const char *said; // nullptr: OK goes through
};
class TypedSettingTest : public SettingsDialogTest,
                         public ::testing::WithParamInterface<TypedSettingCase> { };

TEST_P(TypedSettingTest, IsRefusedByItsCaptionBeforeAnythingIsSaved)
{
    const TypedSettingCase c = GetParam();
    // The expected texts name a setting by its caption, so the vocabulary is installed before the
    // dialog is made and the rule is broken.
    installTableVocabulary();
    TFrmDrv dialog;
    type(dialog, QString::fromLatin1(c.edit), QString::fromLatin1(c.typed));
    ok(dialog);
    if (!c.said) {
        EXPECT_TRUE(dialogs.boxTexts().isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        return;
    }
    ASSERT_EQ(dialogs.boxTexts().size(), 1);
    EXPECT_TRUE(dialogs.boxTexts().first().contains(QString::fromUtf8(c.said)))
        << dialogs.boxTexts().first().toStdString();
    // The dialog is not shown in this test, so its result is checked instead of its visibility; it
    // stays other than Accepted until OK goes through.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(stored("fSuSyo").isValid()) << "the record was posted";
}

// A tax rate of 250 lies outside 1 to 100 and 8 inside. For the automatic item code 500 is refused
// while 0 passes, so 0 has to stay allowed although small codes are not.
INSTANTIATE_TEST_SUITE_P(
    Edits, TypedSettingTest,
    ::testing::Values(TypedSettingCase {"TaxRate", "DBEdit7", "250",
                                        "'消費税率(％)' は 1 から 100 の範囲"},
                      TypedSettingCase {"TaxRateFits", "DBEdit7", "8", nullptr},
                      TypedSettingCase {"AutoItemCode", "DBEdit5", "500", "自動ｾｯﾄ 品ｺｰﾄﾞ"},
                      TypedSettingCase {"AutoItemCodeOff", "DBEdit5", "0", nullptr},
                      TypedSettingCase {"LabourPrice", "DBEdit10", "1234567", "労務単価 A"}),
    [](const auto &info) { return std::string(info.param.name); });

// Pins the numbering between boxes and fields. The labour prices are shifted by nine: DBEdit10
// goes to fRou1 and DBEdit14 to fRou5. The other boxes carry the number of their field, as
// EdBunS14 for fBunS14.
TEST_F(SettingsDialogTest, NumberedEditsStoreIntoTheirFields)
{
    TFrmDrv dialog;
    type(dialog, QStringLiteral("DBEdit10"), QStringLiteral("15000"));
    type(dialog, QStringLiteral("DBEdit14"), QStringLiteral("19000"));
    type(dialog, QStringLiteral("EdBunMei4"), QStringLiteral("運搬"));
    type(dialog, QStringLiteral("EdBunS14"), QStringLiteral("2000"));
    type(dialog, QStringLiteral("EdBunE14"), QStringLiteral("3000"));
    type(dialog, QStringLiteral("ePPat10"), QStringLiteral("請求"));
    ok(dialog);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(stored("fRou1").toInt(), 15000);
    EXPECT_EQ(stored("fRou5").toInt(), 19000);
    // The untouched neighbour stays null, so a value stored one field off would be noticed.
    EXPECT_FALSE(stored("fRou2").isValid());
    EXPECT_EQ(stored("fBunMei4").toString(), QStringLiteral("運搬"));
    EXPECT_EQ(stored("fBunS14").toInt(), 2000);
    EXPECT_EQ(stored("fBunE14").toInt(), 3000);
    EXPECT_EQ(stored("fPPat10").toString(), QStringLiteral("請求"));
}

// OK looks for the customer table in the chosen folder before it accepts it. The folder exists but
// holds no Z8TIS.DB, and the box gives the full path of the file that was looked for.
TEST_F(SettingsDialogTest, AMasterFolderWithoutCustomersIsRefused)
{
    const QString empty = testsupport::freshDir(QStringLiteral("empty")) + u'/';
    TFrmDrv dialog;
    control(dialog, QStringLiteral("eMstDir"))->setText(empty);
    ok(dialog);
    EXPECT_EQ(dialogs.boxTexts(),
              QStringList {
                  QStringLiteral("提出先ﾏｽﾀが見つかりません。ﾏｽﾀのあるﾌｫﾙﾀﾞを指定してください。'")
                  + empty + QStringLiteral("Z8TIS.DB'")});
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// An own-company code the field cannot hold: one box, which names the field and the table as
// the dialog and the system name them; leaving the code again shows no further box.
TEST_F(SettingsDialogTest, AnOwnCompanyCodeOutOfRangeGivesOneBoxInTheSystemsWords)
{
    installTableVocabulary();
    TFrmDrv dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // A control on a hidden page cannot take the focus, so the page is chosen before setFocus.
    control<QTabWidget>(dialog, QStringLiteral("PageControl1"))->setCurrentIndex(0);
    QLineEdit *code = control(dialog, QStringLiteral("DbSyaCD"));
    code->setFocus();
    type(dialog, QStringLiteral("DbSyaCD"), QStringLiteral("99999"));
    // Moving the focus away is what leaves the code box. The events are then processed, so that a
    // second box raised late would be counted too.
    control(dialog, QStringLiteral("DBEdit1"))->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(dialogs.boxTexts().size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    const QString box = dialogs.boxTexts().first();
    EXPECT_TRUE(box.contains(QStringLiteral("'自社名 初期値'"))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("初期設定 (Z9drv.DB)"))) << box.toStdString();
    EXPECT_FALSE(box.contains(QStringLiteral("fSyaCD"))) << box.toStdString();
    // A refused code must not leave a company name standing beside it.
    EXPECT_EQ(control(dialog, QStringLiteral("EdSyaMei"))->text(), QString());
}

// A print title pasted with a character Shift-JIS lacks is refused at OK naming its box, the
// box in front and nothing saved: a new estimate would otherwise take an empty 表題文字.
TEST_F(SettingsDialogTest, APrintTitleOutsideShiftJisIsRefusedAtOkNamingItsBox)
{
    // The second character lies outside the 16-bit range and takes two QChars; the message has to
    // name it whole and not by one half.
    const struct {
        const char *box, *name;
        QString pasted, said;
    } cases[] = {
        {"EdHyodai1", "Hyodai1Str", QStringLiteral("御見積書–"),
         QStringLiteral(
             "\r\n項目 '印刷表題 初期値 見積書' : '御見積書–' の '–' は使えない文字です。")},
        {"EdHyodai3", "Hyodai3Str", QStringLiteral("納品書🏠"),
         QStringLiteral(
             "\r\n項目 '印刷表題 初期値 その他' : '納品書🏠' の '🏠' は使えない文字です。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        // A known title is stored first, so that an overwritten or emptied value can be told from
        // one left alone.
        SettingsStore(SettingsStore::ReadWrite)
            .writeString(QString::fromLatin1(c.name), QStringLiteral("御見積書"));
        dialogs.boxes.clear();
        TFrmDrv dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // Gives the settings record a change of its own. If the titles were checked only after the
        // post, the 15000 would be found in fRou1 below.
        type(dialog, QStringLiteral("DBEdit10"), QStringLiteral("15000"));
        QLineEdit *box = control(dialog, QString::fromLatin1(c.box));
        box->setFocus();
        box->selectAll();
        QApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        // The paste itself must go in unchanged; only then is the refusal below the work of OK.
        ASSERT_EQ(box->text(), c.pasted);
        ok(dialog);
        EXPECT_EQ(dialogs.boxTexts(), QStringList {c.said});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_EQ(SettingsStore(SettingsStore::ReadOnly).readString(QString::fromLatin1(c.name)),
                  QStringLiteral("御見積書"));
        EXPECT_FALSE(stored("fRou1").isValid()) << "the record was posted";
        dialog.reject();
    }
}

// A pasted value the key filters never saw (一回の最大読込件数 of "-12") is refused at OK by its
// box's caption, the box shown and nothing saved; a paste wider than a text box (印刷表題 of
// more than its 14 bytes) is refused whole as it is pasted, the box keeping its text. Each
// refusal is one box saying all of it.
TEST_F(SettingsDialogTest, APastedValueOutsideItsRuleIsRefusedNamingTheBox)
{
    // The count box holds 5 characters: "-12" and "1x" fit, go in and are refused as not being
    // digits at OK, while the 6 of "123456" are refused at the paste. The title of eight
    // full-width characters takes 16 bytes against 14 and is refused at the paste too.
    const struct {
        const char *box, *pasted;
        const char *said; // the whole box
        bool atOk; // said at OK, else at the paste
    } cases[] = {
        {"EdHyoMax", "-12", "\r\n項目 '一回の最大読込件数' : '-12' は数字ではありません。", true},
        {"EdHyoMax", "1x", "\r\n項目 '一回の最大読込件数' : '1x' は数字ではありません。", true},
        {"EdHyoMax", "123456", "\r\n項目 '一回の最大読込件数' : '123456' は 5 文字を超えます。",
         false},
        {"EdHyodai1", "御見積書御見積書",
         "\r\n項目 '印刷表題 初期値 見積書' : '御見積書御見積書' は 14 バイトを超えます（全角 7 "
         "文字まで）。",
         false},
    };
    const QString registry = SettingsStore().fileName();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.pasted);
        dialogs.boxes.clear();
        TFrmDrv dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QLineEdit *box = control(dialog, QString::fromLatin1(c.box));
        auto *pages = control<QTabWidget>(dialog, QStringLiteral("PageControl1"));
        // Brings forward whichever page holds the box, so the cases need no page numbers and the
        // box can take the focus.
        for (int i = 0; i < pages->count(); ++i) {
            if (pages->widget(i)->isAncestorOf(box))
                pages->setCurrentIndex(i);
        }
        // Kept to show that a refused paste changes nothing: the box must not hold a cut-off part
        // of the pasted text.
        const QString shown = box->text();
        box->setFocus();
        box->selectAll();
        QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        if (c.atOk) {
            EXPECT_TRUE(dialogs.boxTexts().isEmpty());
            EXPECT_EQ(box->text(), QString::fromUtf8(c.pasted));
            // Turns to the first page before OK, so that the refusal has to bring the page of the
            // box back by itself; the focus check below depends on that.
            pages->setCurrentIndex(0);
            ok(dialog);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(QApplication::focusWidget(), box);
        } else {
            EXPECT_EQ(box->text(), shown);
        }
        EXPECT_EQ(dialogs.boxTexts(), QStringList {QString::fromUtf8(c.said)});
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // Where nothing was ever saved the file may not exist, so that is asked first; a missing
        // file counts as not saved.
        EXPECT_FALSE(
            QFile::exists(registry)
            && SettingsStore(SettingsStore::ReadOnly).valueExists(QStringLiteral("HyoMaxCnt")));
        dialog.reject();
    }
}

// A registry stand-in that cannot be written is reported; the dialog stays open and the
// record is not saved.
TEST_F(SettingsDialogTest, AnUnwritableRegistryIsReportedAndNothingIsSaved)
{
    // The path is asked for before the file is removed, because a folder is then created under
    // that very name.
    const QString file = SettingsStore().fileName();
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file)); // a folder in the file's place takes no writes
    TFrmDrv dialog;
    type(dialog, QStringLiteral("DBEdit10"), QStringLiteral("15000"));
    ok(dialog);
    // Removed before the first assertion, as a failing ASSERT leaves the test at once and the
    // folder would stay in the way of later ones.
    QDir(file).removeRecursively();
    ASSERT_EQ(dialogs.boxTexts().size(), 1);
    EXPECT_TRUE(dialogs.boxTexts().first().contains(QStringLiteral("書き込めませんでした")));
    EXPECT_TRUE(dialogs.boxTexts().first().contains(file));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The price was typed and is valid, so only the failed registry write can have kept it out of
    // the record.
    EXPECT_FALSE(stored("fRou1").isValid());
}

// The edits of codes are wide enough for their five digits.
TEST_F(SettingsDialogTest, CodeEditsShowFiveDigits)
{
    TFrmDrv dialog;
    for (const char *name : {"DBEdit5", "DBEdit6", "DBEdit3", "DBEdit4"}) {
        QLineEdit *edit = control(dialog, QString::fromLatin1(name));
        // Measured in the font the box really uses, so a change of font or of box width in the
        // form is caught.
        const int text = edit->fontMetrics().horizontalAdvance(QStringLiteral("99999"));
        // Six pixels are taken off the width first, so the digits must fit with that much to
        // spare.
        EXPECT_GE(edit->contentsRect().width() - 6, text) << name;
    }
}

// ---- What OK stores ----------------------------------------------------------------------

// The print-rows box takes digits; Tab moves on and Delete deletes, as in every box.
TEST_F(SettingsDialogTest, ThePrintRowsBoxTakesDigitsAndLetsTabGoOn)
{
    TFrmDrv dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Moving on by Tab needs a window that is really active, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QLineEdit *rows = control(dialog, QStringLiteral("EdHyoMax"));
    auto *pages = control<QTabWidget>(dialog, QStringLiteral("PageControl1"));
    for (int i = 0; i < pages->count(); ++i) {
        if (pages->widget(i)->isAncestorOf(rows))
            pages->setCurrentIndex(i);
    }
    rows->setFocus();
    rows->setText(QStringLiteral("90"));
    rows->setCursorPosition(0);
    // With the cursor in front, Delete turns "90" into "0". The 4 then goes in before it, giving
    // "40", and the x is refused with the one beep counted below.
    QTest::keyClick(rows, Qt::Key_Delete);
    QTest::keyClicks(rows, QStringLiteral("4x"));
    EXPECT_EQ(rows->text(), QStringLiteral("40"));
    EXPECT_EQ(dialogs.beeps.size(), 1);
    QTest::keyClick(rows, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), rows);
}

// Opens the dialog on a record left null but for one colour, and presses OK with only the count
// box cleared. It checks what the controls show for null and which of those defaults OK writes.
TEST_F(SettingsDialogTest, NullFieldsShowTheirDefaultAndOkStoresDefaults)
{
    // White is stored beforehand, so that OK has something to turn back into null; the field is
    // checked for that below.
    setSetting("fMCol3", 0xFFFFFF);
    TFrmDrv dialog;
    EXPECT_EQ(control<DBRadioGroup>(dialog, QStringLiteral("RgKouRen"))->ItemIndex(), 0);
    EXPECT_EQ(control<DBRadioGroup>(dialog, QStringLiteral("RgJyun"))->ItemIndex(), 1);
    EXPECT_EQ(control<QComboBox>(dialog, QStringLiteral("cSuSyo"))->currentText(),
              QStringLiteral("3"));
    EXPECT_EQ(control<QComboBox>(dialog, QStringLiteral("cKakeKu"))->currentText(),
              QStringLiteral("歩掛１"));
    EXPECT_EQ(control(dialog, QStringLiteral("EdHyodai1"))->text(), QStringLiteral("御見積書"));
    control(dialog, QStringLiteral("EdHyoMax"))->clear();
    ok(dialog);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);

    EXPECT_EQ(stored("fKouRen").toString(), QStringLiteral("2"));
    EXPECT_EQ(stored("fTaniMd").toString(), QStringLiteral("2"));
    EXPECT_EQ(stored("fSuSyo").toString(), QStringLiteral("3"));
    EXPECT_EQ(stored("fZSyori").toString(), QStringLiteral("1"));
    EXPECT_EQ(stored("fWa").toInt(), 0);
    // A default that is shown is not always stored: RgJyun showed its second choice, yet this
    // field stays null.
    EXPECT_FALSE(stored("fJyun").isValid());
    EXPECT_FALSE(stored("fMCol3").isValid());
    EXPECT_EQ(stored("fAColor").toInt(), 0x0000FF);
    EXPECT_EQ(stored("fMeiPat1").toString(), QStringLiteral("ユーザーパターン1"));
    EXPECT_EQ(stored("fMeiPat5").toString(), QStringLiteral("ユーザーパターン5"));
    EXPECT_EQ(stored("fTHasu6").toInt(), 0);
    const SettingsStore registry;
    // The count box was cleared before OK, and an empty box is stored as 0 and not as an empty
    // text.
    EXPECT_EQ(registry.readString(QStringLiteral("HyoMaxCnt")), QStringLiteral("0"));
    EXPECT_EQ(registry.readString(QStringLiteral("KakeKu")), QStringLiteral("1"));
    EXPECT_EQ(registry.readString(QStringLiteral("TaniPer")), QStringLiteral("1"));
    EXPECT_EQ(registry.readString(QStringLiteral("DEdit")), QStringLiteral("0"));
    EXPECT_EQ(registry.readColor(QStringLiteral("ZaiBColor")), 0x808000u);
    // The master folder was not touched, so OK has to write back the same path.
    EXPECT_EQ(IniFile(AppFolders::iniFilePath())
                  .readString(QStringLiteral("Path"), QStringLiteral("AliasTbl")),
              masters);
}

TEST_F(SettingsDialogTest, OkRefreshesTheGlobalsAndTheMainWindow)
{
    TFrmDrv dialog;
    control<QComboBox>(dialog, QStringLiteral("cKakeKu"))->setCurrentIndex(0);
    // The third button has index 2, and the global becomes 3: the value is the position counted
    // from one.
    control<DBRadioGroup>(dialog, QStringLiteral("RgSuHa"))
        ->findChildren<QAbstractButton *>()
        .at(2)
        ->click();
    dialog.findChild<QCheckBox *>(QStringLiteral("CbDirect"))->setChecked(true);
    // Sets a known start, so that the check below can tell the stored "1" from a global changed at
    // once.
    DEdit = 0;
    ok(dialog);
    EXPECT_EQ(KakeKu, 0);
    EXPECT_EQ(SuHa, 3);
    EXPECT_EQ(main->StatusPanel(3)->text(), QStringLiteral("歩掛 選択"));
    EXPECT_EQ(DEdit, 0) << "a new input mode waits for the next start";
    EXPECT_EQ(SettingsStore().readString(QStringLiteral("DEdit")), QStringLiteral("1"));
}

// A stored font or size missing from its list falls back to the dialog's own choice: 17 becomes 9,
// and an unknown font the default one. The size 24 is in its list and must stay, which shows that
// the fallback touches only what does not fit.
TEST_F(SettingsDialogTest, StoredFontsAndSizesOutsideTheListsSelectTheDialogsOwn)
{
    SettingsStore registry;
    registry.writeString(QStringLiteral("KenFSize"), QStringLiteral("17"));
    registry.writeString(QStringLiteral("CodeFont"), QStringLiteral("No Such Font"));
    registry.writeString(QStringLiteral("ZaiFSize"), QStringLiteral("24"));
    // A size beyond the record's rule, as an older version left it: stored below the table layer.
    testsupport::storeBelowRules(work, QStringLiteral("UPDATE \"Z9DRV.DB\" SET fFSize=40"));
    // The row was changed beneath the open table, so it is read again before the dialog takes its
    // values from it.
    dbm->TblDrv.Refresh();
    TFrmDrv dialog;
    EXPECT_EQ(control<QComboBox>(dialog, QStringLiteral("cbKFSize"))->currentText(),
              QStringLiteral("9"));
    EXPECT_EQ(control<QComboBox>(dialog, QStringLiteral("cbCFont"))->currentText(),
              QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(control<QComboBox>(dialog, QStringLiteral("cbZFSize"))->currentText(),
              QStringLiteral("24"));
    EXPECT_EQ(control<QComboBox>(dialog, QStringLiteral("cbMFSize"))->currentText(),
              QStringLiteral("9"));
    // The sample label has to follow the size selected in the list.
    EXPECT_EQ(control<QLabel>(dialog, QStringLiteral("LbGFont"))->font().pointSize(), 24);
}

TEST_F(SettingsDialogTest, RegistryFontsAndColoursShowInTheirControlsAndOkStoresThemBack)
{
    // One row ties two registry names to the two boxes that show them, with the values to write
    // there.
    struct Font {
        const char *name, *size, *nameBox, *sizeBox, *font, *points;
    };
    const Font fonts[] {
        {"HinFont", "HinFSize", "cbHFont", "cbHFSize", "ＭＳ ゴシック", "30"},
        {"KenFont", "KenFSize", "cbKFont", "cbKFSize", "ＭＳ Ｐ明朝", "11"},
        {"ZaiFont", "ZaiFSize", "cbZFont", "cbZFSize", "ＭＳ 明朝", "12"},
        {"CodeFont", "CodeFSize", "cbCFont", "cbCFSize", "ＭＳ ゴシック", "14"},
    };
    struct Colour {
        const char *name, *sample;
        // Where the sample carries its colour: in its text for the font samples, in its background
        // for the others.
        QPalette::ColorRole role;
        quint32 ref;
    };
    // Every colour differs from the rest, so two registry names read into each other's sample
    // would show.
    const Colour colours[] {
        {"ZaiFColor", "LbGFont", QPalette::WindowText, 0x010203},
        {"ZaiBColor", "ShGBack", QPalette::Window, 0x040506},
        {"ZaiFSColor", "LbGSelect", QPalette::WindowText, 0x070809},
        {"CodeFColor", "LbCFont", QPalette::WindowText, 0x0A0B0C},
        {"CodeBColor", "ShCBack", QPalette::Window, 0x0D0E0F},
        {"CodeFSColor", "LbCSelect", QPalette::WindowText, 0x101112},
        {"GyoFColor", "ShGyoF", QPalette::Window, 0x131415},
        {"GyoBColor", "ShgyoB", QPalette::Window, 0x161718},
    };
    {
        SettingsStore registry;
        for (const Font &f : fonts) {
            registry.writeString(QString::fromLatin1(f.name), QString::fromUtf8(f.font));
            registry.writeString(QString::fromLatin1(f.size), QString::fromLatin1(f.points));
        }
        for (const Colour &c : colours)
            registry.writeColor(QString::fromLatin1(c.name), c.ref);
    }
    TFrmDrv dialog;
    for (const Font &f : fonts) {
        EXPECT_EQ(control<QComboBox>(dialog, QString::fromLatin1(f.nameBox))->currentText(),
                  QString::fromUtf8(f.font));
        EXPECT_EQ(control<QComboBox>(dialog, QString::fromLatin1(f.sizeBox))->currentText(),
                  QString::fromLatin1(f.points));
    }
    for (const Colour &c : colours) {
        EXPECT_EQ(control<QWidget>(dialog, QString::fromLatin1(c.sample))->palette().color(c.role),
                  ColorFromRef(c.ref))
            << c.name;
    }
    // Stored over by OK, so that a value read into the wrong control shows.
    AppFixture::clearRegistry();
    // With the registry just emptied, the values found after OK can only have come from the
    // dialog's controls.
    ok(dialog);
    const SettingsStore registry;
    for (const Font &f : fonts) {
        EXPECT_EQ(registry.readString(QString::fromLatin1(f.name)), QString::fromUtf8(f.font));
        EXPECT_EQ(registry.readString(QString::fromLatin1(f.size)), QString::fromLatin1(f.points));
    }
    for (const Colour &c : colours)
        EXPECT_EQ(registry.readColor(QString::fromLatin1(c.name)), c.ref) << c.name;
    AppFixture::clearRegistry();
}

TEST_F(SettingsDialogTest, OkBringsOpenEstimateWindowsUpToDate)
{
    // Handed to the main window's MDI area, which takes ownership, so the test does not delete it.
    auto *estimate = new FakeEstimate;
    // Column 0 holds the line number, 1 and 2 the first expense group and its cost, 3 and 4 the
    // second group and its cost.
    for (const char *field : {"fGyoNo", "fEKei1", "fEGen1", "fEKei2", "fEGen2"})
        estimate->grid.Columns().Add().SetFieldName(QString::fromLatin1(field));
    main->MdiClient()->addSubWindow(estimate)->show();
    TFrmDrv dialog;
    type(dialog, QStringLiteral("EdBunMei1"), QStringLiteral("外注"));
    control<QComboBox>(dialog, QStringLiteral("cbKFSize"))->setCurrentText(QStringLiteral("12"));
    ok(dialog);
    const DBGridColumns &columns = estimate->grid.Columns();
    // The typed name becomes the first title, and the name followed by 原価 the second. The group
    // left unnamed shows その他２ in the same two forms.
    EXPECT_EQ(columns[1].TitleCaption(), QStringLiteral("外注"));
    EXPECT_EQ(columns[2].TitleCaption(), QStringLiteral("外注原価"));
    EXPECT_EQ(columns[3].TitleCaption(), QStringLiteral("その他２"));
    EXPECT_EQ(columns[4].TitleCaption(), QStringLiteral("その他２原価"));
    EXPECT_EQ(columns[0].Color(), QColor(128, 0, 0));
    EXPECT_EQ(estimate->coverSize, 12);
    EXPECT_EQ(estimate->patterns[2].text(), QStringLiteral("ユーザーパターン3(&3)"));
    EXPECT_EQ(stored("fBunMei1").toString(), QStringLiteral("外注"));
}

// Checks that accepting another master folder moves the alias, the tables and the ini entry
// together.
TEST_F(SettingsDialogTest, AnotherMasterFolderRepointsTheMasterAlias)
{
    const QString other = testsupport::freshDir(QStringLiteral("masters2")) + u'/';
    // Without the customer table OK would refuse the folder, as the test with an empty folder
    // shows.
    Database::CreateTable(other, catalogDef("Z8TIS.DB"));
    Database::CreateTable(other, catalogDef("Z7HINCD.DB"));
    // Opened on the old folder first, so that its being closed by OK can be seen.
    dbm->TblTis.Open();
    TFrmDrv dialog;
    // Entered without the closing slash; the alias, the table's folder and the ini entry are all
    // expected with it.
    control(dialog, QStringLiteral("eMstDir"))->setText(other.chopped(1));
    ok(dialog);
    EXPECT_EQ(dbm->Session1.AliasPath(ZMROTBL7.toString()), other);
    EXPECT_FALSE(dbm->TblTis.Active());
    EXPECT_TRUE(dbm->TblHsy.Active());
    EXPECT_EQ(dbm->TblHsy.Folder(), other);
    EXPECT_EQ(IniFile(AppFolders::iniFilePath())
                  .readString(QStringLiteral("Path"), QStringLiteral("AliasTbl")),
              other);
}

struct FolderCase {
    const char *name;
    bool changeEstimates;
    // True closes the dialog with OK, false with Cancel.
    bool accept;
    bool estimatesCurrent;
};
class CurrentFolderTest : public SettingsDialogTest,
                          public ::testing::WithParamInterface<FolderCase> { };

TEST_P(CurrentFolderTest, OnlyAChangedEstimateFolderBecomesCurrent)
{
    const FolderCase c = GetParam();
    const QString opening = testsupport::freshDir(QStringLiteral("opening"));
    // The current folder belongs to the whole process, so each case sets a known one before the
    // dialog opens.
    QDir::setCurrent(opening);
    TFrmDrv dialog;
    // Changed in each case, to show that a new report folder alone does not move the current one.
    control(dialog, QStringLiteral("eRepDir"))
        ->setText(testsupport::freshDir(QStringLiteral("reports")));
    // The same folder spelled another way: the setting's text differs from the stored one, which
    // is enough for it to count as changed.
    if (c.changeEstimates)
        control(dialog, QStringLiteral("eDatDir"))
            ->setText(estimates + QStringLiteral("../estimates/"));
    if (c.accept)
        ok(dialog);
    else
        control<QPushButton>(dialog, QStringLiteral("Button1"))->click();
    // QDir compares existing folders by their resolved paths, so the spelling with ".." equals the
    // plain one.
    EXPECT_EQ(QDir::current(), QDir(c.estimatesCurrent ? estimates : opening));
}

INSTANTIATE_TEST_SUITE_P(Closings, CurrentFolderTest,
                         ::testing::Values(FolderCase {"ReportFolderOnly", false, true, false},
                                           FolderCase {"EstimateFolder", true, true, true},
                                           FolderCase {"Cancelled", true, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsDialogTest, CancelDropsTheRecordsChanges)
{
    TFrmDrv dialog;
    type(dialog, QStringLiteral("DBEdit1"), QStringLiteral("令和"));
    // Typing into a bound box puts the shared table into Edit, so Cancel has to end that edit as
    // well as close the dialog.
    EXPECT_EQ(dbm->TblDrv.State(), DataSetState::Edit);
    control<QPushButton>(dialog, QStringLiteral("Button1"))->click();
    EXPECT_EQ(dbm->TblDrv.State(), DataSetState::Browse);
    EXPECT_FALSE(stored("fNengo").isValid());
}

TEST_F(SettingsDialogTest, AChosenReportFileGoesToTheFocusedSlotWithoutFolderAndExtension)
{
    TFrmDrv dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    control<QTabWidget>(dialog, QStringLiteral("PageControl1"))->setCurrentIndex(4);
    // The slot with the focus receives the file. Clicking the button from code does not move the
    // focus, so ePPat3 stays the target.
    control(dialog, QStringLiteral("ePPat3"))->setFocus();
    // Queued before the click, because the file dialog is answered while the click is still
    // running. Of "/r/標準見積.rp6" only 標準見積 is to reach the field.
    dialogs.fileAnswers << ui::ScriptedDialogs::FileAnswer {QStringLiteral("/r/標準見積.rp6")};
    control<QToolButton>(dialog, QStringLiteral("SpBtn1"))->click();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_EQ(dialogs.fileDialogs[0].title, QStringLiteral("ﾚﾎﾟｰﾄﾌｧｲﾙ選択"));
    ok(dialog);
    EXPECT_EQ(stored("fPPat3").toString(), QStringLiteral("標準見積"));
}

} // namespace
