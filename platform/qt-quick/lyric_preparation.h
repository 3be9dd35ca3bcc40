#pragma once

// Timed lyrics from a companion file beside the media (LRC, SRT or WebVTT),
// and the copy of any prepared lyric timeline into the plain variant maps
// that the lyric displays read. Every lyric source of the application fills
// the same record.

#include "core/api/fenk_api.h"

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>

// One lyric source's outcome: a timeline (which always parsed without error),
// an error, or neither when no lyrics exist. A default record also stands
// for a cancelled preparation.
struct FenkLyricPreparation {
    std::shared_ptr<fenk_lyric_timeline> timeline; // freed with fenk_lyric_timeline_destroy
    QString source; // canonical path of the lyric file; empty for embedded lyrics
    QString error;
};

// Owns a handle from fenk_lyric_timeline_parse or _import_sylt (null stays null).
std::shared_ptr<fenk_lyric_timeline> fenkOwnedLyricTimeline(fenk_lyric_timeline* timeline);

// Blocks on file access: worker threads only. Cancelled while `*cancel` is
// true or `cancelled()` (when given) answers true; a cancelled search gives
// the default record. Failures are returned as `error`; only
// std::invalid_argument from the companion name key can escape.
FenkLyricPreparation fenkPrepareExternalLyrics(const QString& mediaPath,
                                               const std::shared_ptr<std::atomic_bool>& cancel,
                                               const std::function<bool()>& cancelled);

// {"cues", "profile", "error"}: one lyric cue map per cue of the timeline,
// word ranges in UTF-16 code units snapped outward to grapheme clusters.
// Pure; any thread.
QVariantMap fenkProjectPreparedLyrics(const FenkLyricPreparation& preparation);
