#pragma once

// Byte builders for the DSD containers and their embedded ID3v2 tags, and
// the mutagen read-back used by their edit tests.

#include "media_fixture.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace fenk_tagloom::testing {

inline std::string le(std::uint64_t v, int width)
{
    std::string out;
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

inline std::string bigEndian(std::uint64_t v, int width)
{
    std::string out;
    for (int i = width - 1; i >= 0; --i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

inline std::string syncsafeSize(std::uint32_t v)
{
    std::string out;
    for (int shift = 21; shift >= 0; shift -= 7)
        out.push_back(static_cast<char>((v >> shift) & 0x7F));
    return out;
}

// A v2.4 text frame in UTF-8.
inline std::string textFrame24(const std::string& id, const std::string& text)
{
    const std::string body = "\x03" + text;
    return id + syncsafeSize(static_cast<std::uint32_t>(body.size())) + std::string(2, '\0') + body;
}

inline std::string id3Tag(int version, const std::string& frames)
{
    return "ID3" + std::string(1, static_cast<char>(version)) + std::string(2, '\0') +
           syncsafeSize(static_cast<std::uint32_t>(frames.size())) + frames;
}

struct DsfHeader {
    std::uint32_t version = 1;
    std::uint32_t formatId = 0;
    std::uint32_t channelType = 1;
    std::uint32_t channels = 1;
    std::uint32_t rate = 2'822'400;
    std::uint32_t bits = 1;
    std::uint64_t samples = 32'768;
    std::uint32_t block = 4096;
    std::uint32_t reserved = 0;
};

// Header, data chunk of padded sample blocks (a pattern, so a moved byte
// shows), then `metadata`; the pointer and total size are filled in unless
// given.
inline std::string dsfFile(const DsfHeader& h, const std::string& metadata, std::int64_t pointer = -1,
                           std::int64_t total = -1, const std::string& between = "")
{
    const std::uint64_t blocks = (h.samples + 32'767) / 32'768;
    std::string samples;
    for (std::uint64_t i = 0; i < blocks * h.channels * 4096; ++i)
        samples.push_back(static_cast<char>((i * 7 + 3) & 0xFF));
    const std::uint64_t dataEnd = 92 + samples.size();
    const std::uint64_t length = dataEnd + between.size() + metadata.size();
    std::string out = "DSD " + le(28, 8) + le(total >= 0 ? std::uint64_t(total) : length, 8) +
                      le(pointer >= 0 ? std::uint64_t(pointer) : (metadata.empty() ? 0 : dataEnd + between.size()), 8);
    out += "fmt " + le(52, 8) + le(h.version, 4) + le(h.formatId, 4) + le(h.channelType, 4) + le(h.channels, 4) +
           le(h.rate, 4) + le(h.bits, 4) + le(h.samples, 8) + le(h.block, 4) + le(h.reserved, 4);
    out += "data" + le(12 + samples.size(), 8) + samples + between + metadata;
    return out;
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The title as mutagen reads it from `path` (`kind` "DSF" or "DSDIFF"), or a
// line starting with "ERROR".
inline std::string mutagenTitle(const std::string& python, const std::filesystem::path& path, const char* kind)
{
    const std::string module = std::string(kind) == "DSF" ? "mutagen.dsf" : "mutagen.dsdiff";
    const std::string script = "import sys\nfrom " + module + " import " + kind +
                               "\ntry:\n    f = " + kind +
                               "(sys.argv[1])\n    print(str(f.tags['TIT2']) if f.tags and 'TIT2' in f.tags "
                               "else 'NONE', end='')\nexcept Exception as e:\n    print('ERROR', e, end='')\n";
    return capture(python + " -c " + shellQuote(script) + " " + shellQuote(path.string()));
}

} // namespace fenk_tagloom::testing

namespace fenk_tagloom::testing {

// One DSDIFF chunk: id, 64-bit big-endian size, data, zero pad when odd.
inline std::string dffChunk(const std::string& id, const std::string& data)
{
    std::string out = id + bigEndian(data.size(), 8) + data;
    if (data.size() % 2)
        out.push_back('\0');
    return out;
}

inline std::string dffText(const std::string& id, const std::string& text)
{
    return dffChunk(id, bigEndian(text.size(), 4) + text);
}

inline std::string dffProp(std::uint32_t rate, std::uint32_t channels, const std::string& compression,
                           const std::string& extra = "")
{
    std::string chnl = bigEndian(channels, 2);
    for (std::uint32_t i = 0; i < channels; ++i)
    {
        chnl.push_back('C');
        chnl.push_back(static_cast<char>('0' + i % 10));
        chnl.append(2, ' ');
    }
    const std::string name = compression == "DSD " ? "not compressed" : "DST Encoded";
    std::string cmpr = compression + std::string(1, static_cast<char>(name.size())) + name;
    if (name.size() % 2 == 0)
        cmpr.push_back('\0');
    return dffChunk("PROP", "SND " + dffChunk("FS  ", bigEndian(rate, 4)) + dffChunk("CHNL", chnl) +
                                dffChunk("CMPR", cmpr) + extra);
}

inline std::string dffVersion()
{
    return dffChunk("FVER", std::string("\x01\x05\x00\x00", 4));
}

// Interleaved DSD bytes in a pattern, so a moved or changed byte shows.
inline std::string dsdSamples(std::size_t bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((i * 13 + 5) & 0xFF));
    return out;
}

inline std::string dffForm(const std::string& chunks, std::int64_t formSize = -1)
{
    return "FRM8" + bigEndian(formSize >= 0 ? std::uint64_t(formSize) : chunks.size() + 4, 8) + "DSD " + chunks;
}

// A plain stereo file: FVER, PROP, optional DIIN body, DSD data, `tail`.
inline std::string dffPlain(const std::string& diin = "", const std::string& tail = "",
                            const std::string& propExtra = "")
{
    return dffForm(dffVersion() + dffProp(2'822'400, 2, "DSD ", propExtra) +
                   (diin.empty() ? std::string() : dffChunk("DIIN", diin)) + dffChunk("DSD ", dsdSamples(64)) + tail);
}

} // namespace fenk_tagloom::testing
