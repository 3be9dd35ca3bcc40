#include "platform/qt-quick/operator_state.h"

#include <QTimer>

namespace fenk::qtquick {

QString FenkQtQuickOperatorState::profileName() const
{
    return m_profiles.profileName;
}

void FenkQtQuickOperatorState::setProfileName(const QString& value)
{
    forwardToFeature(FenkOperatorFeature::Profiles, "setProfileName", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::profilesDialogVisible() const
{
    return m_profiles.profilesDialogVisible;
}

bool FenkQtQuickOperatorState::showProfileChooserAtStartup() const
{
    return m_profiles.showProfileChooserAtStartup;
}

void FenkQtQuickOperatorState::setShowProfileChooserAtStartup(bool value)
{
    forwardToFeature(FenkOperatorFeature::Profiles, "setShowProfileChooserAtStartup", {QVariant::fromValue(value)});
}

bool FenkQtQuickOperatorState::startupProfileSelectionRequired() const
{
    return m_profiles.startupProfileSelectionRequired;
}

bool FenkQtQuickOperatorState::profileSecurityLocked() const
{
    return m_profiles.profileSecurityLocked;
}

QString FenkQtQuickOperatorState::profileSecurityStatus() const
{
    return m_profiles.profileSecurityStatus;
}

QVariantList FenkQtQuickOperatorState::djProfileRows() const
{
    return m_profiles.djProfileRows;
}

QString FenkQtQuickOperatorState::selectedDJProfileId() const
{
    return m_profiles.selectedDJProfileId;
}

QVariantList FenkQtQuickOperatorState::activeDJVenueRows() const
{
    return m_profiles.activeDJVenueRows;
}

QString FenkQtQuickOperatorState::activeDJVenueName() const
{
    return m_profiles.activeDJVenueName;
}

// The rows list the default profile alone until stored profiles exist.
void FenkQtQuickOperatorState::showProfilesDialog()
{
    m_profiles.djProfileRows = {QVariantMap{{QStringLiteral("id"), QStringLiteral("default")},
                                            {QStringLiteral("name"), QStringLiteral("Default")},
                                            {QStringLiteral("isSelected"), m_profiles.selectedDJProfileId ==
                                                                               QLatin1String("default")}}};
    m_profiles.profilesDialogVisible = true;
    m_status.status = QStringLiteral("Fenk profiles visible");
    emit changed();
}

void FenkQtQuickOperatorState::hideProfilesDialog()
{
    m_profiles.profilesDialogVisible = false;
    m_status.status = QStringLiteral("Fenk profiles hidden");
    emit changed();
}

void FenkQtQuickOperatorState::completeStartupProfileSelection()
{
    // A locked security store keeps the gate: no profile can be chosen yet.
    if (!m_profiles.startupProfileSelectionRequired || m_profiles.profileSecurityLocked)
        return;
    m_profiles.startupProfileSelectionRequired = false;
    emit changed();
    QTimer::singleShot(0, this, [this] { openStartupWindows(); });
}

void FenkQtQuickOperatorState::createDJProfile(const QString& name, const QString& password)
{
    forwardToFeature(FenkOperatorFeature::Profiles, "createDJProfile", {QVariant::fromValue(name), QVariant::fromValue(password)});
}

void FenkQtQuickOperatorState::renameDJProfile(int index, const QString& name, const QString& currentPassword)
{
    forwardToFeature(FenkOperatorFeature::Profiles, "renameDJProfile", {QVariant::fromValue(index), QVariant::fromValue(name), QVariant::fromValue(currentPassword)});
}

void FenkQtQuickOperatorState::saveDJProfile(int index, const QString& name, const QString& password, const QString& currentPassword)
{
    forwardToFeature(FenkOperatorFeature::Profiles, "saveDJProfile", {QVariant::fromValue(index), QVariant::fromValue(name), QVariant::fromValue(password), QVariant::fromValue(currentPassword)});
}

bool FenkQtQuickOperatorState::loadDJProfile(int index, const QString& password)
{
    return forwardToFeature(FenkOperatorFeature::Profiles, "loadDJProfile", {QVariant::fromValue(index), QVariant::fromValue(password)}).toBool();
}

void FenkQtQuickOperatorState::deleteDJProfile(int index, const QString& password)
{
    forwardToFeature(FenkOperatorFeature::Profiles, "deleteDJProfile", {QVariant::fromValue(index), QVariant::fromValue(password)});
}

void FenkQtQuickOperatorState::exportDJProfile(int index, const QString& path)
{
    forwardToFeature(FenkOperatorFeature::Profiles, "exportDJProfile", {QVariant::fromValue(index), QVariant::fromValue(path)});
}

QVariantMap FenkQtQuickOperatorState::preflightDJProfileImport(const QString& path)
{
    return forwardToFeature(FenkOperatorFeature::Profiles, "preflightDJProfileImport", {QVariant::fromValue(path)}).toMap();
}

bool FenkQtQuickOperatorState::importDJProfile(const QString& path, bool createNewProfile, const QString& newProfileName)
{
    return forwardToFeature(FenkOperatorFeature::Profiles, "importDJProfile", {QVariant::fromValue(path), QVariant::fromValue(createNewProfile), QVariant::fromValue(newProfileName)}).toBool();
}

QString FenkQtQuickOperatorState::suggestedDJProfileImportName(const QString& importedName)
{
    return forwardToFeature(FenkOperatorFeature::Profiles, "suggestedDJProfileImportName", {QVariant::fromValue(importedName)}).toString();
}

QVariantList FenkQtQuickOperatorState::djVenueRows(int profileIndex)
{
    return forwardToFeature(FenkOperatorFeature::Profiles, "djVenueRows", {QVariant::fromValue(profileIndex)}).toList();
}

void FenkQtQuickOperatorState::createDJVenue(int profileIndex, const QString& name, const QString& currentPassword)
{
    forwardToFeature(FenkOperatorFeature::Profiles, "createDJVenue", {QVariant::fromValue(profileIndex), QVariant::fromValue(name), QVariant::fromValue(currentPassword)});
}

bool FenkQtQuickOperatorState::saveDJVenueNotes(int profileIndex, const QString& venueId, const QString& notes)
{
    return forwardToFeature(FenkOperatorFeature::Profiles, "saveDJVenueNotes", {QVariant::fromValue(profileIndex), QVariant::fromValue(venueId), QVariant::fromValue(notes)}).toBool();
}

void FenkQtQuickOperatorState::saveDJVenue(int profileIndex, int venueIndex, const QString& name, const QString& currentPassword)
{
    forwardToFeature(FenkOperatorFeature::Profiles, "saveDJVenue", {QVariant::fromValue(profileIndex), QVariant::fromValue(venueIndex), QVariant::fromValue(name), QVariant::fromValue(currentPassword)});
}

bool FenkQtQuickOperatorState::loadDJVenue(int profileIndex, int venueIndex, const QString& currentPassword)
{
    return forwardToFeature(FenkOperatorFeature::Profiles, "loadDJVenue", {QVariant::fromValue(profileIndex), QVariant::fromValue(venueIndex), QVariant::fromValue(currentPassword)}).toBool();
}

// Only the default profile exists so far, and it has no venues.
bool FenkQtQuickOperatorState::loadActiveDJVenue(int venueIndex)
{
    if (m_profiles.selectedDJProfileId == QLatin1String("default")) {
        m_status.status = QStringLiteral("Default profile has no saved venues");
        emit changed();
        return false;
    }
    return forwardToFeature(FenkOperatorFeature::Profiles, "loadActiveDJVenue", {QVariant::fromValue(venueIndex)}).toBool();
}

void FenkQtQuickOperatorState::deleteDJVenue(int profileIndex, int venueIndex, const QString& currentPassword)
{
    forwardToFeature(FenkOperatorFeature::Profiles, "deleteDJVenue", {QVariant::fromValue(profileIndex), QVariant::fromValue(venueIndex), QVariant::fromValue(currentPassword)});
}

void FenkQtQuickOperatorState::setDJVenueShared(int profileIndex, int venueIndex, bool shared, const QString& currentPassword)
{
    forwardToFeature(FenkOperatorFeature::Profiles, "setDJVenueShared", {QVariant::fromValue(profileIndex), QVariant::fromValue(venueIndex), QVariant::fromValue(shared), QVariant::fromValue(currentPassword)});
}

void FenkQtQuickOperatorState::setDefaultDJVenue(int profileIndex, int venueIndex, const QString& currentPassword)
{
    forwardToFeature(FenkOperatorFeature::Profiles, "setDefaultDJVenue", {QVariant::fromValue(profileIndex), QVariant::fromValue(venueIndex), QVariant::fromValue(currentPassword)});
}

int FenkQtQuickOperatorState::venueNotesMaximumLength() const
{
    return 16000;
}

} // namespace fenk::qtquick
