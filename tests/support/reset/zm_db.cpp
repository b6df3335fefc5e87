// The table layer's process-wide state after a case: the default session without the
// aliases the case gave it, no busy observer, and no connection to a folder of the case's
// home.
#include "platform/db/Database.h"
#include "platform/db/Session.h"
#include "support/TestSupport.h"

namespace {

const bool registered = [] {
    testsupport::addCaseReset([] {
        Session &session = Session::Default();
        session.Close();
        for (const QString &alias : session.GetAliasNames())
            session.DeleteAlias(alias);
        session.SetConfigMode(Session::ConfigMode::All);
        Database::SetBusyObserver({});
        Database::DropUnusedConnections();
    });
    return true;
}();

} // namespace
