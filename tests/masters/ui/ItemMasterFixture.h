#pragma once

#include "masters/ItemTablesFixture.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

// The item master's tables for its windows: every box is answered by the script.
class ItemMasterFixture : public ItemTablesFixture {
protected:
    void SetUp() override
    {
        // As the main window does: a refusal that showed its own box shows no other.
        static const bool silent = [] {
            ui::ErrorHandler::addSilent<SilentAbort>();
            return true;
        }();
        (void)silent;
        ItemTablesFixture::SetUp();
    }

    ui::ScriptedDialogs dialogs;
};
