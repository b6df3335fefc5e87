/*
 * Shows message, input, file, folder and print dialogs with Qt widgets, or passes the request to a
 * DialogHook when one is installed. The message functions all end in showBox, which tests for the
 * hook in one place; the other dialogs test for it themselves. Input, file and folder answers from
 * a hook still go through the same finishing rules as those of a user. ScriptedDialogs is such a
 * hook: it installs itself when constructed and puts the previous one back when destroyed, so
 * nested instances must end in reverse order.
 */
#include "platform/ui/Dialogs.h"

#include "platform/text/Cp932.h"
#include "platform/ui/DbUiSupport.h"
#include "platform/ui/PasteCheck.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace ui {

namespace {

// Null means real dialogs. The pointer is not owned here: whoever installs a hook must remove it
// before the hook dies.
DialogHook *g_hook = nullptr;

// Falls back to the active window so that a modal dialog belongs to the window in use; the result
// is null when no window is active.
QWidget *ownerOr(QWidget *parent)
{
    return parent ? parent : QApplication::activeWindow();
}

// Message texts are written with "\r\n" (and a few with "\n\r"); a label wants "\n".
QString displayText(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    // Lone returns come last: replaced first, they would turn each "\r\n" into two line breaks.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The default extension is given with or without its dot.
QString suffixOf(const QString &defaultExt)
{
    return defaultExt.startsWith(QLatin1Char('.')) ? defaultExt.mid(1) : defaultExt;
}

// Must agree with the first entry of answersOf, because ScriptedDialogs answers with it where a
// user would find the default button.
Answer firstButton(Buttons buttons)
{
    return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? Answer::Ok : Answer::Yes;
}

// The order is that in which showBox adds the buttons, and the first becomes the default. The list
// must never be empty, as showBox takes its first element unchecked.
QList<Answer> answersOf(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return {Answer::Ok};
    case Buttons::OkCancel:
        return {Answer::Ok, Answer::Cancel};
    case Buttons::Yes:
        return {Answer::Yes};
    case Buttons::YesNo:
        return {Answer::Yes, Answer::No};
    case Buttons::YesNoCancel:
        return {Answer::Yes, Answer::No, Answer::Cancel};
    }
    return {Answer::Ok};
}

QString buttonText(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return QStringLiteral("OK");
    case Answer::Cancel:
        return QStringLiteral("キャンセル");
    case Answer::Yes:
        return QStringLiteral("はい(&Y)");
    case Answer::No:
        return QStringLiteral("いいえ(&N)");
    }
    return {};
}

// QMessageBox uses the roles to place the buttons and to find the one Escape stands for: a single
// reject button, or failing that a single No button. That is why YesNo answers No on Escape.
QMessageBox::ButtonRole buttonRole(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return QMessageBox::AcceptRole;
    case Answer::Yes:
        return QMessageBox::YesRole;
    case Answer::No:
        return QMessageBox::NoRole;
    case Answer::Cancel:
        break;
    }
    return QMessageBox::RejectRole;
}

QMessageBox::Icon boxIcon(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Plain:
        return QMessageBox::NoIcon;
    case BoxKind::Information:
        return QMessageBox::Information;
    case BoxKind::Warning:
        return QMessageBox::Warning;
    case BoxKind::Error:
        return QMessageBox::Critical;
    case BoxKind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

Answer showBox(const MessageBoxInfo &info, QWidget *parent)
{
    // The hook gets the text as the caller wrote it; line ends are converted only for the real
    // box.
    if (g_hook)
        return g_hook->messageBox(info);
    QMessageBox box(ownerOr(parent));
    box.setWindowTitle(info.caption);
    box.setIcon(boxIcon(info.kind));
    // Keeps Qt from reading a text that contains tags as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(info.text));
    // Buttons added by text and role have no standard button value, so each one is remembered with
    // its answer and compared with clickedButton afterwards.
    QList<QPair<QAbstractButton *, Answer>> buttons;
    for (Answer a : answersOf(info.buttons))
        buttons.append({box.addButton(buttonText(a), buttonRole(a)), a});
    box.setDefaultButton(static_cast<QPushButton *>(buttons.first().first));
    box.exec();
    for (const auto &[button, answer] : buttons) {
        if (box.clickedButton() == button)
            return answer;
    }
    // Reached when the box closed without one of its buttons being recorded as clicked; the answer
    // is Cancel even for a box that offers no such button.
    return Answer::Cancel;
}

// The size, type and date columns of the dialog's detail view take the width of their texts,
// which the widths Qt chose for them cut with this system's fonts.
void fitDetailColumns(QFileDialog &dialog)
{
    // "treeView" is the object name inside Qt's own file dialog, so callers switch the native
    // dialog off first. If the view is not found, nothing happens. Column 0, the name, keeps its
    // sizing.
    if (auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = details->header();
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

} // namespace

DialogHook *setDialogHook(DialogHook *hook)
{
    // The previous hook is handed back so that the caller can restore it later, as ScriptedDialogs
    // does.
    DialogHook *previous = g_hook;
    g_hook = hook;
    return previous;
}

DialogHook *dialogHook()
{
    return g_hook;
}

void beep(Beep kind)
{
    if (g_hook)
        g_hook->beep(kind);
    else
        QApplication::beep();
}

// Plain boxes carry the application's display name; the other kinds have fixed captions.
QString boxCaption(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Plain:
        break;
    case BoxKind::Information:
        return QStringLiteral("情報");
    case BoxKind::Warning:
        return QStringLiteral("警告");
    case BoxKind::Error:
        return QStringLiteral("エラー");
    case BoxKind::Confirmation:
        return QStringLiteral("確認");
    }
    return QApplication::applicationDisplayName();
}

Answer messageDlg(const QString &text, BoxKind kind, Buttons buttons, QWidget *parent)
{
    return showBox({kind, boxCaption(kind), text, buttons}, parent);
}

Answer alert(Beep sound, const QString &text, BoxKind kind, Buttons buttons, QWidget *parent)
{
    beep(sound);
    return messageDlg(text, kind, buttons, parent);
}

void showMessage(const QString &text, QWidget *parent)
{
    messageDlg(text, BoxKind::Plain, Buttons::Ok, parent);
}

std::optional<QString> inputQuery(const QString &caption, const QString &prompt,
                                  const QString &defaultText, QWidget *parent, int maxBytes)
{
    if (g_hook) {
        // An empty optional means cancelled and passes through untouched; an entered empty text
        // stays distinct from it.
        std::optional<QString> answer = g_hook->inputBox({caption, prompt, defaultText, maxBytes});
        // The box would have refused what goes beyond its bytes.
        if (answer && maxBytes >= 0)
            answer = cp932::leftBytes(*answer, maxBytes);
        return answer;
    }
    QInputDialog dialog(ownerOr(parent));
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    // The search follows setTextValue, so the line edit exists and already holds the offered text
    // before the validator is attached. The edit owns the validator and deletes it.
    if (auto *edit = dialog.findChild<QLineEdit *>()) {
        if (maxBytes >= 0) {
            edit->setValidator(new dbui::ByteLengthValidator(maxBytes, edit));
            PasteCheck::install(edit, caption);
        }
        // The box shows the whole text it offers (a folder's path), within the screen.
        const QScreen *screen = dialog.screen();
        // At most two thirds of the available width: 1280 on a screen 1920 wide. An offered text
        // 300 pixels wide, without margins, asks for 316.
        const int most = screen ? screen->availableGeometry().width() * 2 / 3 : 800;
        const QMargins margins = edit->textMargins();
        const int text = edit->fontMetrics().horizontalAdvance(defaultText) + margins.left()
            + margins.right() + 16;
        edit->setMinimumWidth(std::min(text, most));
    }
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("キャンセル"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString FileDialog::qtFilter(const QString &filter)
{
    // "CSV|*.csv;*.txt|All|*.*" becomes "CSV (*.csv *.txt);;All (*.*)". A last caption without
    // masks is dropped, and an empty filter gives an empty text.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries.append(parts[i] + QLatin1String(" (") + masks + QLatin1Char(')'));
    }
    return entries.join(QLatin1String(";;"));
}

QString FileDialog::currentFileName() const
{
    // value(0) yields an empty name when nothing is selected.
    return m_shown ? m_shown->selectedFiles().value(0) : fileName;
}

void FileDialog::setCurrentFileName(const QString &name)
{
    // While the dialog is up, the name goes to it alone; fileName changes only when finish runs.
    if (m_shown)
        m_shown->selectFile(name);
    else
        fileName = name;
}

void FileDialog::finish(const QStringList &chosen)
{
    const QString ext = suffixOf(defaultExt);
    files.clear();
    // The rule of Qt's own dialog, which asks about replacing a file only after it: a name
    // without any dot gets the extension, so the name asked about is the name answered.
    for (const QString &path : chosen) {
        const QFileInfo info(path);
        // With the extension "csv", "/a/list" becomes "/a/list.csv", while "/a/list.v2" and an
        // existing folder stay as they are. Only the last part of the path is searched for a dot,
        // so dots in folder names do not count.
        const bool bare
            = !ext.isEmpty() && !info.fileName().contains(QLatin1Char('.')) && !info.isDir();
        files.append(bare ? path + QLatin1Char('.') + ext : path);
    }
    fileName = files.value(0);
}

bool FileDialog::execute(QWidget *parent)
{
    // The destructor sets overwritePrompt back to true on every way out of execute, including the
    // early returns and an exception from a handler.
    struct AsksAgain {
        bool &prompt;
        ~AsksAgain() { prompt = true; }
    } asksAgain {overwritePrompt};
    if (g_hook) {
        // m_shown is still null here, so a name set by the handler lands in fileName, where the
        // hook finds it.
        if (onShow)
            onShow(*this);
        if (!g_hook->fileDialog(*this))
            return false;
        finish({fileName});
        return true;
    }

    QFileDialog dialog(ownerOr(parent));
    // The own labels and fitDetailColumns need Qt's widget dialog; a native one has no such view
    // to find.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !overwritePrompt);
    const bool save = kind == Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // multiSelect has no effect when saving, and fileMustExist none together with multiSelect, as
    // ExistingFiles demands existing files anyway.
    if (save)
        dialog.setFileMode(QFileDialog::AnyFile);
    else if (multiSelect)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else
        dialog.setFileMode(fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setWindowTitle(!title.isEmpty() ? title
                              : save       ? QStringLiteral("名前を付けて保存")
                                           : QStringLiteral("ファイルを開く"));
    // The look-in and type labels of Qt's dialog have no buddy, so they take no mnemonic.
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("ファイルの場所:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("ファイル名(&N):"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("ファイルの種類:"));
    dialog.setLabelText(QFileDialog::Accept,
                        save ? QStringLiteral("保存(&S)") : QStringLiteral("開く(&O)"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("キャンセル"));
    dialog.setDefaultSuffix(suffixOf(defaultExt));
    const QStringList filters = qtFilter(filter).split(QLatin1String(";;"), Qt::SkipEmptyParts);
    dialog.setNameFilters(filters);
    // filterIndex counts from 1; a value outside the list leaves the dialog's own choice.
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters[filterIndex - 1]);
    // initialDir wins over the folder in fileName: with "/out" and "/in/a.csv" the dialog opens in
    // "/out" and proposes "a.csv".
    const QFileInfo proposed(fileName);
    if (!initialDir.isEmpty())
        dialog.setDirectory(initialDir);
    else if (proposed.isAbsolute())
        dialog.setDirectory(proposed.absolutePath());
    if (!fileName.isEmpty())
        dialog.selectFile(proposed.fileName());
    // The dialog names a type by its caption alone (the masks are hidden).
    QStringList captions;
    // Stays parallel to filters, since the position gives filterIndex. Cutting at the last " ("
    // keeps brackets that belong to the caption: "CSV (comma) (*.csv)" gives "CSV (comma)".
    for (const QString &f : filters)
        captions.append(f.left(f.lastIndexOf(QLatin1String(" ("))).simplified());
    QObject::connect(&dialog, &QFileDialog::filterSelected,
                     [this, captions, &dialog](const QString &f) {
                         // indexOf gives -1 for an unknown caption, so filterIndex becomes 0, no
                         // entry. Of two equal captions the first is taken.
                         filterIndex = int(captions.indexOf(f.simplified())) + 1;
                         if (onTypeChange)
                             onTypeChange(*this);
                         // The handler may have chosen the new type's extension.
                         dialog.setDefaultSuffix(suffixOf(defaultExt));
                     });

    fitDetailColumns(dialog);
    // Set before onShow, so that the handler reads and changes the name in the live dialog.
    m_shown = &dialog;
    if (onShow)
        onShow(*this);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The dialog is a local of this function; a pointer kept beyond it would leave currentFileName
    // reading a destroyed object.
    m_shown = nullptr;
    if (!accepted)
        return false;
    finish(dialog.selectedFiles());
    return !fileName.isEmpty();
}

std::optional<QString> selectFolder(const QString &title, const QString &startFolder,
                                    QWidget *parent)
{
    std::optional<QString> chosen;
    if (g_hook) {
        chosen = g_hook->folderDialog(title, startFolder);
    } else {
        QFileDialog dialog(ownerOr(parent), title, startFolder);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
        dialog.setLabelText(QFileDialog::Reject, QStringLiteral("キャンセル"));
        fitDetailColumns(dialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    // An empty path counts as cancelled, whichever way it came.
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    // "/data//" becomes "/data"; the size test keeps the root "/" from becoming empty.
    while (chosen->size() > 1 && (chosen->endsWith(QLatin1Char('/'))))
        chosen->chop(1);
    return chosen;
}

bool printDialog(QPrinter &printer, int minPage, int maxPage, QWidget *parent)
{
    // The hook sees only the printer, not the page limits.
    if (g_hook)
        return g_hook->printDialog(printer);
    QPrintDialog dialog(&printer, ownerOr(parent));
    dialog.setMinMax(minPage, maxPage);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    // QPrintDialog writes the accepted choices into the printer itself, so the caller needs no
    // more than this result.
    return dialog.exec() == QDialog::Accepted;
}

// Installing the hook returns the one it replaces, which is kept for the destructor.
ScriptedDialogs::ScriptedDialogs() : m_previous(setDialogHook(this)) { }

ScriptedDialogs::~ScriptedDialogs()
{
    setDialogHook(m_previous);
}

QStringList ScriptedDialogs::boxTexts() const
{
    QStringList texts;
    for (const MessageBoxInfo &box : boxes)
        texts.append(box.text);
    return texts;
}

void ScriptedDialogs::beep(Beep kind)
{
    beeps.append(kind);
}

Answer ScriptedDialogs::messageBox(const MessageBoxInfo &box)
{
    boxes.append(box);
    // Runs after the box is recorded but before the queue is looked at, so the handler can still
    // queue the answer to this very box.
    if (onBox)
        onBox(box);
    return boxAnswers.isEmpty() ? firstButton(box.buttons) : boxAnswers.takeFirst();
}

std::optional<QString> ScriptedDialogs::inputBox(const InputBoxInfo &box)
{
    inputs.append(box);
    // A queued empty optional plays a cancelled box, whereas an empty queue accepts the default
    // text.
    return inputAnswers.isEmpty() ? std::optional<QString>(box.defaultText)
                                  : inputAnswers.takeFirst();
}

bool ScriptedDialogs::fileDialog(FileDialog &dialog)
{
    // Recorded before the answer changes anything, so the record shows what the caller proposed.
    fileDialogs.append({dialog.kind, dialog.title, dialog.filter, dialog.defaultExt,
                        dialog.initialDir, dialog.fileName, dialog.filterIndex,
                        dialog.overwritePrompt});
    // An empty queue and a queued empty optional both cancel the dialog.
    const std::optional<FileAnswer> answer
        = fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
    if (!answer)
        return false;
    if (answer->filterIndex > 0 && answer->filterIndex != dialog.filterIndex) {
        // Plays the user's choice of a type: the index is set before the handler runs, as in the
        // real dialog.
        dialog.filterIndex = answer->filterIndex;
        if (dialog.onTypeChange)
            dialog.onTypeChange(dialog);
    }
    // Set after onTypeChange, so the queued path replaces a name the handler chose.
    // FileDialog::finish then adds the extension: "/tmp/out" becomes "/tmp/out.txt" if the handler
    // set "txt".
    dialog.fileName = answer->path;
    return true;
}

std::optional<QString> ScriptedDialogs::folderDialog(const QString &title, const QString &)
{
    folderTitles.append(title);
    return folderAnswers.isEmpty() ? std::nullopt : folderAnswers.takeFirst();
}

bool ScriptedDialogs::printDialog(QPrinter &printer)
{
    ++printDialogs;
    if (onPrintDialog)
        onPrintDialog(printer);
    // The handler above runs even when the queued answer is false; an answer is taken only if the
    // queue has one.
    return printAnswers.isEmpty() || printAnswers.takeFirst();
}

} // namespace ui
