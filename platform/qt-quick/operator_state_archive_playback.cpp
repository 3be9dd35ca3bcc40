#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/archive_recovery_identity.h"
#include "platform/qt-quick/karaoke_zip_preparation.h"
#include "platform/qt-quick/playback_preparation_work.h"

#include <QBuffer>
#include <QJsonObject>

namespace fenk::qtquick {

QString FenkQtQuickOperatorState::currentCdgPath() const
{
    if (m_archivePlayback.currentArchivePreparation)
        return m_archivePlayback.currentArchivePreparation->graphicsPath;
    return m_transport.loadedCdgPath;
}

void FenkQtQuickOperatorState::clearMediaPreparationError()
{
    if (m_lyrics.mediaPreparationError.isEmpty())
        return;
    m_lyrics.mediaPreparationError = QString();
    emit mediaPreparationErrorChanged();
}

void FenkQtQuickOperatorState::prepareArchivePlayback(const QString& path)
{
    FenkMediaBufferState& m = m_mediaBuffers;
    m.activeMediaBufferPath.clear();
    m.activeMediaBytes.clear();
    m_archivePlayback.currentArchivePreparation.reset();
    emit currentMediaSourceChanged();

    m.activeMediaLoadingPath = path;
    const FenkMediaWorkQueue::CancelFlag flag = std::make_shared<std::atomic<bool>>(false);
    m.activeMediaCancel = flag;
    const auto preparation = std::make_shared<FenkZipPreparation>();
    QJsonObject expected = fenkCurrentArchiveMembers(m_core);
    if (expected.isEmpty() && m_archivePlayback.restoredArchivePath == path)
        expected = m_archivePlayback.restoredArchiveMembers;

    runActiveMediaWork(
        [path, flag, preparation, expected] { return archivePlaybackWork(path, flag, *preparation, expected); },
        [this, path, flag, preparation](const QVariantMap& result) {
            FenkMediaBufferState& m = m_mediaBuffers;
            // A stale job's preparation goes with the job, and its staging
            // folder with it.
            if (m_shutdownPrepared->load() || flag->load() || m.activeMediaCancel != flag ||
                m_transport.currentPath != path)
                return;
            m.activeMediaCancel.reset();
            m.activeMediaLoadingPath.clear();
            if (result.contains(QStringLiteral("error"))) {
                rejectActiveMediaPreparation(result.value(QStringLiteral("error")).toString());
                return;
            }
            m_archivePlayback.currentArchivePreparation = preparation;
            QBuffer* const previous = m.activeMediaBuffer;
            m.activeMediaBufferPath = path;
            m.activeMediaBytes = result.value(QStringLiteral("bytes")).toByteArray();
            auto* buffer = new QBuffer(this);
            buffer->setData(m.activeMediaBytes);
            buffer->open(QIODevice::ReadOnly);
            m.activeMediaBuffer = buffer;
            // The renderer reads currentCdgPath, which now names the staged graphics.
            prepareCdgRenderer();
            emit currentMediaSourceChanged();
            emit changed();
            // The player lets go of the old device when it hears the change above.
            if (previous != nullptr)
                previous->deleteLater();
        },
        flag);
}

QJsonObject FenkQtQuickOperatorState::currentArchiveRecoveryIdentity() const
{
    const QString& path = m_transport.currentPath;
    const auto identity = [&path](const QJsonObject& members) {
        return QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("members"), members}};
    };
    if (const QJsonObject members = fenkCurrentArchiveMembers(m_core); !members.isEmpty())
        return identity(members);
    const auto& preparation = m_archivePlayback.currentArchivePreparation;
    if (preparation && m_mediaBuffers.activeMediaBufferPath == path)
        return identity(fenkKaraokeZipIdentity(preparation->pair));
    if (m_archivePlayback.restoredArchivePath == path && !m_archivePlayback.restoredArchiveMembers.isEmpty())
        return identity(m_archivePlayback.restoredArchiveMembers);
    return {};
}

void FenkQtQuickOperatorState::restoreArchiveRecoveryIdentity(const QJsonObject& document)
{
    const QJsonObject archive = document.value(QStringLiteral("currentArchive")).toObject();
    m_archivePlayback.restoredArchivePath = archive.value(QStringLiteral("path")).toString();
    m_archivePlayback.restoredArchiveMembers = archive.value(QStringLiteral("members")).toObject();
}

} // namespace fenk::qtquick
