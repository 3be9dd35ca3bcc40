#include "lib.h"

#include "id3.h"
#include "providers.h"
#include "structured.h"

#include <string>
#include <string_view>

namespace {

using fenk_tagloom::Result;
using fenk_tagloom::structured::Value;

constexpr std::size_t kMaxTagBuffer = 16'777'226;
constexpr std::size_t kMaxBasicEdits = 524'288;
constexpr std::size_t kMaxExtentProbe = 10;

constexpr std::string_view kInvalidInputBuffer = "Invalid TagLoom input buffer";
constexpr std::string_view kEditsNotObject = "Metadata edits must be an object";
constexpr std::string_view kInternalFailure = "TagLoom internal failure";

// Written by hand so the failure document can still be delivered when
// building any other text has failed.
constexpr std::string_view kInternalFailureDocument = R"({"ok":false,"error":"TagLoom internal failure"})";

struct Outcome {
    Value document;
    std::string raw;
};

std::string_view bytes(const unsigned char* data, std::size_t length)
{
    return {reinterpret_cast<const char*>(data), length};
}

std::string failureDocument(std::string_view sentence)
{
    Value document = Value::object();
    document["ok"] = false;
    document["error"] = sentence;
    return fenk_tagloom::structured::writeJson(document);
}

// The frame every entry shares: the work runs under a guard, and the callback
// is called once, outside it, so an exception from the caller's callback is
// never mistaken for ours.
template <typename Work>
void deliver(FenkTagloomResultCallback callback, void* user, std::string_view internalSentence, Work&& work)
{
    std::string document;
    std::string raw;
    try {
        Result<Outcome> outcome = work();
        if (outcome.ok()) {
            document = fenk_tagloom::structured::writeJson(outcome.value.document);
            raw = std::move(outcome.value.raw);
        } else {
            document = failureDocument(outcome.error);
        }
    } catch (...) {
        raw.clear();
        try {
            document = failureDocument(internalSentence);
        } catch (...) {
            document.clear();
        }
    }
    if (document.empty()) {
        callback(kInternalFailureDocument.data(), kInternalFailureDocument.size(), nullptr, 0, user);
        return;
    }
    callback(document.data(), document.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size(), user);
}

Result<Outcome> refused(std::string_view sentence)
{
    return fenk_tagloom::failure<Outcome>(std::string(sentence));
}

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
        auto decoded = fenk_tagloom::structured::decode_bounded(bytes(edits, editsLength), kMaxBasicEdits);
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
            [&] { return process(bytes(tag, tagLength), edits, editsLength); });
}

extern "C" int64_t fenk_tagloom_extent(const unsigned char* data, size_t length)
{
    if (!data || length > kMaxExtentProbe)
        return -1;
    const auto extent = fenk_tagloom::tag_extent(bytes(data, length));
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
        const auto decoded = structured::decode_bounded(bytes(data, length), structured::kMaxOutputBytes);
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
