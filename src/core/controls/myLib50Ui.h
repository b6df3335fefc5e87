#pragma once

#include <QString>

#include <functional>

class QWidget;

// The services of unit myLib50 that many windows share besides the arithmetic: the field
// prompts of the status bar and the folder browser.

// What the status bar shows for a field: its entry prompt (panel 0) and the keys that
// apply (panel 1). lineGridIdle: the current estimate window's line grid edits cells and no
// line is being changed.
struct FieldPrompt {
    QString prompt;
    QString keyHelp;
};
FieldPrompt FieldPromptFor(int code, bool lineGridIdle);

// Where ShowFieldPrompt writes: the main window installs these while it exists.
struct FieldPromptHooks {
    std::function<void(const QString &prompt, const QString &keyHelp)> showPanels;
    std::function<bool()> lineGridIdle;
};
extern FieldPromptHooks FieldPromptView;

// Writes the prompt of the field entered (codes 0 to 65) and its key help into the first
// two panels of the main window's status bar.
void ShowFieldPrompt(quint8 code);

// The folder dialog, opened at the folder in `path`; true when a folder was chosen, which
// is then in `path` (without a trailing separator). An empty title gives the system's.
bool BrowseFolder(QWidget *owner, QString &path, const QString &title = {});
