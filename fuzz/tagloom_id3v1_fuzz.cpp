// ID3v1 inspection and plan reviews: the first 128 bytes are the tail and
// the rest the plan. Neither entry ever crashes, and a present tail synced
// from its own fields, when ready, reads back to the same fields. The whole
// input also stands for a leading ID3v2 tag under a sync draft.

#include "id3v1.h"
#include "lib.h"
#include "structured.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void ignore(const char*, size_t, const unsigned char*, size_t, void*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace id3v1 = fenk_tagloom::id3v1;
    using fenk_tagloom::structured::Value;
    const std::size_t tailLength = std::min<std::size_t>(size, id3v1::kTailBytes);
    fenk_tagloom_id3v1(data, tailLength, nullptr, 0, ignore, nullptr);
    fenk_tagloom_id3v1(data, tailLength, data + tailLength, size - tailLength, ignore, nullptr);
    static const std::string_view kDraft = R"({"__id3v1":{"action":"sync","resolutions":{"title":["first"]}}})";
    fenk_tagloom_id3v1_draft(data, size, nullptr, 0, reinterpret_cast<const unsigned char*>(kDraft.data()),
                             kDraft.size(), ignore, nullptr);

    const std::string_view tail(reinterpret_cast<const char*>(data), tailLength);
    const auto inspected = id3v1::inspect(tail);
    if (!inspected.ok() || !inspected.value["present"].get<bool>())
        return 0;
    Value plan = Value::object();
    plan["action"] = "sync";
    plan["version"] = inspected.value["version"];
    plan["fields"] = inspected.value["fields"];
    const auto review = id3v1::preview(tail, plan);
    if (!review.ok())
        std::abort();
    if (!review.value.document["ready"].get<bool>())
        return 0;
    const auto again = id3v1::inspect(review.value.raw);
    if (!again.ok() || again.value["fields"] != inspected.value["fields"]
        || again.value["version"] != inspected.value["version"])
        std::abort();
    return 0;
}
