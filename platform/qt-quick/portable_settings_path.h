#pragma once

#include <QString>

namespace fenk::qtquick {

// The path of the portable settings document. GUI thread or any thread;
// reads the environment and, only for the last fallback, the file system.
//
// "FENK_PORTABLE_SETTINGS_PATH", trimmed, as an absolute path (a relative
// value is taken relative to the current folder); otherwise "Fenk/fenk.json"
// below the writable generic data location or else the application data
// location. When neither is known the document lives below a folder of this
// user inside the temporary folder ("fenk-<uid>", created with mode 0700):
// the shared temporary folder itself would let another user plant a document
// that this program then applies. When that folder cannot be made, is not a
// real folder, belongs to someone else or is open to others, the answer is
// empty: the program then goes without a portable document.
QString fenkPortableSettingsPath();

// The folder "fenk-<uid>" below QDir::tempPath(), created with mode 0700 when
// missing; empty when it cannot be made or when what is there is not a real
// folder of this user closed to everyone else. Any thread.
QString fenkPrivateTemporaryFolder();

} // namespace fenk::qtquick
