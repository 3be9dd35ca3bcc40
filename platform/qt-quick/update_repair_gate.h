#pragma once

#include <QString>

namespace fenk::qtquick {

// The name of the repair record an interrupted or unfinished update repair
// leaves in the data root.
inline constexpr const char* kUpdateRepairRecordName = "update-data-repair.json";

// Records larger than this are refused unread: the record is a few fields.
inline constexpr qint64 kUpdateRepairRecordMaxBytes = 16384;

// Any thread. Whether the record in `dataRoot` blocks the start-up, with the
// notice text in `message` when it is given. No record (and no dangling link
// of that name) lets the start go on; a record that is not a regular file,
// is a symbolic link, cannot be opened, is too large, is not a JSON object of
// schema version 1, or names any state blocks it.
bool fenkUpdateRepairBlocksStartup(const QString& dataRoot, QString* message = nullptr);

} // namespace fenk::qtquick
