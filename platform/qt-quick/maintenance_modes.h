#pragma once

#include "platform/qt-quick/command_line.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace fenk::qtquick {

// The repair inspection checks, without changing anything, whether the data
// of an interrupted update in a data folder could be repaired.

// Said of every inspection: this system installs no native application, so
// it has none to verify.
inline constexpr const char* kUpdateRepairApplicationError =
    "Native application repair verification is not available on this platform";

// Main thread, after the organisation and application names are set and
// before anything else reads settings. For the first argument that begins
// with "--inspect-update-repair=": takes the repair lease on the folder after
// it (a relative one is refused), checks the retained data of its pending
// update and, when that verifies, the places a repair would restore into,
// then writes the report as one line of compact JSON to standard output and
// lets the lease go. 0 when the data verified, 2 otherwise; nothing when no
// argument asks for an inspection.
std::optional<int> inspectUpdateRepair(const QStringList& arguments);

// The manual update test keeps every settings store and data path of the run
// inside one folder and points the update client at the private test feed;
// the program then starts as usual.

inline constexpr const char* kManualUpdateTestApplicationName = "Fenk Manual Update Test";
// The private test manifest of the product web service.
inline constexpr const char* kManualUpdateTestManifestUrl =
    "https://updates.ostrand.digital/updates/private/fenk-update-test.json";

// The variables a manual update test sets for the canonical test folder, in
// the order they are set.
QList<FenkEnvironmentChange> manualUpdateTestEnvironment(const QString& testFolder);

// GUI thread, after the application name is set and before the option scan.
// Applies every "--manual-update-test=" argument in turn: creates the folder
// (owner-only), moves the application name, the settings store (INI, in its
// "settings" folder) and the environment into it. Nothing when the start
// goes on; 2 when a folder is relative, a symbolic link, cannot be created
// or has no canonical path. Writes no message.
std::optional<int> prepareManualUpdateTests(const QStringList& arguments);

} // namespace fenk::qtquick
