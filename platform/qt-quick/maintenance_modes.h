#pragma once

#include "platform/qt-quick/command_line.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace fenk::qtquick {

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
