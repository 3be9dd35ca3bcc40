#pragma once

// The remembered embedded-lyric choices of the settings store: one entry per
// song under "lyrics/records/<64 lower-case hex digits>", holding the compact
// JSON {"kind", "language", "description"}.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSettings>
#include <QString>

#include <functional>
#include <optional>

namespace fenk::qtquick {

// The compact JSON of an admissible selection (exactly the three string
// members, kind "plain" or "synchronized", a language, at most 8192 bytes),
// else empty. Pure; any thread.
QByteArray fenkEncodeLyricSelection(const QJsonObject& selection);

// Stores `selection` under `key` (removes the entry when none is given),
// syncs, and keeps the change only when the store reports no error and
// `commit` answers true; otherwise the old value (or its absence) is put back
// and synced. False, with nothing written, for a malformed key, an empty
// `commit`, a selection that does not encode, or a new key when 4096 entries
// are stored. GUI thread only.
bool fenkSaveLyricSelection(QSettings& settings, const QString& key, const std::optional<QJsonObject>& selection,
                            const std::function<bool()>& commit);

// Every valid stored entry, record key to selection, for the portable
// document's "lyricSelections". An entry whose key or value is malformed is
// skipped; more than 4096 entries capture nothing. GUI thread only.
QJsonObject fenkCaptureLyricSelections(QSettings& settings);

// Makes the stored entries exactly those of `selections`, the portable
// document's "lyricSelections" (undefined when the document has none), and
// syncs. True when there is nothing to apply or the store took them without
// error. A value that is no object, holds more than 4096 members or any one
// member that is not a valid key with a selection record changes nothing and
// answers false. Every other entry of the group, record key or not, is
// removed. GUI thread only.
bool fenkApplyLyricSelections(QSettings& settings, const QJsonValue& selections);

} // namespace fenk::qtquick
