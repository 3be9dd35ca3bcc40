#pragma once

#include <QString>

namespace fenk::qtquick {

// The largest repair record read; a larger file is refused unread.
inline constexpr qint64 kUpdateRepairRecordMaxBytes = 16384;

// Whether start-up must stop for an update repair: reads
// "update-data-repair.json" in `dataRoot`. No file of that name: false. Any
// record, or a name that cannot be read as one, stops start-up; `message`
// (optional) then receives the notice text. A symbolic link is never
// followed. GUI thread or any thread; touches only that file.
bool fenkUpdateRepairBlocksStartup(const QString& dataRoot, QString* message = nullptr);

} // namespace fenk::qtquick
