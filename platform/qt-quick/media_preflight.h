#pragma once

// The media preflight: every song of a library snapshot checked for what
// would fail on stage (media gone, unreadable or of no known kind, broken
// karaoke ZIPs and UltraStar folders, broken lyric companions and embedded
// lyrics, missing or ambiguous CD+G companions, audio that does not decode),
// with a verdict per song and a bounded list of issue rows.

#include "platform/qt-quick/audio_probe.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace fenk::qtquick {

using MediaPreflightAudioProbe =
    std::function<AudioProbeResult(const QString& path, const std::function<bool()>& cancelled)>;

// `songs` holds one QVariantMap per song ("songId", "title", "artist",
// "path", "format", "cdgPath"). Returns {"checked", "decoderChecked",
// "decoderTotalMs", "decoderMaxMs", "issueCount", "capped", "issues"}; the
// issue rows are the song maps with "issue", "detail" (when there is one),
// "mediaPath" and "cdgPath", at most `rowLimit` of them (below 0 counts as 0).
// `cancelled` (empty: never) ends the run with the counts of the songs done;
// `cdgPairing` (empty: false) says whether media of a format without a
// table entry for pairing plays with a CD+G file; `probe` (empty:
// probeAudioFile) test-decodes a song's audio.
//
// Blocks on the file system and the decoder: one worker thread, which also
// runs the three callbacks. Keeps no state and throws nothing of its own.
QVariantMap buildMediaPreflightResult(const QList<QVariant>& songs, int rowLimit,
                                      const std::function<bool()>& cancelled,
                                      const std::function<bool(const QString& format)>& cdgPairing,
                                      const MediaPreflightAudioProbe& probe);

} // namespace fenk::qtquick
