#include "Roads.h"

#include "TypedRun.h"
#include "support/TextTyping.h"

#include "app/StarterData.h"
#include "app/ZMmain.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/links/EstimateWindow.h"
#include "core/links/GuideLink.h"
#include "estimate/EstimateCommands.h"
#include "masters/ui/ZM50Gid.h"
#include "masters/ui/ZM50Gid2.h"
#include "platform/db/Table.h"
#include "platform/sys/AppFolders.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/DbGridModel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

namespace roads {

// ---- The record ----------------------------------------------------------------------------

namespace {

QStringList lines;
bool quiet = false;
QList<QPair<QString, QString>> folders; // longest first

void add(const QString &line)
{
    // While muted a line is dropped, not held back, so nothing said under a Muted turns up later.
    if (!quiet)
        lines.append(line);
}

// A folder that differs between runs, written in the record as its stand-in ("<data>").
void nameFolder(const QString &path, const QString &standIn)
{
    // cleanPath drops a trailing slash, so the folder is matched whether or not a text goes on
    // below it.
    const QString clean = QDir::cleanPath(path);
    folders.append({clean, standIn});
    // normalised() replaces in list order. With a root inside the home folder, the home's shorter
    // path would otherwise match first and leave "<home>/..." where "<data>" belongs.
    std::sort(folders.begin(), folders.end(),
              [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
}

} // namespace

void section(const QString &title)
{
    add(QString());
    add(QStringLiteral("== ") + normalised(title));
}

void heading(const QString &text)
{
    add(QStringLiteral("-- ") + normalised(text));
}

void note(const QString &text)
{
    add(QStringLiteral("   ") + normalised(text));
}

// Keeps the state it found, so a Muted inside another one does not switch the record back on when
// it ends; only the outermost does.
Muted::Muted() : was_(quiet)
{
    quiet = true;
}

Muted::~Muted()
{
    quiet = was_;
}

// Takes the text by value and rewrites the copy: folders first, then dates, then the patterns,
// then line breaks. Each step works on the result of the one before it, so "2031/05/07 9:05:07" on
// that day becomes "<today> <time>".
QString normalised(QString text)
{
    for (const auto &[path, standIn] : folders)
        text.replace(path, standIn);
    const QDate today = QDate::currentDate();
    // The four-digit year has to come before "yy/MM/dd": on 2031/05/07 the short form "31/05/07"
    // also sits inside the long one and would leave "20<today>".
    for (const char *format :
         {"yyyy/MM/dd", "yyyy/M/d", "yyyy-MM-dd", "yyyyMMdd", "yyyy年M月d日", "yy/MM/dd"})
        text.replace(today.toString(QString::fromLatin1(format)), QStringLiteral("<today>"));
    static const QRegularExpression timeOfDay(
        QStringLiteral("\\b\\d{1,2}:\\d{2}:\\d{2}(\\.\\d+)?"));
    // Four digits, an underscore and six digits standing as a word of their own, such as
    // 0507_143015. A further digit, letter or underscore touching either end prevents the match.
    static const QRegularExpression backupStamp(QStringLiteral("\\b\\d{4}_\\d{6}\\b"));
    static const QRegularExpression address(QStringLiteral("0x[0-9a-fA-F]{6,}"));
    // Keeps the word and drops only its number: 無題3 becomes 無題<n>.
    static const QRegularExpression counted(QStringLiteral("(無題|コピー)\\d+"));
    text.replace(timeOfDay, QStringLiteral("<time>"));
    text.replace(backupStamp, QStringLiteral("<MMdd_hhmmss>"));
    text.replace(address, QStringLiteral("<address>"));
    text.replace(counted, QStringLiteral("\\1<n>"));
    // Written out as two visible characters each, so that one observation stays one line of the
    // record whatever a box's text holds.
    text.replace(u'\r', QStringLiteral("\\r"));
    text.replace(u'\n', QStringLiteral("\\n"));
    return text;
}

const QStringList &recorded()
{
    return lines;
}

QString commandLabel(const QAction *command)
{
    // The caption carries & as its shortcut mark, which is not part of what the user reads.
    QString text = command->text();
    text.remove(u'&');
    return command->objectName().isEmpty() ? text : command->objectName() + u' ' + text;
}

// ---- Boxes and the system's dialogs ---------------------------------------------------------

namespace {

QString answerName(ui::Answer answer)
{
    switch (answer) {
    case ui::Answer::Ok:
        return QStringLiteral("OK");
    case ui::Answer::Cancel:
        return QStringLiteral("ｷｬﾝｾﾙ");
    case ui::Answer::Yes:
        return QStringLiteral("はい");
    case ui::Answer::No:
        return QStringLiteral("いいえ");
    }
    return {};
}

// What Esc answers: Cancel, else No, else the only button.
ui::Answer escapeAnswer(ui::Buttons buttons)
{
    switch (buttons) {
    case ui::Buttons::Ok:
        return ui::Answer::Ok;
    case ui::Buttons::Yes:
        return ui::Answer::Yes;
    case ui::Buttons::YesNo:
        return ui::Answer::No;
    case ui::Buttons::OkCancel:
    case ui::Buttons::YesNoCancel:
        return ui::Answer::Cancel;
    }
    return ui::Answer::Cancel;
}

// A road's answer in the buttons the box has: agreeing is OK where the box has no Yes, and Yes
// where it has no OK.
ui::Answer agreeing(ui::Answer answer, ui::Buttons buttons)
{
    // A road can say Yes without knowing the box: Yes to an OK/Cancel box becomes OK, and OK to a
    // Yes/No box becomes Yes. Cancel and No pass through as given.
    const bool hasOk = buttons == ui::Buttons::Ok || buttons == ui::Buttons::OkCancel;
    if (answer == ui::Answer::Yes && hasOk)
        return ui::Answer::Ok;
    if (answer == ui::Answer::Ok && !hasOk)
        return ui::Answer::Yes;
    return answer;
}

QString kindName(ui::BoxKind kind)
{
    // Indexed by the enumerator's value, so the names must stay in the order of ui::BoxKind, and a
    // kind added there needs a name here or the read goes past the array. The button and beep
    // tables below rest on the same rule.
    static const char *const names[] = {"plain", "information", "warning", "error", "confirmation"};
    return QString::fromLatin1(names[int(kind)]);
}

QString buttonsName(ui::Buttons buttons)
{
    static const char *const names[]
        = {"OK", "OK/ｷｬﾝｾﾙ", "はい", "はい/いいえ", "はい/いいえ/ｷｬﾝｾﾙ"};
    // fromUtf8, unlike the two tables around it, because these captions are Japanese.
    return QString::fromUtf8(names[int(buttons)]);
}

QString beepName(ui::Beep kind)
{
    static const char *const names[] = {"default", "information", "warning", "error", "question"};
    return QString::fromLatin1(names[int(kind)]);
}

} // namespace

// setDialogHook hands back the hook that was in place. The destructor puts it back, so hooks must
// be taken down in the reverse order of their setting.
Boxes::Boxes() : previous_(ui::setDialogHook(this)) { }

Boxes::~Boxes()
{
    ui::setDialogHook(previous_);
}

void Boxes::answer(const QString &fragment, ui::Answer answer)
{
    // Answers wait in the order given, and each serves one box. Two boxes with the same text need
    // two answers.
    boxAnswers_.append({fragment, answer});
}

void Boxes::answerFile(const QString &path)
{
    fileAnswers_.append(path);
}

void Boxes::forgetAnswers()
{
    boxAnswers_.clear();
    fileAnswers_.clear();
}

void Boxes::beep(ui::Beep kind)
{
    note(QStringLiteral("beep ") + beepName(kind));
}

// Starts from what Esc would answer, then lets the first waiting fragment found in the box's text
// override it. The note is written before returning, so the box stands in the record ahead of
// whatever the program does with the answer.
ui::Answer Boxes::messageBox(const ui::MessageBoxInfo &box)
{
    // Counted even while muted and whether or not an answer was waiting; closeEstimate() compares
    // two counts to tell whether a question came up.
    ++count_;
    ui::Answer answer = escapeAnswer(box.buttons);
    for (qsizetype i = 0; i < boxAnswers_.size(); ++i) {
        if (box.text.contains(boxAnswers_[i].first)) {
            // takeAt uses the answer up and shifts the rest of the list, so the search has to stop
            // here.
            answer = agreeing(boxAnswers_.takeAt(i).second, box.buttons);
            break;
        }
    }
    // One arg() call with all five texts fills the places in a single pass, so a "%1" inside a
    // box's own text is not filled in by a later one.
    note(QStringLiteral("box %1 [%2] \"%3\": \"%4\" → %5")
             .arg(kindName(box.kind), buttonsName(box.buttons), box.caption, box.text,
                  answerName(answer)));
    return answer;
}

std::optional<QString> Boxes::inputBox(const ui::InputBoxInfo &box)
{
    note(QStringLiteral("input box \"%1\": \"%2\" default \"%3\" → cancelled")
             .arg(box.caption, box.prompt, box.defaultText));
    return std::nullopt;
}

// File answers are matched by order alone: the first waiting path goes to whichever file dialog
// shows next, open or save.
bool Boxes::fileDialog(ui::FileDialog &dialog)
{
    std::optional<QString> answer;
    if (!fileAnswers_.isEmpty())
        answer = fileAnswers_.takeFirst();
    // Noted before the path is put into the dialog, so the name shown is the one the program
    // proposed, not the answer.
    note(QStringLiteral(
             "%1 dialog \"%2\" filter \"%3\" type %4 ext \"%5\" in \"%6\" name \"%7\" → %8")
             .arg(dialog.kind == ui::FileDialog::Open ? QStringLiteral("open")
                                                      : QStringLiteral("save"),
                  dialog.title, dialog.filter, QString::number(dialog.filterIndex),
                  dialog.defaultExt, dialog.initialDir, dialog.fileName,
                  answer ? u'"' + *answer + u'"' : QStringLiteral("cancelled")));
    if (!answer)
        return false;
    dialog.fileName = *answer;
    return true;
}

std::optional<QString> Boxes::folderDialog(const QString &title, const QString &start)
{
    note(QStringLiteral("folder dialog \"%1\" in \"%2\" → cancelled").arg(title, start));
    return std::nullopt;
}

bool Boxes::printDialog(QPrinter &)
{
    note(QStringLiteral("print dialog → cancelled"));
    return false;
}

// ---- Windows -------------------------------------------------------------------------------

namespace {

QString describe(const QWidget *window)
{
    return QStringLiteral("%1 \"%2\" \"%3\"")
        .arg(QString::fromLatin1(window->metaObject()->className()), window->objectName(),
             window->windowTitle());
}

// Windows that come and go with the mouse and the keys, or with time: tool tips, the lists
// of combo boxes and completers, progress (shown only once work has taken a while).
bool passing(const QWidget *window)
{
    // A pop-up menu is also of type Popup but is let through as not passing, because the event
    // filter records and closes it.
    const Qt::WindowType type = window->windowType();
    if (type == Qt::ToolTip)
        return true;
    if (type == Qt::Popup && !qobject_cast<const QMenu *>(window))
        return true;
    return qobject_cast<const QProgressDialog *>(window) != nullptr;
}

} // namespace

Windows::Windows()
{
    // Installed on the application, the filter sees the events of its widgets without each window
    // having to be known beforehand.
    qApp->installEventFilter(this);
}

Windows::~Windows()
{
    qApp->removeEventFilter(this);
}

void Windows::answer(const char *className, std::function<void(QWidget *)> act)
{
    answers_.append({QByteArray(className), std::move(act)});
}

void Windows::forgetAnswers()
{
    answers_.clear();
}

// Only watches: it returns false on every path, so the window still receives its Show event.
// Nothing is answered here, because the window is not up yet; the answer is queued for the next
// turn of the event loop, which for a modal dialog is the loop it runs itself.
bool Windows::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    // Show events also come for child widgets, which are no windows. The main window is left out,
    // since it is the program itself and not something a road brought up.
    if (!window->isWindow() || passing(window) || window == program().main.get())
        return false;
    if (qobject_cast<QMenu *>(window)) {
        note(QStringLiteral("menu pops up: ") + describe(window));
        // The window is the timer's context object, so the call is dropped if the menu is
        // destroyed first. The modal case below relies on the same.
        QTimer::singleShot(0, window, [window] { window->close(); });
        return false;
    }
    const bool modal = window->windowModality() != Qt::NonModal;
    note((modal ? QStringLiteral("dialog ") : QStringLiteral("window ")) + describe(window));
    if (modal)
        QTimer::singleShot(0, window, [this, window] { answerModal(window); });
    return false;
}

void Windows::answerModal(QWidget *window)
{
    // The dialog may have been closed between its Show event and this call; then there is nothing
    // left to answer, and a waiting answer is kept for the next one.
    if (!window->isVisible())
        return;
    for (qsizetype i = 0; i < answers_.size(); ++i) {
        // inherits() also accepts derived classes, so an answer for "QDialog" would take the next
        // modal dialog of any QDialog subclass.
        if (window->inherits(answers_[i].first.constData())) {
            // Taken out of the list before it runs, because the action may bring up another modal
            // dialog, which searches and changes the same list.
            const auto act = answers_.takeAt(i).second;
            act(window);
            return;
        }
    }
    // Esc as a user presses it: into the control that has the keyboard.
    QWidget *focus = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(focus, Qt::Key_Escape);
    if (!window->isVisible()) {
        note(QStringLiteral("→ Esc"));
        return;
    }
    note(QStringLiteral("→ Esc, which leaves it open: closed"));
    // A dialog that ignores Esc would keep the caller waiting in its event loop, so it is ended
    // directly: reject() for a QDialog, which gives its caller the cancelled result, close() for
    // other windows.
    if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->reject();
    else
        window->close();
}

void answerDialog(const char *className, const QList<QPair<const char *, QString>> &entries,
                  const char *button)
{
    // The action runs later, when the dialog shows. The entry list is copied into it, but the box
    // names and the button name are plain pointers, so they must outlive this call, as string
    // literals do.
    program().windows.answer(className, [entries, button](QWidget *dialog) {
        QStringList done;
        for (const auto &[name, text] : entries) {
            auto *box = dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
            if (!box) {
                // A missing box is recorded and passed over; the remaining entries are still
                // typed.
                note(QStringLiteral("no box ") + QString::fromLatin1(name));
                continue;
            }
            // Selected first, so that the typed text replaces what the dialog proposed instead of
            // being added to it.
            box->setFocus();
            box->selectAll();
            testsupport::typeText(box, text);
            done.append(QString::fromLatin1(name) + QStringLiteral(" \"") + text + u'"');
        }
        // Without a button name, or when no button of that name is found, the dialog gets Enter in
        // the control that has the focus.
        auto *click
            = button ? dialog->findChild<QAbstractButton *>(QString::fromLatin1(button)) : nullptr;
        if (click) {
            done.append(QString::fromLatin1(button) + QStringLiteral(" clicked"));
            click->click();
        } else {
            done.append(QStringLiteral("Enter"));
            QWidget *focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            QTest::keyClick(focus, Qt::Key_Return);
        }
        note(QStringLiteral("→ ") + done.join(QStringLiteral(", ")));
        // Still open here means the dialog did not accept the entries; it has to go, or the
        // command that opened it would not return.
        if (dialog->isVisible()) {
            note(QStringLiteral("it stays open: Esc"));
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
    });
}

// ---- The desktop ---------------------------------------------------------------------------

Desktop::Desktop() : previous_(mail::setClient(this))
{
    // Qt calls the handler by its name, which is why openUrl has to be a slot. While it is set,
    // QDesktopServices::openUrl with one of these schemes ends there and starts no other program.
    for (const char *scheme : {"file", "http", "https", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openUrl");
}

Desktop::~Desktop()
{
    // The handlers point at this object and must be gone before it is. The scheme list has to
    // match the constructor's.
    for (const char *scheme : {"file", "http", "https", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    mail::setClient(previous_);
}

bool Desktop::compose(const mail::Message &message, LateFailure)
{
    // Only the number of body lines is recorded, not their text; an attachment gets a line of its
    // own from noteFile().
    note(QStringLiteral("mail composed: subject \"%1\", %2 body lines, attachment \"%3\"")
             .arg(message.subject)
             .arg(message.body.size())
             .arg(message.attachment));
    if (!message.attachment.isEmpty())
        noteFile(message.attachment);
    // Reports success at once; the late-failure callback is not used.
    return true;
}

bool Desktop::openAddress(const QString &url, LateFailure)
{
    note(QStringLiteral("mail address opened: ") + url);
    return true;
}

void Desktop::openUrl(const QUrl &url)
{
    note(QStringLiteral("opened by the desktop: ") + url.toString());
}

// ---- The program ---------------------------------------------------------------------------

namespace {

// Set for as long as a Program lives; program() dereferences it unchecked.
Program *running = nullptr;

// The start-up as the program runs it after its install step, a first run; the splash's
// check for a printer is left out, as a headless display has none.
class StartupHost : public TFrmDbm::StartupHost {
public:
    int CheckStartup() override { return 5; }
    void ShowError(const QString &text) override
    {
        note(QStringLiteral("start-up error: ") + text);
    }
    bool Confirm(const QString &text) override
    {
        note(QStringLiteral("start-up question: ") + text + QStringLiteral(" → いいえ"));
        // The answer No, matching what the note says.
        return false;
    }
    void ShowInformation(const QString &text) override
    {
        note(QStringLiteral("start-up information: ") + text);
    }
};

void addRow(const QString &folder, const char *table,
            std::initializer_list<std::pair<const char *, QVariant>> values)
{
    // Opens the table, appends one record, fills just the fields named in the list and posts it.
    // Called once per row, so the table is opened anew each time.
    Table rows(folder, QString::fromLatin1(table));
    rows.Open();
    rows.Append();
    for (const auto &[field, value] : values)
        rows.FieldByName(QString::fromLatin1(field)).SetValue(value);
    rows.Post();
}

// The item master's set 1500 (1501 × 3, 1502 × 2.5 and the lump sum 1503 × 1) and two items
// the typed roads enter by code.
void addItems(const QString &items)
{
    const struct {
        int code;
        const char *name, *unit;
        int price, cost;
        const char *set;
    } rows[] = {{1500, "足場セット", "組", 0, 0, "1"},
                {1501, "単管", "本", 300, 200, "0"},
                {1502, "クランプ", "個", 120, 80, "0"},
                {1503, "足場運搬", "式", 5000, 3500, "0"},
                {3101, "巾木", "m", 800, 560, "0"}};
    for (const auto &row : rows)
        addRow(items, "Z9HINMEI.DB",
               {{"fCD", row.code},
                {"fMei", QString::fromUtf8(row.name)},
                {"fTani", QString::fromUtf8(row.unit)},
                {"fTanka", row.price},
                {"fGenka", row.cost},
                {"fSetFlg", QString::fromLatin1(row.set)}});
    const std::pair<int, double> members[] = {{1501, 3}, {1502, 2.5}, {1503, 1}};
    // The row number counts from 1 and the array from 0: row 2 stores item 1502 with 2.5. At the
    // prices above the members come to 900 + 300 + 5000 = 6200, while the set's own row holds
    // price 0.
    for (int row = 1; row <= 3; ++row)
        addRow(items, "Z9HINSET.DB",
               {{"fCD", 1500},
                {"fGyo", row},
                {"fHinCD", members[row - 1].first},
                {"fBai", members[row - 1].second},
                {"fKu1", 0}});
}

[[noreturn]] void giveUp(const QString &why)
{
    // For a set-up that cannot go on. std::exit does not unwind the callers, so their local
    // objects are not destroyed, and the exit code is 2.
    std::fprintf(stderr, "roads_record: %s\n", why.toUtf8().constData());
    std::exit(2);
}

} // namespace

Program::Program()
{
    // First of all, because the event filter and other helpers reach this object through program()
    // while the constructor is still at work.
    running = this;
    QProcess install;
    install.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    install.start(QStringLiteral(ZM_INSTALL_PROGRAM), {});
    // Waits up to two minutes; a step that does not start, does not finish in time or ends with a
    // code other than 0 stops the run.
    if (!install.waitForFinished(120000) || install.exitCode() != 0)
        giveUp(QStringLiteral("the install step failed"));
    const QString root = AppFolders::programDir();
    nameFolder(root, QStringLiteral("<data>"));
    nameFolder(QDir::homePath(), QStringLiteral("<home>"));
    folders = InstallFolders::under(root);
    files = root + QStringLiteral("roads/");
    QDir().mkpath(files);
    // Read before any road runs, so these bytes are the sample as installed; freshSample() writes
    // them back.
    sample_ = fileBytes(folders.estimates + SampleEstimateFileName());
    if (sample_.isEmpty())
        giveUp(QStringLiteral("the install step wrote no sample estimate"));
    addItems(folders.items);

    installTableVocabulary();
    dbm = std::make_unique<TFrmDbm>();
    FrmDbm = dbm.get();
    StartupHost startup;
    dbm->DataModuleCreate(startup);
    // The start-up leaves a value other than 0 in Tag when it stops, and nothing after this line
    // can work without the data module.
    if (dbm->Tag != 0)
        giveUp(QStringLiteral("the start-up stopped with %1").arg(dbm->Tag));
    guide::CodeGuideMaker = CreateCodeGuide;
    InstallMaterialGuideMaker();
    InstallEstimateCommands(*dbm);
    main = std::make_unique<TFrmMain>();
    setMainWindowHost(main.get());
    main->resize(1400, 900);
    main->show();
    main->activateWindow();
    settle(200);
}

// Closes the estimates while the window and the data module still exist, then takes both down,
// window first. The hooks are members declared earlier, so they are destroyed after this body and
// still answer any box that closing brings up.
Program::~Program()
{
    {
        // Covers only the closing of the estimates, whose questions and results belong to no road.
        Muted muted;
        for (QWidget *estimate : estimates())
            closeEstimate(estimate, ui::Answer::No);
    }
    // The host and the two globals are raw pointers to what goes next; each is cleared before its
    // object is destroyed.
    setMainWindowHost(nullptr);
    main.reset();
    FrmMis = nullptr;
    FrmDbm = nullptr;
    dbm.reset();
    running = nullptr;
}

QString Program::freshSample() const
{
    const QString path = folders.estimates + SampleEstimateFileName();
    QFile file(path);
    // Truncated first, so a longer file saved by a road leaves no tail behind. A short write stops
    // the run, since every later road would work on a damaged sample.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(sample_) != sample_.size())
        giveUp(QStringLiteral("cannot write ") + path);
    return path;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // An empty file and one that cannot be opened give the same empty result; the constructor
    // treats both as no sample.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Program &program()
{
    return *running;
}

void settle(int ms)
{
    typed::settle(ms);
}

// ---- Commands ------------------------------------------------------------------------------

QAction *mainCommand(const char *name)
{
    return program().main->Command(QString::fromLatin1(name));
}

bool run(QAction *command)
{
    if (!command) {
        note(QStringLiteral("no such command"));
        return false;
    }
    if (!command->isEnabled()) {
        note(QStringLiteral("disabled: ") + commandLabel(command));
        return false;
    }
    // Noted before the trigger, so that the boxes and windows it causes follow it in the record,
    // and because the command may destroy the window that owns it. It is not touched afterwards.
    note(QStringLiteral("run ") + commandLabel(command));
    command->trigger();
    settle();
    return true;
}

// ---- Estimates -----------------------------------------------------------------------------

void activate(QWidget *widget)
{
    QWidget *window = widget->window();
    // An active window gets no second activation, so no needless focus events reach it.
    if (QApplication::activeWindow() == window)
        return;
    window->activateWindow();
    // Waits up to two seconds. A failure is recorded and the road goes on, its keys possibly going
    // astray, so this line in a record explains what follows it.
    if (!QTest::qWaitForWindowActive(window, 2000))
        note(QStringLiteral("the window does not take the keyboard"));
}

QList<QWidget *> estimates()
{
    QList<QWidget *> windows;
    for (EstimateWindow *window : program().main->EstimateWindows())
        windows.append(window->Window());
    return windows;
}

QString keyOf(QWidget *estimate)
{
    return estimate->objectName();
}

QAction *estimateCommand(QWidget *estimate, const char *name)
{
    return estimate->findChild<QAction *>(QString::fromLatin1(name));
}

namespace {

QWidget *newWindowAfter(const QList<QWidget *> &before)
{
    for (QWidget *window : estimates()) {
        // Windows are compared by pointer, so the list has to be taken just before the command
        // that opens one.
        if (!before.contains(window))
            return window;
    }
    return nullptr;
}

} // namespace

QWidget *openFile(const QString &path)
{
    const QList<QWidget *> before = estimates();
    // Queued before the command, since the dialog shows while run() is still under way.
    program().boxes.answerFile(path);
    run(mainCommand("Open1"));
    // Drops the path when the command was disabled or asked for no file, so that a later file
    // dialog does not take it. Waiting box answers go too: queue those for later steps after this
    // call.
    program().boxes.forgetAnswers();
    QWidget *window = newWindowAfter(before);
    if (!window)
        note(QStringLiteral("no window opened"));
    return window;
}

QWidget *newEstimate()
{
    const QList<QWidget *> before = estimates();
    run(mainCommand("New1"));
    QWidget *window = newWindowAfter(before);
    if (!window)
        note(QStringLiteral("no window opened"));
    return window;
}

QWidget *openSample(int page)
{
    QWidget *window = openFile(program().freshSample());
    // A negative page leaves the window on the page it opens with.
    if (window && page >= 0)
        showPage(window, page);
    return window;
}

void showPage(QWidget *estimate, int page)
{
    auto *pages = estimate->findChild<QTabWidget *>(QStringLiteral("PgcMis"));
    if (!pages) {
        note(QStringLiteral("no pages"));
        return;
    }
    // No click when the page is already shown, and nothing is recorded.
    if (pages->currentIndex() == page)
        return;
    QTabBar *tabs = pages->tabBar();
    activate(tabs);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    settle();
    // The program may refuse to leave a page, so the result is checked instead of taken for
    // granted.
    if (pages->currentIndex() != page)
        note(QStringLiteral("page %1 not shown: page %2 stays")
                 .arg(page)
                 .arg(pages->currentIndex()));
}

bool showLevel(QWidget *estimate, const QString &caption)
{
    auto *tree = estimate->findChild<QTreeWidget *>(QStringLiteral("Tree1"));
    for (QTreeWidgetItemIterator node(tree); tree && *node; ++node) {
        // The caption is compared with its blanks already run together: a node "A   B" is found as
        // "A B", and a caption passed with double blanks finds nothing. The first match in tree
        // order wins.
        if ((*node)->text(0).simplified() != caption)
            continue;
        // Scrolled into view before its rectangle is asked for, as the click needs a point inside
        // the visible part.
        tree->scrollToItem(*node);
        activate(tree);
        const QPoint at = tree->visualItemRect(*node).center();
        // Sent to the viewport, because the rectangle is in the viewport's coordinates and it is
        // the widget that takes the mouse.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        settle();
        return true;
    }
    note(QStringLiteral("no level ") + caption);
    return false;
}

void closeEstimate(QWidget *estimate, ui::Answer answer)
{
    // Closing may delete the window; the pointer then turns null and can be tested afterwards,
    // where the plain one could not.
    const QPointer<QWidget> window(estimate);
    // Inside the main window's work area the estimate sits in a sub-window, and that frame is what
    // its close button closes.
    auto *sub = qobject_cast<QMdiSubWindow *>(estimate->parentWidget());
    program().boxes.answer(QStringLiteral("は変更されています。保存しますか？"), answer);
    const int before = program().boxes.count();
    if (sub)
        sub->close();
    else
        estimate->close();
    settle();
    // An unchanged estimate asks nothing, and the answer left over would otherwise be given to the
    // next estimate's question.
    program().boxes.forgetAnswers();
    const bool asked = program().boxes.count() > before;
    // Gone means deleted, or no longer among the main window's estimates; a window only waiting
    // for deletion counts as closed.
    const bool closed = !window || !estimates().contains(window.data());
    note(QStringLiteral("close: %1, %2")
             .arg(asked ? QStringLiteral("asked") : QStringLiteral("no question"),
                  closed ? QStringLiteral("closed") : QStringLiteral("stays open")));
}

// Works in three passes: estimates first, as they may ask to be saved, then other windows in the
// work area, then separate top-level windows. The two lists are what was open before the road, and
// those stay.
void closeLeftOpen(const QList<QWidget *> &estimatesBefore, const QList<QWidget *> &windowsBefore)
{
    for (QWidget *estimate : estimates()) {
        if (estimatesBefore.contains(estimate))
            continue;
        note(QStringLiteral("estimate left open: \"%1\"").arg(estimate->windowTitle()));
        closeEstimate(estimate, ui::Answer::No);
    }
    for (QMdiSubWindow *sub : program().main->MdiClient()->subWindowList()) {
        // An estimate that would not close in the first pass is still in estimates() and is not
        // reported a second time here.
        if (sub->widget() && !estimatesBefore.contains(sub->widget())
            && !estimates().contains(sub->widget())) {
            note(QStringLiteral("window left open: ") + describe(sub->widget()));
            sub->close();
        }
    }
    // In the order of their names: the application lists its windows in no order of its own.
    QList<QWidget *> leftOpen;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && !windowsBefore.contains(window) && !passing(window)
            && window != program().main.get())
            leftOpen.append(window);
    }
    std::sort(leftOpen.begin(), leftOpen.end(),
              [](const QWidget *a, const QWidget *b) { return describe(a) < describe(b); });
    for (QWidget *window : leftOpen) {
        note(QStringLiteral("window left open: ") + describe(window));
        window->close();
        // A window that refuses to close is hidden, so that it does not stay on screen during the
        // next road.
        if (window->isVisible()) {
            note(QStringLiteral("it stays open: hidden"));
            window->hide();
        }
    }
    settle();
}

void takeBackups(bool sayNone)
{
    QDir folder(BackupDir);
    // Sorted by name, so the record does not depend on the order the file system lists them in.
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    if (names.isEmpty() && sayNone)
        note(QStringLiteral("backup: none"));
    for (const QString &name : names) {
        note(QStringLiteral("backup: ") + name);
        // Removed once noted, so that the next call finds only backups made since.
        folder.remove(name);
    }
}

void removeBackups()
{
    QDir folder(BackupDir);
    for (const QString &name : folder.entryList(QDir::Files))
        folder.remove(name);
}

// ---- Typing --------------------------------------------------------------------------------

DBGrid *lineGrid(QWidget *estimate)
{
    return estimate->findChild<DBGrid *>(QStringLiteral("DBGrd1"));
}

void clickCell(DBGrid *grid, int row, const char *field)
{
    const int column = grid->Columns().IndexOf(QString::fromLatin1(field));
    if (column < 0) {
        note(QStringLiteral("no column ") + QString::fromLatin1(field));
        return;
    }
    // A row below 0 is taken as the first row.
    const QModelIndex cell = grid->model()->index(qMax(row, 0), column);
    // The cell must be scrolled in before visualRect() is asked, or the click would have no point
    // on screen.
    grid->scrollTo(cell);
    activate(grid);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    settle();
}

void typeCell(DBGrid *grid, const char *field, const QString &text)
{
    activate(grid);
    grid->setFocus();
    grid->SetSelectedField(QString::fromLatin1(field));
    // The grid may keep its old cell. Going on would then type into the wrong field, so the field
    // now selected is checked by name.
    if (!grid->SelectedField() || grid->SelectedField()->FieldName() != QLatin1StringView(field)) {
        note(QStringLiteral("the cell of %1 cannot be chosen").arg(QString::fromLatin1(field)));
        return;
    }
    // Choosing the cell may already have opened its editor; edit() is called only when it has not.
    if (!grid->InplaceEditor())
        grid->edit(grid->currentIndex());
    QLineEdit *editor = grid->InplaceEditor();
    if (!editor) {
        note(QStringLiteral("the cell of %1 takes no text").arg(QString::fromLatin1(field)));
        return;
    }
    editor->selectAll();
    // Backspace clears the selection even when the text to type is empty, which is how a road
    // empties a cell; typing alone would leave the old value.
    QTest::keyClick(editor, Qt::Key_Backspace);
    testsupport::typeText(editor, text);
    // Tab leaves the cell, so the grid takes over the text as it does for a user, with whatever
    // boxes that brings up.
    QTest::keyClick(editor, Qt::Key_Tab);
    settle();
}

void press(QWidget *widget, int key, Qt::KeyboardModifiers modifiers)
{
    activate(widget);
    QTest::keyClick(widget, Qt::Key(key), modifiers);
    settle();
}

} // namespace roads
