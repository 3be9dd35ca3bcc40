#pragma once

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>

namespace fenk::qtquick {

// The shared cancel flag of background media work. A null flag is never set.
using MediaCancelFlag = std::shared_ptr<std::atomic<bool>>;

// Every caller plays at most this much from memory.
inline constexpr qint64 kMediaPreloadLimitBytes = 268'435'456;

// Blocks on the file; any thread. Reads the whole file into one array, in
// place, in chunks of 1 MiB, noticing the cancel flag before opening and
// between chunks. The result is exactly one of:
//   {"ok": true, "bytes": QByteArray}
//   {"cancelled": true}
//   {"ok": false, "reason": "size", "bytes": the file size (qint64)}
//   {"ok": false, "reason": "unreadable" | "open" | "short-read" | "changed"}
// Symbolic links are followed. "changed" means the file was replaced,
// truncated or extended while it was read; no failure carries partial bytes.
QVariantMap readMediaPreload(const QString& path, qint64 maximumBytes, const MediaCancelFlag& cancel);

// Blocks on the file; any thread. Karaoke audio: refuses a symbolic link
// ({"ok": false, "reason": "Audio symlinks are not supported"}), then reads
// as readMediaPreload does and qualifies the bytes as qualifyPreparedAudio
// does.
QVariantMap readQualifiedAudioPreload(const QString& path, qint64 maximumBytes, const MediaCancelFlag& cancel);

// Blocks up to about five seconds; any thread. Test-decodes the bytes:
// {"ok": true, "bytes": the same bytes, shared} when they decode,
// {"cancelled": true} when the flag was set, otherwise
// {"ok": false, "reason": "Audio cannot be decoded: <the probe's message>"}.
QVariantMap qualifyPreparedAudio(const QByteArray& bytes, const MediaCancelFlag& cancel);

// Pure; any thread. Files of these suffixes play from disk as video
// instead of from memory: mp4, m4v, mov, mkv, webm, avi (any case).
bool isStandaloneVideoMediaPath(const QString& path);

} // namespace fenk::qtquick
