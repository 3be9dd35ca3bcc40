#pragma once

// The delivery frame of the flat entries of the review, lyric-text and
// file-name modules: the work runs under a guard and the callback is called
// exactly once, outside it, so an exception thrown by the caller's callback
// is never mistaken for one of ours.

#include "lib.h"
#include "result.h"
#include "structured.h"

#include <string>
#include <string_view>
#include <utility>

namespace fenk_tagloom::entry {

// What a successful call hands back: the result document and the raw bytes
// (empty when the call hands back none).
struct Outcome {
    structured::Value document;
    std::string raw;
};

inline Result<Outcome> refused(std::string_view sentence)
{
    return failure<Outcome>(std::string(sentence));
}

inline std::string failureDocument(std::string_view sentence)
{
    structured::Value document = structured::Value::object();
    document["ok"] = false;
    document["error"] = sentence;
    return structured::writeJson(document);
}

inline std::string_view viewOf(const unsigned char* data, std::size_t length)
{
    return data ? std::string_view(reinterpret_cast<const char*>(data), length) : std::string_view();
}

// `internalSentence` is the error text of a fault inside `work`; the fixed
// document below is delivered when even that cannot be written.
template <typename Work>
void deliver(FenkTagloomResultCallback callback, void* user, std::string_view internalSentence, Work&& work)
{
    static constexpr std::string_view kLastResort = R"({"ok":false,"error":"TagLoom internal failure"})";
    std::string document;
    std::string raw;
    try {
        Result<Outcome> outcome = work();
        if (outcome.ok()) {
            document = structured::writeJson(outcome.value.document);
            raw = std::move(outcome.value.raw);
        } else {
            document = failureDocument(outcome.error);
        }
    } catch (...) {
        raw.clear();
        try {
            document = failureDocument(internalSentence);
        } catch (...) {
            document.clear();
        }
    }
    if (document.empty()) {
        callback(kLastResort.data(), kLastResort.size(), nullptr, 0, user);
        return;
    }
    callback(document.data(), document.size(),
             raw.empty() ? nullptr : reinterpret_cast<const unsigned char*>(raw.data()), raw.size(), user);
}

} // namespace fenk_tagloom::entry
