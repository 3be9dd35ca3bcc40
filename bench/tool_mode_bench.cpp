// The tool mode's "data encode" and "data decode" of a 60 MiB JSON document,
// through the real program started as a child, against parsing and dumping
// the same file with nlohmann-json in this process. Each child's peak
// resident memory is reported as a multiple of its input size: the input is
// meant to be held once.
#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDocumentBytes = 60u << 20;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A catalogue-like document: an array of song records with text and numbers.
std::string generatedDocument()
{
    std::string json = "{\"songs\":[";
    for (int i = 0; json.size() < kDocumentBytes - 256; ++i) {
        if (i > 0)
            json += ',';
        json += "{\"artist\":\"Artist " + std::to_string(i % 5000) + "\",\"title\":\"Song title number "
            + std::to_string(i) + " with some words\",\"durationMs\":" + std::to_string(180000 + i % 60000)
            + ",\"path\":\"/media/karaoke/Artist " + std::to_string(i % 5000) + "/Song " + std::to_string(i)
            + ".kfn\",\"played\":" + (i % 3 == 0 ? "true" : "false") + "}";
    }
    json += "]}";
    return json;
}

struct Files {
    fs::path folder;
    fs::path json;
    fs::path gcf;
    fs::path out;
    std::size_t jsonBytes = 0;
    std::size_t gcfBytes = 0;
};

// Runs the program with stdout into `out`; the child's peak resident set in
// bytes, from wait4.
long long runProgram(const std::string& command, const fs::path& input, const fs::path& out)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = FENK_PROGRAM;
    std::string data = "data";
    std::string sub = command;
    std::string path = input.string();
    char* argv[] = {program.data(), data.data(), sub.data(), path.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0)
        throw std::runtime_error("cannot start the program");
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the program failed");
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

std::unique_ptr<Files> made;

const Files& files()
{
    if (!made) {
        auto f = std::make_unique<Files>();
        char name[] = "/tmp/fenk-tool-bench-XXXXXX";
        if (!mkdtemp(name))
            throw std::runtime_error("cannot make a folder");
        f->folder = name;
        f->json = f->folder / "document.json";
        f->gcf = f->folder / "document.gcf";
        f->out = f->folder / "out";
        const std::string document = generatedDocument();
        std::ofstream(f->json, std::ios::binary) << document;
        f->jsonBytes = document.size();
        runProgram("encode", f->json, f->gcf);
        f->gcfBytes = fs::file_size(f->gcf);
        made = std::move(f);
    }
    return *made;
}

void reportProgram(benchmark::State& state, const char* command, const fs::path& input, std::size_t inputBytes)
{
    long long peak = 0;
    for (auto _ : state)
        peak = std::max(peak, runProgram(command, input, files().out));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * inputBytes));
    state.counters["inputMiB"] = static_cast<double>(inputBytes) / (1 << 20);
    state.counters["peakRssPerInput"] = static_cast<double>(peak) / static_cast<double>(inputBytes);
}

void BM_ProgramEncode(benchmark::State& state)
{
    reportProgram(state, "encode", files().json, files().jsonBytes);
}

void BM_ProgramDecode(benchmark::State& state)
{
    reportProgram(state, "decode", files().gcf, files().gcfBytes);
}

// The reference: read the same file, parse and dump it compactly.
void BM_NlohmannParseDump(benchmark::State& state)
{
    const fs::path path = files().json;
    for (auto _ : state) {
        const std::string text = readFile(path);
        const std::string dumped = nlohmann::ordered_json::parse(text).dump();
        benchmark::DoNotOptimize(dumped.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files().jsonBytes));
}

BENCHMARK(BM_ProgramEncode)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ProgramDecode)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_NlohmannParseDump)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (made)
        fs::remove_all(made->folder);
    return 0;
}
