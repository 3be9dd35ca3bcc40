#include "karaoke_provider.h"

#include "core/primitives/file_handles.h"

#include "fenk_plax_index.h"
#include "plax_internal.h"
#include "resource.h"

#include "id3.h"
#include "media.h"
#include "providers.h"
#include "utf8.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fenk_indexer::karaoke_provider {
namespace {

constexpr std::string_view kField = "KARAOKE_PROVIDER";
constexpr std::string_view kMp4Freeform = "----:com.apple.iTunes:KARAOKE_PROVIDER";
constexpr std::size_t kId3HeaderBytes = 10;
constexpr std::array<std::string_view, 5> kContainerExtensions = {"m4a", "mp4", "wav", "ogg", "flac"};
constexpr std::size_t kProviderBufferBytes = 4;

static_assert(kMp4Freeform.size() == 38);

using OpenFile = fenk::core::detail::UniqueFd;

// Reads exactly `size` bytes; false on a short read or an error.
bool readExactly(int fd, char* out, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

bool containerExtension(const std::string& path)
{
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension.size() < 2 || fenk_tagloom::utf8::findFault(extension)) {
        return false;
    }
    const std::string_view bare = std::string_view(extension).substr(1);
    for (const std::string_view known : kContainerExtensions) {
        if (equalsIgnoringAsciiCase(bare, known)) {
            return true;
        }
    }
    return false;
}

Outcome fromId3(int fd, const std::array<char, kId3HeaderBytes>& header)
{
    const auto extent = fenk_tagloom::tag_extent(std::string_view(header.data(), header.size()));
    if (!extent.ok() || extent.value < kId3HeaderBytes) {
        return Outcome{};
    }
    std::string bytes(static_cast<std::size_t>(extent.value), '\0');
    std::memcpy(bytes.data(), header.data(), header.size());
    if (!readExactly(fd, bytes.data() + kId3HeaderBytes, bytes.size() - kId3HeaderBytes)) {
        return Outcome{};
    }
    const auto tag = fenk_tagloom::parse(bytes);
    if (!tag.ok() || !fenk_tagloom::providers::has_record(tag.value)) {
        return Outcome{};
    }
    std::optional<std::string> code = fenk_tagloom::providers::from_tag(tag.value);
    if (!code) {
        return Outcome{Kind::Rejected, {}};
    }
    return Outcome{Kind::Code, std::move(*code)};
}

// The answer of the tag library's media adapter run in inspection mode over
// the open file through `io`, captured by `capture`: an inspection, which
// never writes.
std::optional<nlohmann::json> mediaAnswer(int fd)
{
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        return std::nullopt;
    }
    std::optional<nlohmann::json> answer;
    int descriptor = fd;
    fenk_tagloom::media::fenk_tagloom_media(&io, &descriptor, nullptr, 0, &capture, &answer);
    return answer;
}

enum class KeyRule { Exact, Mp4, Generic };

bool keyMatches(const nlohmann::json& entry, KeyRule rule)
{
    if (!entry.is_object()) {
        return false;
    }
    const auto key = entry.find("key");
    if (key == entry.end() || !key->is_string()) {
        return false;
    }
    const std::string& text = key->get_ref<const std::string&>();
    switch (rule) {
    case KeyRule::Exact: return text == kField;
    case KeyRule::Mp4: return text == kField || text == kMp4Freeform;
    case KeyRule::Generic: return equalsIgnoringAsciiCase(text, kField);
    }
    return false;
}

}  // namespace

Outcome from_answer(const std::optional<nlohmann::json>& answer)
{
    if (!answer || !answer->is_object()) {
        return Outcome{};
    }
    const auto ok = answer->find("ok");
    if (ok == answer->end() || !ok->is_boolean() || !ok->get<bool>()) {
        return Outcome{};
    }
    KeyRule rule = KeyRule::Generic;
    const auto style = answer->find("customNameStyle");
    if (style != answer->end() && style->is_string()) {
        const std::string& text = style->get_ref<const std::string&>();
        if (text == "id3" || text == "caf") {
            rule = KeyRule::Exact;
        } else if (text == "mp4") {
            rule = KeyRule::Mp4;
        }
    }
    const auto custom = answer->find("custom");
    if (custom == answer->end() || !custom->is_array() || custom->empty()) {
        return Outcome{};
    }
    std::size_t first = 0;
    while (first < custom->size() && !keyMatches((*custom)[first], rule)) {
        ++first;
    }
    if (first == custom->size()) {
        return Outcome{};
    }
    const nlohmann::json& entry = (*custom)[first];
    const auto values = entry.find("values");
    if (values == entry.end() || !values->is_array()) {
        return Outcome{};
    }
    if (values->size() != 1) {
        return Outcome{Kind::Rejected, {}};
    }
    const nlohmann::json& value = (*values)[0];
    std::optional<std::string> code;
    if (value.is_string()) {
        code = fenk_tagloom::providers::normalize(value.get_ref<const std::string&>());
    }
    if (!code) {
        return Outcome{Kind::Rejected, {}};
    }
    for (std::size_t i = first + 1; i < custom->size(); ++i) {
        if (keyMatches((*custom)[i], rule)) {
            return Outcome{Kind::Rejected, {}};
        }
    }
    return Outcome{Kind::Code, std::move(*code)};
}

Outcome read(const std::string& path)
{
    // Non-blocking, so a FIFO put where a media file was expected cannot
    // stall the scan: its first read fails instead.
    OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        return Outcome{};
    }
    std::array<char, kId3HeaderBytes> header{};
    if (!readExactly(file.get(), header.data(), header.size())) {
        return Outcome{};
    }
    if (std::string_view(header.data(), 3) == "ID3") {
        return fromId3(file.get(), header);
    }
    if (!containerExtension(path)) {
        return Outcome{};
    }
    return from_answer(mediaAnswer(file.get()));
}

std::int64_t io(void* user, std::int32_t operation, std::uint64_t offset, unsigned char* buffer,
                std::size_t length)
{
    if (user == nullptr) {
        return -1;
    }
    const int fd = *static_cast<const int*>(user);
    switch (operation) {
    case 0: {
        if (buffer == nullptr && length > 0) {
            return -1;
        }
        const std::size_t want = std::min<std::size_t>(length, SSIZE_MAX);
        while (true) {
            const ssize_t n = ::read(fd, buffer, want);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return n < 0 ? -1 : static_cast<std::int64_t>(n);
        }
    }
    case 2: {
        int whence = 0;
        if (length == 0) {
            if (offset > static_cast<std::uint64_t>(INT64_MAX)) {
                return -1;
            }
            whence = SEEK_SET;
        } else if (length == 1) {
            whence = SEEK_END;
        } else if (length == 2) {
            whence = SEEK_CUR;
        } else {
            return -1;
        }
        const off_t at = ::lseek(fd, static_cast<off_t>(static_cast<std::int64_t>(offset)), whence);
        return at < 0 ? -1 : static_cast<std::int64_t>(at);
    }
    case 3: {
        struct stat info;
        if (::fstat(fd, &info) != 0 || info.st_size < 0) {
            return -1;
        }
        return static_cast<std::int64_t>(info.st_size);
    }
    default: return -1;
    }
}

void capture(const char* result, std::size_t resultLength, const std::uint8_t*, std::size_t, void* user)
{
    auto* slot = static_cast<std::optional<nlohmann::json>*>(user);
    if (slot == nullptr) {
        return;
    }
    if (result == nullptr) {
        slot->reset();
        return;
    }
    nlohmann::json value = nlohmann::json::parse(result, result + resultLength, nullptr, false);
    if (value.is_discarded()) {
        slot->reset();
    } else {
        *slot = std::move(value);
    }
}

}  // namespace fenk_indexer::karaoke_provider

extern "C" int fenk_plax_read_provider(const char* path, char* buffer, size_t size)
{
    using namespace fenk_indexer;
    if (buffer == nullptr || size < karaoke_provider::kProviderBufferBytes) {
        return -1;
    }
    buffer[0] = '\0';
    try {
        // Admitting the path may note a size refusal in the thread's record,
        // which belongs to the index operations alone.
        const FenkPlaxIndexDiagnostic record = diagnostic();
        std::optional<std::string> admitted = cstr_to_path(path);
        diagnostic_set(record);
        if (!admitted) {
            return -1;
        }
        const karaoke_provider::Outcome outcome = karaoke_provider::read(*admitted);
        switch (outcome.kind) {
        case karaoke_provider::Kind::NoRecord: return 0;
        case karaoke_provider::Kind::Rejected: return -1;
        case karaoke_provider::Kind::Code:
            std::memcpy(buffer, outcome.code.data(), outcome.code.size());
            buffer[outcome.code.size()] = '\0';
            return 1;
        }
        return -1;
    } catch (...) {
        buffer[0] = '\0';
        return -1;
    }
}
