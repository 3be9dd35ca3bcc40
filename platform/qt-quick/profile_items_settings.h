#pragma once

#include <QJsonArray>
#include <QJsonObject>

class QSettings;

namespace fenk::qtquick {

// The stored DJ profiles under "profiles/items" (an array of profile objects
// as compact JSON) and the marker "profiles/securityStoreInitialized". Only
// three members of a profile are looked at here: "id", "settings" and
// "passwordHash". Password material never stays in the settings store: it
// moves to the profile security store, and both directions drop the member.

// Stored profiles beyond this are not read.
inline constexpr int kMaximumStoredProfiles = 50;

struct FenkProfileItemsSettingsState {
    // The profile objects, none holding "passwordHash".
    QJsonArray items;
    // Profile id -> the password record its stored item carried, for the
    // profile security store: {"algorithm": "legacy-sha256", "hash": 64
    // lower-case hexadecimal digits}, or, for a hash of any other form, a
    // record no password opens, so the profile stays protected until its
    // password is set again.
    QJsonObject legacyPasswordRecords;
    // At least one item with a usable id and a "settings" object was read.
    bool storedProfilesFound = false;
};

// GUI thread only (the store). `items` starts as `current`; reading stops at
// 50 items or at the first element that is not an object; items with an
// empty id, the id "default" or no "settings" object are skipped.
FenkProfileItemsSettingsState fenkLoadProfileItemsSettings(QSettings& settings, const QJsonArray& current);
// GUI thread only. Writes the object elements without "passwordHash".
void fenkSaveProfileItemsSettings(QSettings& settings, const QJsonArray& items);

// GUI thread only. False when the marker is missing.
bool fenkLoadProfileSecurityInitializedSetting(QSettings& settings);
// GUI thread only. Writes true unless the store already holds it.
void fenkSaveProfileSecurityInitializedSetting(QSettings& settings);

} // namespace fenk::qtquick
