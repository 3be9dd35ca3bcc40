#pragma once

// Helpers the rich inspection and the rich editor share; not part of the
// library's interface.

#include "id3.h"
#include "rich.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fenk_tagloom::rich {

// The values of one field as the inspection reads them, the warnings met on
// the way, and whether a carrying frame is flagged.
struct FieldValues {
    std::vector<std::string> values;
    std::vector<std::string> warnings;
    bool flagged = false;
};

struct FieldEdit {
    const FieldRow* row = nullptr;
    std::vector<std::string> values;  // empty clears the field
};

struct CustomEdit {
    std::string name;
    std::vector<std::string> values;  // empty removes the entry
};

bool flagged(const Frame& frame);
// "CATALOGNUMBER" or "BARCODE" in any ASCII letter case.
bool reservedName(std::string_view name);
// Splits at every U+0000, empty pieces included.
std::vector<std::string> splitValues(std::string_view joined);
FieldValues fieldValues(const Tag& tag, const FieldRow& row);
// The values of the readable TXXX frames, by exact description, in frame
// order; one pass over the tag serves every custom entry of an edit.
using CustomValueMap = std::unordered_map<std::string, std::vector<std::string>>;
CustomValueMap customValueMap(const Tag& tag);
// The values `map` holds for `name`; none when it holds no entry.
const std::vector<std::string>& customValues(const CustomValueMap& map, const std::string& name);

// Parses a written tag back: it must hold exactly the planned frames in order
// and read every edited field and custom entry with the values asked for.
Status readBack(std::string_view written, const std::vector<std::string>& planned,
                const std::vector<FieldEdit>& fieldEdits, const std::vector<CustomEdit>& customEdits);

} // namespace fenk_tagloom::rich
