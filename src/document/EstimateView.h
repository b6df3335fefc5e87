#pragma once

#include "files/ZMio.h"

#include <QString>

#include <functional>

// What the document asks of the window that shows it: what of the window a file or a backup
// carries, and the window's part in storing a line the user entered (its input state, its
// boxes, the busy cursor). The document decides when to ask; the window answers. A document
// without a view (a test's, a tool's) stores what it is given, asks nothing and moves the
// former version of a save to the desktop's trash.
class EstimateView {
public:
    virtual ~EstimateView() = default;

    // ---- Files and backups -----------------------------------------------------------
    // What of the window a save or a backup carries: level tree, layout kind, memo captions,
    // grid columns (the backup name is the document's own).
    virtual zmio::EstimateWindowContext WindowState() = 0;
    // The window's own layouts (its grid columns) into the work tables, before a save reads them.
    virtual void StoreViewLayout() = 0;
    // Moves a file to the user's trash; false when it is still there.
    virtual bool MoveToTrash(const QString &path) = 0;

    // ---- What the user enters ------------------------------------------------------------
    // A change the user is still entering in the window (a cell's or a box's text not yet
    // written into its field): the estimate counts as changed while it lasts.
    virtual bool EntryPending() = 0;
    // The line being edited may be stored: false while an entry of it stands refused, which
    // the user corrects first (the post stops without a word).
    virtual bool LineMayBeStored() = 0;
    // The line, complete, is about to be stored: what the window adds to it of its own
    // (ｵｰﾄﾏｽﾀ: the line's copy of its master factor as the item master will hold it). Returns
    // what the window then writes elsewhere for the line (ｵｰﾄﾏｽﾀ writes its item into the item
    // master), which the document runs once the line stands (its post committed) and never
    // for a line refused; none when there is nothing. Throws to stop the store.
    virtual std::function<void()> LineAboutToBeStored() = 0;
    // The document did not store the line (its post has ended): the reason, shown to the user.
    virtual void LineRefused(const QString &reason) = 0;
    // The level holds as many lines as it may: the user is told; no line is added.
    virtual void LevelFull() = 0;
    // A step the user waits for runs (on) or has ended (off).
    virtual void Busy(bool on) = 0;
};
