// The media entry over arbitrary file bytes: an inspection never crashes and
// always answers once, and an edit of a file it can read either fails with a
// sentence or leaves a file whose inspection shows the new title.

#include "media.h"

#include "memory_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using fenk_fuzz::Memory;

// The documents are compact JSON with members in a fixed order: a failure
// starts with "ok" false, and a success has `fields` opening with `title`.
// Reading them by these shapes keeps the target's time on the library.
struct Answer {
    int calls = 0;
    std::string document;

    bool ok() const { return document.rfind(R"({"ok":false,)", 0) != 0; }
    bool titled(std::string_view title) const
    {
        return document.find(std::string(R"("fields":{"title":")") + std::string(title) + "\"") != std::string::npos;
    }
};

void collect(const char* document, size_t length, const unsigned char*, size_t, void* user)
{
    auto& a = *static_cast<Answer*>(user);
    ++a.calls;
    a.document.assign(document, length);
}

Answer run(Memory& memory, const std::string* request)
{
    Answer answer;
    memory.pos = 0;
    fenk_tagloom::media::fenk_tagloom_media(
        fenk_fuzz::memoryStream, &memory, request ? reinterpret_cast<const unsigned char*>(request->data()) : nullptr,
        request ? request->size() : 0, collect, &answer);
    if (answer.calls != 1 || answer.document.empty() || answer.document.front() != '{' ||
        answer.document.back() != '}')
        std::abort();
    return answer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Memory memory{std::string(reinterpret_cast<const char*>(data), size), 0};
    const Answer seen = run(memory, nullptr);
    if (memory.data.size() != size || std::memcmp(memory.data.data(), data, size) != 0)
        std::abort();  // an inspection wrote
    if (!seen.ok())
        return 0;
    const std::string request = R"({"title":"fuzzed title"})";
    const Answer edited = run(memory, &request);
    if (!edited.ok())
        return 0;
    if (!edited.titled("fuzzed title"))
        std::abort();
    const Answer again = run(memory, nullptr);
    if (!again.ok() || !again.titled("fuzzed title"))
        std::abort();
    return 0;
}
