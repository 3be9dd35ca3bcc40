#include "platform/qt-quick/operator_state.h"

#include "platform/qt-quick/dropped_media.h"
#include "platform/qt-quick/plax_index_bridge.h"
#include "core/api/fenk_api.h"

#include <QFileInfo>
#include <QSet>

namespace fenk::qtquick {

// Media files dropped onto a singer row: the files are checked, and the
// unknown ones added to the library, on a lane-1 worker; the queueing of
// what was accepted runs on the GUI thread like songs picked in the library.

void FenkQtQuickOperatorState::addSongsToSinger(const QVariantList& paths, int singerIndex)
{
    if (!requireLibraryReadyForEventMutation())
        return;
    if (singerIndex < 0 || singerIndex >= fenk_singer_count(m_core))
        return;
    const int singerId = fenk_singer_id(m_core, singerIndex);

    QSet<QString> extensions;
    const int extensionCount = fenk_settings_supported_media_extension_count();
    for (int i = 0; i < extensionCount; ++i)
        extensions.insert(QString::fromUtf8(fenk_settings_supported_media_extension(std::size_t(i))).toLower());

    // Until the completion runs the event guards refuse every other change,
    // so nothing can interleave with the queueing of the drop.
    m_eventGuard.bulkAddInProgress = true;
    m_status.status = QStringLiteral("Checking imported media...");
    emit changed();

    fenk_core* core = m_core;
    const std::shared_ptr<const std::atomic<bool>> shuttingDown = m_shutdownPrepared;
    runMediaCheck(
        [core, paths, extensions, shuttingDown] {
            // Worker thread: the core's own lock guards each call, so the
            // GUI thread may use the core meanwhile.
            int added = 0;
            QVariantList songIds;
            for (const QVariant& value : paths) {
                if (shuttingDown->load())
                    break;
                const QString path = acceptedDroppedMediaPath(value, extensions);
                if (path.isEmpty())
                    continue;
                const QByteArray utf8Path = path.toUtf8();
                int songId = fenk_song_id_for_path(core, utf8Path.constData());
                if (songId < 1) {
                    const QString provider = FenkPlaxIndexBridge::readProvider(path);
                    const QString suffix = QFileInfo(path).suffix().toLower();
                    const QByteArray format = suffix == QLatin1String("txt") ? QByteArray() : suffix.toUtf8();
                    const QByteArray providerCode = provider.toUtf8();
                    songId = fenk_add_song_with_provider(core, utf8Path.constData(), "", "", format.constData(),
                                                         provider.isNull() ? nullptr : providerCode.constData());
                    if (songId < 1)
                        continue;
                    ++added;
                }
                songIds.append(songId);
            }
            return QVariantMap{{QStringLiteral("added"), added}, {QStringLiteral("songIds"), songIds}};
        },
        [this, singerId](const QVariantMap& result) { applyDroppedMediaCheck(result, singerId); },
        FenkMediaWorkQueue::General, nullptr);
}

void FenkQtQuickOperatorState::applyDroppedMediaCheck(const QVariantMap& result, int singerId)
{
    m_eventGuard.bulkAddInProgress = false;
    if (result.value(QStringLiteral("added")).toInt() > 0) {
        advanceLibraryRevision();
        loadLibraryPage();
    }
    QList<int> songIds;
    for (const QVariant& id : result.value(QStringLiteral("songIds")).toList())
        songIds.append(id.toInt());
    if (songIds.isEmpty()) {
        m_status.status = QStringLiteral("No supported songs were added");
        refresh();
        return;
    }
    if (!deferDuplicateQueueIfNeeded(songIds, singerId, false, false))
        queueSongIdsForSinger(songIds, singerId, false, false, false);
}

} // namespace fenk::qtquick
