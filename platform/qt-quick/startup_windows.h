#pragma once

#include <QString>
#include <QVariantMap>

namespace fenk::qtquick {

// Pure; any thread. True for the seven start-up window keys "library",
// "music", "soundboard", "equalizer", "profiles", "remoteQueue" and
// "manageSingers", compared exactly.
bool validStartupOpenWindowKey(const QString& key);

// Pure; any thread. False for a key that is not a start-up window key;
// otherwise the stored choice read as a boolean (a missing key reads false).
bool startupOpenWindowEnabled(const QVariantMap& startupOpenWindows, const QString& key);

// Pure; any thread. The DJ-profile choice must be made at start-up when the
// profile security store is locked or the chooser is set to show first.
bool startupProfileSelectionRequired(bool profileSecurityLocked, bool chooserAtStartup);

} // namespace fenk::qtquick
