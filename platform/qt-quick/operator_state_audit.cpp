#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/owner_password.h"
#include "platform/qt-quick/workspace_settings.h"

#include <QSettings>

namespace fenk::qtquick {

bool FenkQtQuickOperatorState::auditAdminGateVisible() const
{
    return m_audit.auditAdminGateVisible;
}

bool FenkQtQuickOperatorState::auditAdminVisible() const
{
    return m_audit.auditAdminVisible;
}

bool FenkQtQuickOperatorState::auditAdminUnlocked() const
{
    return m_audit.auditAdminUnlocked;
}

bool FenkQtQuickOperatorState::auditAdminPasswordSet() const
{
    return m_audit.auditAdminPasswordSet;
}

int FenkQtQuickOperatorState::selectedAuditSessionIndex() const
{
    return m_audit.selectedAuditSessionIndex;
}

QString FenkQtQuickOperatorState::auditSessionSearchText() const
{
    return m_audit.auditSessionSearchText;
}

QString FenkQtQuickOperatorState::auditSessionDatePreset() const
{
    return m_audit.auditSessionDatePreset;
}

QString FenkQtQuickOperatorState::auditSessionProfileFilter() const
{
    return m_audit.auditSessionProfileFilter;
}

QString FenkQtQuickOperatorState::auditSessionFromDate() const
{
    return m_audit.auditSessionFromDate;
}

QString FenkQtQuickOperatorState::auditSessionToDate() const
{
    return m_audit.auditSessionToDate;
}

int FenkQtQuickOperatorState::auditSessionMinimumSingers() const
{
    return m_audit.auditSessionMinimumSingers;
}

int FenkQtQuickOperatorState::auditSessionMinimumSongs() const
{
    return m_audit.auditSessionMinimumSongs;
}

QString FenkQtQuickOperatorState::networkRequestLogPath() const
{
    return m_audit.networkRequestLogPath;
}

// The session history view and its owner-password gate. The typed password
// goes to the check only: it never reaches a status text, the session trace
// or a log.
void FenkQtQuickOperatorState::showAuditAdmin()
{
    if (m_audit.auditAdminUnlocked) {
        m_audit.auditAdminGateVisible = false;
        m_audit.auditAdminVisible = true;
        refreshAuditSessions();
        m_status.status = QStringLiteral("Session History visible");
    } else {
        m_audit.auditAdminGateVisible = true;
        m_audit.auditAdminVisible = false;
        clearAuditSelection();
        m_status.status = QStringLiteral("Session History requires owner password");
    }
    emit changed();
}

void FenkQtQuickOperatorState::hideAuditAdmin()
{
    m_audit.auditAdminGateVisible = false;
    m_audit.auditAdminVisible = false;
    m_audit.auditAdminUnlocked = false;
    clearAuditSelection();
    m_status.status = QStringLiteral("Admin hidden and locked");
    emit changed();
}

bool FenkQtQuickOperatorState::unlockAuditAdmin(const QString& password)
{
    const QString& stored = m_audit.auditAdminPasswordHash;
    // A damaged password record opens nothing: no password can match it,
    // and treating it as "no password" would open the view to anyone.
    if (!stored.isEmpty() && !fenkAuditAdminPasswordHashIsValid(stored)) {
        m_status.status = QStringLiteral("Audit password record is damaged. Reset the audit administrator password to unlock.");
        emit changed();
        return false;
    }
    if (!stored.isEmpty()) {
        const FenkOwnerPasswordCheck check = fenkCheckOwnerPassword(stored, password);
        if (!check.matches) {
            m_status.status = QStringLiteral("Owner password is incorrect");
            emit changed();
            return false;
        }
        if (check.upgrade) {
            // The older digest goes at its first successful unlock; should
            // hashing fail, the digest stays and the next unlock tries again.
            const QString upgraded = fenkOwnerPasswordHash(password);
            if (!upgraded.isEmpty()) {
                m_audit.auditAdminPasswordHash = upgraded;
                QSettings settings;
                fenkSaveOperatorWorkspaceSettings(settings, captureOperatorWorkspaceSettings());
            }
        }
    }
    m_audit.auditAdminGateVisible = false;
    m_audit.auditAdminVisible = true;
    m_audit.auditAdminUnlocked = true;
    refreshAuditSessions();
    m_status.status = QStringLiteral("Session History visible");
    emit changed();
    return true;
}

void FenkQtQuickOperatorState::clearAuditSelection()
{
    m_audit.selectedAuditSessionIndex = -1;
    emit auditSelectionChanged();
}

void FenkQtQuickOperatorState::lockAuditAdmin()
{
    forwardToFeature(FenkOperatorFeature::Audit, "lockAuditAdmin");
}

bool FenkQtQuickOperatorState::setAuditAdminPassword(const QString& password, const QString& confirmPassword)
{
    return forwardToFeature(FenkOperatorFeature::Audit, "setAuditAdminPassword", {QVariant::fromValue(password), QVariant::fromValue(confirmPassword)}).toBool();
}

bool FenkQtQuickOperatorState::clearAuditAdminPassword(const QString& password)
{
    return forwardToFeature(FenkOperatorFeature::Audit, "clearAuditAdminPassword", {QVariant::fromValue(password)}).toBool();
}

void FenkQtQuickOperatorState::selectAuditSession(int index)
{
    forwardToFeature(FenkOperatorFeature::Audit, "selectAuditSession", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::refreshAuditSessions()
{
    forwardToFeature(FenkOperatorFeature::Audit, "refreshAuditSessions");
}

void FenkQtQuickOperatorState::setAuditSessionFilters(const QString& searchText, const QString& datePreset, int minimumSingers, int minimumSongs, const QString& profileFilter)
{
    forwardToFeature(FenkOperatorFeature::Audit, "setAuditSessionFilters", {QVariant::fromValue(searchText), QVariant::fromValue(datePreset), QVariant::fromValue(minimumSingers), QVariant::fromValue(minimumSongs), QVariant::fromValue(profileFilter)});
}

void FenkQtQuickOperatorState::clearAuditSessionFilters()
{
    forwardToFeature(FenkOperatorFeature::Audit, "clearAuditSessionFilters");
}

QString FenkQtQuickOperatorState::auditExportDefaultFolder()
{
    return forwardToFeature(FenkOperatorFeature::Audit, "auditExportDefaultFolder").toString();
}

QString FenkQtQuickOperatorState::auditExportDefaultName()
{
    return forwardToFeature(FenkOperatorFeature::Audit, "auditExportDefaultName").toString();
}

void FenkQtQuickOperatorState::exportSelectedAuditSessionReport(const QString& folderPath, const QString& fileName, const QString& format)
{
    forwardToFeature(FenkOperatorFeature::Audit, "exportSelectedAuditSessionReport", {QVariant::fromValue(folderPath), QVariant::fromValue(fileName), QVariant::fromValue(format)});
}

// Stored rows stay hidden while the audit view is locked; unlocking shows
// them without rebuilding.
QVariantList FenkQtQuickOperatorState::auditSessionRows() const
{
    return m_audit.auditAdminUnlocked ? m_audit.auditSessionRows : QVariantList();
}

QVariantList FenkQtQuickOperatorState::auditActionRows() const
{
    return m_audit.auditAdminUnlocked ? m_audit.auditActionRows : QVariantList();
}

QVariantList FenkQtQuickOperatorState::auditReportMatchRows() const
{
    return m_audit.auditAdminUnlocked ? m_audit.auditReportMatchRows : QVariantList();
}

QVariantList FenkQtQuickOperatorState::networkRequestRows() const
{
    return m_audit.auditAdminUnlocked ? m_audit.networkRequestRows : QVariantList();
}

} // namespace fenk::qtquick
