#include "lib.h"

#include "entry.h"
#include "id3.h"
#include "providers.h"
#include "review.h"
#include "rich.h"
#include "structured.h"
#include "validation.h"

#include <string>
#include <string_view>

namespace {

using fenk_tagloom::Result;
using fenk_tagloom::entry::deliver;
using fenk_tagloom::entry::Outcome;
using fenk_tagloom::entry::refused;
using fenk_tagloom::structured::Value;

constexpr std::size_t kMaxTagBuffer = 16'777'226;
constexpr std::size_t kMaxBasicEdits = 524'288;
constexpr std::size_t kMaxExtentProbe = 10;

constexpr std::string_view kInvalidInputBuffer = "Invalid TagLoom input buffer";
constexpr std::string_view kEditsNotObject = "Metadata edits must be an object";
constexpr std::string_view kInternalFailure = "TagLoom internal failure";

// The editor sends every basic field back; one that still holds what was read
// is left out so its frames stay untouched (a multi-valued field, read with
// U+0000 between its values, could not be written back).
Value changedFields(const fenk_tagloom::Tag& tag, const Value& edits)
{
    Value changed = Value::object();
    for (const auto& [name, value] : edits.items()) {
        bool basic = false;
        for (const auto field : fenk_tagloom::kBasicFields)
            basic = basic || field == name;
        if (basic && value.is_string()) {
            const std::string* read = tag.field(name);
            if (value.get_ref<const std::string&>() == (read ? *read : std::string()))
                continue;
        }
        changed[name] = value;
    }
    return changed;
}

Result<Outcome> process(std::string_view tagBytes, const unsigned char* edits, std::size_t editsLength)
{
    auto tag = fenk_tagloom::parse(tagBytes);
    if (!tag.ok())
        return refused(tag.error);
    Outcome outcome;
    if (edits) {
        auto decoded = fenk_tagloom::structured::decode_bounded(fenk_tagloom::entry::viewOf(edits, editsLength), kMaxBasicEdits);
        if (!decoded.ok())
            return refused(decoded.error);
        if (!decoded.value.is_object())
            return refused(kEditsNotObject);
        auto rewritten = fenk_tagloom::rewrite(tag.value, changedFields(tag.value, decoded.value));
        if (!rewritten.ok())
            return refused(rewritten.error);
        outcome.raw = std::move(rewritten.value);
    }
    Value fields = Value::object();
    for (const auto& [name, value] : tag.value.fields)
        fields[name] = value;
    const auto provider = fenk_tagloom::providers::from_tag(tag.value);
    Value& document = outcome.document;
    document = Value::object();
    document["ok"] = true;
    document["loaded"] = tag.value.audio_offset > 0;
    document["audioOffset"] = tag.value.audio_offset;
    document["fields"] = std::move(fields);
    document["karaokeProvider"] = provider.value_or(std::string());
    document["karaokeProviderPresent"] = fenk_tagloom::providers::has_record(tag.value);
    return fenk_tagloom::success(std::move(outcome));
}

} // namespace

extern "C" void fenk_tagloom_process(const unsigned char* tag, size_t tagLength, const unsigned char* edits,
                                     size_t editsLength, FenkTagloomResultCallback callback, void* user)
{
    if (!callback)
        return;
    if (!tag || tagLength > kMaxTagBuffer || editsLength > kMaxBasicEdits || (!edits && editsLength != 0)) {
        deliver(callback, user, kInternalFailure, [] { return refused(kInvalidInputBuffer); });
        return;
    }
    deliver(callback, user, kInternalFailure,
            [&] { return process(fenk_tagloom::entry::viewOf(tag, tagLength), edits, editsLength); });
}

extern "C" int64_t fenk_tagloom_extent(const unsigned char* data, size_t length)
{
    if (!data || length > kMaxExtentProbe)
        return -1;
    const auto extent = fenk_tagloom::tag_extent(fenk_tagloom::entry::viewOf(data, length));
    return extent.ok() ? static_cast<int64_t>(extent.value) : -1;
}

extern "C" bool fenk_tagloom_transcode(const unsigned char* data, size_t length, uint32_t format,
                                       FenkTagloomBytesCallback callback, void* user)
{
    namespace structured = fenk_tagloom::structured;
    if (!callback || !data || length == 0 || length > structured::kMaxOutputBytes)
        return false;
    std::string output;
    try {
        const auto decoded = structured::decode_bounded(fenk_tagloom::entry::viewOf(data, length), structured::kMaxOutputBytes);
        if (!decoded.ok())
            return false;
        auto encoded = structured::encode(decoded.value, format);
        if (!encoded.ok())
            return false;
        output = std::move(encoded.value);
    } catch (...) {
        return false;
    }
    callback(reinterpret_cast<const unsigned char*>(output.data()), output.size(), user);
    return true;
}

namespace {

constexpr std::size_t kMaxRichEdits = 33'554'432;
constexpr std::string_view kInvalidRichSpan = "Invalid rich metadata span";
constexpr std::string_view kRichEditsNotObject = "Edits must be an object";
constexpr std::string_view kRichFailure = "Rich metadata failed";

Result<Outcome> rich(std::string_view tagBytes, const unsigned char* edits, std::size_t editsLength)
{
    auto tag = fenk_tagloom::parse(tagBytes);
    if (!tag.ok())
        return refused(tag.error);
    Outcome outcome;
    if (edits) {
        auto decoded = fenk_tagloom::structured::decode_bounded(fenk_tagloom::entry::viewOf(edits, editsLength), kMaxRichEdits);
        if (!decoded.ok())
            return refused(decoded.error);
        if (!decoded.value.is_object())
            return refused(kRichEditsNotObject);
        auto rewritten = fenk_tagloom::rich::rewrite(tag.value, decoded.value);
        if (!rewritten.ok())
            return refused(rewritten.error);
        outcome.raw = std::move(rewritten.value);
    }
    outcome.document = fenk_tagloom::rich::inspect(tag.value);
    return fenk_tagloom::success(std::move(outcome));
}

} // namespace

extern "C" void fenk_tagloom_rich(const unsigned char* tag, size_t tagLength, const unsigned char* edits,
                                  size_t editsLength, FenkTagloomResultCallback callback, void* user)
{
    if (!callback)
        return;
    if (!tag || tagLength > kMaxTagBuffer || editsLength > kMaxRichEdits || (!edits && editsLength != 0)) {
        deliver(callback, user, kRichFailure, [] { return refused(kInvalidRichSpan); });
        return;
    }
    deliver(callback, user, kRichFailure, [&] { return rich(fenk_tagloom::entry::viewOf(tag, tagLength), edits, editsLength); });
}

namespace {

constexpr std::string_view kInvalidCompatSpan = "Invalid compatibility span";
constexpr std::string_view kCompatFailure = "Compatibility inspection failed";

// An entry that takes a request object alone: its byte limit and sentences.
struct RequestEntry {
    std::size_t limit;
    std::string_view invalidSpan;
    std::string_view notObject;
    std::string_view internalFailure;
};

constexpr RequestEntry kLyricsEntry{fenk_tagloom::lyrics::kMaxValidationRequest, "Invalid lyrics validation span",
                                    "Lyrics request must be an object", "Lyrics validation failed"};
constexpr RequestEntry kChapterEntry{fenk_tagloom::chapters::kMaxReviewRequest, "Invalid chapter validation span",
                                     "Chapter validation needs an object", "Chapter validation failed"};
constexpr RequestEntry kRepairEntry{fenk_tagloom::chapters::kMaxReviewRequest, "Invalid chapter repair span",
                                    "Chapter repair review must be an object", "Chapter repair review failed"};

Result<Value> requestObject(const unsigned char* request, std::size_t length, std::size_t limit,
                            std::string_view notObject)
{
    auto decoded = fenk_tagloom::structured::decode_bounded(fenk_tagloom::entry::viewOf(request, length), limit);
    if (!decoded.ok())
        return decoded;
    if (!decoded.value.is_object())
        return fenk_tagloom::failure<Value>(std::string(notObject));
    return decoded;
}

// Checks the request span, decodes the request object and hands it to `work`,
// which gives the outcome.
template <typename Work>
void requestEntry(const RequestEntry& entry, const unsigned char* request, size_t length,
                  FenkTagloomResultCallback callback, void* user, Work work)
{
    if (!callback)
        return;
    if (!request || length > entry.limit) {
        deliver(callback, user, entry.internalFailure, [&] { return refused(entry.invalidSpan); });
        return;
    }
    deliver(callback, user, entry.internalFailure, [&]() -> Result<Outcome> {
        const auto decoded = requestObject(request, length, entry.limit, entry.notObject);
        if (!decoded.ok())
            return refused(decoded.error);
        return work(decoded.value);
    });
}

Result<Outcome> acceptance(const fenk_tagloom::Status& status)
{
    if (!status.ok())
        return refused(status.error);
    Outcome outcome;
    outcome.document = Value::object();
    outcome.document["ok"] = true;
    return fenk_tagloom::success(std::move(outcome));
}

} // namespace

extern "C" void fenk_tagloom_compat(const unsigned char* tag, size_t tagLength, const unsigned char* request,
                                    size_t requestLength, FenkTagloomResultCallback callback, void* user)
{
    if (!callback)
        return;
    if (!tag || tagLength > kMaxTagBuffer || !request || requestLength > fenk_tagloom::compat::kMaxRequestBytes) {
        deliver(callback, user, kCompatFailure, [] { return refused(kInvalidCompatSpan); });
        return;
    }
    deliver(callback, user, kCompatFailure, [&]() -> Result<Outcome> {
        auto review = fenk_tagloom::compat::convert_request(fenk_tagloom::entry::viewOf(tag, tagLength), fenk_tagloom::entry::viewOf(request, requestLength));
        if (!review.ok())
            return refused(review.error);
        return fenk_tagloom::success(Outcome{std::move(review.value.document), std::move(review.value.output)});
    });
}

extern "C" void fenk_tagloom_lyrics_validate(const unsigned char* request, size_t length,
                                             FenkTagloomResultCallback callback, void* user)
{
    requestEntry(kLyricsEntry, request, length, callback, user,
                 [](const Value& decoded) { return acceptance(fenk_tagloom::lyrics::validate_request(decoded)); });
}

extern "C" void fenk_tagloom_chapters_validate(const unsigned char* request, size_t length,
                                               FenkTagloomResultCallback callback, void* user)
{
    requestEntry(kChapterEntry, request, length, callback, user,
                 [](const Value& decoded) { return acceptance(fenk_tagloom::chapters::validate_request(decoded)); });
}

extern "C" void fenk_tagloom_chapters_repair_review(const unsigned char* request, size_t length,
                                                    FenkTagloomResultCallback callback, void* user)
{
    requestEntry(kRepairEntry, request, length, callback, user, [](const Value& decoded) -> Result<Outcome> {
        auto plan = fenk_tagloom::chapters::repair_review(decoded);
        if (!plan.ok())
            return refused(plan.error);
        return fenk_tagloom::success(Outcome{std::move(plan.value), {}});
    });
}
