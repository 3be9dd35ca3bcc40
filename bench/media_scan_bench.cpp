// Scanning a generated media tree of 100,000 files against `find` listing the
// same tree in the same run: the first scan (songs built, every MP3+G sidecar
// created), a scan of the unchanged tree (sidecars current), the media
// index's song scan, and its fingerprint-only rescan.
//
// Gentle mode is switched off so the figures show the work itself; the
// pauses it adds are fixed (250 us per 512 entries and per 64 folders).

#include "core/media/media_library.h"
#include "core/media/media_tree_scan.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

// 10 top folders x 100 folders x 100 files: 25 MP3+CD+G pairs, 25 MP4
// videos and 25 pictures (which are sniffed, having no media extension).
constexpr int kTopFolders = 10;
constexpr int kFolders = 100;
constexpr int kPairs = 25;
constexpr int kVideos = 25;
constexpr int kPictures = 25;

void writeBytes(const fs::path& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot write " + path.string());
    }
    ::close(fd);
}

class Tree {
public:
    Tree()
    {
        std::string pattern = (fs::temp_directory_path() / "fenk-scan-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_root = fs::canonical(pattern);
        const std::string mp3("\xFF\xFB\x90\x00", 4);
        std::string cdg(24, '\0');
        cdg[0] = 0x09;
        cdg[1] = 0x01;
        const std::string jpg("\xFF\xD8\xFF\xE0 picture", 12);
        for (int t = 0; t < kTopFolders; ++t) {
            for (int f = 0; f < kFolders; ++f) {
                const fs::path folder = m_root / ("Artist " + std::to_string(t)) / ("Album " + std::to_string(f));
                fs::create_directories(folder);
                for (int i = 0; i < kPairs; ++i) {
                    const std::string stem = "SC" + std::to_string(t * 10000 + f * 100 + i) + " - Singer - Song " + std::to_string(i);
                    writeBytes(folder / (stem + ".mp3"), mp3);
                    writeBytes(folder / (stem + ".cdg"), cdg);
                }
                for (int i = 0; i < kVideos; ++i) {
                    writeBytes(folder / ("Band - Clip " + std::to_string(i) + ".mp4"), "video");
                }
                for (int i = 0; i < kPictures; ++i) {
                    writeBytes(folder / ("cover " + std::to_string(i) + ".jpg"), jpg);
                }
            }
        }
        ::setenv("FENK_MEDIA_INDEX_GENTLE", "0", 1);
    }
    ~Tree()
    {
        std::error_code error;
        fs::remove_all(m_root, error);
    }
    const fs::path& root() const { return m_root; }

private:
    fs::path m_root;
};

const Tree& tree()
{
    static const Tree instance;
    return instance;
}

void BM_FindListing(benchmark::State& state)
{
    const std::string command = "find '" + tree().root().string() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("find failed");
            return;
        }
    }
}

void BM_FolderScanFirst(benchmark::State& state)
{
    for (auto _ : state) {
        const auto songs = fenk::core::scanMediaFolder(tree().root());
        benchmark::DoNotOptimize(songs.data());
        state.counters["songs"] = static_cast<double>(songs.size());
    }
}

void BM_FolderScanUnchanged(benchmark::State& state)
{
    for (auto _ : state) {
        const auto songs = fenk::core::scanMediaFolder(tree().root());
        benchmark::DoNotOptimize(songs.data());
        state.counters["songs"] = static_cast<double>(songs.size());
    }
}

void BM_TreeScanWithSongs(benchmark::State& state)
{
    for (auto _ : state) {
        const auto indexed = fenk::core::detail::scanMediaTree(tree().root(), true, {});
        benchmark::DoNotOptimize(indexed.songs.data());
        state.counters["songs"] = static_cast<double>(indexed.songs.size());
        state.counters["folders"] = static_cast<double>(indexed.directories.size());
    }
}

void BM_TreeRescanFingerprints(benchmark::State& state)
{
    for (auto _ : state) {
        const auto indexed = fenk::core::detail::scanMediaTree(tree().root(), false, {});
        benchmark::DoNotOptimize(indexed.directories.data());
        state.counters["folders"] = static_cast<double>(indexed.directories.size());
    }
}

// Registration order is run order: the first scan must meet a tree without
// sidecars.
BENCHMARK(BM_FindListing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FolderScanFirst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FolderScanUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TreeScanWithSongs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TreeRescanFingerprints)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FindListing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
