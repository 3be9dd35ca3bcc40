// The media entry over arbitrary file bytes: an inspection never crashes and
// always answers once, and an edit of a file it can read either fails with a
// sentence or leaves a file whose inspection shows the new title.

#include "media.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

struct Memory {
    std::string data;
    std::uint64_t pos = 0;
};

std::int64_t callback(void* user, int32_t op, uint64_t argument, unsigned char* buffer, size_t length)
{
    auto& m = *static_cast<Memory*>(user);
    switch (op) {
    case 0: {
        const std::size_t n = m.pos >= m.data.size() ? 0 : std::min<std::size_t>(length, m.data.size() - m.pos);
        std::memcpy(buffer, m.data.data() + m.pos, n);
        m.pos += n;
        return static_cast<std::int64_t>(n);
    }
    case 1:
        if (m.data.size() < m.pos + length)
            m.data.resize(m.pos + length);
        std::memcpy(m.data.data() + m.pos, buffer, length);
        m.pos += length;
        return static_cast<std::int64_t>(length);
    case 2: {
        const std::int64_t base = length == 0 ? 0 : length == 1 ? static_cast<std::int64_t>(m.data.size())
                                                                : static_cast<std::int64_t>(m.pos);
        const std::int64_t target = base + static_cast<std::int64_t>(argument);
        if (length > 2 || target < 0)
            return -1;
        m.pos = static_cast<std::uint64_t>(target);
        return target;
    }
    case 3:
        return static_cast<std::int64_t>(m.data.size());
    case 4:
        // Growth past 64 MiB is refused, as a full disk would.
        if (argument > 67'108'864)
            return -1;
        m.data.resize(argument);
        return 0;
    case 5:
        return 0;
    }
    return -1;
}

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
        callback, &memory, request ? reinterpret_cast<const unsigned char*>(request->data()) : nullptr,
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
