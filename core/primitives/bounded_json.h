#pragma once

// Small documents (sidecars, manifests, operation parameters) are never
// parsed into a tree: the bounded reader validates the whole text (at most
// 1 MiB, nesting at most 32) and hands back one member's raw value or one
// decoded string. Also the whole-file reader for such documents and the
// command-text and parsed-number admissions.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fenk::core {

// Raw value (a view into `object`) of the last top-level member named
// `name`; empty when absent (nothing recorded) or when the text is rejected
// (target 33 recorded). Throws std::runtime_error only when the kernel
// answers a span outside the text.
std::optional<std::string_view> boundedJsonMember(std::string_view object, std::string_view name);

// true / false for a member whose raw value is exactly that literal; empty
// otherwise, recording only when the text is rejected.
std::optional<bool> boundedJsonBool(std::string_view object, std::string_view name);

// Decoded content of one string literal spanning the whole input; empty
// after recording target 34 when rejected.
std::optional<std::string> boundedJsonString(std::string_view literal);

// The whole file when it is a regular file of at most `maximumBytes`; empty
// when it cannot be opened, is a symbolic link, a FIFO, a device or a
// directory, cannot be read, or is larger. Never blocks on a special file
// and never throws for any of these.
std::optional<std::string> readBoundedTextFile(const std::filesystem::path& path,
                                               std::uint64_t maximumBytes);

// A command text of at most `limit` bytes with no NUL; records target 31.
bool admitCommandBytes(std::string_view text, std::uint64_t limit);

// A number that consumed all `textLength` bytes and is finite; records
// target 32.
bool admitFiniteNumber(std::uint64_t textLength, std::uint64_t consumed, double value);

} // namespace fenk::core
