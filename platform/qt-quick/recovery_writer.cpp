#include "platform/qt-quick/recovery_writer.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace fenk::qtquick {
namespace {

const char* const kFolderNotCreated = "Could not create the event recovery folder";
const char* const kOwnedByAnotherProcess = "Another Fenk process owns this event; close it before editing or saving";
const char* const kLockFailed = "Could not lock event recovery; the event is protected from writes";

} // namespace

FenkRecoveryWriter::FenkRecoveryWriter(QString recoveryFile, QString backupFile, Callback callback)
    : m_recoveryFile(std::move(recoveryFile))
    , m_backupFile(std::move(backupFile))
    , m_lockFile(m_recoveryFile + QStringLiteral(".lock"))
    , m_callback(std::move(callback))
{
    if (!QDir().mkpath(QFileInfo(m_recoveryFile).absolutePath())) {
        m_lockError = QString::fromUtf8(kFolderNotCreated);
        return;
    }
    // No age makes a lock stale: only a lock whose owner process has gone is
    // taken over, however long another program has been running.
    m_lockFile.setStaleLockTime(0);
    if (m_lockFile.tryLock(0)) {
        m_lockHeld = true;
        return;
    }
    m_lockError = QString::fromUtf8(m_lockFile.error() == QLockFile::LockFailedError ? kOwnedByAnotherProcess : kLockFailed);
}

} // namespace fenk::qtquick
