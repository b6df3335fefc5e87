/*
 * Exercises the ui services: the busy cursor, the mapping of exceptions to messages, guarded event
 * delivery, the Enter key hook and the font names. Errors go through ErrorHandler, whose rules are
 * registered by type through static calls; guarded and notifyGuarded turn what is thrown into a
 * beep and a box, which a ScriptedDialogs object on the test's stack records. The key tests drive
 * real widgets in a shown window, so they depend on focus and window activation. The font tests
 * compare names with families that must be installed, and one of them changes the process
 * environment for a moment.
 */
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EnterKeyHook.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/Fonts.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <system_error>

using namespace ui;

namespace {

// The text given to the base class differs from the registered message, so the test can tell that
// the rule for the type is used and not what().
struct StandInKeyViolation : std::runtime_error {
    StandInKeyViolation() : std::runtime_error("Key violation") { }
};
struct CodedError : std::runtime_error {
    // The code reaches the message through the registered rule: 7 gives "code 7", while 0 gives an
    // empty string.
    explicit CodedError(int code) : std::runtime_error("coded"), code(code) { }
    int code;
};
// Has no std::exception base and so no what() to read, which leaves only the general message for
// it.
struct NotAnException { };

template<class E>
std::exception_ptr errorOf(E e)
{
    // The type is taken from the argument as passed, so a caller must pass the concrete error; an
    // object passed as its base class would be sliced and match the wrong rule.
    return std::make_exception_ptr(e);
}

} // namespace

TEST(BusyCursor, IsOneSettingAndTheGuardRestoresWhatItFound)
{
    EXPECT_FALSE(busyCursor());
    setBusyCursor(true);
    // Qt keeps override cursors on a stack. Setting the state twice and clearing it once must
    // still leave no override cursor, so the second call may not push another.
    setBusyCursor(true);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    setBusyCursor(false);
    EXPECT_FALSE(busyCursor());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    try {
        BusyCursor busy;
        EXPECT_TRUE(busyCursor());
        {
            // This guard finds the cursor already busy, so its end must leave it busy for the
            // outer guard.
            BusyCursor nested;
        }
        EXPECT_TRUE(busyCursor());
        // Leaving by an exception runs the outer guard's destructor during unwinding, and that has
        // to restore the idle state it found.
        throw std::runtime_error("fails");
    } catch (const std::exception &) { }
    EXPECT_FALSE(busyCursor());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ErrorHandler, MapsErrorTypesToMessages)
{
    ErrorHandler::add<StandInKeyViolation>(
        [](const StandInKeyViolation &) { return QStringLiteral("ｺｰﾄﾞ番号が重複しています"); });
    ErrorHandler::add<CodedError>([](const CodedError &e) {
        return e.code == 0 ? QString() : QStringLiteral("code %1").arg(e.code);
    });

    EXPECT_EQ(ErrorHandler::messageFor(errorOf(StandInKeyViolation())),
              QStringLiteral("ｺｰﾄﾞ番号が重複しています"));
    EXPECT_EQ(ErrorHandler::messageFor(errorOf(CodedError(7))), QStringLiteral("code 7"));
    EXPECT_EQ(ErrorHandler::messageFor(errorOf(CodedError(0))), QString()); // silent
    // A plain runtime_error has no rule here, so its own text becomes the message; the Japanese
    // must survive the way through what().
    EXPECT_EQ(ErrorHandler::messageFor(errorOf(std::runtime_error("ファイルがありません"))),
              QStringLiteral("ファイルがありません"));
    EXPECT_EQ(ErrorHandler::messageFor(errorOf(Abort())), QString());
    EXPECT_EQ(ErrorHandler::messageFor(errorOf(NotAnException())),
              QStringLiteral("予期しないエラーが発生しました。"));
    // The library's English never reaches a box.
    EXPECT_EQ(ErrorHandler::messageFor(errorOf(std::bad_alloc())),
              QStringLiteral("メモリが不足しています。"));
    // A system_error is itself a runtime_error, so it has to be recognised before the rule that
    // passes a runtime_error's text on. Otherwise the library's wording would be the result.
    EXPECT_EQ(ErrorHandler::messageFor(errorOf(
                  std::system_error(std::make_error_code(std::errc::no_such_file_or_directory)))),
              QStringLiteral("ファイルまたはフォルダが見つかりません。"));
    // out_of_range derives from logic_error, not runtime_error, and gets the general message
    // instead of its own text.
    EXPECT_EQ(ErrorHandler::messageFor(errorOf(std::out_of_range("vector::_M_range_check"))),
              QStringLiteral("予期しないエラーが発生しました。"));

    // A later registration wins for its type.
    ErrorHandler::add<CodedError>([](const CodedError &) { return QStringLiteral("later"); });
    // The same code 7 gave "code 7" above, so this shows the first rule has been displaced and not
    // merely joined by a second.
    EXPECT_EQ(ErrorHandler::messageFor(errorOf(CodedError(7))), QStringLiteral("later"));
}

TEST(ErrorHandler, ShowsTheErrorBoxAfterTheBeepAndNothingForAnAbort)
{
    ScriptedDialogs dialogs;
    guarded([] { throw std::runtime_error("書き込めません"); });
    guarded([] { throw Abort(); });
    // Two failures were guarded but one beep is recorded: Abort adds neither a beep nor a box.
    EXPECT_EQ(dialogs.beeps, QList<Beep> {Beep::Information});
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(dialogs.boxes[0].buttons, Buttons::Ok);
    // The box text is the message with a CR LF put before it, so comparisons with box texts have
    // to include it.
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("\r\n書き込めません"));
}

namespace {
// Its handler throws on an event of its own kind: the guard is the same for every event, and
// an exception through the toolkit's input delivery abandons a few of the toolkit's own
// allocations (its libraries unwind without cleanups), which the leak checker would report.
class ThrowingWidget : public QWidget {
protected:
    // Qt hands events of type QEvent::User and above to customEvent, so the press event made in
    // the test below ends here.
    void customEvent(QEvent *) override { throw std::runtime_error("押せません"); }
};
} // namespace

TEST(ErrorHandler, AnErrorFromAnEventHandlerIsShownAndTheProgramGoesOn)
{
    ScriptedDialogs dialogs;
    ThrowingWidget widget;
    QEvent press(QEvent::User);
    // A handler that threw counts as not having handled the event: the result is false and the
    // exception goes no further than the box.
    EXPECT_FALSE(notifyGuarded(&widget, &press));
    EXPECT_EQ(dialogs.boxTexts(), QStringList {QStringLiteral("\r\n押せません")});

    QEvent show(QEvent::Show);
    // An ordinary event sent after the failure keeps its normal result, and the box count stays at
    // one.
    EXPECT_TRUE(notifyGuarded(&widget, &show));
    EXPECT_EQ(dialogs.boxes.size(), 1);
}

// The main window's hook: Enter becomes Tab in edits and radio buttons, Down in a grid, and
// stays Enter elsewhere.
class EnterKeyHookTest : public ::testing::Test {
protected:
    // The widgets are created without a parent. Adding them to the layout makes them children of
    // the window, which then deletes them, and the order in which they are added is the Tab order
    // the tests rely on.
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        for (auto *w : std::initializer_list<QWidget *> {edit1, radio, edit2, grid, plain})
            layout->addWidget(w);
        edit1->setObjectName(QStringLiteral("Edit1"));
        // Three rows, so that Down from row 0 has a row to move to.
        model.setRowCount(3);
        model.setColumnCount(2);
        grid->setModel(&model);
        window.show();
        window.activateWindow();
        // hasFocus is only true in the active window, so without this wait the focus checks could
        // fail on a slow display.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    QLineEdit *edit1 = new QLineEdit;
    QRadioButton *radio = new QRadioButton(QStringLiteral("r"));
    QLineEdit *edit2 = new QLineEdit;
    QTableView *grid = new QTableView;
    QLineEdit *plain = new QLineEdit;
    QStandardItemModel model;
    QList<int> lastKeys;
    int leftPresses = 0;
    // Declared last, so the hook is destroyed first, before the widgets and lists that its two
    // functions use.
    EnterKeyHook hook {[this](QWidget *focus) {
                           int key = Qt::Key_Return;
                           if (focus == grid)
                               key = Qt::Key_Down;
                           else if (focus != plain)
                               key = Qt::Key_Tab;
                           // Each consultation of the rule is logged, which lets the tests check
                           // not only the effect of a key but also how often the rule was asked.
                           lastKeys.append(key);
                           return key;
                       },
                       [this] { ++leftPresses; }};
};

TEST_F(EnterKeyHookTest, TurnsEnterIntoTheKeyTheRuleGives)
{
    edit1->setFocus();
    QTest::keyClick(edit1, Qt::Key_Return);
    EXPECT_TRUE(radio->hasFocus());
    // Key_Enter is the keypad's key; it has to follow the same rule as Key_Return.
    QTest::keyClick(radio, Qt::Key_Enter);
    EXPECT_TRUE(edit2->hasFocus());

    grid->setFocus();
    grid->setCurrentIndex(model.index(0, 0));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().row(), 1);

    int returns = 0;
    QObject::connect(plain, &QLineEdit::returnPressed, [&] { ++returns; });
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_Return);
    // The rule answered Return for this field, so the edit receives a real Return: it emits its
    // signal and keeps the focus.
    EXPECT_EQ(returns, 1);
    EXPECT_TRUE(plain->hasFocus());
    // keyClick sends a press and a release, yet four clicks give four entries, so one consultation
    // belongs to each click and the replacement keys add none.
    EXPECT_EQ(lastKeys, (QList<int> {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Down, Qt::Key_Return}));

    QTest::keyClick(plain, Qt::Key_A); // other keys are not offered to the rule
    EXPECT_EQ(lastKeys.size(), 4);
}

TEST_F(EnterKeyHookTest, ReportsLeftMousePresses)
{
    QTest::mouseClick(edit2, Qt::RightButton);
    EXPECT_EQ(leftPresses, 0);
    QTest::mouseClick(edit2, Qt::LeftButton);
    // Only a lower bound is checked, so a click that is reported more than once also passes.
    EXPECT_GE(leftPresses, 1);
}

TEST(Fonts, SystemNamesStandForTheInstalledFonts)
{
    // Full-width, half-width and lower-case spellings must lead to the same family. Arial stands
    // for a name without a substitution, which comes back as it went in.
    const struct {
        const char16_t *name;
        const char *family;
    } cases[] = {
        {u"ＭＳ Ｐゴシック", "IPAPGothic"}, {u"MS Pゴシック", "IPAPGothic"},
        {u"ＭＳ ゴシック", "IPAGothic"},    {u"ms gothic", "IPAGothic"},
        {u"ＭＳ 明朝", "IPAMincho"},        {u"MS 明朝", "IPAMincho"},
        {u"ＭＳ Ｐ明朝", "IPAPMincho"},     {u"Arial", "Arial"},
    };
    fonts::installSubstitutions();
    for (const auto &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(fonts::substitute(name), QString::fromLatin1(c.family)) << name.toStdString();
        // Names that are not substituted are left out here, since what QFontInfo reports for them
        // depends on the fonts of the machine.
        if (fonts::substitute(name) != name) {
            EXPECT_EQ(QFontInfo(QFont(name)).family(), QString::fromLatin1(c.family))
                << name.toStdString();
        }
    }
}

// fontconfig itself gives the installed family for the system's names, for Latin and
// Japanese text alike, through the file the program writes and points FONTCONFIG_FILE at.
TEST(Fonts, FontConfigResolvesTheSystemsNamesToTheInstalledFamilies)
{
    const QString fcMatch = QStandardPaths::findExecutable(QStringLiteral("fc-match"));
    if (fcMatch.isEmpty())
        GTEST_SKIP() << "fc-match is not installed";
    // Starting from an unset variable makes sure that the value read afterwards is the one
    // installFontConfig set.
    const QByteArray saved = qgetenv("FONTCONFIG_FILE");
    qunsetenv("FONTCONFIG_FILE");
    ui::fonts::installFontConfig();
    const QString file = qEnvironmentVariable("FONTCONFIG_FILE");
    // The old value is put back before the first assertion that can end the test, so a failure
    // does not leave the changed variable to later tests. An empty value is treated like an unset
    // one.
    if (saved.isEmpty())
        qunsetenv("FONTCONFIG_FILE");
    else
        qputenv("FONTCONFIG_FILE", saved);
    ASSERT_TRUE(QFile::exists(file));
    const struct {
        const char16_t *name;
        const char *family;
    } cases[] = {{u"ＭＳ Ｐゴシック", "IPAPGothic"}, {u"MS Pゴシック", "IPAPGothic"},
                 {u"ＭＳ ゴシック", "IPAGothic"},    {u"MS Gothic", "IPAGothic"},
                 {u"ＭＳ 明朝", "IPAMincho"},        {u"ＭＳ Ｐ明朝", "IPAPMincho"}};
    for (const auto &c : cases) {
        for (const char *lang : {":lang=en", ":lang=ja"}) {
            QProcess match;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // Only the child process gets the written file; the environment of the test program
            // stays as it was.
            environment.insert(QStringLiteral("FONTCONFIG_FILE"), file);
            match.setProcessEnvironment(environment);
            // The pattern is the name with the language appended, such as "MS Gothic:lang=en". A
            // font can carry several family names, and family[0] prints just the first.
            match.start(fcMatch,
                        {QStringLiteral("-f"), QStringLiteral("%{family[0]}"),
                         QString::fromUtf16(c.name) + QLatin1StringView(lang)});
            ASSERT_TRUE(match.waitForFinished(10000));
            EXPECT_EQ(QString::fromUtf8(match.readAllStandardOutput()), QLatin1StringView(c.family))
                << QString::fromUtf16(c.name).toStdString() << lang;
        }
    }
}
