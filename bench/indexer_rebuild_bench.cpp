// The media indexer on a generated tree of 100,000 files, against `find`
// listing the same tree in the same run: a publishing `rebuild` run as the
// real program (the first meets an empty index root, the later ones an
// unchanged tree), the index build alone, and the latency of a typo search,
// both as a query on a loaded index and as the whole `search` command.

#include "build.h"
#include "index.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

// 10 top folders x 100 folders x 100 files: 40 MP3+CD+G pairs, 10 videos
// and 10 pictures, which have no media extension and are read to be judged.
constexpr int kTopFolders = 10;
constexpr int kFolders = 100;
constexpr int kPairs = 40;
constexpr int kVideos = 10;
constexpr int kPictures = 10;

constexpr std::array<const char*, 24> kWords{
    "love",  "night", "bohemian", "rhapsody", "dancing", "queen",  "river", "heart",
    "fire",  "rain",  "summer",   "dream",    "golden",  "yellow", "road",  "city",
    "angel", "blue",  "wild",     "home",     "baby",    "time",   "light", "forever",
};

void writeBytes(const fs::path& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot write " + path.string());
    }
    ::close(fd);
}

std::string title(int n)
{
    const auto word = [](int i) { return std::string(kWords[static_cast<std::size_t>(i) % kWords.size()]); };
    return word(n) + " " + word(n / 7 + 3) + " " + word(n / 131 + 11) + " " + std::to_string(n % 97);
}

class Tree {
public:
    Tree()
    {
        std::string pattern = (fs::temp_directory_path() / "fenk-indexer-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_base = fs::canonical(pattern);
        m_media = m_base / "media";
        const std::string mp3("\xFF\xFB\x90\x00", 4);
        std::string cdg(24, '\0');
        cdg[0] = 0x09;
        cdg[1] = 0x01;
        const std::string jpg("\xFF\xD8\xFF\xE0 picture", 12);
        int n = 0;
        for (int t = 0; t < kTopFolders; ++t) {
            for (int f = 0; f < kFolders; ++f) {
                const fs::path folder = m_media / ("Artist " + std::to_string(t)) / ("Album " + std::to_string(f));
                fs::create_directories(folder);
                for (int i = 0; i < kPairs; ++i, ++n) {
                    const std::string stem = "[SC] Singer " + std::to_string(n % 3000) + " - " + title(n);
                    writeBytes(folder / (stem + ".mp3"), mp3);
                    writeBytes(folder / (stem + ".cdg"), cdg);
                }
                for (int i = 0; i < kVideos; ++i, ++n) {
                    writeBytes(folder / ("Band " + std::to_string(n % 500) + " - " + title(n) + ".mp4"), "video");
                }
                for (int i = 0; i < kPictures; ++i) {
                    writeBytes(folder / ("cover " + std::to_string(i) + ".jpg"), jpg);
                }
            }
        }
    }
    ~Tree()
    {
        std::error_code error;
        fs::remove_all(m_base, error);
    }
    const fs::path& base() const { return m_base; }
    const fs::path& media() const { return m_media; }

private:
    fs::path m_base;
    fs::path m_media;
};

const Tree& tree()
{
    static const Tree instance;
    return instance;
}

std::string quoted(const fs::path& path) { return "'" + path.native() + "'"; }

double childCpuMs()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Runs `command` once per iteration; the processor time the children used
// is counted too, since on a busy machine the wall clock mostly measures
// waiting for a processor.
void runCommand(benchmark::State& state, const std::string& command)
{
    const double before = childCpuMs();
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(command.c_str());
            return;
        }
    }
    state.counters["childCpuMs"] =
        benchmark::Counter(childCpuMs() - before, benchmark::Counter::kAvgIterations);
}

void BM_FindListing(benchmark::State& state)
{
    runCommand(state, "find " + quoted(tree().media()) + " > /dev/null");
}

// The whole program, as the application starts it.
void BM_RebuildCommand(benchmark::State& state)
{
    runCommand(state, std::string(FENK_INDEXER_BINARY) + " rebuild --media-root " + quoted(tree().media()) +
                          " --out " + quoted(tree().base() / "index") + " > /dev/null 2>&1");
}

void BM_BuildIndex(benchmark::State& state)
{
    const fs::path out = tree().base() / "direct";
    for (auto _ : state) {
        auto built = fenk_indexer::build_index({tree().media().native()}, out.native());
        if (!built.ok()) {
            state.SkipWithError(built.error().message.c_str());
            return;
        }
        state.counters["tracks"] = static_cast<double>(built.value().tracks);
        state.counters["keys"] = static_cast<double>(built.value().keys);
        state.counters["scanMs"] = built.value().scanMs;
        state.counters["buildMs"] = built.value().buildMs;
    }
}

// Two typing slips in words of titles the tree holds.
constexpr const char* kQuery = "bohemain rhapsody";

void BM_SearchQuery(benchmark::State& state)
{
    auto index = fenk_indexer::load_index((tree().base() / "index").native());
    if (!index.ok()) {
        state.SkipWithError(index.error().message.c_str());
        return;
    }
    std::size_t found = 0;
    for (auto _ : state) {
        auto ordinals = index.value().fuzzy_ordinals(kQuery, 2);
        if (!ordinals.ok()) {
            state.SkipWithError(ordinals.error().message.c_str());
            return;
        }
        found = ordinals.value().size();
        benchmark::DoNotOptimize(ordinals.value().data());
    }
    state.counters["matches"] = static_cast<double>(found);
}

// Load and query together, as `search` does it on every call.
void BM_SearchCommand(benchmark::State& state)
{
    runCommand(state, std::string(FENK_INDEXER_BINARY) + " search --index " + quoted(tree().base() / "index") +
                          " --query '" + kQuery + "' > /dev/null 2>&1");
}

// Registration order is run order: the first rebuild meets an empty root.
BENCHMARK(BM_FindListing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RebuildCommand)->Name("BM_RebuildCommand/first")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RebuildCommand)->Name("BM_RebuildCommand/unchanged")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SearchQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_FindListing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
