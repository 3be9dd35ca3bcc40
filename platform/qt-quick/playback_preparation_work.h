#pragma once

// The lane-0 work of the current song's archive and UltraStar preparations:
// blocking, on a worker thread, sharing only the cancel flag with the GUI
// thread.

#include "platform/qt-quick/karaoke_zip_preparation.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>

namespace fenk::qtquick {

// Whose audio a bounded read takes; each has its own failure texts.
enum class PlaybackAudioSource { KaraokeArchive, UltraStarSong };

// The whole audio file in one array reserved to its size, or an error text.
struct PlaybackAudioRead {
    QByteArray bytes;
    QString error;
};

// Blocks on the file; worker threads only. Reads in 64 KiB reads, bounded at
// 256 MiB (an UltraStar song's audio also needs at least 1 byte), checking
// the cancel flag before every read.
PlaybackAudioRead readBoundedPlaybackAudio(const QString& path, PlaybackAudioSource source,
                                           const std::shared_ptr<std::atomic<bool>>& cancel);

// Worker threads only. Prepares the archive into `preparation` (which the
// caller keeps, so its staging folder lives as long as the caller wants),
// reads the staged MP3 in 64 KiB reads bounded at 256 MiB and qualifies it.
// Exactly one of {"error": text}, qualifyPreparedAudio's {"cancelled": true},
// or its success map with the bytes under "bytes".
QVariantMap archivePlaybackWork(const QString& path, const std::shared_ptr<std::atomic<bool>>& cancel,
                                FenkZipPreparation& preparation, const QJsonObject& expectedIdentity);

// Worker threads only. Prepares the song, reads its audio (1 byte to 256 MiB)
// and qualifies it; on success the map also holds the authored "startMs" and
// "endMs" (-1 without an authored end). Otherwise {"error": text} or
// {"cancelled": true}.
QVariantMap ultraStarPlaybackWork(const QString& path, const std::shared_ptr<std::atomic<bool>>& cancel);

} // namespace fenk::qtquick
