// ID3v2 parsing over the shared sample MP3s, ours against TagLib in the same
// run. Only the files our strict parser accepts are timed, on both sides.

#include "id3.h"

#include <benchmark/benchmark.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tbytevectorstream.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Sample {
    std::string file;
    std::size_t tagBytes = 0;
};

const std::vector<Sample>& samples()
{
    static const std::vector<Sample> loaded = [] {
        std::vector<Sample> out;
        for (const char* folder : {"tag-samples-taglib", "tag-samples-mutagen"}) {
            const fs::path dir = fs::path(FENK_SOURCE_DIR "/../shared/testdata") / folder;
            if (!fs::is_directory(dir))
                continue;
            for (const auto& entry : fs::directory_iterator(dir)) {
                if (entry.path().extension() != ".mp3")
                    continue;
                std::ifstream in(entry.path(), std::ios::binary);
                Sample s{{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, 0};
                const auto extent = fenk_tagloom::tag_extent(s.file);
                if (!extent.ok() || extent.value == 0 || extent.value > s.file.size())
                    continue;
                s.tagBytes = static_cast<std::size_t>(extent.value);
                if (fenk_tagloom::parse(std::string_view(s.file).substr(0, s.tagBytes)).ok())
                    out.push_back(std::move(s));
            }
        }
        return out;
    }();
    return loaded;
}

void fenkTagloomParse(benchmark::State& state)
{
    const auto& files = samples();
    if (files.empty()) {
        state.SkipWithError("shared tag samples are absent");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& s : files) {
            auto tag = fenk_tagloom::parse(std::string_view(s.file).substr(0, s.tagBytes));
            benchmark::DoNotOptimize(tag.value.frames.data());
            bytes += s.tagBytes;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["files"] = static_cast<double>(files.size());
}

// TagLib reads the same tags from an in-memory stream, without audio
// properties; it also looks for ID3v1 and APE tags at the end of the file.
void taglibParse(benchmark::State& state)
{
    const auto& files = samples();
    if (files.empty()) {
        state.SkipWithError("shared tag samples are absent");
        return;
    }
    std::vector<TagLib::ByteVector> buffers;
    for (const auto& s : files)
        buffers.emplace_back(s.file.data(), static_cast<unsigned int>(s.file.size()));
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            TagLib::ByteVectorStream stream(buffers[i]);
            TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
            const TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
            benchmark::DoNotOptimize(tag ? tag->frameList().size() : 0u);
            bytes += files[i].tagBytes;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["files"] = static_cast<double>(files.size());
}

} // namespace

BENCHMARK(fenkTagloomParse)->Name("id3v2_parse/fenk_tagloom");
BENCHMARK(taglibParse)->Name("id3v2_parse/taglib");
