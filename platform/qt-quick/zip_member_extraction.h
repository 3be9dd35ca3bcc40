#pragma once

// Streams one member of a karaoke ZIP out of the open archive into a staged
// file, proving that what was written is exactly the member that the central
// directory describes.

#include "core/zip/karaoke_zip.h"

#include <QString>

#include <atomic>
#include <memory>

class QIODevice;

// Blocks on both devices: worker threads only. `archive` is open for reading
// and random access, `target` open for writing; a null `cancel` never
// cancels. Stored (method 0) and raw-deflate (method 8) members are copied in
// chunks of 64 KiB, and the cancel flag is read at the start, twice per chunk
// and after the size and CRC-32 check. Returns a null string on success,
// otherwise one English sentence; on failure the target keeps a prefix of the
// member (never more than its declared expanded size). Fixed memory: two 64 KiB
// buffers and at most one inflate state per call.
QString fenkExtractZipMember(QIODevice& archive, QIODevice& target, const fenk::core::KaraokeZipMember& member,
                             const std::shared_ptr<std::atomic<bool>>& cancel);
