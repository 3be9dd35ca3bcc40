#pragma once

// The media index cache file's line format: an encoder that turns one record
// into one line, a streaming reader that admits lines strictly in file order
// and describes a refused line, and the check that the cached directories
// form one tree. No file access; never throws.

#include "core/primitives/plax.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// Record kinds. Stored meaning, never renumber.
enum {
    FENK_CACHE_HEADER_RECORD = 1,
    FENK_CACHE_ROOT_RECORD = 2,
    FENK_CACHE_DIRECTORY_COUNT_RECORD = 3,
    FENK_CACHE_DIRECTORY_RECORD = 4,
    FENK_CACHE_SONG_COUNT_RECORD = 5,
    FENK_CACHE_SONG_RECORD = 6,
    FENK_CACHE_TRAILER_RECORD = 7,
};

// Record flags.
enum {
    FENK_CACHE_HAS_ARCHIVE_IDENTITY = 1u << 0,
    FENK_CACHE_ZIP_MEDIA_PATH = 1u << 1, // encoder input only
};

// Reader states.
enum {
    FENK_CACHE_EXPECT_HEADER = 0,
    FENK_CACHE_EXPECT_ROOT = 1,
    FENK_CACHE_EXPECT_DIRECTORY_COUNT = 2,
    FENK_CACHE_EXPECT_DIRECTORY = 3,
    FENK_CACHE_EXPECT_SONG_COUNT = 4,
    FENK_CACHE_EXPECT_SONG = 5,
    FENK_CACHE_COMPLETE = 6,
};

// One line's record, in both directions. View k is field k of the line (view
// 0 the keyword). On output, a song record's view 13 holds its format field
// exactly as stored (still escaped). Numbers by kind: directory count and
// song count 0 = count; directory 0 = modified time (two's complement),
// 1 = entry count, 2 = name hash; song 0 = id, 1 = audio CRC-32, 2 = audio
// size, 3 = graphics CRC-32, 4 = graphics size.
typedef struct FenkPlaxCacheRecord {
    FenkPlaxBytes views[14];
    uint64_t numbers[5];
    uint32_t kind;
    uint32_t flags;
} FenkPlaxCacheRecord;

// One failure description, laid out like fenk::core::PrimitiveFailure.
typedef struct FenkPlaxCacheFailure {
    uint32_t target;
    uint32_t reason;
    uint64_t offset;
    uint64_t length;
    uint64_t expected;
    uint64_t actual;
    uint64_t record;
} FenkPlaxCacheFailure;

typedef struct FenkPlaxCacheLine FenkPlaxCacheLine;
typedef struct FenkPlaxCacheReader FenkPlaxCacheReader;

// Encodes one record (kinds 1..6) as one line including its LF, given the
// bytes already in the file. Returns null, leaving `out` alone, when the
// record is refused or the line would pass the line or file bound.
FenkPlaxCacheLine* fenk_core_cache_record_encode(const FenkPlaxCacheRecord* record,
                                                 uint64_t written, FenkPlaxBytes* out);
void fenk_core_cache_record_free(FenkPlaxCacheLine* line);

// A reader in state 0 for a file of `fileSize` bytes whose root line must
// equal `root`. Null when the size passes 256 MiB or an argument is invalid.
FenkPlaxCacheReader* fenk_core_cache_reader(const uint8_t* root, size_t rootLength,
                                            uint64_t fileSize);
void fenk_core_cache_reader_free(FenkPlaxCacheReader* reader);

// Admits one line (without its LF); `consumed` counts the file bytes read so
// far including this line and its LF. On true `out` holds the record, whose
// views stay valid until the next accepted line or the reader's release; on
// false nothing changed.
bool fenk_core_cache_step(FenkPlaxCacheReader* reader, const uint8_t* line, size_t length,
                          uint64_t consumed, FenkPlaxCacheRecord* out);

// True, remembering `path`, when it is the first path given or strictly
// greater than the previous one in the path order of fenk_core_path_compare
// (component by component), the order in which the library numbers songs.
bool fenk_core_cache_path(FenkPlaxCacheReader* reader, const uint8_t* path, size_t length);

// True exactly when the reader has admitted the whole file's records.
bool fenk_core_cache_finish(const FenkPlaxCacheReader* reader);

// Describes why `line` was refused in the reader's current state: up to three
// failures; all ones when the capacity is below 3 or an argument is invalid.
uint64_t fenk_core_cache_failures(const FenkPlaxCacheReader* reader, const uint8_t* line,
                                  size_t length, uint64_t consumed, FenkPlaxCacheFailure* out,
                                  uint64_t capacity);

// One cached directory as the tree check sees it.
typedef struct FenkPlaxCacheDirectoryFact {
    const uint8_t* path;
    uint64_t pathLength;
    const uint8_t* parent;
    uint64_t parentLength;
    uint32_t safe;
} FenkPlaxCacheDirectoryFact;

// True when every fact is safe, no path repeats, "." is present and every
// other path's parent is present.
bool fenk_core_cache_hierarchy(const FenkPlaxCacheDirectoryFact* facts, size_t count);

#ifdef __cplusplus
}
#endif
