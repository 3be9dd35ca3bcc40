#pragma once

#include "fenk_plax_index.h"  // the per-thread diagnostic record
#include "result.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fenk_indexer {

// Operations of the diagnostic record.
enum Operation : std::uint32_t { kOperationOpen = 1, kOperationSearch = 2, kOperationPrune = 3 };

// The calling thread's record (any thread; each thread sees its own).
FenkPlaxIndexDiagnostic diagnostic();
void diagnostic_begin(std::uint32_t operation);
void diagnostic_set(const FenkPlaxIndexDiagnostic& record);
void diagnostic_stage(std::uint32_t stage);
void diagnostic_outcome(std::uint32_t outcome);
void diagnostic_finish(std::uint32_t operation, std::uint64_t inspected, std::uint64_t skipped);

// "index search work budget exceeded"; sets outcome 6 on the calling thread.
IndexError work_error();

namespace resource {

// Bytes admitted by all live reservations of the process.
extern std::atomic<std::uint64_t> MEMORY;

inline constexpr std::uint64_t kFieldBytes = 32768;
inline constexpr std::uint64_t kIndexReservationBytes = 1ull << 30;
inline constexpr std::uint64_t kProcessReservationBytes = 2ull << 30;

// "index resource admission exceeded"; sets outcome 5 on the calling thread.
IndexError bound_error();

std::uint64_t memory_bytes();

// Memory admission token: bytes are charged before they are allocated, to a
// per-load cap and to the process-wide counter; dropping the token gives
// them back. Move-only. Charging is lock-free; any thread.
class Reservation {
public:
    Reservation(std::uint64_t limit, std::uint64_t globalLimit);
    ~Reservation();
    Reservation(Reservation&& other) noexcept;
    Reservation& operator=(Reservation&& other) noexcept;
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;

    // Nothing is charged when either cap would be passed (outcome 5).
    Status charge(std::uint64_t bytes);
    std::uint64_t charged() const { return m_charged; }

private:
    void release();

    std::atomic<std::uint64_t>* m_counter;
    std::uint64_t m_charged = 0;
    std::uint64_t m_limit;
    std::uint64_t m_globalLimit;
};

// An open read-only regular file; closed when dropped.
class File {
public:
    explicit File(int fd) : m_fd(fd) {}
    ~File();
    File(File&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    File& operator=(File&&) = delete;
    File(const File&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Opens a regular file of at most `cap` bytes; symbolic links, directories,
// devices, pipes and sockets are refused with the admission error.
Result<File> regular_file(const std::string& path, std::uint64_t cap);
// The whole file, read into one buffer of its exact size; with a
// reservation, size + 1 bytes are charged first.
Result<std::vector<std::uint8_t>> read_file(File& file, std::uint64_t cap, Reservation* reservation);
Result<std::vector<std::uint8_t>> read_bytes_reserved(const std::string& path, std::uint64_t cap,
                                                      Reservation& reservation);
// Calls `handler` with each line, without its line feed and a carriage
// return before it. Lines are checked as UTF-8 and held in one buffer
// reserved once, so a table costs no allocation per line.
Status lines(const std::string& path, std::uint64_t lineCap, std::uint64_t fileCap,
             const std::function<Status(std::string_view)>& handler);

Status field(std::string_view text);
Result<std::uint64_t> encoded_len(std::string_view text);
// Joins a path read from an index onto its root and normalises it lexically.
// An absolute text stands for itself; a relative text that climbs above the
// root is refused, since a path read from disk must not reach outside the
// folder it is declared relative to.
Result<std::string> joined_path(std::string_view root, std::string_view text);

}  // namespace resource

// The file as UTF-8 text; used for `current.txt` and `manifest.json`.
Result<std::string> read_control_file(const std::string& path, std::uint64_t cap);

// Where UTF-8 decoding stops: `validUpTo` bytes decode; then either nothing
// (`ok`), an invalid sequence of `errorLength` bytes, or (length 0) a
// sequence cut off by the end of the text.
struct Utf8Check {
    bool ok = true;
    std::size_t validUpTo = 0;
    std::size_t errorLength = 0;
};
Utf8Check utf8Check(std::string_view bytes);
// Empty when the bytes are valid UTF-8; otherwise the decoder's message, which
// names the byte offset where decoding stopped.
std::string utf8Error(std::string_view bytes);

// The operating system's message followed by its error number.
IndexError systemError(int error);

// Decimal unsigned 32-bit number with an optional leading "+", with the
// messages the table readers report for a bad number.
Result<std::uint32_t> parseOrdinal(std::string_view text);

}  // namespace fenk_indexer
