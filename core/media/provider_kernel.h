#pragma once

// Karaoke provider code kernels: the normal form of a typed or stored code,
// and the split of a file stem into its bracketed provider code and the
// remaining name. Pure, never throwing; outputs are written only with
// verdict 0. Any thread.

#include "core/primitives/boundary_kernel.h"
#include "core/primitives/plax.h"

#ifdef __cplusplus
extern "C" {
#endif

// Writes the normal form of the input (1-3 upper-case ASCII letters or
// digits after trimming Unicode white space) and its length, 0 when the text
// has none. Returns `verdict`.
FenkPlaxVerdict* fenk_core_provider_code(FenkPlaxVerdict* verdict, const uint8_t* input,
                                         size_t inputLength, uint8_t* code, size_t codeCapacity,
                                         size_t* codeLength);

// Splits a stem whose bracket group opens or closes it and names one of the
// `codes`. The remaining name is an offset into `input` and a length; without
// a split it is the trimmed stem and the code length is 0. Returns `verdict`.
FenkPlaxVerdict* fenk_core_provider_filename(FenkPlaxVerdict* verdict, const uint8_t* input,
                                             size_t inputLength, const FenkPlaxTextView* codes,
                                             size_t codeCount, size_t* remainingOffset,
                                             size_t* remainingLength, uint8_t* code,
                                             size_t codeCapacity, size_t* codeLength);

#ifdef __cplusplus
}

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fenk_core_plax::provider {

inline constexpr std::size_t kMaxInputBytes = 32768;
inline constexpr std::size_t kMaxCatalogCodes = 1024;
inline constexpr std::size_t kMaxCodeBytes = 3;

// The normal form of `text` into `out` (at least 3 bytes); its length, or 0
// when there is none. `text` must be valid UTF-8.
std::size_t normalize(std::string_view text, std::uint8_t* out) noexcept;

// Checks one catalogue code view: at most 32768 bytes, data present, valid
// UTF-8. True when accepted; otherwise `verdict` holds the rejection.
bool text(FenkPlaxVerdict* verdict, const FenkPlaxTextView& view) noexcept;

} // namespace fenk_core_plax::provider
#endif
