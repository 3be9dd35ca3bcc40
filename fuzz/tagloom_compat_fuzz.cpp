// Version conversion of leading ID3v2 tags and the draft validation entries:
// none ever crashes; a client that answers every issue with "archive"
// reaches a converted tag within a few rounds, and the converted tag and its
// conversion back both parse in their versions.

#include "id3.h"
#include "lib.h"
#include "review.h"
#include "structured.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

namespace structured = fenk_tagloom::structured;
using structured::Value;

void ignore(const char*, size_t, const unsigned char*, size_t, void*) {}

// Archives every issue until the review is ready; false when it stopped for
// a reason that is not an issue (the 16 MiB limit).
bool archiveAll(const fenk_tagloom::Tag& tag, int target, fenk_tagloom::compat::Review& out)
{
    Value plan = Value::object();
    plan["version"] = target;
    plan["encoding"] = "utf16";
    plan["resolutions"] = Value::object();
    for (int round = 0; round < 4; ++round) {
        auto review = fenk_tagloom::compat::preview(tag, plan);
        if (!review.ok())
            return false;
        if (review.value.document["ready"] == true) {
            out = std::move(review.value);
            return true;
        }
        for (const auto& issue : review.value.document["issues"])
            plan["resolutions"][std::to_string(issue["index"].get<std::size_t>())] = "archive";
    }
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string kPlan = R"({"__id3":{"version":4}})";
    fenk_tagloom_compat(data, size, reinterpret_cast<const unsigned char*>(kPlan.data()), kPlan.size(), ignore,
                        nullptr);
    fenk_tagloom_lyrics_validate(data, size, ignore, nullptr);
    fenk_tagloom_chapters_validate(data, size, ignore, nullptr);
    fenk_tagloom_chapters_repair_review(data, size, ignore, nullptr);

    const auto tag = fenk_tagloom::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!tag.ok() || tag.value.frames.size() > 4'096)
        return 0;
    const int source = tag.value.version;
    const int target = source == 3 ? 4 : 3;
    fenk_tagloom::compat::Review there;
    if (!archiveAll(tag.value, target, there))
        return 0;
    const auto converted = fenk_tagloom::parse(there.output);
    if (!converted.ok() || converted.value.version != target)
        std::abort();
    fenk_tagloom::compat::Review back;
    if (!archiveAll(converted.value, source, back))
        return 0;
    const auto returned = fenk_tagloom::parse(back.output);
    if (!returned.ok() || returned.value.version != source)
        std::abort();
    return 0;
}
