#include "cli.h"

#include "build.h"
#include "data_tool.h"
#include "index.h"
#include "output.h"
#include "publication.h"
#include "resource.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

namespace fenk_indexer {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void writeOut(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void writeErr(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// A failed subcommand: the message quoted with its specials escaped.
int failed(const std::string& message)
{
    std::string quoted;
    for (const char c : message) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (c == '\r') {
            quoted += "\\r";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(c));
            quoted += buffer;
        } else {
            quoted += c;
        }
    }
    writeErr("Error: \"" + quoted + "\"\n");
    return 1;
}

Result<std::string> generationName()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    if (since.count() < 0) {
        return failure("system clock is before the Unix epoch");
    }
    return std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

Result<BuildOutput> publishingSweep(const std::vector<std::string>& roots, const std::string& out)
{
    auto lease = publication::WriterLease::acquire(out);
    if (!lease.ok()) {
        return lease.error();
    }
    auto name = generationName();
    if (!name.ok()) {
        return name.error();
    }
    auto staging = lease.value().staging(name.value());
    if (!staging.ok()) {
        return staging.error();
    }
    std::error_code ignored;
    auto built = build_index(roots, staging.value());
    if (!built.ok()) {
        fs::remove_all(staging.value(), ignored);
        return built.error();
    }
    const std::uint64_t n = built.value().tracks;
    report_progress(95, n, n, "Replacing saved library cache");
    auto published = lease.value().publish(staging.value(), name.value());
    if (!published.ok()) {
        fs::remove_all(staging.value(), ignored);
        return published.error();
    }
    report_progress(97, n, n, "Removing previous cache files");
    if (!lease.value().prune().ok()) {
        writeErr("fenk-indexer: published cache; obsolete-cache cleanup deferred\n");
    }
    return built;
}

// One sweep with its report; the lease is given back before either line.
bool sweepAndReport(const std::vector<std::string>& roots, const std::string& out, std::string& message)
{
    auto result = publishingSweep(roots, out);
    if (!result.ok()) {
        writeOut("FAILED\n");
        message = result.error().message;
        writeErr("fenk-indexer: index sweep failed: " + message + "\n");
        return false;
    }
    const BuildOutput& b = result.value();
    writeOut("UPDATED\ttracks=" + std::to_string(b.tracks) + "\tkeys=" + std::to_string(b.keys) +
             "\tindexBytes=" + std::to_string(b.indexBytes) + "\tscanMs=" + fixed(b.scanMs, 3) +
             "\tbuildMs=" + fixed(b.buildMs, 3) + "\n");
    writeErr("fenk-indexer: published " + std::to_string(b.tracks) + " tracks, " + std::to_string(b.keys) + " keys, " +
             std::to_string(b.indexBytes) + " bytes in " + fixed(b.scanMs + b.buildMs, 3) + " ms\n");
    if (b.skippedNames > 0) {
        writeErr("fenk-indexer: skipped " + std::to_string(b.skippedNames) +
                 " file or folder names that are not valid UTF-8\n");
    }
    return true;
}

int rebuild(const std::vector<std::string>& args)
{
    const auto out = arg_value(args, "--out");
    if (!out) {
        return failed("--out is required");
    }
    REPORT_PROGRESS = true;
    std::string message;
    if (!sweepAndReport(arg_values(args, "--media-root"), *out, message)) {
        return failed(message);
    }
    return 0;
}

int watch(const std::vector<std::string>& args)
{
    const auto out = arg_value(args, "--out");
    if (!out) {
        return failed("--out is required");
    }
    std::uint64_t interval = parse_unsigned(arg_value(args, "--interval-seconds"), UINT64_MAX, 300);
    interval = std::max<std::uint64_t>(interval, 1);
    REPORT_PROGRESS = true;
    const std::vector<std::string> roots = arg_values(args, "--media-root");
    for (;;) {
        const Clock::time_point start = Clock::now();
        std::string message;
        sweepAndReport(roots, *out, message);
        const auto wanted = std::chrono::duration<double>(static_cast<double>(interval));
        const auto spent = Clock::now() - start;
        if (spent < wanted) {
            std::this_thread::sleep_for(wanted - spent);
        }
    }
}

int build(const std::vector<std::string>& args)
{
    const auto out = arg_value(args, "--out");
    if (!out) {
        return failed("--out is required");
    }
    auto lease = publication::WriterLease::acquire(*out);
    if (!lease.ok()) {
        return failed(lease.error().message);
    }
    auto built = build_index(arg_values(args, "--media-root"), *out);
    if (!built.ok()) {
        return failed(built.error().message);
    }
    const BuildOutput& b = built.value();
    writeOut("{\"name\":\"fenk_indexer_build\",\"tracks\":" + std::to_string(b.tracks) +
             ",\"keys\":" + std::to_string(b.keys) + ",\"indexBytes\":" + std::to_string(b.indexBytes) +
             ",\"scanMs\":" + fixed(b.scanMs, 6) + ",\"buildMs\":" + fixed(b.buildMs, 6) + ",\"ok\":true}\n");
    return 0;
}

int pruneCache(const std::vector<std::string>& args)
{
    const auto out = arg_value(args, "--out");
    if (!out) {
        return failed("--out is required");
    }
    if (auto pruned = publication::prune(*out); !pruned.ok()) {
        return failed(pruned.error().message);
    }
    writeOut("Current media cache retained; obsolete generations removed\n");
    return 0;
}

int search(const std::vector<std::string>& args)
{
    const auto indexPath = arg_value(args, "--index");
    if (!indexPath) {
        return failed("--index is required");
    }
    const auto query = arg_value(args, "--query");
    if (!query) {
        return failed("--query is required");
    }
    const auto distance = static_cast<std::uint32_t>(parse_unsigned(arg_value(args, "--distance"), UINT32_MAX, 2));
    if (query->size() > kQueryBytes) {
        return failed(resource::bound_error().message);
    }
    const Clock::time_point loadStart = Clock::now();
    auto index = load_index(*indexPath);
    if (!index.ok()) {
        return failed(index.error().message);
    }
    const double loadMs = millisSince(loadStart);
    const std::string shown = normalized_query(*query);
    const Clock::time_point searchStart = Clock::now();
    auto found = index.value().fuzzy_ordinals(*query, distance);
    if (!found.ok()) {
        return failed(found.error().message);
    }
    std::vector<std::uint32_t> ordinals = std::move(found.value());
    std::sort(ordinals.begin(), ordinals.end());
    ordinals.erase(std::unique(ordinals.begin(), ordinals.end()), ordinals.end());
    const double searchMs = millisSince(searchStart);
    const std::vector<Track>& tracks = index.value().tracks;
    std::string doc = "{\n  \"name\": \"fenk_indexer_search\",\n  \"query\": \"" + json_escape(shown) +
                      "\",\n  \"distance\": " + std::to_string(distance) + ",\n  \"loadMs\": " + fixed(loadMs, 6) +
                      ",\n  \"searchMs\": " + fixed(searchMs, 6) + ",\n  \"matches\": " +
                      std::to_string(ordinals.size()) + ",\n  \"results\": [\n";
    const std::size_t shownCount = std::min<std::size_t>(ordinals.size(), 25);
    for (std::size_t i = 0; i < shownCount; ++i) {
        const std::uint32_t ordinal = ordinals[i];
        const std::string label = ordinal < tracks.size()
                                      ? tracks[ordinal].artist + " - " + tracks[ordinal].title
                                      : "track #" + std::to_string(ordinal);
        doc += "    {\"ordinal\": " + std::to_string(ordinal) + ", \"label\": \"" + json_escape(label) + "\"}" +
               (i + 1 < shownCount ? ",\n" : "\n");
    }
    doc += "  ],\n  \"ok\": true\n}\n";
    writeOut(doc);
    return 0;
}

struct BenchQuery {
    std::string_view name;
    std::string_view query;
    std::uint32_t distance;
};

int bench(const std::vector<std::string>& args)
{
    const auto root = arg_value(args, "--media-root");
    if (!root) {
        return failed("--media-root is required");
    }
    auto name = generationName();
    if (!name.ok()) {
        return failed(name.error().message);
    }
    const fs::path dir = fs::temp_directory_path() / ("fenk-indexer-bench-" + name.value());
    auto built = build_index({*root}, dir.native());
    if (!built.ok()) {
        return failed(built.error().message);
    }
    auto index = load_index(dir.native());
    if (!index.ok()) {
        return failed(index.error().message);
    }
    const BuildOutput& b = built.value();
    std::string doc = "{\n  \"name\": \"fenk_indexer_bench\",\n  \"tracks\": " + std::to_string(b.tracks) +
                      ",\n  \"keys\": " + std::to_string(b.keys) + ",\n  \"indexBytes\": " +
                      std::to_string(b.indexBytes) + ",\n  \"scanMs\": " + fixed(b.scanMs, 6) +
                      ",\n  \"buildMs\": " + fixed(b.buildMs, 6) + ",\n  \"queries\": [\n";
    static constexpr BenchQuery kQueries[] = {
        {"typo", "bohemian rapsody", 2},
        {"reordered", "rhapsody queen", 1},
        {"prefix", "catalog artist 42 venue standard 4242", 1},
        {"title_artist", "venue standard 4242 catalog artist 42", 1},
        {"miss", "zzzz nonexistent karaoke", 2},
    };
    for (std::size_t i = 0; i < std::size(kQueries); ++i) {
        const BenchQuery& q = kQueries[i];
        const std::string normalized = normalize(q.query);
        const Clock::time_point prefixStart = Clock::now();
        auto prefix = index.value().key_matches(normalized, 0, true);
        const double prefixMs = millisSince(prefixStart);
        if (!prefix.ok()) {
            return failed(prefix.error().message);
        }
        const Clock::time_point fuzzyStart = Clock::now();
        auto fuzzy = index.value().key_matches(normalized, q.distance, false);
        const double fuzzyMs = millisSince(fuzzyStart);
        if (!fuzzy.ok()) {
            return failed(fuzzy.error().message);
        }
        doc += "    {\"name\": \"" + std::string(q.name) + "\", \"query\": \"" + json_escape(normalized) +
               "\", \"distance\": " + std::to_string(q.distance) + ", \"prefixMatches\": " +
               std::to_string(prefix.value()) + ", \"fuzzyMatches\": " + std::to_string(fuzzy.value()) +
               ", \"prefixMs\": " + fixed(prefixMs, 6) + ", \"fuzzyMs\": " + fixed(fuzzyMs, 6) + "}" +
               (i + 1 < std::size(kQueries) ? ",\n" : "\n");
    }
    doc += "  ],\n  \"ok\": true\n}\n";
    writeOut(doc);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}

}  // namespace

std::optional<std::string> arg_value(const std::vector<std::string>& args, std::string_view name)
{
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == name) {
            return args[i + 1];
        }
    }
    return std::nullopt;
}

std::vector<std::string> arg_values(const std::vector<std::string>& args, std::string_view name)
{
    std::vector<std::string> values;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == name) {
            values.push_back(args[i + 1]);
        }
    }
    return values;
}

std::uint64_t parse_unsigned(const std::optional<std::string>& text, std::uint64_t max, std::uint64_t fallback)
{
    if (!text) {
        return fallback;
    }
    std::string_view digits = *text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        return fallback;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return fallback;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (max - digit) / 10) {
            return fallback;
        }
        value = value * 10 + digit;
    }
    return value;
}

int run(const std::vector<std::string>& args)
{
    const data_tool::Outcome data =
        data_tool::run_for(std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()),
                           "fenk-indexer", "0.1.0");
    if (data.handled) {
        return data.status;
    }
    const std::string command = args.size() > 1 ? args[1] : std::string();
    if (command == "rebuild") {
        return rebuild(args);
    }
    if (command == "watch") {
        return watch(args);
    }
    if (command == "build") {
        return build(args);
    }
    if (command == "prune-cache") {
        return pruneCache(args);
    }
    if (command == "search") {
        return search(args);
    }
    if (command == "bench") {
        return bench(args);
    }
    writeErr(std::string(kUsage));
    return 2;
}

}  // namespace fenk_indexer
