#pragma once

#include "platform/db/Collation.h"
#include "platform/db/Database.h"

#include <QString>

#include <sqlite3.h>

#include <gtest/gtest.h>

// Values no write of the program can store (a quantity of "2a", a width or range beyond the
// field's rule), put straight into the folder's tables with SQL below the table layer, as a
// damaged or foreign file leaves them, for the tests of the roads that read them.
namespace testsupport {

inline void storeBelowRules(const QString &folder, const QString &sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + u'/' + Database::FileName()).toUtf8().constData(), &db),
              SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    collation::registerAll(db);
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

} // namespace testsupport
