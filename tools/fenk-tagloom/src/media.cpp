#include "media.h"

#include "ape.h"
#include "asf.h"
#include "caf.h"
#include "dff.h"
#include "dsf.h"
#include "ilst.h"
#include "tagfile.h"
#include "tak.h"

#include <array>
#include <optional>

namespace fenk_tagloom::media {
namespace {

// Written by hand so a failure can still be delivered when building any
// other text has failed.
constexpr std::string_view kAdapterFailedDocument = R"({"ok":false,"error":"TagLoom media adapter failed"})";

constexpr std::array<unsigned char, 16> kAsfHeader = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

enum class Native { None, Dsdiff, Asf, Caf, Dsf, Tak };

template <typename T>
Result<T> fails(std::string_view sentence)
{
    return failure<T>(std::string(sentence));
}

Native signature(const std::array<unsigned char, kSignatureBytes>& b)
{
    const std::string_view head(reinterpret_cast<const char*>(b.data()), b.size());
    if (head.substr(0, 4) == "FRM8")
        return head.substr(12, 4) == "DSD " ? Native::Dsdiff : Native::None;
    if (std::equal(kAsfHeader.begin(), kAsfHeader.end(), b.begin()))
        return Native::Asf;
    if (head.substr(0, 4) == "caff")
        return Native::Caf;
    if (head.substr(0, 4) == "DSD ")
        return Native::Dsf;
    if (head.substr(0, 4) == "tBaK")
        return Native::Tak;
    return Native::None;
}

// The decoded request, or none for an inspection.
Result<std::optional<Value>> decodedRequest(const unsigned char* request, std::size_t requestLength)
{
    using R = std::optional<Value>;
    if (!request)
        return success<R>(std::nullopt);
    auto decoded = structured::decode_bounded(
        std::string_view(reinterpret_cast<const char*>(request), requestLength), kMaxRequestBytes);
    if (!decoded.ok())
        return failure<R>(decoded.error);
    return success<R>(std::move(decoded.value));
}

template <typename Adapter>
Result<Value> withRequest(const unsigned char* request, std::size_t requestLength, Adapter adapter)
{
    auto edits = decodedRequest(request, requestLength);
    if (!edits.ok())
        return failure<Value>(edits.error);
    return adapter(edits.value ? &*edits.value : nullptr);
}

Result<Value> run(FenkTagloomStreamCallback callback, void* streamUser, const unsigned char* request,
                  std::size_t requestLength)
{
    if (requestLength > kMaxRequestBytes || (requestLength != 0 && !request))
        return fails<Value>(kInvalidEditSpan);
    Stream stream{callback, streamUser, request != nullptr};
    auto length = stream.length();
    if (!length.ok())
        return failure<Value>(length.error);
    if (length.value > kMaxStreamBytes)
        return fails<Value>(kStreamTooLarge);
    if (auto s = stream.rewind(); !s.ok())
        return failure<Value>(s.error);
    std::array<unsigned char, kSignatureBytes> head{};
    Native native = Native::None;
    if (stream.read_exact(head.data(), head.size()).ok())
        native = signature(head);
    if (auto s = stream.rewind(); !s.ok())
        return failure<Value>(s.error);
    if (native == Native::Dsf)
        return withRequest(request, requestLength, [&](const Value* edits) { return dsf::process(stream, edits); });
    if (native == Native::Dsdiff)
        return withRequest(request, requestLength, [&](const Value* edits) { return dff::process(stream, edits); });
    if (native == Native::Asf)
        return withRequest(request, requestLength, [&](const Value* edits) { return asf::process(stream, edits); });
    if (native == Native::Tak)
        return withRequest(request, requestLength, [&](const Value* edits) -> Result<Value> {
            auto document = ape::process(stream, tags::FileKind::Tak, edits);
            if (!document.ok())
                return document;
            // Loaded again so the layout shown is the one now on the stream.
            auto loaded = tak::load(stream);
            if (!loaded.ok())
                return failure<Value>(loaded.error);
            tak::annotate(document.value, loaded.value.layout);
            return document;
        });
    if (native == Native::Caf)
        return withRequest(request, requestLength, [&](const Value* edits) { return caf::process(stream, edits); });

    auto kind = tagfile::probe(stream);
    if (!kind.ok())
        return failure<Value>(kind.error);
    if (kind.value == tags::FileKind::Mp4) {
        if (!request)
            return ilst::process(stream, nullptr);
        auto decoded = structured::decode_bounded(
            std::string_view(reinterpret_cast<const char*>(request), requestLength), kMaxRequestBytes);
        if (!decoded.ok())
            return failure<Value>(decoded.error);
        return ilst::process(stream, &decoded.value);
    }
    if (auto s = stream.rewind(); !s.ok())
        return failure<Value>(s.error);
    const tags::TagKind primary = tags::primary_tag_kind(kind.value);
    if (primary == tags::TagKind::Ape)
        return withRequest(request, requestLength,
                           [&](const Value* edits) { return ape::process(stream, kind.value, edits); });
    auto file = tagfile::read(stream, kind.value);
    if (!file.ok())
        return failure<Value>(file.error);
    if (primary == tags::TagKind::VorbisComments) {
        auto list = native_vorbis(stream, kind.value);
        if (!list.ok())
            return failure<Value>(list.error);
        return generic(stream, std::move(file.value), &list.value, request, requestLength);
    }
    return generic(stream, std::move(file.value), nullptr, request, requestLength);
}

std::string failureDocument(std::string_view sentence)
{
    Value document = Value::object();
    document["ok"] = false;
    document["error"] = sentence;
    return structured::writeJson(document);
}

} // namespace

void fenk_tagloom_media(FenkTagloomStreamCallback stream, void* streamUser, const unsigned char* request,
                        std::size_t requestLength, FenkTagloomResultCallback result, void* user)
{
    if (!stream || !result)
        return;
    std::string document;
    try {
        auto outcome = run(stream, streamUser, request, requestLength);
        document = outcome.ok() ? structured::writeJson(outcome.value) : failureDocument(outcome.error);
    } catch (...) {
        try {
            document = failureDocument(kAdapterFailed);
        } catch (...) {
            document.clear();
        }
    }
    if (document.empty()) {
        result(kAdapterFailedDocument.data(), kAdapterFailedDocument.size(), nullptr, 0, user);
        return;
    }
    result(document.data(), document.size(), nullptr, 0, user);
}

} // namespace fenk_tagloom::media
