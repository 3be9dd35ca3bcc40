#pragma once

// UTF-8 helpers shared by the codec and the ID3 text decoders. Input is
// validated once at the door; the decoders below assume valid text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk_tagloom::utf8 {

// Where and how a byte string stops being UTF-8. `length` is 0 when the text
// ends inside a sequence, else the 1 to 3 bytes that form the bad sequence.
struct Fault {
    std::size_t index = 0;
    std::size_t length = 0;
};

std::optional<Fault> findFault(std::string_view bytes);

// "invalid utf-8 sequence of N bytes from index I" or
// "incomplete utf-8 byte sequence from index I".
std::string faultMessage(const Fault& fault);

// Decodes the code point at `pos` of valid UTF-8 and advances `pos`.
char32_t next(std::string_view text, std::size_t& pos);

void append(std::string& out, char32_t codePoint);

// The first `count` code points of valid UTF-8 (all of it when it has fewer).
std::string_view prefix(std::string_view text, std::size_t count);

// Appends valid UTF-8 as UTF-16 little-endian code units, without a
// byte-order mark.
void appendUtf16Le(std::string& out, std::string_view text);

// The Unicode White_Space property.
bool isSpace(char32_t codePoint);

// Space, tab, line feed, carriage return, form feed or vertical tab.
bool asciiSpace(char c);

// Removes leading and trailing Unicode white space from valid UTF-8.
std::string_view trimSpace(std::string_view text);

// Bytes of leading Unicode white space of valid UTF-8.
std::size_t leadingSpace(std::string_view text);

// The runs of valid UTF-8 between Unicode white space, in order.
std::vector<std::string_view> spaceTokens(std::string_view text);

} // namespace fenk_tagloom::utf8
