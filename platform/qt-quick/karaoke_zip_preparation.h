#pragma once

// A karaoke ZIP (an MP3+G archive) made ready to play: its directory read and
// admitted, its members compared with the identity the event remembers, and
// its audio and CD+G members extracted into a private staging folder.

#include "core/zip/karaoke_zip.h"

#include <QJsonObject>
#include <QString>

#include <atomic>
#include <memory>

class QTemporaryDir;

// A plain value record; the archive playback job holds it through a shared
// pointer, and holding it keeps the staging folder alive.
struct FenkZipPreparation {
    QString archivePath;  // canonical; set once the size checks passed
    QString audioPath;    // the staged "audio.mp3"; set only on success
    QString graphicsPath; // the staged "graphics.cdg"; set only on success
    QString error;        // empty on success, else one English sentence
    fenk::core::KaraokeZipPair pair;
    // Removes the folder with its files when the last owner lets go; null
    // unless the preparation succeeded.
    std::shared_ptr<QTemporaryDir> stagingDirectory;
};

// Blocks on the archive: worker threads only; safe on any of them. A null
// `cancel` never cancels; an empty `expectedIdentity` skips the comparison.
// Every failure is reported in `error` (nothing is thrown); after one, no
// staging folder is left behind.
FenkZipPreparation fenkPrepareKaraokeZip(const QString& archivePath, const std::shared_ptr<std::atomic<bool>>& cancel,
                                         const QJsonObject& expectedIdentity);

// Pure; any thread. {"audio": {"name", "crc32", "bytes"}, "graphics": {...}}
// with the expanded sizes (not the compressed ones) of the pair's members.
QJsonObject fenkKaraokeZipIdentity(const fenk::core::KaraokeZipPair& pair);
