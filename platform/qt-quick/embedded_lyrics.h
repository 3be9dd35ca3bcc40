#pragma once

// Lyric records embedded in an MP3's leading ID3v2 tag (USLT "plain", SYLT
// "synchronized"), the choice among them, and the per-song settings entry
// that remembers the operator's choice.

#include "platform/qt-quick/lyric_preparation.h"

#include <QJsonArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

struct FenkEmbeddedLyricRecords {
    QJsonArray records; // the tag library's lyric record objects, in its order
    QString error;      // set only with no records
};

// The remembered choice of a song; `saved` says whether an entry exists.
struct FenkEmbeddedLyricSelection {
    bool saved = false;
    QString kind;
    QString language;
    QString description;
};

// Blocks on the file: worker threads only. Cancelled while `*cancel` is true
// or `cancelled()` (when given) answers true, which gives empty records and
// no error. Never throws.
FenkEmbeddedLyricRecords fenkInspectEmbeddedLyrics(const QString& mediaPath,
                                                   const std::shared_ptr<std::atomic_bool>& cancel,
                                                   const std::function<bool()>& cancelled);

// The chosen record as a timeline, or why none can be shown; `source` is
// always empty. Pure; any thread.
FenkLyricPreparation fenkSelectEmbeddedLyrics(const FenkEmbeddedLyricRecords& records,
                                              const FenkEmbeddedLyricSelection& selection);

// "lyrics/records/" and the SHA-256 of the cleaned absolute path (links are
// not resolved). Any thread.
QString fenkEmbeddedLyricSelectionKey(const QString& mediaPath);

// Reads the entry from the application's settings store (its own QSettings
// per call). A value that is too long or no JSON still counts as saved.
FenkEmbeddedLyricSelection fenkSavedEmbeddedLyricSelection(const QString& mediaPath);
