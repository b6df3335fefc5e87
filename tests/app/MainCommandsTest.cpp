/*
 * Exercises the main window's commands and the helpers behind them: file names, mail, printer
 * choice, the save dialog, guide windows, display reset, repairs and the master backup. Tests
 * mostly build a TFrmMain, call it or trigger an action found by object name, and then look at
 * what reached the outside. That outside is replaced: scripted dialogs answer and record message
 * boxes, a recording client takes the mail, and fake guide windows stand in for the real ones.
 * Settings, guide makers and tables are prepared before the window is built where its starting
 * state depends on them. Recorded boxes add up within a test, so the expected counts include
 * earlier steps.
 */
#include "AppFixture.h"

#include "app/CoolBar.h"
#include "app/ZMmain.h"
#include "core/links/GuideLink.h"
#include "platform/mail/Mail.h"
#include "platform/print/Printer.h"
#include "platform/print/PrinterList.h"
#include "platform/sys/IniFile.h"
#include "support/CaseNames.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

// The addresses the desktop was asked to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they arrived, so a test can see both what was opened and how often.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by its name as a string, so it has to remain a slot called open
    // that takes a QUrl.
    void open(const QUrl &url) { urls.append(url); }
};

namespace {

// Returns null for a name the window does not have; callers use the result at once, so the name
// must match the action's object name exactly.
QAction *commandAction(const TFrmMain &main, const char *name)
{
    return main.findChild<QAction *>(QString::fromLatin1(name));
}

// ---- File names ------------------------------------------------------------------------

struct NameCase {
    const char *name;
    bool valid;
};
class FileNameTest : public ::testing::TestWithParam<NameCase> { };

TEST_P(FileNameTest, RefusesTheElevenCharacters)
{
    EXPECT_EQ(TFrmMain::IsValidFileName(QString::fromUtf8(GetParam().name)), GetParam().valid)
        << GetParam().name;
}

// The case's name: the refused characters by their names, which the case names would
// otherwise share.
std::string fileNameCase(std::string_view name)
{
    // Only nine of the eleven characters are listed; '/' and '*' pass through to caseName
    // unchanged.
    static const std::pair<char, const char *> names[]
        = {{'\\', "Backslash"}, {':', "Colon"},    {',', "Comma"},
           {';', "Semicolon"},  {'?', "Question"}, {'<', "Less"},
           {'>', "Greater"},    {'|', "Bar"},      {'"', "Quote"}};
    std::string text;
    for (const char c : name) {
        const auto named = std::find_if(std::begin(names), std::end(names),
                                        [c](const auto &n) { return n.first == c; });
        // A listed character is replaced by its word and others are kept: "a:b" becomes "aColonb"
        // and "a;b" becomes "aSemicolonb". GoogleTest needs distinct names made of plain
        // characters, which the raw strings would not give.
        text += named != std::end(names) ? std::string(named->second) : std::string(1, c);
    }
    return testsupport::caseName(text);
}

// Eleven refused names, one for each character, stand beside four accepted ones. The empty name is
// accepted, and so are the full-width brackets, which are other characters than the ASCII < and >.
INSTANTIATE_TEST_SUITE_P(
    Names, FileNameTest,
    ::testing::Values(NameCase {"見積 001", true}, NameCase {"", true},
                      NameCase {"a.b-c_(1)", true}, NameCase {"ｹﾝﾒｲ＜全角＞", true},
                      NameCase {"a\\b", false}, NameCase {"a/b", false}, NameCase {"a:b", false},
                      NameCase {"a,b", false}, NameCase {"a;b", false}, NameCase {"a*b", false},
                      NameCase {"a?b", false}, NameCase {"a<b", false}, NameCase {"a>b", false},
                      NameCase {"a|b", false}, NameCase {"a\"b", false}),
    [](const auto &info) { return fileNameCase(info.param.name); });

// ---- Mail --------------------------------------------------------------------------------

class MainCommandsTest : public AppFixture {
protected:
    void TearDown() override
    {
        // The windows are locals of the tests and are gone by now, so the host is cleared before
        // the base takes the rest down.
        setMainWindowHost(nullptr);
        AppFixture::TearDown();
    }
};

TEST_F(MainCommandsTest, MailtoCarriesSubjectAndBodyEncodedAndNoAttachment)
{
    // The client is not handed to the window; it only has to exist while mail is sent, and it
    // records what would have gone out.
    mail::RecordingClient client;
    TFrmMain main;
    EXPECT_EQ(main.SendMailto({QStringLiteral("1行目"), QStringLiteral("A&B")},
                              QStringLiteral("見積?#1"), TFrmMain::MailContent::Attachment,
                              QStringLiteral("/tmp/x.zk7")),
              true);
    ASSERT_EQ(client.addresses.size(), 1);
    // Text is percent-encoded as UTF-8, so 見 becomes %E8%A6%8B, and the two lines are joined by
    // %0D%0A. The ?, # and & must be encoded as %3F, %23 and %26: left bare, # would start a
    // fragment and & a new field.
    EXPECT_EQ(client.addresses[0],
              QStringLiteral("mailto:?subject=%E8%A6%8B%E7%A9%8D%3F%231&body="
                             "1%E8%A1%8C%E7%9B%AE%0D%0AA%26B"));
    // Although an attachment was asked for, the mail goes out as an address alone and nothing is
    // handed to the composing side.
    EXPECT_TRUE(client.composed.isEmpty());
    EXPECT_TRUE(dialogs.boxes.isEmpty());

    // From here the client reports that the mail program could not be started, which must lead to
    // exactly one message.
    client.starts = false;
    main.SendMailto({}, QStringLiteral("s"), TFrmMain::MailContent::Body, {});
    EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("メール送信に失敗しました。")});
}

TEST_F(MainCommandsTest, TheMailProgramGetsTheBodyOrTheFile)
{
    mail::RecordingClient client;
    TFrmMain main;
    main.SendMapiMail({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("No.1"),
                      TFrmMain::MailContent::Body, QStringLiteral("/tmp/x.zk7"));
    main.SendMapiMail({QStringLiteral("ignored")}, QStringLiteral("No.2"),
                      TFrmMain::MailContent::Attachment, QStringLiteral("/tmp/x.zk7"));
    ASSERT_EQ(client.composed.size(), 2);
    // The content kind decides what is passed on: Body drops the file path and Attachment drops
    // the lines, even though both were supplied in each call.
    EXPECT_EQ(client.composed[0].body, (QStringList {"a", "b"}));
    EXPECT_TRUE(client.composed[0].attachment.isEmpty());
    EXPECT_TRUE(client.composed[1].body.isEmpty());
    EXPECT_EQ(client.composed[1].attachment, QStringLiteral("/tmp/x.zk7"));
    EXPECT_EQ(client.composed[1].subject, QStringLiteral("No.2"));
    EXPECT_TRUE(dialogs.boxes.isEmpty());

    // No mail program: the mail is not sent and the user is shown a message.
    client.composes = false;
    main.SendMapiMail({}, QStringLiteral("No.3"), TFrmMain::MailContent::Attachment,
                      QStringLiteral("/tmp/x.zk7"));
    // The count stays at the two earlier mails, so the refused third one was not recorded as
    // composed.
    EXPECT_EQ(client.composed.size(), 2);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("MAPIﾛｸﾞｵﾝ ｴﾗｰ"));
    EXPECT_EQ(dialogs.boxes[0].kind, ui::BoxKind::Error);
}

// A mail program that ends with a failure after the send went on (one the desktop started in
// its foreground) is told then, as a failure at once would be.
TEST_F(MainCommandsTest, AFailureTheMailProgramTellsLaterIsShownThen)
{
    mail::RecordingClient client;
    TFrmMain main;
    main.SendMapiMail({}, QStringLiteral("No.1"), TFrmMain::MailContent::Attachment,
                      QStringLiteral("/tmp/x.zk7"));
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    // The sender leaves a callback with the client for a failure that comes after the call has
    // returned. The test plays that late failure by calling it.
    ASSERT_TRUE(client.failedLater);
    client.failedLater();
    EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("MAPIﾛｸﾞｵﾝ ｴﾗｰ")});

    // Boxes are cleared so that the second half sees its own message only. The mailto route leaves
    // a callback of its own, with a different text from the one above.
    dialogs.boxes.clear();
    EXPECT_TRUE(main.SendMailto({}, QStringLiteral("s"), TFrmMain::MailContent::Body, {}));
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    ASSERT_TRUE(client.failedLater);
    client.failedLater();
    EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("メール送信に失敗しました。")});
}

// ---- Printer -----------------------------------------------------------------------------

TEST_F(MainCommandsTest, ThePrinterDialogChangesThePagesOnlyWhenConfirmed)
{
    TFrmMain main;
    main.PrtDlg1.fromPage = 2;
    main.PrtDlg1.toPage = 5;
    main.PrtDlg1.copies = 3;
    // The answers are used up in order: the first dialog is cancelled, the second confirmed.
    dialogs.printAnswers = {false, true};
    EXPECT_FALSE(main.SelectPrinter());
    EXPECT_EQ(main.PrtDlg1.fromPage, 2);
    EXPECT_EQ(main.PrtDlg1.toPage, 5);
    EXPECT_EQ(main.PrtDlg1.copies, 3);
    // Confirmed unchanged, the dialog's starting values come back.
    EXPECT_TRUE(main.SelectPrinter());
    EXPECT_EQ(dialogs.printDialogs, 2);
    EXPECT_EQ(main.PrtDlg1.fromPage, 2);
    EXPECT_EQ(main.PrtDlg1.toPage, 5);
    EXPECT_EQ(main.PrtDlg1.copies, 3);
}

// The printer dialog lists the PDF-file printer after the system's printers, so a machine
// without any still has one; what is chosen there is the current printer.
TEST_F(MainCommandsTest, ThePrinterDialogListsThePdfPrinterOnAMachineWithoutPrinters)
{
    const print::FakePrinters none({print::pdfPrinterName()}); // no system printer
    TFrmMain main;
    // With the scripted hook in place no real dialog would open, so it is taken out for this one
    // call and put back right after. The old pointer must be kept for that.
    ui::DialogHook *scripted = ui::setDialogHook(nullptr);
    QStringList listed;
    // Queued before SelectPrinter, which blocks until the dialog closes; the callback runs inside
    // the dialog's event loop.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("PrinterName"));
        ASSERT_TRUE(printers);
        for (int i = 0; i < printers->count(); ++i)
            listed.append(printers->itemText(i));
        // Landscape is chosen so that the check at the end can tell that the dialog's settings,
        // and not just its acceptance, reached the current printer.
        dialog->findChild<QRadioButton *>(QStringLiteral("Landscape"))->setChecked(true);
        dialog->accept();
    });
    const bool chosen = main.SelectPrinter();
    ui::setDialogHook(scripted);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(listed, QStringList {QStringLiteral("PDF ファイル")});
    EXPECT_EQ(print::currentPrinter().name, QStringLiteral("PDF ファイル"));
    EXPECT_EQ(print::currentPrinter().orientation, QPageLayout::Landscape);
}

// ｻﾎﾟｰﾄ ﾎｰﾑﾍﾟｰｼﾞ opens the address of the installation's setting through the desktop; without
// one it stays disabled.
TEST_F(MainCommandsTest, TheSupportPageIsTheSettingsAddress)
{
    {
        // This window lives in its own block, so it is gone before the setting is written and a
        // second window is built.
        TFrmMain main;
        EXPECT_FALSE(commandAction(main, "Support1")->isEnabled());
    }
    SettingsStore().writeString(QStringLiteral("SupportURL"),
                                QStringLiteral("https://support.example.jp/zmro/"));
    OpenedUrls opened;
    // The handler catches https addresses before a browser is started. It points at a local
    // object, so it has to be removed again before the test returns.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
    TFrmMain main;
    ASSERT_TRUE(commandAction(main, "Support1")->isEnabled());
    commandAction(main, "Support1")->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // The setting is removed so that a window built later does not find it.
    SettingsStore().deleteValue(QStringLiteral("SupportURL"));
    EXPECT_EQ(opened.urls, QList<QUrl> {QUrl(QStringLiteral("https://support.example.jp/zmro/"))});
}

// What the printer dialog sets is what the print dialogs read for their next run, and what
// they reset after it.
TEST_F(MainCommandsTest, ThePrinterDialogSetsTheNextRunsRange)
{
    TFrmMain main;
    // The callback stands for the user's input: it changes the QPrinter while the dialog is open,
    // here to pages 2 to 3 in two copies.
    dialogs.onPrintDialog = [](QPrinter &printer) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        printer.setCopyCount(2);
    };
    ASSERT_TRUE(main.SelectPrinter());
    // This is a reference to the live setup and not a copy, so it shows what the dialog wrote.
    const print::PrinterSetup &next = print::currentPrinter();
    EXPECT_EQ(next.fromPage, 2);
    EXPECT_EQ(next.toPage, 3);
    EXPECT_EQ(next.copies, 2);
    print::resetPageRange(); // a print dialog's run has ended
    // The reset was called on the print module, yet the window's PrtDlg1 shows it: both give
    // access to the same values. A range of 0 to 0 with one copy is the state after a reset.
    EXPECT_EQ(main.PrtDlg1.fromPage, 0);
    EXPECT_EQ(main.PrtDlg1.toPage, 0);
    EXPECT_EQ(main.PrtDlg1.copies, 1);
}

// ---- Shared save dialog ------------------------------------------------------------------

struct FilterCase {
    // Descriptions and masks alternate, separated by bars, and the index counts these pairs from
    // 1.
    const char *filter;
    int index;
    const char *extension;
};
class FilterExtensionTest : public ::testing::TestWithParam<FilterCase> { };

TEST_P(FilterExtensionTest, TakesTheFirstMaskOfTheType)
{
    const FilterCase c = GetParam();
    // With "ﾃｷｽﾄ (*.txt)|*.txt|CSV (*.csv)|*.csv", index 2 picks the second pair and yields
    // ".csv". The text in brackets belongs to the description and plays no part.
    EXPECT_EQ(TFrmMain::FilterExtension(QString::fromUtf8(c.filter), c.index),
              QString::fromUtf8(c.extension));
}

// The edge cases are index 0 and an index past the last pair, which give an empty extension; a
// closing bar, which changes nothing; several masks, of which the first counts; and masks with a
// wildcard in the extension, which give none. The index goes into the case name because the first
// three share one filter.
INSTANTIATE_TEST_SUITE_P(
    Filters, FilterExtensionTest,
    ::testing::Values(FilterCase {"ﾃｷｽﾄ (*.txt)|*.txt|CSV (*.csv)|*.csv", 1, ".txt"},
                      FilterCase {"ﾃｷｽﾄ (*.txt)|*.txt|CSV (*.csv)|*.csv", 2, ".csv"},
                      FilterCase {"ﾃｷｽﾄ (*.txt)|*.txt|CSV (*.csv)|*.csv", 3, ""},
                      FilterCase {"ﾃｷｽﾄ (*.txt)|*.txt", 0, ""},
                      FilterCase {"ｻﾞﾑﾘｵ 7 (*.zk7)|*.zk7|", 1, ".zk7"},
                      FilterCase {"ｴｸｾﾙ|*.xls;*.xlsx", 1, ".xls"}, FilterCase {"全て|*.*", 1, ""},
                      FilterCase {"古い|*.zk?", 1, ""}),
    [](const auto &info) { return testsupport::caseName(info.param.filter, info.param.index); });

// An export dialog's type change gives the name the type's extension, never an estimate's.
TEST_F(MainCommandsTest, ATypeChangeOfTheSaveDialogTakesTheTypesExtension)
{
    TFrmMain main;
    // A reference, as the window's own dialog object with the handler already attached to it is
    // what is being tested.
    ui::FileDialog &dialog = main.SaveDlg1;
    dialog.filter = QStringLiteral("ﾃｷｽﾄ (*.txt)|*.txt|CSV (*.csv)|*.csv|Web (*.htm)|*.htm");
    dialog.defaultExt = QStringLiteral("txt");
    dialog.filterIndex = 1;
    dialog.fileName = QStringLiteral("/data/見積.001.txt");
    QString seen;
    // The scripted user types a name without an extension and switches to the second type, CSV.
    dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {QStringLiteral("/data/out"), 2}};
    // The window's handler is kept and called from the wrapper, which then reads the name that
    // handler left. Replacing it outright would test nothing.
    const auto typeChange = dialog.onTypeChange;
    dialog.onTypeChange = [&](ui::FileDialog &d) {
        typeChange(d);
        seen = d.currentFileName();
    };
    ASSERT_TRUE(dialog.execute(&main));
    // Only the last extension is exchanged: 見積.001.txt becomes 見積.001.csv, and the earlier dot
    // stays part of the name.
    EXPECT_EQ(seen, QStringLiteral("見積.001.csv"));
    // The typed name takes the extension of the chosen type, not the default txt set above.
    EXPECT_EQ(dialog.fileName, QStringLiteral("/data/out.csv"));
}

// ---- Guides ------------------------------------------------------------------------------

// A guide window that records the look it was given.
class FakeGuideWindow : public QWidget {
public:
    // The owner becomes the Qt parent and so deletes the guide with itself, unless a test deletes
    // the guide first.
    explicit FakeGuideWindow(QWidget *owner) : QWidget(owner, Qt::Tool) { resize(200, 300); }

    QFont font;
    // A default QColor is invalid, so an invalid colour after ApplyLook means that no colour was
    // passed on.
    QColor text, background, selected;
    int looks = 0;
    // The display reset test expects this count of 2 again once the stored one has been dropped.
    int columns = 2;
};

// Joins a real widget with one of the link interfaces, so both fakes share the window half and add
// only what is special to their link. Showing, hiding and geometry are those of an actual QWidget
// and can be checked on it.
template<class Link>
class FakeGuide : public FakeGuideWindow, public Link {
public:
    using FakeGuideWindow::FakeGuideWindow;
    QWidget *Window() override { return this; }
    bool IsShown() const override { return isVisible(); }
    void ShowWithoutActivating() override
    {
        // The attribute is read when the widget is shown, so it must be set before show().
        setAttribute(Qt::WA_ShowWithoutActivating);
        show();
    }
    void HideGuide() override { hide(); }
    void ApplyLook(const QFont &f, QColor t, QColor b, QColor s) override
    {
        font = f;
        text = t;
        background = b;
        selected = s;
        ++looks;
    }
    int ColumnCount() override { return columns; }
    void SetColumnCount(int n) override { columns = n; }
    void CloseList() override { }
    void ReopenList() override { }
};

// The list methods are empty or give fixed answers, since these tests look only at when a guide is
// made, shown and styled.
class FakeCodeGuide : public FakeGuide<guide::CodeGuideLink> {
public:
    using FakeGuide::FakeGuide;
    int ListKind() const override { return 0; }
    void SetListKind(int) override { }
    void ShowCodeList() override { }
    void FocusTiles() override { }
};

// Code lookups do nothing and find nothing; as with the code guide, only the window behaviour
// matters.
class FakeMaterialGuide : public FakeGuide<guide::MaterialGuideLink> {
public:
    using FakeGuide::FakeGuide;
    void GoToCode(int) override { }
    int LookUpPartNumber(const QString &) override { return 0; }
    bool ShowsClassList() const override { return true; }
    void FocusList() override { }
};

class GuideTest : public MainCommandsTest {
protected:
    // The makers are global, and both count into the same member. They have to be set before a
    // test builds its window, because that is when the guide commands are enabled or disabled.
    void SetUp() override
    {
        MainCommandsTest::SetUp();
        guide::CodeGuideMaker = [this](QWidget *owner) {
            ++made;
            return new FakeCodeGuide(owner);
        };
        guide::MaterialGuideMaker = [this](QWidget *owner) {
            ++made;
            return new FakeMaterialGuide(owner);
        };
    }
    // The cast goes sideways, from the link interface to the widget base; the two meet only in
    // FakeGuide, so it has to be a dynamic_cast. It gives null for a null guide or one that is not
    // a fake.
    static FakeGuideWindow *fake(guide::GuideWindow *guide)
    {
        return dynamic_cast<FakeGuideWindow *>(guide);
    }
    int made = 0;
};

TEST_F(GuideTest, AGuideIsMadeOnceWithItsStoredPlaceAndLook)
{
    SettingsStore registry;
    // A QRect built from two points includes both corners, so (0, 40) to (255, 339) is 256 wide
    // and 300 high, unlike the 200 x 300 the fake starts with.
    registry.writeRect(QStringLiteral("Gide1Rect"), QRect(QPoint(0, 40), QPoint(255, 339)));
    // The low byte holds the red part, the reverse of Qt's usual RRGGBB notation.
    registry.writeColor(QStringLiteral("CodeFColor"), 0x0000FF); // red
    // Three zero bytes must not be read as black: the background is expected to stay invalid
    // below, just like the selection colour, which is not stored at all.
    registry.writeBinary(QStringLiteral("CodeBColor"), QByteArray(3, '\0')); // not a colour
    registry.writeString(QStringLiteral("CodeFont"), QStringLiteral("IPAGothic"));
    registry.writeString(QStringLiteral("CodeFSize"), QStringLiteral("14"));
    registry.writeRect(QStringLiteral("Gide2Rect"), QRect(QPoint(256, 10), QPoint(555, 209)));
    registry.writeInteger(QStringLiteral("Gide2Col"), 4);
    TFrmMain main;
    // The result tells whether this call made the guide, so the second call for each returns false
    // and the count stays at two.
    EXPECT_TRUE(main.ShowCodeGuide());
    EXPECT_FALSE(main.ShowCodeGuide());
    EXPECT_TRUE(main.ShowMaterialGuide());
    EXPECT_FALSE(main.ShowMaterialGuide());
    EXPECT_EQ(made, 2);
    FakeGuideWindow *code = fake(guide::codeGuide());
    ASSERT_TRUE(code);
    EXPECT_EQ(code->geometry(), QRect(QPoint(0, 40), QPoint(255, 339)));
    EXPECT_EQ(code->text, QColor(Qt::red));
    EXPECT_FALSE(code->background.isValid());
    EXPECT_FALSE(code->selected.isValid());
    EXPECT_EQ(code->font.family(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(code->font.pointSize(), 14);
    FakeGuideWindow *material = fake(guide::materialGuide());
    ASSERT_TRUE(material);
    EXPECT_EQ(material->geometry().left(), 256);
    EXPECT_EQ(material->columns, 4);
    EXPECT_EQ(material->parentWidget(), &main);
}

TEST_F(GuideTest, WithoutAGuideUnitTheGuideCommandsStayDisabled)
{
    // Cleared after SetUp has filled them and before the window is built, which then finds nothing
    // to make guides with.
    guide::CodeGuideMaker = {};
    guide::MaterialGuideMaker = {};
    TFrmMain main;
    EXPECT_FALSE(main.ShowCodeGuide());
    EXPECT_FALSE(guide::codeGuide());
    EXPECT_FALSE(commandAction(main, "MIGide1")->isEnabled());
    EXPECT_FALSE(commandAction(main, "MIGide2")->isEnabled());
}

// The first estimate window brings the guides, shown unless they show by themselves.
TEST_F(GuideTest, NewGuidesShowUnlessTheyShowAutomatically)
{
    // Each pass writes the setting first and builds a new window, which has no guides yet.
    for (const bool automatic : {false, true}) {
        SettingsStore().writeBool(QStringLiteral("AutoG"), automatic);
        TFrmMain main;
        main.show();
        main.ShowNewGuides();
        guide::CodeGuideLink *code = guide::codeGuide();
        guide::MaterialGuideLink *material = guide::materialGuide();
        ASSERT_TRUE(code && material);
        EXPECT_EQ(code->Window()->isVisible(), !automatic);
        EXPECT_EQ(material->Window()->isVisible(), !automatic);
        // The guide is hidden by hand so that the second call would be noticed if it showed the
        // existing guide again.
        code->Window()->hide();
        main.ShowNewGuides(); // they exist: nothing happens
        EXPECT_FALSE(code->Window()->isVisible());
        // The links are global, so they are cleared before the windows are deleted; otherwise they
        // would point at destroyed objects and the next pass would take the guides as existing.
        guide::setCodeGuide(nullptr);
        guide::setMaterialGuide(nullptr);
        delete code->Window();
        delete material->Window();
    }
    // Two guides in each of two passes; a higher count would mean that the repeated call had made
    // new ones.
    EXPECT_EQ(made, 4);
}

// Closing the guide by its own close box leaves the item checked until the 表示 menu opens
// again: the first Ctrl+F1 hides the hidden guide, the second shows it.
TEST_F(GuideTest, TheGuideItemFollowsTheCheckTheMenuLastSet)
{
    TFrmMain main;
    main.show();
    QAction *item = commandAction(main, "MIGide1");
    ASSERT_TRUE(item->isEnabled());
    // The first trigger makes the guide and shows it.
    item->trigger();
    ASSERT_TRUE(guide::codeGuide());
    EXPECT_TRUE(guide::codeGuide()->Window()->isVisible());
    // The menu is never really opened here, so its signal is sent by hand; this is what brings the
    // item's check into line with the guide.
    emit main.findChild<QMenu *>(QStringLiteral("View1"))->aboutToShow();
    EXPECT_TRUE(item->isChecked());
    // Closing only hides this widget, so the guide still exists and the link stays valid for the
    // two triggers that follow.
    guide::codeGuide()->Window()->close();
    item->trigger();
    EXPECT_FALSE(guide::codeGuide()->Window()->isVisible());
    item->trigger();
    EXPECT_TRUE(guide::codeGuide()->Window()->isVisible());
    EXPECT_EQ(made, 1);
}

// ---- Display reset -----------------------------------------------------------------------

class DisplayResetTest : public GuideTest, public ::testing::WithParamInterface<bool> { };

TEST_P(DisplayResetTest, PutsBandsAndGuidesBackAndForgetsTheirLook)
{
    const bool guidesOpen = GetParam();
    SettingsStore registry;
    const char *values[] = {"Gide2Rect",  "ZaiFont",     "ZaiFSize",  "ZaiFColor", "ZaiFSColor",
                            "ZaiBColor",  "Gide2Col",    "Gide1Rect", "CodeFont",  "CodeFSize",
                            "CodeFColor", "CodeFSColor", "CodeBColor"};
    // The content does not matter, only that each value exists before the reset and is gone after
    // it.
    for (const char *value : values)
        registry.writeBinary(QString::fromLatin1(value), QByteArray(4, '\x01'));
    // BarInfo gets other bytes and is expected to come through the reset unchanged.
    registry.writeBinary(QStringLiteral("BarInfo"), QByteArray(16, '\x02'));
    for (int n = 1; n <= 5; ++n) {
        // Opening for writing creates an empty file, which is enough for a test of whether it gets
        // deleted.
        QFile file(work + QStringLiteral("Z8zaicol%1.dat").arg(n));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TFrmMain main;
    main.show();
    if (guidesOpen) {
        main.ShowCodeGuide();
        main.ShowMaterialGuide();
    }
    // Taken after the guides were opened, so the difference further down counts only those the
    // reset makes: two if they were open, none if not.
    const int madeBefore = made;
    // The display is changed first, so that the reset has something to undo; the first band, for
    // one, goes to 400 and must come back to 172.
    commandAction(main, "MnShowCap")->trigger();
    commandAction(main, "SBHani")->trigger();
    TCoolBar *bar = main.CoolBar1();
    bar->SetBandWidth(0, 400);

    commandAction(main, "MnInit")->trigger();

    EXPECT_FALSE(commandAction(main, "MnShowCap")->isChecked());
    // The position is the band and the number the tool bar in it. The last two are swapped: the
    // fourth band holds tool bar 5 and the fifth holds tool bar 4, which alone starts a new row.
    const int toolBars[] = {1, 2, 3, 5, 4};
    const int widths[] = {172, 346, 190, 197, 788};
    for (int band = 0; band < 5; ++band) {
        EXPECT_EQ(bar->BandControl(band), main.ToolBar(toolBars[band])) << band;
        EXPECT_EQ(bar->BandWidth(band), widths[band]) << band;
        EXPECT_EQ(bar->BandBreak(band), band == 4) << band;
        EXPECT_TRUE(bar->BandVisible(band)) << band;
    }
    EXPECT_TRUE(commandAction(main, "SBHani")->isChecked());
    for (const char *value : values)
        EXPECT_FALSE(registry.valueExists(QString::fromLatin1(value))) << value;
    EXPECT_EQ(registry.readBinary(QStringLiteral("BarInfo")), QByteArray(16, '\x02'));
    for (int n = 1; n <= 5; ++n)
        EXPECT_FALSE(QFile::exists(work + QStringLiteral("Z8zaicol%1.dat").arg(n))) << n;
    // An open guide comes back new, in its designed look; a closed one stays closed.
    EXPECT_EQ(made - madeBefore, guidesOpen ? 2 : 0);
    EXPECT_EQ(guide::codeGuide() != nullptr, guidesOpen);
    EXPECT_EQ(guide::materialGuide() != nullptr, guidesOpen);
    if (guidesOpen) {
        EXPECT_TRUE(guide::codeGuide()->Window()->isVisible());
        EXPECT_TRUE(guide::materialGuide()->Window()->isVisible());
        // The guides were remade after their stored values had been deleted, so no text colour is
        // passed on and the column count is the fake's own 2.
        EXPECT_FALSE(fake(guide::codeGuide())->text.isValid());
        EXPECT_EQ(fake(guide::materialGuide())->columns, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Guides, DisplayResetTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Open" : "Closed"; });

// ---- Maintenance -------------------------------------------------------------------------

const QString OpenRefusal = QStringLiteral(
    "\r\n表示中の見積書があります。修復作業を行うには全ての見積書を閉じてください。");

// Both repairs refuse while an estimate is open, before they ask anything.
class RepairRefusalTest : public MainCommandsTest,
                          public ::testing::WithParamInterface<const char *> { };

TEST_P(RepairRefusalTest, RefusesWhileAnEstimateIsOpen)
{
    TFrmMain main;
    main.show();
    auto *estimate = new FakeEstimate;
    // The MDI area takes the estimate over with its subwindow, so the test does not delete it.
    main.MdiClient()->addSubWindow(estimate)->show();
    commandAction(main, GetParam())->trigger();
    // A single box means that the refusal came in place of the question, not after it.
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].text, OpenRefusal);
    EXPECT_EQ(dialogs.boxes[0].kind, ui::BoxKind::Warning);
    EXPECT_EQ(dialogs.beeps, QList<ui::Beep> {ui::Beep::Information});
    EXPECT_TRUE(main.isVisible());
    // The settings table is still open, so the refused repair did not close the session's tables.
    EXPECT_TRUE(dbm->TblDrv.Active());
    // The work folder repair creates this table, so its absence shows that no repair ran.
    EXPECT_FALSE(Database::TableExists(work, QStringLiteral("Z9KENMEI.DB")));
}

INSTANTIATE_TEST_SUITE_P(Repairs, RepairRefusalTest, ::testing::Values("S1", "MnMIndex1"),
                         [](const auto &info) { return testsupport::caseName(info.param); });

TEST_F(MainCommandsTest, TheWorkFolderRepairRecreatesTheWorkTablesOnceConfirmed)
{
    // The one row is a marker: it must outlive a declined repair and vanish in a confirmed one,
    // which recreates the table empty.
    Database::CreateTable(work, catalogDef("Z9MEISAI.DB"));
    Table lines(work, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    lines.Append();
    lines.FieldByName(QStringLiteral("fMisNo")).SetAsString(QStringLiteral("FrmMis"));
    lines.Post();
    // The table is closed around each repair, so the test does not hold it open while it is being
    // recreated.
    lines.Close();
    TFrmMain main;
    // Only one answer is queued. The second trigger finds none left, and the repair then goes
    // ahead.
    dialogs.boxAnswers = {ui::Answer::No};
    commandAction(main, "S1")->trigger();
    EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("\r\n作業ﾌｫﾙﾀﾞを修復しますか？")});
    lines.Open();
    EXPECT_FALSE(lines.IsEmpty());
    lines.Close();

    commandAction(main, "S1")->trigger();
    // Three boxes in all: the declined question, the question asked again and the closing message.
    ASSERT_EQ(dialogs.boxes.size(), 3);
    EXPECT_EQ(dialogs.boxes[2].text,
              QStringLiteral(
                  "\r\n修復が終了しました。作業を続ける場合は一度ザムリオを終了してください。"));
    lines.Open();
    EXPECT_TRUE(lines.IsEmpty());
    lines.Close();
    for (const char *table : {"Z9KENMEI.DB", "Z9WKEN.DB", "Z9KBN.DB", "Z9memo.db", "Z7Grid.DB"})
        EXPECT_TRUE(Database::TableExists(work, QString::fromLatin1(table))) << table;
    // The settings record is no work table.
    EXPECT_TRUE(Database::TableExists(work, QStringLiteral("Z9drv.DB")));
}

TEST_F(MainCommandsTest, TheIndexRepairRebuildsTheLostIndexAndEndsTheProgram)
{
    // A customer table that lost its secondary index.
    TableDef customers = catalogDef("Z8TIS.DB");
    // The definition is a copy from the catalogue; taking out its secondary indexes makes a table
    // that the repair has to complete from the full definition.
    customers.indexes.removeIf([](const IndexDef &index) { return !index.primary; });
    Database::CreateTable(masters, customers);
    TFrmMain main;
    main.show();
    dialogs.boxAnswers = {ui::Answer::No};
    commandAction(main, "MnMIndex1")->trigger();
    EXPECT_TRUE(main.isVisible());

    commandAction(main, "MnMIndex1")->trigger();
    // The declined question, the repeated question and the closing message; after the last one the
    // window must have closed itself.
    ASSERT_EQ(dialogs.boxes.size(), 3);
    EXPECT_EQ(dialogs.boxes[2].text,
              QStringLiteral("\r\n修復処理終了。\r\nザムリオを終了します。"));
    EXPECT_FALSE(main.isVisible());
    QStringList indexes;
    for (const IndexDef &index : Database::Definition(masters, QStringLiteral("Z8TIS.DB")).indexes)
        indexes.append(index.name);
    // ix2 was left out when the table was created, so it can only have come back through the
    // repair.
    EXPECT_TRUE(indexes.contains(QStringLiteral("ix2"))) << indexes.join(u',').toStdString();
}

TEST_F(MainCommandsTest, AFailedIndexRepairIsReportedAsAFailure)
{
    TFrmMain main;
    main.show();
    // Tables and idle connections are let go first, so that the database file can be replaced and
    // is not kept in use by a connection opened earlier.
    dbm->CloseSessionTables(1);
    Database::DropUnusedConnections();
    const QString file = masters + Database::FileName();
    QFile::remove(file);
    QFile garbage(file);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // A block of 8192 x characters is no database, so the repair fails when it tries to work on
    // the file.
    garbage.write(QByteArray(8192, 'x'));
    garbage.close();
    commandAction(main, "MnMIndex1")->trigger();
    // The question and the error message. The closing message of a successful repair must not
    // follow, yet the program ends all the same.
    ASSERT_EQ(dialogs.boxes.size(), 2);
    EXPECT_TRUE(dialogs.boxes[1].text.startsWith(
        QStringLiteral("\r\nマスタファイルのインデックスを修復できませんでした。")))
        << dialogs.boxes[1].text.toStdString();
    EXPECT_EQ(dialogs.boxes[1].kind, ui::BoxKind::Error);
    EXPECT_FALSE(main.isVisible());
}

// ---- Master backup -----------------------------------------------------------------------

class MasterBackupTest : public MainCommandsTest {
protected:
    void SetUp() override
    {
        MainCommandsTest::SetUp();
        // The slash at the end is needed, as file names are appended to this path directly.
        items = testsupport::freshDir(QStringLiteral("items")) + u'/';
        Database::CreateTable(items, catalogDef("Z9HINMEI.DB"));
        // The alias leads to the new folder, so the backup finds its item files there.
        dbm->Session2.AddStandardAlias(ZMROHIN7.toString(), items, QStringLiteral("PARADOX"));
        // A file that is not a table, put in to show that the backup copies the folder's other
        // files as well.
        QFile side(items + QStringLiteral("hinpic.dat"));
        ASSERT_TRUE(side.open(QIODevice::WriteOnly));
        side.write("picture");
    }

    void run(TFrmMain &main)
    {
        // The clock moves on one second with each reading, so two readings never give the same
        // time stamp. The lambda uses this fixture and the window calls it during the trigger.
        main.Now = [this] { return QDateTime(QDate(2026, 12, 14), QTime(9, 5, seconds++)); };
        commandAction(main, "C1")->trigger();
    }

    QString items;
    int seconds = 3;
};

TEST_F(MasterBackupTest, CopiesIntoTwoDatedFoldersBesideTheProgram)
{
    TFrmMain main;
    // Opened beforehand to see that the table is open again, or still, once the copy is done.
    dbm->TblHsy.Open();
    run(main);
    const QString target = AppFolders::programDir();
    ASSERT_EQ(dialogs.boxes.size(), 2);
    EXPECT_EQ(
        dialogs.boxes[0].text,
        QStringLiteral("品名、分類、セット品番、各種マスタファイルを退避フォルダにコピーします。"
                       "\r\nコピー先 ")
            + target);
    EXPECT_EQ(dialogs.boxes[1].text,
              QStringLiteral("ファイルのコピーが終了しました。\r\nコピー先 ") + target);
    // The clock starts at second 3, so the first reading names the item folder h20261214_090503
    // and the second the master folder m20261214_090504. One more reading of the clock in the
    // command would shift these names.
    const QString itemCopy = target + QStringLiteral("h20261214_090503/");
    const QString masterCopy = target + QStringLiteral("m20261214_090504/");
    EXPECT_TRUE(Database::TableExists(itemCopy, QStringLiteral("Z9HINMEI.DB")));
    EXPECT_TRUE(QFile::exists(itemCopy + QStringLiteral("hinpic.dat")));
    EXPECT_TRUE(Database::TableExists(masterCopy, QStringLiteral("Z8TIS.DB")));
    // The extra file belongs to the item folder and must not turn up in the copy of the masters.
    EXPECT_FALSE(QFileInfo::exists(masterCopy + QStringLiteral("hinpic.dat")));
    EXPECT_TRUE(dbm->TblHsy.Active());
    // The option must not be left set on the shared file operation object, where it would also
    // apply to later operations.
    EXPECT_FALSE(main.FileOperation1.Options & fofNoConfirmMkdir);
}

TEST_F(MasterBackupTest, AMissingFolderOrACancelCopiesNothing)
{
    const QString backup = testsupport::freshDir(QStringLiteral("backup")) + u'/';
    IniFile ini(AppFolders::iniFilePath());
    // Points to a subfolder that was never created, so the command must stop with a warning before
    // it asks for confirmation.
    ini.writeFolder(QStringLiteral("Path"), QStringLiteral("HbkDir"),
                    backup + QStringLiteral("gone"));
    TFrmMain main;
    run(main);
    EXPECT_EQ(dialogs.boxTexts(),
              QStringList {
                  QStringLiteral("退避先フォルダが見つかりません。初期設定の品名退避フォルダを確認"
                                 "してください。")});
    EXPECT_EQ(dialogs.boxes[0].kind, ui::BoxKind::Warning);

    ini.writeFolder(QStringLiteral("Path"), QStringLiteral("HbkDir"), backup);
    dialogs.boxAnswers = {ui::Answer::Cancel};
    run(main);
    // The warning from the first run and the cancelled question; no closing message is added.
    EXPECT_EQ(dialogs.boxes.size(), 2);
    EXPECT_TRUE(QDir(backup).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // The table was closed before the command, and cancelling must not leave it open.
    EXPECT_FALSE(dbm->TblHsy.Active());
}

} // namespace

#include "MainCommandsTest.moc"
