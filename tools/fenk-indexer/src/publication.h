#pragma once

#include "result.h"

#include <optional>
#include <string>
#include <string_view>

// The only code that changes an index root. Writers of one root exclude each
// other through an open-file lock on `writer.lock`; readers never lock and
// rely on a published generation never changing and on `current.txt` being
// replaced by one rename.
namespace fenk_indexer::publication {

namespace messages {
inline constexpr std::string_view kBusy = "index writer is busy";
inline constexpr std::string_view kInvalidName = "invalid generation name";
inline constexpr std::string_view kInvalidStaging = "invalid staging path";
inline constexpr std::string_view kGenerationExists = "generation already exists";
inline constexpr std::string_view kMissingCurrent = "missing current generation";
}  // namespace messages

inline constexpr std::string_view kLockFile = "writer.lock";
inline constexpr std::string_view kStagingDir = ".staging";
inline constexpr std::string_view kPointerTemp = "current.txt.tmp";

// The steps of a publish that touch the disk, in the order they run. Every
// one of them can fail; a failure from the generation's rename on removes
// what the publish added.
enum class PublishStep {
    SyncGeneration,   // the staged files and their folder reach the disk
    RenameGeneration, // .staging/<name> becomes generations/<name>
    SyncGenerations,  // the rename into `generations` reaches the disk
    WritePointer,     // current.txt.tmp holds the new pointer text
    SyncPointer,      // current.txt.tmp reaches the disk
    RenamePointer,    // current.txt.tmp replaces current.txt
    SyncRoot,         // the pointer switch reaches the disk
};

// Called before each step with the step about to run; a non-zero result is
// taken as the system error number that step failed with. Tests inject
// failures and kills through it; null (the default) runs every step.
using PublishProbe = int (*)(PublishStep step);
void set_publish_probe(PublishProbe probe);

// Exclusive right to change one index root, held from `acquire` until the
// lease is dropped (which closes `writer.lock` and so releases the lock; the
// file itself stays). Move-only; one thread uses a lease at a time.
class WriterLease {
public:
    // Creates the root and its parents when missing. A lock held through any
    // other open of the file, in this process or another, is "index writer
    // is busy"; nothing waits.
    static Result<WriterLease> acquire(const std::string& root);

    ~WriterLease();
    WriterLease(WriterLease&& other) noexcept;
    WriterLease& operator=(WriterLease&&) = delete;
    WriterLease(const WriterLease&) = delete;
    WriterLease& operator=(const WriterLease&) = delete;

    const std::string& root() const { return m_root; }

    // A new, empty `.staging/<name>`; every earlier staging directory is
    // deleted first.
    Result<std::string> staging(const std::string& name) const;
    // Makes the staged generation current and returns its path. The staged
    // directory must load as a complete index. Nothing is changed by a
    // failure before the generation's rename; after it, a failure removes the
    // new generation again and the previous pointer stays in force. The
    // generation's files and folders are on disk before the pointer names
    // it, and the pointer is on disk before this returns.
    Result<std::string> publish(const std::string& staged, const std::string& name) const;
    // Deletes every generation and staging directory except the current
    // generation, after checking that the current one loads.
    Status prune() const;

private:
    WriterLease(std::string root, int fd) : m_root(std::move(root)), m_fd(fd) {}

    std::string m_root;
    int m_fd;
};

// Acquire, prune, release; the lease is given back after a failed prune too.
Status prune(const std::string& root);

// Deletes, with all their content, the entries of `dir` that are directories
// (not followed through a link) named by one or more ASCII digits, except
// `keep` (compared component by component). Stops at the first error.
Status remove_numeric_except(const std::string& dir, const std::optional<std::string>& keep);

}  // namespace fenk_indexer::publication
