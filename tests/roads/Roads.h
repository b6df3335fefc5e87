#pragma once

#include "core/Installation.h"
#include "platform/mail/Mail.h"
#include "platform/ui/Dialogs.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class DBGrid;
class QAction;
class QUrl;
class QWidget;
class TFrmDbm;
class TFrmMain;

// The harness of the roads recorder: the program as a user has it (installed by its install
// step, started as it starts), reached only as a user reaches it: commands of the menus and
// tool bars by name, widgets by name, keys typed into them, every box and dialog answered as
// it shows. What the roads do is written down as the record, one line per observation.
namespace roads {

// ---- The record ----------------------------------------------------------------------------

void section(const QString &title); // "== title"
void heading(const QString &text); // "-- text"
void note(const QString &text); // an observation under the heading
// While one lives nothing is recorded: a road replayed up to the step it records.
class Muted {
public:
    Muted();
    ~Muted();
    Muted(const Muted &) = delete;
    Muted &operator=(const Muted &) = delete;

private:
    bool was_;
};
// The text as the record keeps it: folders by their stand-ins; today's date, times of day,
// addresses in memory and the numbers of new and copied estimates (counted through the run,
// so that one window more or less early on would renumber every later one) replaced; line
// breaks shown as \r and \n.
QString normalised(QString text);
const QStringList &recorded();

// A command as the record names it: its name and caption.
QString commandLabel(const QAction *command);

// ---- Boxes and the system's dialogs ---------------------------------------------------------

// Every beep, message box, input box and file, folder and print dialog recorded as it shows
// and answered as a user's Esc (a box its Cancel, else No, else its only button; every
// dialog and input box cancelled), unless a road gave an answer for it.
class Boxes : public ui::DialogHook {
public:
    Boxes();
    ~Boxes() override;
    Boxes(const Boxes &) = delete;
    Boxes &operator=(const Boxes &) = delete;

    // The next box whose text holds the fragment gets the answer (はい and OK as the box has
    // them).
    void answer(const QString &fragment, ui::Answer answer);
    // The next file dialog chooses the path.
    void answerFile(const QString &path);
    // Drops the answers no box took.
    void forgetAnswers();
    int count() const { return count_; } // boxes shown so far

    void beep(ui::Beep kind) override;
    ui::Answer messageBox(const ui::MessageBoxInfo &box) override;
    std::optional<QString> inputBox(const ui::InputBoxInfo &box) override;
    bool fileDialog(ui::FileDialog &dialog) override;
    std::optional<QString> folderDialog(const QString &title, const QString &start) override;
    bool printDialog(QPrinter &printer) override;

private:
    ui::DialogHook *previous_;
    QList<QPair<QString, ui::Answer>> boxAnswers_;
    QStringList fileAnswers_;
    int count_ = 0;
};

// The program's own windows and dialogs recorded as they show; a modal one is answered as a
// user's Esc, unless a road gave an answer for its class.
class Windows : public QObject {
public:
    Windows();
    ~Windows() override;

    // The next modal dialog of the class is handed to the answer instead.
    void answer(const char *className, std::function<void(QWidget *)> act);
    void forgetAnswers();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void answerModal(QWidget *window);

    QList<QPair<QByteArray, std::function<void(QWidget *)>>> answers_;
};

// The next modal dialog of the class answered as a user fills it in: the texts typed into its
// boxes of those names, then a click on its button of that name, or Enter as a user takes what
// it proposes. A dialog that stays open then is closed as with Esc.
void answerDialog(const char *className, const QList<QPair<const char *, QString>> &entries = {},
                  const char *button = nullptr);

// Addresses and files handed to the desktop, and mail handed to the mail program: recorded,
// nothing started.
class Desktop : public QObject, public mail::Client {
    Q_OBJECT
public:
    Desktop();
    ~Desktop() override;

    bool canCompose() const override { return true; }
    bool compose(const mail::Message &message, LateFailure failedLater = {}) override;
    bool openAddress(const QString &url, LateFailure failedLater = {}) override;

public slots:
    void openUrl(const QUrl &url);

private:
    mail::Client *previous_;
};

// ---- The program ---------------------------------------------------------------------------

// Installed by its install step into a home of its own, started as the program starts (the
// data module's start-up on the installation, the guides and the estimate commands wired,
// the main window shown), the item master's sets added.
class Program {
public:
    Program();
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // First, so that the start-up is recorded as well.
    Boxes boxes;
    Windows windows;
    Desktop desktop;

    InstallFolders folders;
    QString files; // a scratch folder for the files the roads open and save
    std::unique_ptr<TFrmDbm> dbm;
    std::unique_ptr<TFrmMain> main;

    // The sample estimate in the estimates folder, written back as installed (a road may have
    // saved over it).
    QString freshSample() const;

private:
    QByteArray sample_;
};
Program &program();

// The file's bytes; none when it cannot be read.
QByteArray fileBytes(const QString &path);
// An estimate file's size and the digest of its bytes, with what differs from run to run
// (today's dates, the file's own path) blanked and named.
void noteFile(const QString &path);

// Handles the events that are due, and those that come within the time.
void settle(int ms = 30);

// ---- Commands ------------------------------------------------------------------------------

// The main window's command of the name (its menus and tool bars).
QAction *mainCommand(const char *name);
// Runs a command as a click on it does, recording its name; false (recorded) when it is not
// there or disabled.
bool run(QAction *command);

// ---- Estimates -----------------------------------------------------------------------------

// The widget's window made the active one, as a click on it does (no window manager does).
void activate(QWidget *widget);
// The estimate windows open.
QList<QWidget *> estimates();
// The estimate's key in the work tables: the window's name.
QString keyOf(QWidget *estimate);
// The window's command of the name (its menus and pop-up menus).
QAction *estimateCommand(QWidget *estimate, const char *name);
// ﾌｧｲﾙ > 開く, its dialog answered with the path: the window it opened, or none.
QWidget *openFile(const QString &path);
// ﾌｧｲﾙ > 新規作成.
QWidget *newEstimate();
// The sample estimate opened fresh, on the page given (0 表紙, 1 明細, 2 材料集計).
QWidget *openSample(int page);
// A click on the page's tab.
void showPage(QWidget *estimate, int page);
// A click on the level's node in the level tree (its caption, runs of blanks as one).
bool showLevel(QWidget *estimate, const QString &caption);
// Closes the window as its close button does, the save question answered as given; records
// whether it asked and whether the window went.
void closeEstimate(QWidget *estimate, ui::Answer answer = ui::Answer::No);
// Closes every window a road left open (estimates without saving), recording each.
void closeLeftOpen(const QList<QWidget *> &estimatesBefore, const QList<QWidget *> &windowsBefore);
// The automatic backups in the backup folder: recorded ("backup: none" too when asked),
// then removed; or only removed.
void takeBackups(bool sayNone = true);
void removeBackups();

// ---- Typing --------------------------------------------------------------------------------

DBGrid *lineGrid(QWidget *estimate);
// A click on the cell of the grid's row (0 the first) in the field's column.
void clickCell(DBGrid *grid, int row, const char *field);
// Types the text into the cell of the field of the current row as a user does, replacing
// what it held, and leaves it with Tab.
void typeCell(DBGrid *grid, const char *field, const QString &text);
// A key pressed in the widget (the grid, a dialog's box).
void press(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// ---- What the estimate holds and shows -----------------------------------------------------

// A row of a work table: its place ("line 2/3") and its fields in the table's order (but the
// estimate's key, which is the window's name), "∅" for one that holds no value.
struct Row {
    QString place;
    QList<QPair<QString, QString>> fields;
};
using Rows = QList<Row>;
// The cover, levels, lines, memo pages and grid columns the work tables hold for the key.
Rows storedRows(const QString &key);
void noteRows(const Rows &rows);
// The rows added, removed and changed (field by field); "rows unchanged" when none.
void noteChanges(const Rows &before, const Rows &after);
// The level bar's labels, the level tree and the grid's current cell.
void noteShown(QWidget *estimate);

} // namespace roads
