#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace fenk::qtquick {

// Pure; any thread. The seven start-up window keys in their fixed order, the
// order of every list and map of start-up windows.
QStringList startupOpenWindowKeys();

// Pure; any thread. True for the seven start-up window keys "library",
// "music", "soundboard", "equalizer", "profiles", "remoteQueue" and
// "manageSingers", compared exactly.
bool validStartupOpenWindowKey(const QString& key);

// Pure; any thread. False for a key that is not a start-up window key;
// otherwise the stored choice read as a boolean (a missing key reads false).
bool startupOpenWindowEnabled(const QVariantMap& startupOpenWindows, const QString& key);

// Pure; any thread. The start-up window keys of `windows`, each with its
// value converted to bool; other keys are dropped.
QVariantMap normalizedStartupOpenWindows(const QVariantMap& windows);

// Pure; any thread. The DJ-profile choice must be made at start-up when the
// profile security store is locked or the chooser is set to show first.
bool startupProfileSelectionRequired(bool profileSecurityLocked, bool chooserAtStartup);

// Pure; any thread. The pending start-up selection after the operator changed
// the show-chooser-at-start-up preference in the running session: switching it
// off releases a pending chooser unless the store is locked; switching it on
// creates no pending selection before the next start.
bool startupProfileSelectionAfterChooserPreference(bool selectionRequired, bool profileSecurityLocked,
                                                   bool chooserAtStartup);

} // namespace fenk::qtquick
