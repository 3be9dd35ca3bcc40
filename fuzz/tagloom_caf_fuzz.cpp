// The CAF adapter over arbitrary file bytes: an inspection never writes and
// answers a document or one sentence; an edit either fails without touching
// the file or leaves a file whose inspection shows the edit, and repeating
// the same edit changes no byte.

#include "caf.h"

#include "memory_stream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using fenk_fuzz::Memory;
using fenk_tagloom::structured::Value;

struct Edit {
    std::string_view request;
    std::string_view title;  // what "fields" shows afterwards
};

constexpr std::array<Edit, 3> kEdits = {{
    {R"({"title":"fuzzed title","__custom":{"KARAOKE_PROVIDER":["SBI"]}})", "fuzzed title"},
    {R"({"__values":{"title":["a","b"],"artist":[]},"comment":"x,y","__artwork":[]})", "a"},
    {R"({"title":"","__custom":{"KARAOKE_PROVIDER":[]}})", ""},
}};

fenk_tagloom::Result<Value> process(Memory& memory, const Value* edits)
{
    memory.pos = 0;
    fenk_tagloom::media::Stream stream{fenk_fuzz::memoryStream, &memory, edits != nullptr};
    return fenk_tagloom::caf::process(stream, edits);
}

void checkDocument(const fenk_tagloom::Result<Value>& result)
{
    if (!result.ok()) {
        if (result.error.empty())
            std::abort();
        return;
    }
    const Value& doc = result.value;
    if (doc["ok"] != true || doc["format"] != "Caf" || doc["raw"].size() > 512 || doc["custom"].size() > 512 ||
        doc["fields"].size() != 22 || doc["multiple"].size() != 22)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string original(reinterpret_cast<const char*>(data), size);
    Memory memory{original, 0};
    const auto seen = process(memory, nullptr);
    checkDocument(seen);
    if (memory.data != original)
        std::abort();
    if (!seen.ok())
        return 0;

    const Edit& edit = kEdits[size % kEdits.size()];
    const Value request = Value::parse(edit.request);
    const auto edited = process(memory, &request);
    checkDocument(edited);
    if (!edited.ok()) {
        // Small files never reach the write with an error still to come.
        if (memory.data != original)
            std::abort();
        return 0;
    }
    if (edited.value["fields"]["title"] != edit.title)
        std::abort();
    const std::string written = memory.data;
    const auto again = process(memory, &request);
    if (!again.ok() || again.value != edited.value || memory.data != written)
        std::abort();
    const auto fresh = process(memory, nullptr);
    if (!fresh.ok() || fresh.value != edited.value)
        std::abort();
    return 0;
}
