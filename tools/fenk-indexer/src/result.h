#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace fenk_indexer {

// Outcome codes of the per-thread diagnostic record. They cross the flat
// interface and are declared again by the application: never renumber.
enum Outcome : std::uint32_t {
    kOutcomeSuccess = 1,
    kOutcomeFailed = 2,
    kOutcomeInternal = 3,
    kOutcomeSkipped = 4,
    kOutcomeBoundExceeded = 5,
    kOutcomeWorkExceeded = 6,
};

// Every failure of the index library: an English text and the outcome code
// it stands for, so a caller can tell a refused bound or an exhausted work
// budget from an ordinary failure without comparing texts.
struct IndexError {
    std::string message;
    std::uint32_t outcome = kOutcomeFailed;
};

template <typename T>
class Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(IndexError error) : m_value(std::move(error)) {}

    bool ok() const { return m_value.index() == 0; }
    T& value() { return std::get<0>(m_value); }
    const T& value() const { return std::get<0>(m_value); }
    const IndexError& error() const { return std::get<1>(m_value); }

private:
    std::variant<T, IndexError> m_value;
};

using Status = Result<std::monostate>;

inline Status okStatus() { return Status(std::monostate{}); }

inline IndexError failure(std::string message, std::uint32_t outcome = kOutcomeFailed)
{
    return IndexError{std::move(message), outcome};
}

}  // namespace fenk_indexer
