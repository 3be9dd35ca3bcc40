#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/profile_items_settings.h"

#include <QSettings>

namespace fenk::qtquick {

// The stored profiles, the profile security store and the profile
// selection, loaded and saved together: what is written of one depends on
// whether the store holding the password records could be opened and saved.

FenkProfileSelectionSettingsState FenkQtQuickOperatorState::captureProfileSelectionSettings() const
{
    return FenkProfileSelectionSettingsState{m_profiles.selectedDJProfileId, m_profiles.selectedDJVenueId,
                                             m_profiles.activeDJVenueName, m_profiles.sharedDJVenueRepositories};
}

void FenkQtQuickOperatorState::applyProfileSelectionSettings(const FenkProfileSelectionSettingsState& settings)
{
    m_profiles.selectedDJProfileId = settings.selectedId;
    m_profiles.selectedDJVenueId = settings.selectedVenueId;
    m_profiles.activeDJVenueName = settings.activeVenueName;
    m_profiles.sharedDJVenueRepositories = settings.sharedVenueRepositories;
}

void FenkQtQuickOperatorState::loadProfileSettings(QSettings& settings)
{
    const FenkProfileItemsSettingsState items = fenkLoadProfileItemsSettings(settings, m_profiles.storedDJProfiles);
    m_profiles.storedDJProfiles = items.items;
    const bool initialized = fenkLoadProfileSecurityInitializedSetting(settings);
    if (loadProfileSecurityStore(items.legacyPasswordRecords, initialized, items.storedProfilesFound)) {
        if (!initialized || !items.legacyPasswordRecords.isEmpty())
            fenkSaveProfileSecurityInitializedSetting(settings);
        applyProfileSelectionSettings(fenkLoadProfileSelectionSettings(settings, captureProfileSelectionSettings()));
        return;
    }
    // Only the running state forgets the profiles: the store file, the
    // stored list and the selection on disk stay as they are.
    m_profiles.storedDJProfiles = QJsonArray();
    m_profiles.selectedDJProfileId = QStringLiteral("default");
    m_profiles.selectedDJVenueId.clear();
    m_profiles.activeDJVenueName.clear();
    m_profiles.profileName = QStringLiteral("Default");
    m_profiles.startupProfileSelectionRequired = true;
}

bool FenkQtQuickOperatorState::saveProfileSettings(QSettings& settings)
{
    // Blocked profiles come back unchanged once the operator restores the
    // store file: neither the list, the selection, the store nor its marker
    // is written over.
    if (m_profiles.profileSecurityLocked)
        return false;
    // The list carries no password records. Written before the store that
    // holds them is on disk, a failed store write would leave protected
    // profiles open at the next start.
    const bool stored = saveProfileSecurityStore();
    if (stored) {
        fenkSaveProfileSecurityInitializedSetting(settings);
        fenkSaveProfileItemsSettings(settings, m_profiles.storedDJProfiles);
    }
    fenkSaveProfileSelectionSettings(settings, captureProfileSelectionSettings());
    return stored;
}

} // namespace fenk::qtquick
