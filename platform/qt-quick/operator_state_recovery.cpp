#include "platform/qt-quick/operator_state.h"

#include <QLocale>

namespace fenk::qtquick {

QString FenkQtQuickOperatorState::recoveryStatus() const
{
    return m_recovery.recoveryStatus;
}

bool FenkQtQuickOperatorState::recoveryAvailable() const
{
    return m_recovery.recoveryAvailable;
}

bool FenkQtQuickOperatorState::recoveryProtected() const
{
    return m_recovery.recoveryProtected;
}

// Never empty: the window title and the session title show it.
QString FenkQtQuickOperatorState::sessionDisplayName() const
{
    const QString custom = m_recovery.sessionCustomName.trimmed();
    if (!custom.isEmpty())
        return custom;
    const QString profile = m_profiles.profileName.trimmed();
    const QDateTime start =
        m_recovery.sessionStartedAt.isValid() ? m_recovery.sessionStartedAt : QDateTime::currentDateTime();
    return QStringLiteral("%1 \u2014 %2")
        .arg(profile.isEmpty() ? QStringLiteral("Default") : profile, QLocale().toString(start, QLocale::ShortFormat));
}

QString FenkQtQuickOperatorState::sessionCustomName() const
{
    return m_recovery.sessionCustomName;
}

bool FenkQtQuickOperatorState::sessionDialogVisible() const
{
    return m_recovery.sessionDialogVisible;
}

bool FenkQtQuickOperatorState::automaticallyLoadLastSession() const
{
    return m_recovery.automaticallyLoadLastSession;
}

bool FenkQtQuickOperatorState::saveSessionOnQuit() const
{
    return m_recovery.saveSessionOnQuit;
}

QVariantList FenkQtQuickOperatorState::recoveryArchiveRows() const
{
    return m_recovery.recoveryArchiveRows;
}

void FenkQtQuickOperatorState::saveEventRecovery()
{
    forwardToFeature(FenkOperatorFeature::Recovery, "saveEventRecovery");
}

void FenkQtQuickOperatorState::restoreEventRecovery()
{
    clearPendingDuplicateQueueAction();
    forwardToFeature(FenkOperatorFeature::Recovery, "restoreEventRecovery");
}

bool FenkQtQuickOperatorState::importLegacySession(const QString& path)
{
    return forwardToFeature(FenkOperatorFeature::Recovery, "importLegacySession", {QVariant::fromValue(path)}).toBool();
}

void FenkQtQuickOperatorState::discardEventRecovery()
{
    forwardToFeature(FenkOperatorFeature::Recovery, "discardEventRecovery");
}

bool FenkQtQuickOperatorState::renameSession(const QString& name)
{
    return forwardToFeature(FenkOperatorFeature::Recovery, "renameSession", {QVariant::fromValue(name)}).toBool();
}

void FenkQtQuickOperatorState::showSessionDialog()
{
    refreshRecoveryArchives();
    m_recovery.sessionDialogVisible = true;
    m_status.status = QStringLiteral("Session management visible");
    emit changed();
}

void FenkQtQuickOperatorState::hideSessionDialog()
{
    m_recovery.sessionDialogVisible = false;
    m_status.status = QStringLiteral("Session management hidden");
    emit changed();
}

void FenkQtQuickOperatorState::refreshRecoveryArchives()
{
    forwardToFeature(FenkOperatorFeature::Recovery, "refreshRecoveryArchives");
}

void FenkQtQuickOperatorState::archiveCurrentSessionAndStartFresh()
{
    forwardToFeature(FenkOperatorFeature::Recovery, "archiveCurrentSessionAndStartFresh");
}

void FenkQtQuickOperatorState::restoreRecoveryArchive(int index)
{
    clearPendingDuplicateQueueAction();
    forwardToFeature(FenkOperatorFeature::Recovery, "restoreRecoveryArchive", {QVariant::fromValue(index)});
}

void FenkQtQuickOperatorState::openRecoveryArchivesFolder()
{
    forwardToFeature(FenkOperatorFeature::Recovery, "openRecoveryArchivesFolder");
}

void FenkQtQuickOperatorState::startNewEvent()
{
    clearPendingDuplicateQueueAction();
    forwardToFeature(FenkOperatorFeature::Recovery, "startNewEvent");
}

void FenkQtQuickOperatorState::openSessionVault()
{
    forwardToFeature(FenkOperatorFeature::Recovery, "openSessionVault");
}

namespace {

QDateTime sessionStart(const QDateTime& stored)
{
    return stored.isValid() ? stored : QDateTime::currentDateTime();
}

} // namespace

QString FenkQtQuickOperatorState::sessionStartText() const
{
    return QLocale().toString(sessionStart(m_recovery.sessionStartedAt), QLocale::LongFormat);
}

QString FenkQtQuickOperatorState::sessionStartedAtIso() const
{
    return sessionStart(m_recovery.sessionStartedAt).toString(Qt::ISODateWithMs);
}

int FenkQtQuickOperatorState::sessionNameMaximumLength() const
{
    return 160;
}

} // namespace fenk::qtquick
