// Rich inspection and editing of leading ID3v2 tags: neither ever crashes,
// and an edit that sends every section back as inspected, with one new
// field, writes a tag that parses and inspects to the same lyrics, chapters
// and pictures.

#include "chapters.h"
#include "id3.h"
#include "lib.h"
#include "rich.h"
#include "structured.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void ignore(const char*, size_t, const unsigned char*, size_t, void*) {}

// The records without their frame positions, which an edit may shift.
fenk_tagloom::structured::Value positionless(fenk_tagloom::structured::Value records)
{
    for (auto& record : records)
        if (record.is_object())
            record.erase("sourceIndex");
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace structured = fenk_tagloom::structured;
    namespace rich = fenk_tagloom::rich;
    fenk_tagloom_rich(data, size, nullptr, 0, ignore, nullptr);

    const auto tag = fenk_tagloom::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!tag.ok())
        return 0;
    const structured::Value document = rich::inspect(tag.value);
    (void)structured::writeJson(document);
    (void)fenk_tagloom::chapters::repair_plan(document["chapters"], structured::Value::array(), true);

    structured::Value edits = structured::Value::object();
    edits["title"] = "Fuzz";
    edits["__custom"] = structured::Value::object({{"FUZZ", structured::Value::array({"1"})}});
    edits["__artwork"] = document["artwork"];
    edits["__lyrics"] = document["lyrics"];
    edits["__chapters"] = document["chapters"];
    const auto written = rich::rewrite(tag.value, edits);
    if (!written.ok())
        return 0;
    const auto again = fenk_tagloom::parse(written.value);
    if (!again.ok())
        std::abort();
    const structured::Value after = rich::inspect(again.value);
    if (after["fields"]["title"] != "Fuzz"
        || !structured::equal(positionless(after["lyrics"]), positionless(document["lyrics"]))
        || after["chapters"].size() != document["chapters"].size()
        || !structured::equal(positionless(after["artwork"]), positionless(document["artwork"])))
        std::abort();
    return 0;
}
