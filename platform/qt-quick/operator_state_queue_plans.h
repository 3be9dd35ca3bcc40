#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// Pure rules of the queue projection, the duet partners and the singer rows.
namespace fenk::qtquick {

// The partner ids an editor asks for, in its order, or nothing when the list
// cannot be handed to the core: more than four values, or a value that is
// not a whole number from 1 to 2147483647 (texts that do not read as a
// number included).
std::optional<QList<int>> plannedPartnerIds(const QVariantList& values);

// The label of each partner choice: its name, or "<name> (#<id>)" when two
// or more choices share that name.
QStringList plannedPartnerChoiceLabels(const QList<int>& ids, const QStringList& names);

// "<position>. <singer> - <title>[ / <artist>]", "Untitled" for no title.
QString plannedQueueLine(int position, const QString& singer, const QString& title, const QString& artist);

// "mm:ss" rounded to the nearest second (minutes grow past 99), or an em dash
// when the length is not known.
QString plannedSongLengthText(qint64 milliseconds);

// The singers panel badge: on stage beats next, next beats the state.
QString plannedSingerBadge(bool currentSinger, const QString& playbackStatus, bool nextSinger,
                           const QString& state);

// One singer of the rotation as the wait estimate sees it.
struct FenkSingerWaitInput {
    // Ready with a queued song.
    bool counts = false;
    // Known length of the singer's first queued song; 0 when unknown.
    qint64 nextSongMilliseconds = 0;
};

// Milliseconds until each singer (in rotation order) sings next, -1 for a
// singer who does not count. The remaining time of the staged performance
// comes first; the singer on stage (`stageIndex`, -1 for none) goes to the
// bottom of the rotation after singing, so the others follow in rotation
// order and the singer on stage waits last. Unknown lengths add nothing.
QList<qint64> plannedSingerWaits(const QList<FenkSingerWaitInput>& rotation, int stageIndex,
                                 qint64 remainingMilliseconds);

// A queued song's length: "m:ss" below an hour after rounding to whole
// seconds, "h:mm:ss" from there on, "--:--" when no length of at least 1 ms
// is known.
QString plannedQueueEntryDurationText(qint64 milliseconds);

// The whole queue's length as "hh:mm:ss" (hours may grow past two digits);
// negative totals read as zero.
QString plannedRotationQueueDurationText(double seconds);

} // namespace fenk::qtquick
