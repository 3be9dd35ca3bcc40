#pragma once

// The lane-0 work of a lyric timeline preparation: the song's lyrics from its
// companion file, its UltraStar text or its embedded ID3 records, as the
// result map that the operator state publishes.

#include "platform/qt-quick/embedded_lyrics.h"

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>

// {"cues", "profile", "error", "embeddedChoices", "embeddedChoice"}; songs
// with their own pictures (video, karaoke ZIP) give only empty "cues",
// "profile" and "error". Blocks on files: worker threads only. May throw
// std::invalid_argument from the companion name key.
QVariantMap fenkLyricTimelineJobResult(const QString& mediaPath, const std::shared_ptr<std::atomic_bool>& cancel,
                                       const FenkEmbeddedLyricSelection& saved);
