#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/profile_security.h"
#include "platform/qt-quick/startup_diagnostics.h"
#include "platform/qt-quick/workflow_automation.h"

#include <QDir>
#include <QFileInfo>

namespace fenk::qtquick {

// The one in-memory profile security store and the lock that keeps a store
// that ought to exist, but does not open, from ever being overwritten.

namespace {

const QString kMissingMessage = QStringLiteral(
    "Profile security store is missing. Fenk cannot load profiles until profile-security.fenk is restored.");
const QString kUnreadableMessage = QStringLiteral(
    "Profile security store is unreadable. Fenk cannot load profiles until profile-security.fenk is restored.");
const QString kNotCreatedMessage =
    QStringLiteral("Profile security store could not be created. Fenk cannot load profiles.");

} // namespace

QString FenkQtQuickOperatorState::profileSecurityStorePath() const
{
    return fenkProfileSecurityStorePath(isolatedUiSmokeDataRoot());
}

void FenkQtQuickOperatorState::lockProfileSecurity(const QString& message)
{
    m_profiles.profileSecurityLocked = true;
    m_profiles.profileSecurityStatus = message;
    m_status.status = message;
}

bool FenkQtQuickOperatorState::loadProfileSecurityStore(const QJsonObject& legacyRecords, bool storeInitialized,
                                                        bool storedProfilesFound)
{
    using State = FenkProfileSecurityFile::State;
    const FenkProfileSecurityFile file = readProfileSecurityStoreFile(profileSecurityStorePath());
    m_profiles.securityStore = file.inner;
    if (file.state == State::CannotOpen || file.state == State::Unreadable) {
        lockProfileSecurity(kUnreadableMessage);
        return false;
    }
    if (file.state == State::Missing) {
        // Once a store was written, a vanished one must not be replaced by
        // an empty store that would open every protected profile.
        if (storeInitialized && storedProfilesFound) {
            lockProfileSecurity(kMissingMessage);
            return false;
        }
        m_profiles.securityStore = QJsonObject{{QStringLiteral("schema"), QLatin1String(kProfileSecuritySchema)},
                                               {QStringLiteral("version"), 1},
                                               {QStringLiteral("profiles"), legacyRecords}};
        if (!saveProfileSecurityStore()) {
            lockProfileSecurity(kNotCreatedMessage);
            return false;
        }
        m_profiles.profileSecurityLocked = false;
        m_profiles.profileSecurityStatus.clear();
        return true;
    }
    bool rewrite = file.formerEnvelope;
    QJsonObject profiles = m_profiles.securityStore.value(QStringLiteral("profiles")).toObject();
    for (auto it = legacyRecords.begin(); it != legacyRecords.end(); ++it) {
        // Records already in the store win over those of the stored list.
        if (profiles.contains(it.key()) || !it.value().isObject())
            continue;
        profiles.insert(it.key(), it.value());
        rewrite = true;
    }
    m_profiles.profileSecurityLocked = false;
    m_profiles.profileSecurityStatus.clear();
    if (rewrite) {
        m_profiles.securityStore.insert(QStringLiteral("profiles"), profiles);
        // A failed rewrite keeps the records in memory for the next save.
        saveProfileSecurityStore();
    }
    return true;
}

bool FenkQtQuickOperatorState::saveProfileSecurityStore()
{
    if (m_profiles.profileSecurityLocked)
        return false;
    const QString path = profileSecurityStorePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QJsonObject store = m_profiles.securityStore;
    if (store.value(QStringLiteral("schema")).toString() != QLatin1String(kProfileSecuritySchema)) {
        store.insert(QStringLiteral("schema"), QLatin1String(kProfileSecuritySchema));
        store.insert(QStringLiteral("version"), 1);
    }
    if (!store.value(QStringLiteral("profiles")).isObject())
        store.insert(QStringLiteral("profiles"), QJsonObject());
    const QJsonObject envelope = profileSecurityEnvelope(store);
    return !envelope.isEmpty() && writeProfileSecurityStoreFile(path, envelope, QJsonDocument::Indented);
}

bool FenkQtQuickOperatorState::profilePasswordProtected(const QString& profileId) const
{
    return fenk::qtquick::profilePasswordProtected(m_profiles.securityStore, profileId);
}

bool FenkQtQuickOperatorState::profilePasswordMatches(const QJsonObject& profile, const QString& password) const
{
    return fenk::qtquick::profilePasswordMatches(m_profiles.securityStore, profile, password);
}

QJsonObject FenkQtQuickOperatorState::profilePasswordRecord(const QString& password)
{
    return fenk::qtquick::profilePasswordRecord(password);
}

} // namespace fenk::qtquick
