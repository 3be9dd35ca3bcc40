#pragma once

// The library's failure value: a result or one English sentence. Nothing in
// the library throws across a module boundary; callers pass the sentence on.

#include <string>
#include <utility>

namespace fenk_tagloom {

template <typename T>
struct Result {
    T value{};
    std::string error;
    bool ok() const { return error.empty(); }
};

template <typename T>
Result<T> success(T value)
{
    return Result<T>{std::move(value), {}};
}

template <typename T>
Result<T> failure(std::string sentence)
{
    return Result<T>{T{}, std::move(sentence)};
}

} // namespace fenk_tagloom
