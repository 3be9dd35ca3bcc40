// Feeds arbitrary envelope fields to the signed update projection: the first
// byte picks the schema version, NUL bytes separate algorithm, key,
// signature and payload. The projection must never throw.

#include "core/documents/update_artifacts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string_view fields[4];
    for (std::string_view& field : fields) {
        const std::size_t cut = rest.find('\0');
        field = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    const std::int32_t schema = data[0] % 4;
    const auto projection =
        fenk::core::projectSignedUpdateEnvelope(schema, fields[0], fields[1], fields[2], fields[3]);
    if (projection.status == 0 && (projection.payload.empty() || schema != 2)) {
        std::abort();
    }
    if (projection.status != 0 && !projection.payload.empty()) {
        std::abort();
    }
    return 0;
}
