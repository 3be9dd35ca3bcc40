#pragma once

#include <QString>

namespace fenk::qtquick {

// A retained copy of the operator's data, taken before an update: a folder
// inside "update-data-snapshots" of the data root holding its component files
// and "receipt.json", which lists each component with its size and SHA-256.
// Nothing in a snapshot is relied on before the receipt and every file have
// been checked against each other.

inline constexpr const char* kUpdateSnapshotsFolderName = "update-data-snapshots";
inline constexpr const char* kUpdateSnapshotReceiptName = "receipt.json";
inline constexpr qint64 kUpdateSnapshotReceiptMaxBytes = 16384;
// What one snapshot may hold; a snapshot is a few documents and one
// settings export.
inline constexpr int kUpdateSnapshotMaxComponents = 32;
inline constexpr qint64 kUpdateSnapshotMaxBytes = 67108864;

// Any thread. Whether `snapshotFolder` (written exactly as its canonical
// path) is a complete snapshot written by `installedVersion`: the receipt,
// exactly the files it lists, each of its size and digest, and, when it
// lists one, a sound "source-locations.json". Changes nothing on disk; false
// with the first failed check in `error`.
bool fenkValidateUpdateDataSnapshot(const QString& snapshotFolder, const QString& installedVersion,
                                    QString* error = nullptr);

} // namespace fenk::qtquick
