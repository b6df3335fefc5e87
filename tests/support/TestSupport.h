#pragma once

#include <QString>

// Every test process runs with its own temporary HOME and XDG folders (set up in the
// test main before Qt starts), so settings, data folders and locks never leak between
// tests or into the developer's own configuration.
namespace testsupport {

// The temporary home of this test process.
QString homeDir();

// A fresh empty folder under the process's temporary home.
QString freshDir(const QString &name);

} // namespace testsupport
