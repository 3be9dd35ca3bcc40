#pragma once

// CAF files built byte by byte for the tests: the file header, chunks with
// any declared size, the audio description and Information payloads.

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fenk_tagloom::testing {

inline std::string be(std::uint64_t value, int width)
{
    std::string out;
    for (int i = width - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

inline std::string cafHeader(std::uint16_t flags = 0, std::uint16_t version = 1)
{
    return "caff" + be(version, 2) + be(flags, 2);
}

// A chunk whose declared size is the payload's, or `declared` when given.
inline std::string cafChunk(const std::string& type, const std::string& payload, std::int64_t declared = -2)
{
    const std::uint64_t size = declared == -2 ? payload.size() : static_cast<std::uint64_t>(declared);
    return type + be(size, 8) + payload;
}

struct CafDescription {
    double rate = 44'100.0;
    std::uint32_t format = 0x6C70636D;  // "lpcm"
    std::uint32_t flags = 2;
    std::uint32_t bytesPerPacket = 2;
    std::uint32_t framesPerPacket = 1;
    std::uint32_t channels = 1;
    std::uint32_t bits = 16;
};

inline std::string cafDesc(const CafDescription& d = {})
{
    return cafChunk("desc", be(std::bit_cast<std::uint64_t>(d.rate), 8) + be(d.format, 4) + be(d.flags, 4) +
                                be(d.bytesPerPacket, 4) + be(d.framesPerPacket, 4) + be(d.channels, 4) +
                                be(d.bits, 4));
}

// A "data" chunk: the 4-byte edit count and then `audio`.
inline std::string cafData(const std::string& audio = std::string(8, '\x5A'), std::int64_t declared = -2)
{
    return cafChunk("data", std::string(4, '\0') + audio, declared);
}

using CafEntries = std::vector<std::pair<std::string, std::string>>;

// An Information payload; `count` replaces the entry count when given.
inline std::string cafInfoPayload(const CafEntries& entries, const std::string& trailing = "", std::int64_t count = -1)
{
    std::string out = be(count >= 0 ? static_cast<std::uint64_t>(count) : entries.size(), 4);
    for (const auto& [key, value] : entries)
        out += key + std::string(1, '\0') + value + std::string(1, '\0');
    return out + trailing;
}

inline std::string cafInfo(const CafEntries& entries, const std::string& trailing = "")
{
    return cafChunk("info", cafInfoPayload(entries, trailing));
}

// Header, description, the given chunks between, audio data last.
inline std::string cafFile(const std::string& between = "", const std::string& data = cafData())
{
    return cafHeader() + cafDesc() + between + data;
}

} // namespace fenk_tagloom::testing
