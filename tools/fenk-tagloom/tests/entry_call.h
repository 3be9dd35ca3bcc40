#pragma once

// Calls a flat entry and keeps what its callback received.

#include "lib.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace fenk_tagloom::testing {

struct Delivery {
    int calls = 0;
    std::string document;
    std::string raw;
    bool rawNull = true;
};

inline void collectDelivery(const char* document, size_t documentLength, const unsigned char* raw, size_t rawLength,
                            void* user)
{
    auto* d = static_cast<Delivery*>(user);
    ++d->calls;
    d->document.assign(document, documentLength);
    d->rawNull = raw == nullptr;
    if (raw)
        d->raw.assign(reinterpret_cast<const char*>(raw), rawLength);
    else
        d->raw.clear();
}

inline const unsigned char* bytePointer(std::string_view s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

} // namespace fenk_tagloom::testing
