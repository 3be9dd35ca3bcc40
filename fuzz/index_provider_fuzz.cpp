// The provider reader, the adapter answer check and the report encoder on
// hostile bytes: the bytes are read as a media file (through a memory file,
// so the fuzzer never touches the disk), as an adapter's JSON answer and as
// a report. None may crash, and a code that comes out must be a code.
#include "fenk_plax_index.h"
#include "karaoke_provider.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace fenk_indexer::karaoke_provider;

void checkCode(const Outcome& outcome)
{
    if (outcome.kind != Kind::Code) {
        return;
    }
    if (outcome.code.empty() || outcome.code.size() > 3) {
        std::abort();
    }
    for (const char c : outcome.code) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            std::abort();
        }
    }
}

void ignore(const char*, size_t, void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = ::memfd_create("fuzz.mp3", MFD_CLOEXEC);
    if (fd >= 0) {
        if (size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size)) {
            const std::string path = "/proc/self/fd/" + std::to_string(fd);
            checkCode(read(path));
            char buffer[4];
            const int flat = fenk_plax_read_provider(path.c_str(), buffer, sizeof buffer);
            // A code is one to three bytes and its NUL; anything else
            // leaves an empty text.
            const std::size_t length = ::strnlen(buffer, sizeof buffer);
            if (flat == 1 ? (length < 1 || length > 3) : length != 0) {
                std::abort();
            }
        }
        ::close(fd);
    }
    std::optional<nlohmann::json> answer;
    capture(reinterpret_cast<const char*>(data), size, data, size, &answer);
    checkCode(from_answer(answer));
    fenk_report_encode_gcf(data, size, ignore, nullptr);
    return 0;
}
