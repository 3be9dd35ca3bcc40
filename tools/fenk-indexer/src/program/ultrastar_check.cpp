#include "ultrastar_check.h"

#include "resource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

namespace fenk_indexer::ultrastar {
namespace {

namespace fs = std::filesystem;

// A song text is a few kilobytes; the cap keeps a hostile file from costing
// more than one small buffer.
constexpr std::size_t kTextBytes = 262144;
constexpr std::size_t kLineBytes = 8192;
constexpr double kBpmLimit = 100000;
// Every time of a song lies within one day.
constexpr double kTimeLimitMs = 86400000;
constexpr std::int64_t kBeatLimit = 10000000;
constexpr std::uint64_t kNoteLimit = 16384;
constexpr std::uint64_t kSentenceLimit = 4096;
constexpr std::uint64_t kAudioBytes = 268435456;
constexpr int kPlayers = 10;  // 0 before any player line, then P1 to P9

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLeadingBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

std::string upperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i]) {
            return false;
        }
    }
    return true;
}

std::vector<std::string_view> split(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find_first_of(separators, begin);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(begin));
            return parts;
        }
        parts.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
}

bool withinDay(double ms) { return std::isfinite(ms) && std::fabs(ms) <= kTimeLimitMs; }

using Headers = std::map<std::string, std::string, std::less<>>;

std::optional<std::string_view> header(const Headers& headers, std::string_view key)
{
    const auto found = headers.find(key);
    if (found == headers.end()) {
        return std::nullopt;
    }
    return std::string_view(found->second);
}

bool safeAudioName(std::string_view name)
{
    if (name.front() == '/' || name.front() == '\\' || name.find(':') != std::string_view::npos) {
        return false;
    }
    for (const std::string_view component : split(name, "/\\")) {
        if (component == "..") {
            return false;
        }
    }
    return true;
}

struct Timing {
    int version = 0;
    bool relative = false;
    double msPerBeat = 0;
    double gapMs = 0;
};

// The header checks, in the order they are made; nothing when one fails.
std::optional<Timing> checkHeaders(const Headers& headers, SongText& song)
{
    Timing timing;
    if (const auto version = header(headers, "VERSION")) {
        const std::vector<std::string_view> parts = split(*version, ".");
        if (parts.size() != 3) {
            return std::nullopt;
        }
        const auto major = integer(parts[0]);
        const auto minor = integer(parts[1]);
        const auto patch = integer(parts[2]);
        if (!major || !minor || !patch || (*major != 1 && *major != 2) || *minor < 0 || *patch < 0) {
            return std::nullopt;
        }
        timing.version = static_cast<int>(*major);
    }
    const auto title = header(headers, "TITLE");
    const auto artist = header(headers, "ARTIST");
    if (!title || !artist) {
        return std::nullopt;
    }
    auto audio = header(headers, "AUDIO");
    if (!audio) {
        if (timing.version == 2) {
            return std::nullopt;
        }
        audio = header(headers, "MP3");
        if (!audio) {
            return std::nullopt;
        }
    }
    if (!safeAudioName(*audio)) {
        return std::nullopt;
    }
    const bool comma = timing.version != 2;
    const auto bpmText = header(headers, "BPM");
    if (!bpmText) {
        return std::nullopt;
    }
    const auto bpm = real(*bpmText, comma, false);
    if (!bpm || !(*bpm > 0 && *bpm <= kBpmLimit)) {
        return std::nullopt;
    }
    timing.msPerBeat = 60000.0 / (timing.version == 2 ? *bpm : *bpm * 4);
    if (const auto gapText = header(headers, "GAP")) {
        const auto gap = real(*gapText, comma, timing.version == 0);
        if (!gap || !withinDay(*gap)) {
            return std::nullopt;
        }
        timing.gapMs = *gap;
    }
    std::int64_t startMs = 0;
    if (const auto startText = header(headers, "START")) {
        const auto start = real(*startText, comma, false);
        if (!start) {
            return std::nullopt;
        }
        const double scaled = *start * (timing.version == 2 ? 1 : 1000);
        if (!std::isfinite(scaled) || scaled > kTimeLimitMs) {
            return std::nullopt;
        }
        startMs = std::llround(scaled);
        if (startMs < 0) {
            return std::nullopt;
        }
    }
    if (const auto endText = header(headers, "END")) {
        const auto end = real(*endText, comma, false);
        if (!end || !std::isfinite(*end) || *end > kTimeLimitMs || std::llround(*end) <= startMs) {
            return std::nullopt;
        }
    }
    if (const auto relative = header(headers, "RELATIVE")) {
        if (timing.version != 0) {
            return std::nullopt;
        }
        if (equalsIgnoringAsciiCase(*relative, "yes")) {
            timing.relative = true;
        } else if (!equalsIgnoringAsciiCase(*relative, "no")) {
            return std::nullopt;
        }
    }
    song.title = std::string(*title);
    song.artist = std::string(*artist);
    song.audioName = std::string(*audio);
    return timing;
}

struct Player {
    bool openSentence = false;
    std::int64_t lastNoteStartMs = 0;
    std::int64_t beatOffset = 0;
};

struct Body {
    const Headers& headers;
    const Timing& timing;
    std::array<Player, kPlayers> players{};
    int current = 0;
    std::uint64_t notes = 0;
    std::uint64_t closedSentences = 0;
};

bool playerLine(Body& body, std::string_view trimmed)
{
    const auto number = integer(trimmed.substr(1, 1));
    if (!number || *number < 1 || *number > 9) {
        return false;
    }
    if (body.timing.version != 0) {
        const auto name = header(body.headers, std::string("P") + trimmed[1]);
        if (!name) {
            return false;
        }
    }
    body.current = static_cast<int>(*number);
    return true;
}

bool lineBreak(Body& body, std::string_view rest)
{
    Player& player = body.players[static_cast<std::size_t>(body.current)];
    if (!trim(rest).empty() && !beat(rest)) {
        return false;
    }
    if (body.timing.relative) {
        const auto shift = beat(rest);
        if (!shift) {
            return false;
        }
        player.beatOffset += *shift;
    }
    if (!trim(rest).empty()) {
        return false;
    }
    body.closedSentences += player.openSentence ? 1 : 0;
    player.openSentence = false;
    return true;
}

bool note(Body& body, char type, std::string_view rest)
{
    if (body.timing.version != 2 && type != ':' && type != '*' && type != 'F' && type != 'R' && type != 'G') {
        return false;
    }
    const auto start = beat(rest);
    if (!start) {
        return false;
    }
    const auto duration = beat(rest);
    if (!duration) {
        return false;
    }
    if (!beat(rest)) {  // the pitch: only its form matters here
        return false;
    }
    Player& player = body.players[static_cast<std::size_t>(body.current)];
    const std::int64_t effective = *start + player.beatOffset;
    if (*duration < 1 || (body.timing.version != 0 && effective < 0)) {
        return false;
    }
    if (rest.size() < 2 || !isBlank(rest.front())) {
        return false;
    }
    const double startMs = static_cast<double>(effective) * body.timing.msPerBeat + body.timing.gapMs;
    const double endMs = static_cast<double>(effective + *duration) * body.timing.msPerBeat + body.timing.gapMs;
    if (!withinDay(startMs) || !withinDay(endMs)) {
        return false;
    }
    const std::int64_t noteStart = std::llround(startMs);
    if (noteStart >= std::llround(endMs)) {
        return false;
    }
    if (player.openSentence && noteStart < player.lastNoteStartMs) {
        return false;
    }
    player.openSentence = true;
    player.lastNoteStartMs = noteStart;
    return ++body.notes <= kNoteLimit;
}

bool readBody(Body& body, const std::vector<std::string_view>& lines, std::size_t first)
{
    for (std::size_t i = first; i < lines.size(); ++i) {
        const std::string_view trimmed = trim(lines[i]);
        if (trimmed.empty()) {
            continue;
        }
        if (trimmed == "E") {
            break;
        }
        const std::string_view line = trimLeadingBlanks(lines[i]);
        bool accepted = false;
        if (line.front() == 'P' && trimmed.size() == 2) {
            accepted = playerLine(body, trimmed);
        } else if (static_cast<unsigned char>(line.front()) >= 0x80 || line.front() == 'B') {
            // A type must be one byte; a tempo change needs timing this check does not keep.
            accepted = false;
        } else if (line.front() == '-') {
            accepted = lineBreak(body, line.substr(1));
        } else {
            accepted = note(body, line.front(), line.substr(1));
        }
        if (!accepted) {
            return false;
        }
    }
    std::uint64_t sentences = body.closedSentences;
    for (const Player& player : body.players) {
        sentences += player.openSentence ? 1 : 0;
    }
    return body.notes > 0 && sentences <= kSentenceLimit;
}

std::optional<std::string> readText(const std::string& path)
{
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISREG(link.st_mode) ||
        static_cast<std::uint64_t>(link.st_size) > kTextBytes) {
        return std::nullopt;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    // One byte past the cap, so a file that grew since the status is seen.
    std::string text(kTextBytes + 1, '\0');
    std::size_t got = 0;
    bool failed = false;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (failed || got > kTextBytes) {
        return std::nullopt;
    }
    text.resize(got);
    return text;
}

bool isLink(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) != 0 || S_ISLNK(status.st_mode);
}

bool insideFolder(const fs::path& folder, const fs::path& path)
{
    auto p = path.begin();
    for (const fs::path& part : folder) {
        if (p == path.end() || part != *p) {
            return false;
        }
        ++p;
    }
    return true;
}

std::optional<std::string> checkedAudio(const std::string& textPath, std::string_view audioName)
{
    std::error_code ec;
    fs::path folder = fs::path(textPath).parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    const fs::path canonicalFolder = fs::canonical(folder, ec);
    if (ec) {
        return std::nullopt;
    }
    // Every step is looked at without following it, so no link anywhere on
    // the way, the file included, can lead the audio out of the folder.
    std::string walked = canonicalFolder.native();
    for (const std::string_view component : split(audioName, "/\\")) {
        walked += '/';
        walked += component;
        if (isLink(walked)) {
            return std::nullopt;
        }
    }
    const fs::path audio = fs::canonical(walked, ec);
    if (ec) {
        return std::nullopt;
    }
    struct stat status {};
    if (::stat(audio.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 1 ||
        static_cast<std::uint64_t>(status.st_size) > kAudioBytes || !insideFolder(canonicalFolder, audio)) {
        return std::nullopt;
    }
    const std::string extension = upperAscii(audio.extension().native());
    if (extension != ".MP3" && extension != ".WAV" && extension != ".OGG" && extension != ".M4A" &&
        extension != ".FLAC" && extension != ".OPUS") {
        return std::nullopt;
    }
    const int fd = ::open(audio.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    ::close(fd);
    return audio.native();
}

}  // namespace

std::string_view trim(std::string_view text)
{
    const char* edges = " \t\r\n";
    const std::size_t first = text.find_first_not_of(edges);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(edges) - first + 1);
}

std::optional<std::int64_t> integer(std::string_view text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> beat(std::string_view& cursor)
{
    const std::string_view rest = trimLeadingBlanks(cursor);
    const std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
    const auto value = integer(rest.substr(0, end));
    if (!value || *value < -kBeatLimit || *value > kBeatLimit) {
        return std::nullopt;
    }
    cursor = rest.substr(end);
    return value;
}

std::optional<double> real(std::string_view text, bool comma, bool sign)
{
    if (text.empty()) {
        return std::nullopt;
    }
    std::string number(text);
    for (char& c : number) {
        if (comma && c == ',') {
            c = '.';
        }
        if (!((c >= '0' && c <= '9') || c == '.' || (sign && c == '-'))) {
            return std::nullopt;
        }
    }
    double value = 0;
    const char* end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<SongText> parse(std::string_view text)
{
    if (text.size() > kTextBytes || text.find('\0') != std::string_view::npos || !utf8Check(text).ok) {
        return std::nullopt;
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    // Every carriage return and every line feed ends a line, so a CR LF pair
    // leaves an empty line between; empty lines mean nothing here.
    const std::vector<std::string_view> lines = split(text, "\r\n");
    for (const std::string_view line : lines) {
        if (line.size() > kLineBytes) {
            return std::nullopt;
        }
    }
    Headers headers;
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        const std::string_view line = trim(lines[i]);
        if (line.empty()) {
            continue;
        }
        if (line.front() != '#') {
            break;
        }
        const std::string_view entry = line.substr(1);
        const std::size_t colon = entry.find(':');
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        std::string key = upperAscii(trim(entry.substr(0, colon)));
        const std::string_view value = trim(entry.substr(colon + 1));
        if (key.empty()) {
            return std::nullopt;
        }
        if (value.empty()) {
            continue;
        }
        if (!headers.emplace(std::move(key), std::string(value)).second) {
            return std::nullopt;
        }
    }
    SongText song;
    const std::optional<Timing> timing = checkHeaders(headers, song);
    if (!timing) {
        return std::nullopt;
    }
    Body body{headers, *timing};
    if (!readBody(body, lines, i)) {
        return std::nullopt;
    }
    return song;
}

std::optional<Song> inspect(const std::string& path)
{
    const std::optional<std::string> text = readText(path);
    if (!text) {
        return std::nullopt;
    }
    std::optional<SongText> song = parse(*text);
    if (!song) {
        return std::nullopt;
    }
    std::optional<std::string> audio = checkedAudio(path, song->audioName);
    if (!audio) {
        return std::nullopt;
    }
    return Song{std::move(song->title), std::move(song->artist), std::move(*audio)};
}

}  // namespace fenk_indexer::ultrastar
