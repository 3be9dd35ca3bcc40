#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <optional>

namespace fenk::qtquick {

// ---- The main equalizer's bands

struct EqualizerBandGainPlan {
    bool changed = false;
    // The bands after the change.
    QVariantList gains;
    // "Equalizer band %1 set to %2 dB".
    QString statusText;
};

// Pure; any thread. One band set to `gainDb` (held to ±12 dB, non-finite
// gives 0), or every band while they are locked. An index outside the bands
// and a request that leaves every band as it is change nothing.
EqualizerBandGainPlan plannedEqualizerBandGain(const QVariantList& gains, bool bandsLocked, int index,
                                               double gainDb);

// Pure; any thread. Some band is at least 0.01 dB away from flat: smaller
// gains are not worth the filter work of a route.
bool equalizerGainsAudible(const QVariantList& gains);

// ---- Equalizer profile files

// Pure; any thread. "<id>-<name>.json": the name trimmed, cut to 48
// characters, every run of characters outside A-Z, a-z, 0-9, ".", "_" and "-"
// replaced by one "_", and "singer" when nothing is left. The cut comes first
// so a long name cannot push the id's file past a file-name limit.
QString equalizerSingerProfileFileName(int singerId, const QString& singerName);

// Pure; any thread. The first 20 hex digits of the SHA-256 of the track's
// path (UTF-8) and ".json": one file per track without keeping the path.
QString equalizerFillerProfileFileName(const QString& trackPath);

// Pure; any thread. The profile document: indented JSON with "gains" (15
// numbers, missing entries 0, each held to ±12 dB), "kind" and "version" 1,
// in that order.
QByteArray equalizerProfileDocument(const QVariantList& gains, const QString& kind);

// Pure; any thread. The 15 gains of a profile document: its "gains" array
// must hold at least 15 entries, of which the first 15 count (a non-number as
// 0, each held to ±12 dB). Nothing for anything else.
std::optional<QVariantList> equalizerProfileGains(const QByteArray& document);

} // namespace fenk::qtquick
