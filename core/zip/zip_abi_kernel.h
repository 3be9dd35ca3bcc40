#pragma once

// Flat entry points of the karaoke ZIP reader. They parse byte buffers the
// caller read and never touch files. Error views point at static English
// texts (never freed) of at most 256 bytes; length 0 means success.

#include "core/primitives/plax.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FenkPlaxZipLocation {
    uint32_t directoryOffset;
    uint32_t directorySize;
    uint32_t entryCount;
} FenkPlaxZipLocation;

// One central-directory entry. In records the directory kernel produces,
// `name` belongs to the directory handle.
typedef struct FenkPlaxZipMember {
    const uint8_t* name;
    uint64_t nameLength;
    uint32_t crc32;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint32_t localHeaderOffset;
    uint16_t method;
    uint16_t flags;
    uint32_t reserved;
} FenkPlaxZipMember;

// On success errorLength is 0 (with a non-null placeholder); on failure
// only the first two fields are written.
typedef struct FenkPlaxZipDirectory {
    const uint8_t* error;
    uint64_t errorLength;
    const FenkPlaxZipMember* members;
    uint64_t memberCount;
    uint64_t audioIndex;
    uint64_t graphicsIndex;
} FenkPlaxZipDirectory;

// Zeroed by the caller before stage 0 and passed to all three stages of
// one member.
typedef struct FenkPlaxZipLocalPlan {
    uint32_t dataOffset;
    uint32_t localNameLength;
    uint32_t localExtraLength;
    uint32_t localCrc32;
    uint32_t localCompressedSize;
    uint32_t localUncompressedSize;
    uint32_t memberEnd;
    uint32_t reserved;
} FenkPlaxZipLocalPlan;

typedef struct FenkPlaxZipExtent {
    uint64_t start;
    uint64_t end;
} FenkPlaxZipExtent;

typedef struct FenkPlaxZipDirectoryHandle FenkPlaxZipDirectoryHandle;

// The end record in the last min(archive size, 65557) bytes.
FenkPlaxBytes fenk_core_zip_locate(const uint8_t* tail, size_t tailLength, uint64_t archiveSize,
                                   FenkPlaxZipLocation* location);

// Central directory checks and MP3+G pairing; null on failure, the error
// text then in `out`.
FenkPlaxZipDirectoryHandle* fenk_core_zip_directory(const uint8_t* directory, size_t length,
                                                    uint64_t directoryOffset, uint64_t archiveSize,
                                                    uint64_t entryCount, uint64_t audioLimit,
                                                    uint64_t graphicsLimit,
                                                    FenkPlaxZipDirectory* out);
void fenk_core_zip_directory_free(FenkPlaxZipDirectoryHandle* handle);

// Stage 0 local header, 1 local name and extra, 2 data descriptor.
FenkPlaxBytes fenk_core_zip_local(uint32_t stage, const FenkPlaxZipMember* member,
                                  const uint8_t* header, size_t headerLength, const uint8_t* name,
                                  size_t nameLength, const uint8_t* extra, size_t extraLength,
                                  const uint8_t* descriptor, size_t descriptorLength,
                                  uint64_t directoryOffset, uint64_t localExtraSoFar,
                                  FenkPlaxZipLocalPlan* plan);

FenkPlaxBytes fenk_core_zip_extents(const FenkPlaxZipExtent* extents, size_t count);

// Single-header helpers repeating one rule set of the directory parser.
bool fenk_core_zip_header(const uint8_t* bytes, size_t length, uint32_t kind, uint32_t* out13);
int64_t fenk_core_zip_integer(const uint8_t* bytes, size_t length, size_t index, uint32_t width);
uint32_t fenk_core_zip_rules(const uint32_t* fields13, uint64_t directoryOffset,
                             uint64_t uncompressedSoFar, uint32_t isDirectory);
uint32_t fenk_core_zip_text(const uint8_t* bytes, size_t length, uint32_t kind, uint32_t utf8Flag);

#ifdef __cplusplus
}
#endif
