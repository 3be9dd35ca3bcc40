#pragma once

// The identity of a karaoke ZIP's two members between the core, which keeps
// it with the song of each entry, and the JSON identity document that the
// event recovery file stores.

#include "core/api/fenk_api.h"

#include <QJsonObject>
#include <QJsonValue>

// Where fenkRestoreArchiveMembers puts an identity.
enum FenkArchiveEntryKind : int {
    FenkArchiveQueuedEntry = 0,  // index: the queue entry id
    FenkArchiveCurrentEntry = 1, // index ignored
    FenkArchiveHistoryEntry = 2, // index: the history row, oldest first
};

// Any thread; locks the core while it reads. The identity document of the
// current entry's archive, or an empty object when there is no current entry
// or its song carries no archive identity.
QJsonObject fenkCurrentArchiveMembers(fenk_core* core);

// Any thread; touches only `core`. An undefined `value` (the key was absent)
// succeeds without touching the core. Otherwise the value must be an identity
// document of exactly "audio" and "graphics", each of exactly "name" (1 to
// 1024 UTF-8 bytes, no zero byte), "crc32" (a whole number 0..4294967295) and
// "bytes" (a whole number 0..536870912); anything else fails before the core
// is touched. True when the core accepted the identity for that entry.
bool fenkRestoreArchiveMembers(fenk_core* core, int kind, int index, const QJsonValue& value);
