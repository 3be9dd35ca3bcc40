#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

// The karaoke-provider code a media file stores in its tags as a
// user-defined text field named KARAOKE_PROVIDER. Never writes to the file;
// every call keeps its state on its own stack (any thread).
namespace fenk_indexer::karaoke_provider {

enum class Kind {
    Code,      // exactly one usable record; `code` holds 1 to 3 bytes
    NoRecord,  // no record, or the file cannot be read or understood
    Rejected,  // a record is there but flagged, repeated, not one text value or not a code
};

struct Outcome {
    Kind kind = Kind::NoRecord;
    std::string code;

    bool operator==(const Outcome&) const = default;
};

Outcome read(const std::string& path);

// The tag library's media adapter reads the open file through this stream
// callback; `user` points at the file's descriptor. Operations: 0 read up to
// `length` bytes into `buffer`, 2 seek (`length` is the origin: 0 start,
// 1 end, 2 current), 3 the file's length; every other operation, a failure
// and a result beyond the signed 64-bit range give -1.
std::int64_t io(void* user, std::int32_t operation, std::uint64_t offset, unsigned char* buffer,
                std::size_t length);

// The adapter's result callback: the result bytes parsed as JSON replace the
// value in the slot `user` points at (a std::optional<nlohmann::json>); bytes
// that are not JSON empty it. The raw bytes are not used.
void capture(const char* result, std::size_t resultLength, const std::uint8_t* raw, std::size_t rawLength,
             void* user);

// The outcome an adapter's inspection answer gives.
Outcome from_answer(const std::optional<nlohmann::json>& answer);

}  // namespace fenk_indexer::karaoke_provider
