#pragma once

// An UltraStar song folder, named by its song text, turned into the lyric
// timeline and the audio file that playback needs.

#include "platform/qt-quick/lyric_preparation.h"

#include <QString>

#include <atomic>
#include <memory>

// Either a timeline with both paths and no error, an error alone, or (after a
// cancel) nothing. The first three fields are those of FenkLyricPreparation.
struct FenkUltraStarPreparation : FenkLyricPreparation {
    QString audioPath; // resolved inside the song folder
};

// Blocks on the song folder: worker threads only. A null `cancel` never
// cancels. Every failure is reported in the record; nothing is thrown.
FenkUltraStarPreparation fenkPrepareUltraStar(const QString& textPath, const std::shared_ptr<std::atomic_bool>& cancel);
