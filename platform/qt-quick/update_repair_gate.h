#pragma once

#include <QMap>
#include <QString>

#include <memory>

class QLockFile;
class QSettings;

namespace fenk::qtquick {

// The name of the repair record an interrupted or unfinished update repair
// leaves in the data root.
inline constexpr const char* kUpdateRepairRecordName = "update-data-repair.json";

// Records larger than this are refused unread: the record is a few fields.
inline constexpr qint64 kUpdateRepairRecordMaxBytes = 16384;

// The event lock a running program's recovery writer holds for its whole
// life; a repair takes the same lock, so the two exclude each other.
inline constexpr const char* kUpdateRepairLockName = "event-recovery.json.lock";

// Where a prepared snapshot says each retained document came from.
inline constexpr const char* kUpdateSourceLocationsName = "source-locations.json";
inline constexpr qint64 kUpdateSourceLocationsMaxBytes = 16384;

// Any thread. Whether the record in `dataRoot` blocks the start-up, with the
// notice text in `message` when it is given. No record (and no dangling link
// of that name) lets the start go on; a record that is not a regular file,
// is a symbolic link, cannot be opened, is too large, is not a JSON object of
// schema version 1, or names any state blocks it.
bool fenkUpdateRepairBlocksStartup(const QString& dataRoot, QString* message = nullptr);

// Any thread. The exclusive lock on the event of `root` that a repair holds
// while it reads or replaces the event's files; it lasts while the returned
// lock lives. `root` must be an existing folder, not a link, written exactly
// as its canonical path. The lock is tried once, without waiting, and only an
// owner process that has gone makes it free: no age does. Nothing, with the
// reason in `error`, when the root is refused or the lock is held.
std::unique_ptr<QLockFile> fenkAcquireUpdateRepairLease(const QString& root, QString* error = nullptr);

// Any thread. Whether the "source-locations.json" of the prepared snapshot
// `snapshotFolder` names the places a repair would restore into: the files of
// `destinations` (keys "eventRecovery", "portableSettings" and
// "profileSecurity"; a missing key is an empty path, which never matches),
// the session history and recovery archives beside the event, and the
// identity of `settings`. False with the first mismatch in `error`.
bool fenkValidateUpdateRepairDestinations(const QString& snapshotFolder, const QMap<QString, QString>& destinations,
                                          const QSettings& settings, QString* error = nullptr);

} // namespace fenk::qtquick
