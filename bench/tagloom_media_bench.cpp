// Inspecting every shared tag sample through the media entry, against TagLib
// reading the same bytes from memory (content detection, tags and their
// property map, no audio properties) in the same run.

#include "media.h"

#include <benchmark/benchmark.h>
#include <fileref.h>
#include <tbytevectorstream.h>
#include <tpropertymap.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string>& samples()
{
    static const std::vector<std::string> loaded = [] {
        std::vector<std::string> out;
        const fs::path root = fs::path(FENK_SOURCE_DIR "/../shared/testdata");
        for (const char* folder : {"tag-samples-taglib", "tag-samples-mutagen"}) {
            const fs::path dir = root / folder;
            if (!fs::is_directory(dir))
                continue;
            for (const auto& entry : fs::directory_iterator(dir)) {
                if (!entry.is_regular_file() || entry.path().filename().string().rfind("COPYING", 0) == 0)
                    continue;
                std::ifstream in(entry.path(), std::ios::binary);
                out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        return out;
    }();
    return loaded;
}

struct Memory;
std::int64_t callback(void* user, int32_t op, uint64_t argument, unsigned char* buffer, size_t length);

struct Memory {
    const std::string* data = nullptr;
    std::uint64_t pos = 0;
};

std::int64_t callback(void* user, int32_t op, uint64_t argument, unsigned char* buffer, size_t length)
{
    auto& m = *static_cast<Memory*>(user);
    const std::string& d = *m.data;
    switch (op) {
    case 0: {
        const std::size_t n = m.pos >= d.size() ? 0 : std::min<std::size_t>(length, d.size() - m.pos);
        std::memcpy(buffer, d.data() + m.pos, n);
        m.pos += n;
        return static_cast<std::int64_t>(n);
    }
    case 2: {
        const std::int64_t base =
            length == 0 ? 0 : length == 1 ? static_cast<std::int64_t>(d.size()) : static_cast<std::int64_t>(m.pos);
        const std::int64_t target = base + static_cast<std::int64_t>(argument);
        if (length > 2 || target < 0)
            return -1;
        m.pos = static_cast<std::uint64_t>(target);
        return target;
    }
    case 3:
        return static_cast<std::int64_t>(d.size());
    }
    return -1;
}

void count(const char*, size_t length, const unsigned char*, size_t, void* user)
{
    *static_cast<std::size_t*>(user) += length;
}

void okay(const char* document, size_t length, const unsigned char*, size_t, void* user)
{
    *static_cast<bool*>(user) = std::string_view(document, length).rfind(R"({"ok":false,)", 0) != 0;
}

// The files the generic path reads (FLAC, Ogg, MPEG, AAC, WAV, AIFF), for a
// like-for-like comparison; the whole set also holds containers we refuse
// quickly and TagLib parses in full.
const std::vector<std::string>& readable()
{
    static const std::vector<std::string> kept = [] {
        std::vector<std::string> out;
        for (const auto& file : samples()) {
            Memory memory{&file, 0};
            bool ok = false;
            fenk_tagloom::media::fenk_tagloom_media(callback, &memory, nullptr, 0, okay, &ok);
            if (ok)
                out.push_back(file);
        }
        return out;
    }();
    return kept;
}

template <const std::vector<std::string>& (*Files)()>
void fenkTagloomMedia(benchmark::State& state)
{
    const auto& files = Files();
    if (files.empty()) {
        state.SkipWithError("shared tag samples are absent");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::size_t documents = 0;
        for (const auto& file : files) {
            Memory memory{&file, 0};
            fenk_tagloom::media::fenk_tagloom_media(callback, &memory, nullptr, 0, count, &documents);
            bytes += file.size();
        }
        benchmark::DoNotOptimize(documents);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["files"] = static_cast<double>(files.size());
}

template <const std::vector<std::string>& (*Files)()>
void taglibFileRef(benchmark::State& state)
{
    const auto& files = Files();
    if (files.empty()) {
        state.SkipWithError("shared tag samples are absent");
        return;
    }
    std::vector<TagLib::ByteVector> buffers;
    for (const auto& f : files)
        buffers.emplace_back(f.data(), static_cast<unsigned int>(f.size()));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::size_t properties = 0;
        for (std::size_t i = 0; i < buffers.size(); ++i) {
            TagLib::ByteVectorStream stream(buffers[i]);
            TagLib::FileRef ref(&stream, false);
            if (!ref.isNull() && ref.file())
                properties += ref.file()->properties().size();
            bytes += files[i].size();
        }
        benchmark::DoNotOptimize(properties);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["files"] = static_cast<double>(files.size());
}

} // namespace

BENCHMARK(fenkTagloomMedia<samples>)->Name("media_inspect_samples/fenk_tagloom");
BENCHMARK(taglibFileRef<samples>)->Name("media_inspect_samples/taglib");
BENCHMARK(fenkTagloomMedia<readable>)->Name("media_inspect_generic_readable/fenk_tagloom");
BENCHMARK(taglibFileRef<readable>)->Name("media_inspect_generic_readable/taglib");
