// Time stamp readers shared by the LRC and subtitle grammars, the character
// reference decoder, and their flat entry points.

#include "core/lyrics/lyrics_kernel_internal.h"
#include "core/primitives/policy_kernel.h"
#include "core/primitives/stability_kernel.h"

#include <cstring>

namespace fenk_core_plax::media_batch {
namespace {

constexpr std::uint64_t kNpos = ~std::uint64_t{0};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::uint64_t positionOrNpos(std::size_t position)
{
    return position == std::string_view::npos ? kNpos : position;
}

const std::uint8_t* bytes(std::string_view text)
{
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// Ranges [a, a+an) and [b, b+bn) share a byte; both already known not to wrap.
bool overlaps(const void* a, std::uint64_t an, const void* b, std::uint64_t bn)
{
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    return an != 0 && bn != 0 && x < y + bn && y < x + an;
}

bool wraps(const void* data, std::uint64_t length)
{
    return length > UINTPTR_MAX - reinterpret_cast<std::uintptr_t>(data);
}

} // namespace

std::int32_t number(std::string_view text, std::int64_t& out)
{
    FenkPlaxVerdict verdict{};
    std::int64_t value = 0;
    fenk_core_parse_signed(&verdict, bytes(text), text.size(), &value);
    if (verdict.reason != 0) {
        return kTimeNumber;
    }
    out = value;
    return kTimeOk;
}

std::int32_t lyric_time(std::string_view text, std::int64_t& out)
{
    if (fenk_core_policy_LyricTimestampLead(bytes(text), text.size())) {
        return kTimeStamp;
    }
    const std::size_t colon = text.find(':', 1);
    if (fenk_core_policy_LyricTimestampColon(positionOrNpos(colon))) {
        return kTimeStamp;
    }
    std::int64_t minutes = 0;
    if (number(text.substr(0, colon), minutes) != kTimeOk) {
        return kTimeNumber;
    }
    if (colon + 1 >= text.size() || !isDigit(text[colon + 1])) {
        return kTimeSeconds;
    }
    const std::size_t dot = text.find('.', colon + 2);
    const std::string_view secondsText =
        text.substr(colon + 1, dot == std::string_view::npos ? std::string_view::npos : dot - colon - 1);
    std::int64_t seconds = 0;
    if (number(secondsText, seconds) != kTimeOk) {
        return kTimeNumber;
    }
    // Both fields start with a digit, so neither is negative here.
    if (fenk_core_policy_LyricClockBounds(static_cast<std::uint64_t>(minutes),
                                          static_cast<std::uint64_t>(seconds))) {
        return kTimeLimits;
    }
    std::int64_t time = minutes * 60000 + seconds * 1000;
    if (dot != std::string_view::npos) {
        const std::string_view fraction = text.substr(dot + 1);
        if (fenk_core_policy_LyricFractionWidth(fraction.size())) {
            return kTimeFraction;
        }
        std::int64_t value = 0;
        if (number(fraction, value) != kTimeOk) {
            return kTimeNumber;
        }
        if (fenk_core_policy_LyricFractionSign(static_cast<std::uint8_t>(fraction[0]),
                                               static_cast<std::uint64_t>(value))) {
            return kTimeNegativeFraction;
        }
        static const std::int64_t kScale[] = {0, 100, 10, 1};
        time += value * kScale[fraction.size()];
    }
    out = time;
    return kTimeOk;
}

std::int32_t subtitle_time(std::string_view text, bool webvtt, std::int64_t& out)
{
    const std::size_t colon = text.find(':');
    if (fenk_core_policy_SubtitleColon(positionOrNpos(colon))) {
        return kSubtitleTime;
    }
    const bool hasHours = text.find(':', colon + 1) != std::string_view::npos;
    std::int64_t hours = 0;
    std::string_view clock = text;
    if (hasHours) {
        const std::string_view hourText = text.substr(0, colon);
        if (fenk_core_policy_SubtitleHourDigits(bytes(hourText), hourText.size())) {
            return kSubtitleHours;
        }
        if (number(hourText, hours) != kTimeOk) {
            return kTimeNumber;
        }
        if (fenk_core_policy_SubtitleHourBounds(static_cast<std::uint64_t>(hours))) {
            return kSubtitleHoursLimit;
        }
        clock = text.substr(colon + 1);
        if (clock.size() != 9) {
            return kSubtitleGeometry;
        }
    } else if (fenk_core_policy_SrtRequiresHours(webvtt ? 1 : 0)) {
        return kSrtHours;
    }
    if (fenk_core_policy_SubtitleTimeGeometry(bytes(clock), clock.size(), webvtt ? 1 : 0)) {
        return kSubtitleGeometry;
    }
    const auto two = [&](std::size_t at) { return (clock[at] - '0') * 10 + (clock[at + 1] - '0'); };
    const std::int64_t minutes = two(0);
    const std::int64_t seconds = two(3);
    const std::int64_t millis = (clock[6] - '0') * 100 + two(7);
    if (fenk_core_policy_SubtitleClockBounds(static_cast<std::uint64_t>(minutes),
                                             static_cast<std::uint64_t>(seconds))) {
        return kSubtitleClock;
    }
    out = hours * 3600000 + minutes * 60000 + seconds * 1000 + millis;
    return kTimeOk;
}

const char* timestampText(std::int32_t code)
{
    static const char* const kTexts[] = {
        "Invalid lyric number",
        "Invalid lyric timestamp",
        "Invalid lyric seconds",
        "Lyric time outside limits",
        "Invalid lyric time fraction",
        "Negative lyric time fraction",
        "Invalid subtitle time",
        "Invalid subtitle hours",
        "Subtitle hours outside limit",
        "SRT requires hours",
        "Invalid subtitle time geometry",
        "Invalid subtitle minute/second",
        "Plax media timestamp rejected byte range",
    };
    if (code < 1 || code > kTimeRange) {
        return kTexts[kTimeRange - 1];
    }
    return kTexts[code - 1];
}

} // namespace fenk_core_plax::media_batch

namespace fenk_core_plax::lyrics {
namespace {

// Calls emit(piece) for each decoded piece in order; shared by the owned and
// the caller-buffer forms so they cannot disagree.
template <typename Emit>
void decodeReferences(std::string_view text, Emit&& emit)
{
    struct Reference {
        std::string_view name;
        std::string_view replacement;
    };
    static constexpr Reference kReferences[] = {
        {"&amp;", "&"},  {"&lt;", "<"},             {"&gt;", ">"},
        {"&nbsp;", " "}, {"&lrm;", "\xE2\x80\x8E"}, {"&rlm;", "\xE2\x80\x8F"},
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            emit(text.substr(i));
            return;
        }
        emit(text.substr(i, amp - i));
        i = amp;
        bool matched = false;
        for (const Reference& reference : kReferences) {
            if (text.substr(i, reference.name.size()) == reference.name) {
                emit(reference.replacement);
                i += reference.name.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            emit(text.substr(i, 1));
            ++i;
        }
    }
}

} // namespace

std::string entities(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    decodeReferences(text, [&](std::string_view piece) { out.append(piece); });
    return out;
}

} // namespace fenk_core_plax::lyrics

extern "C" {

int32_t fenk_core_media_timestamp(const uint8_t* text, uint64_t length, int32_t type, int64_t* out)
{
    using namespace fenk_core_plax::media_batch;
    if (length > fenk_core_plax::lyrics::kMaxInputBytes || (text == nullptr && length != 0) ||
        out == nullptr || reinterpret_cast<std::uintptr_t>(out) % alignof(int64_t) != 0 ||
        wraps(text, length) || wraps(out, sizeof *out) ||
        overlaps(text, length, out, sizeof *out)) {
        return kTimeRange;
    }
    const std::string_view view =
        length == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text), length);
    std::int64_t value = 0;
    std::int32_t code = kTimeRange;
    switch (type) {
    case 0:
        code = lyric_time(view, value);
        break;
    case 1:
        code = subtitle_time(view, false, value);
        break;
    case 2:
        code = subtitle_time(view, true, value);
        break;
    default:
        break;
    }
    if (code == kTimeOk) {
        *out = value;
    }
    return code;
}

bool fenk_core_media_entities(const uint8_t* text, uint64_t length, uint8_t* destination,
                              uint64_t capacity, uint64_t* written)
{
    using namespace fenk_core_plax::media_batch;
    if (written == nullptr || reinterpret_cast<std::uintptr_t>(written) % alignof(uint64_t) != 0 ||
        length > fenk_core_plax::lyrics::kMaxInputBytes || capacity < length ||
        (length != 0 && (text == nullptr || destination == nullptr)) || wraps(text, length) ||
        wraps(destination, capacity) || wraps(written, sizeof *written) ||
        overlaps(text, length, destination, capacity) ||
        overlaps(text, length, written, sizeof *written) ||
        overlaps(destination, capacity, written, sizeof *written)) {
        return false;
    }
    std::uint64_t size = 0;
    if (length != 0) {
        fenk_core_plax::lyrics::decodeReferences(
            std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)),
            [&](std::string_view piece) {
                std::memcpy(destination + size, piece.data(), piece.size());
                size += piece.size();
            });
    }
    *written = size;
    return true;
}

} // extern "C"
