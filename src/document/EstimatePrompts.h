#pragma once

#include "files/SaveLeftovers.h"

#include <QString>

#include <exception>

// What opening and saving an estimate ask of the user or tell them. The document decides when
// to ask; the window answers in the system's boxes, and a test answers from a script.
class EstimatePrompts {
public:
    virtual ~EstimatePrompts() = default;

    // The estimate is missing while an interrupted save left it whole under another name
    // (RestoreLeftoverQuestion says which): true to bring it back.
    virtual bool askRestoreLeftover(const zmio::SaveLeftovers &leftovers) = 0;
    // A warning; yesButton: its one button reads Yes rather than OK.
    virtual void warn(const QString &text, bool yesButton = false) = 0;
    // A step failed and ends the work (an error box).
    virtual void error(const QString &text) = 0;
    // The failure that ended a step the road goes on past (the program's error box).
    virtual void failed(const std::exception_ptr &error) = 0;
    // The file `file` in `folder` holds another's change since the estimate read or wrote it:
    // true to write over it.
    virtual bool askOverwriteChanged(const QString &file, const QString &folder) = 0;
    // The cover's tax rate differs from the settings' current one: true to take the current.
    virtual bool askChangeTaxRate() = 0;
};
