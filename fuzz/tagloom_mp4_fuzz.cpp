// The MP4 box-tree check, item-list inspection and edit over arbitrary bytes:
// the walk never crashes, refuses with one of its fixed sentences, and a tree
// it accepts is read and inspected without a fault. One of a few edits is
// then applied to a writable copy; when it succeeds, a fresh inspection of
// the written bytes shows exactly the document the edit returned.

#include "ilst.h"
#include "structured.h"

#include "memory_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using fenk_fuzz::Memory;

bool fixed(const std::string& error)
{
    namespace pf = fenk_tagloom::ilst::preflight;
    for (std::string_view known : {pf::kBounds, pf::kOutside, pf::kOneIlst, pf::kShortMeta, pf::kShortData,
                                   pf::kShortFreeform, fenk_tagloom::media::kShortRead,
                                   fenk_tagloom::ilst::kUnreadable, fenk_tagloom::ilst::kTooLarge,
                                   fenk_tagloom::ilst::kTooManyPictures})
        if (error == known)
            return true;
    return false;
}

// Growth, shrinking, several passes at once and a removal, so the writer
// moves the tail both ways and creates or drops items.
const char* const kEdits[] = {
    R"({"title":"A fuzzed title longer than most titles are","track":"3/12"})",
    R"({"__values":{"artist":["A","B"]},"__custom":{"KARAOKE_PROVIDER":["SF"]}})",
    R"({"title":"","bpm":"120","disc":"1/2"})",
    R"({"__artwork":[]})",
};

void edit(const std::uint8_t* data, std::size_t size)
{
    const auto request = fenk_tagloom::structured::Value::parse(kEdits[size == 0 ? 0 : data[0] % 4]);
    Memory memory{std::string(reinterpret_cast<const char*>(data), size), 0};
    fenk_tagloom::media::Stream stream{fenk_fuzz::memoryStream, &memory, true};
    auto result = fenk_tagloom::ilst::process(stream, &request);
    if (!result.ok())
        return;
    Memory written{memory.data, 0};
    fenk_tagloom::media::Stream again{fenk_fuzz::memoryStream, &written, false};
    auto reread = fenk_tagloom::ilst::process(again, nullptr);
    if (!reread.ok() || reread.value != result.value)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Memory memory{std::string(reinterpret_cast<const char*>(data), size), 0};
    fenk_tagloom::media::Stream stream{fenk_fuzz::memoryStream, &memory, false};
    auto result = fenk_tagloom::ilst::process(stream, nullptr);
    if (!result.ok() && !fixed(result.error))
        std::abort();
    if (result.ok() && (result.value["ok"] != true || result.value["raw"].size() > 512))
        std::abort();
    if (result.ok())
        edit(data, size);
    return 0;
}
