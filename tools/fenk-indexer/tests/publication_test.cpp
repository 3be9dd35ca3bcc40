#include "publication.h"

#include "fenk_plax_index.h"
#include "generation.h"
#include "generation_writer.h"
#include "index.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fenk_indexer::publication {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::writeFile;
using testing::writeGeneration;

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string messageOf(const Status& status) { return status.ok() ? "ok" : status.error().message; }

template <typename T>
std::string messageOf(const Result<T>& result)
{
    return result.ok() ? "ok" : result.error().message;
}

// Stages and publishes a sample generation under the lease.
std::string publishSample(const WriterLease& lease, const std::string& name)
{
    Result<std::string> staged = lease.staging(name);
    EXPECT_TRUE(staged.ok()) << messageOf(staged);
    writeGeneration(staged.value(), testing::sampleTracks());
    Result<std::string> published = lease.publish(staged.value(), name);
    EXPECT_TRUE(published.ok()) << messageOf(published);
    return published.ok() ? published.value() : std::string();
}

// The generation `current.txt` names, which must load completely.
std::string currentGeneration(const std::string& root)
{
    Result<Index> loaded = load_index(root);
    EXPECT_TRUE(loaded.ok()) << messageOf(loaded);
    return loaded.ok() ? fs::path(loaded.value().generation).filename().string() : std::string();
}

std::vector<std::string> entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WriterLease, SecondOpenInTheSameProcessIsBusyUntilDropped)
{
    TempDir dir;
    const std::string root = dir / "index/root";
    {
        Result<WriterLease> first = WriterLease::acquire(root);
        ASSERT_TRUE(first.ok()) << messageOf(first);
        EXPECT_TRUE(fs::is_regular_file(root + "/writer.lock"));
        Result<WriterLease> second = WriterLease::acquire(root);
        EXPECT_EQ(messageOf(second), "index writer is busy");
    }
    Result<WriterLease> again = WriterLease::acquire(root);
    EXPECT_TRUE(again.ok()) << messageOf(again);
    EXPECT_TRUE(fs::is_regular_file(root + "/writer.lock"));
}

TEST(WriterLease, AnotherProcessIsBusyWhileHeld)
{
    TempDir dir;
    Result<WriterLease> held = WriterLease::acquire(dir.path());
    ASSERT_TRUE(held.ok());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Result<WriterLease> other = WriterLease::acquire(dir.path());
        ::_exit(!other.ok() && other.error().message == "index writer is busy" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(WriterLease, UncreatableRootCarriesTheSystemError)
{
    TempDir dir;
    writeFile(dir / "file", "x");
    EXPECT_EQ(messageOf(WriterLease::acquire(dir / "file/root")), "Not a directory (os error 20)");
}

TEST(WriterLease, FlatPruneBacksOffWhileAWriterHoldsTheLease)
{
    TempDir dir;
    Result<WriterLease> lease = WriterLease::acquire(dir.path());
    ASSERT_TRUE(lease.ok());
    publishSample(lease.value(), "1");
    EXPECT_EQ(fenk_plax_index_prune(dir.path().c_str()), -1);
    const FenkPlaxIndexDiagnostic d = fenk_plax_index_diagnostic();
    EXPECT_EQ(d.operation, 3u);
    EXPECT_EQ(d.stage, 13u);
    EXPECT_EQ(d.outcome, 2u);
}

TEST(Staging, NamesAndEarlierStagingDirectories)
{
    TempDir dir;
    Result<WriterLease> lease = WriterLease::acquire(dir.path());
    ASSERT_TRUE(lease.ok());
    struct Case {
        const char* name;
        std::string generation;
        std::string want;
    };
    const Case kCases[] = {
        {"empty name", "", "invalid generation name"},
        {"letter in the name", "12a", "invalid generation name"},
        {"path in the name", "../1", "invalid generation name"},
        {"digits", "0042", "ok"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(messageOf(lease.value().staging(c.generation)), c.want) << c.name;
    }
    // An abandoned staging directory of the same name, with content, and an
    // older one of another name are both gone; other entries stay.
    writeFile(dir / ".staging/0042/tracks.tsv", "old");
    fs::create_directories(dir / ".staging/17");
    fs::create_directories(dir / ".staging/notes");
    Result<std::string> staged = lease.value().staging("0042");
    ASSERT_TRUE(staged.ok()) << messageOf(staged);
    EXPECT_EQ(staged.value(), dir / ".staging/0042");
    EXPECT_TRUE(fs::is_empty(staged.value()));
    EXPECT_EQ(entries(dir / ".staging"), (std::vector<std::string>{"0042", "notes"}));
}

TEST(Staging, AFileOfTheNameFailsWithTheSystemError)
{
    TempDir dir;
    Result<WriterLease> lease = WriterLease::acquire(dir.path());
    ASSERT_TRUE(lease.ok());
    writeFile(dir / ".staging/5", "a regular file is not removed");
    EXPECT_EQ(messageOf(lease.value().staging("5")), "File exists (os error 17)");
}

TEST(Publish, FirstAndSecondGeneration)
{
    TempDir dir;
    Result<WriterLease> lease = WriterLease::acquire(dir.path());
    ASSERT_TRUE(lease.ok());
    EXPECT_EQ(publishSample(lease.value(), "1"), dir / "generations/1");
    EXPECT_EQ(readText(dir / "current.txt"), "generations/1\n");
    EXPECT_EQ(currentGeneration(dir.path()), "1");
    EXPECT_EQ(publishSample(lease.value(), "2"), dir / "generations/2");
    EXPECT_EQ(readText(dir / "current.txt"), "generations/2\n");
    EXPECT_EQ(currentGeneration(dir.path()), "2");
    EXPECT_EQ(entries(dir / "generations"), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(fs::is_empty(dir / ".staging"));
    EXPECT_FALSE(fs::exists(dir / "current.txt.tmp"));
}

TEST(Publish, RefusalsChangeNothing)
{
    TempDir dir;
    Result<WriterLease> lease = WriterLease::acquire(dir.path());
    ASSERT_TRUE(lease.ok());
    publishSample(lease.value(), "1");
    Result<std::string> staged = lease.value().staging("2");
    ASSERT_TRUE(staged.ok());
    writeGeneration(staged.value(), testing::sampleTracks());
    struct Case {
        const char* name;
        std::string staged;
        std::string generation;
        std::string want;
    };
    const Case kCases[] = {
        {"letter in the name", dir / ".staging/2", "2x", "invalid staging path"},
        {"empty name", dir / ".staging/", "", "invalid staging path"},
        {"name of another directory", dir / ".staging/2", "3", "invalid staging path"},
        {"directory outside staging", dir / "generations/1", "1", "invalid staging path"},
        {"climbing path", dir / ".staging/../.staging/2", "2", "invalid staging path"},
        {"name already published", dir / ".staging/1", "1", "generation already exists"},
    };
    fs::create_directories(dir / ".staging/1");
    writeGeneration(dir / ".staging/1", testing::sampleTracks());
    for (const Case& c : kCases) {
        EXPECT_EQ(messageOf(lease.value().publish(c.staged, c.generation)), c.want) << c.name;
        EXPECT_EQ(readText(dir / "current.txt"), "generations/1\n") << c.name;
        EXPECT_EQ(entries(dir / "generations"), (std::vector<std::string>{"1"})) << c.name;
    }
    // The staging directory of a refused publish stays for the next try.
    EXPECT_TRUE(fs::exists(dir / ".staging/1/tracks.tsv"));
}

TEST(Publish, DamagedGenerationFailsWithTheLoadError)
{
    TempDir dir;
    Result<WriterLease> lease = WriterLease::acquire(dir.path());
    ASSERT_TRUE(lease.ok());
    publishSample(lease.value(), "1");
    Result<std::string> staged = lease.value().staging("2");
    ASSERT_TRUE(staged.ok());
    writeGeneration(staged.value(), testing::sampleTracks());
    writeFile(staged.value() + "/tracks.tsv", "not a track table\n");
    const Result<Index> direct = load_index(staged.value());
    ASSERT_FALSE(direct.ok());
    EXPECT_EQ(messageOf(lease.value().publish(staged.value(), "2")), direct.error().message);
    EXPECT_EQ(readText(dir / "current.txt"), "generations/1\n");
    EXPECT_EQ(entries(dir / "generations"), (std::vector<std::string>{"1"}));
}

PublishStep gFailAt = PublishStep::SyncGeneration;
int failAt(PublishStep step) { return step == gFailAt ? EIO : 0; }

struct ProbeScope {
    explicit ProbeScope(PublishProbe probe) { set_publish_probe(probe); }
    ~ProbeScope() { set_publish_probe(nullptr); }
};

TEST(Publish, EveryFailingStepLeavesThePreviousGenerationCurrent)
{
    struct Case {
        const char* name;
        PublishStep step;
        std::string current;                   // what current.txt names afterwards
        std::vector<std::string> generations;  // what `generations` holds afterwards
        bool stagedLeft;                       // the staging directory is still there
    };
    const Case kCases[] = {
        {"syncing the generation", PublishStep::SyncGeneration, "1", {"1"}, true},
        {"renaming the generation", PublishStep::RenameGeneration, "1", {"1"}, true},
        {"syncing the generations folder", PublishStep::SyncGenerations, "1", {"1"}, false},
        {"writing the pointer", PublishStep::WritePointer, "1", {"1"}, false},
        {"syncing the pointer", PublishStep::SyncPointer, "1", {"1"}, false},
        {"renaming the pointer", PublishStep::RenamePointer, "1", {"1"}, false},
        // The switch has happened: removing the generation now would leave
        // the pointer naming nothing, so the failure is reported and kept.
        {"syncing the root", PublishStep::SyncRoot, "2", {"1", "2"}, false},
    };
    for (const Case& c : kCases) {
        TempDir dir;
        Result<WriterLease> lease = WriterLease::acquire(dir.path());
        ASSERT_TRUE(lease.ok());
        publishSample(lease.value(), "1");
        Result<std::string> staged = lease.value().staging("2");
        ASSERT_TRUE(staged.ok());
        writeGeneration(staged.value(), testing::sampleTracks());
        gFailAt = c.step;
        {
            ProbeScope probe(failAt);
            EXPECT_EQ(messageOf(lease.value().publish(staged.value(), "2")), "Input/output error (os error 5)")
                << c.name;
        }
        EXPECT_EQ(currentGeneration(dir.path()), c.current) << c.name;
        EXPECT_EQ(entries(dir / "generations"), c.generations) << c.name;
        EXPECT_EQ(fs::exists(staged.value()), c.stagedLeft) << c.name;
        EXPECT_FALSE(fs::exists(dir / "current.txt.tmp")) << c.name;
    }
}

TEST(Publish, UnwritablePointerRollsBack)
{
    TempDir dir;
    Result<WriterLease> lease = WriterLease::acquire(dir.path());
    ASSERT_TRUE(lease.ok());
    publishSample(lease.value(), "1");
    writeFile(dir / "current.txt.tmp/blocker", "a directory where the pointer is written");
    Result<std::string> staged = lease.value().staging("2");
    ASSERT_TRUE(staged.ok());
    writeGeneration(staged.value(), testing::sampleTracks());
    EXPECT_EQ(messageOf(lease.value().publish(staged.value(), "2")), "Is a directory (os error 21)");
    EXPECT_EQ(readText(dir / "current.txt"), "generations/1\n");
    EXPECT_EQ(entries(dir / "generations"), (std::vector<std::string>{"1"}));
}

PublishStep gKillAt = PublishStep::SyncGeneration;
int killAt(PublishStep step)
{
    if (step == gKillAt) {
        ::raise(SIGKILL);
    }
    return 0;
}

// A publishing process killed at each step, or right after it finished:
// `current.txt` names a complete generation every time, and the dead
// writer's lease is free again.
TEST(Publish, KillAtEveryStepLeavesACompleteCurrentGeneration)
{
    struct Case {
        const char* name;
        std::optional<PublishStep> step;  // none: killed after the publish returned
        std::string current;
    };
    const Case kCases[] = {
        {"before syncing the generation", PublishStep::SyncGeneration, "1"},
        {"before renaming the generation", PublishStep::RenameGeneration, "1"},
        {"before syncing the generations folder", PublishStep::SyncGenerations, "1"},
        {"before writing the pointer", PublishStep::WritePointer, "1"},
        {"before syncing the pointer", PublishStep::SyncPointer, "1"},
        {"before renaming the pointer", PublishStep::RenamePointer, "1"},
        {"before syncing the root", PublishStep::SyncRoot, "2"},
        {"after the publish", std::nullopt, "2"},
    };
    for (const Case& c : kCases) {
        TempDir dir;
        {
            Result<WriterLease> lease = WriterLease::acquire(dir.path());
            ASSERT_TRUE(lease.ok());
            publishSample(lease.value(), "1");
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Result<WriterLease> lease = WriterLease::acquire(dir.path());
            if (!lease.ok()) {
                ::_exit(2);
            }
            Result<std::string> staged = lease.value().staging("2");
            if (!staged.ok()) {
                ::_exit(3);
            }
            writeGeneration(staged.value(), testing::sampleTracks());
            if (c.step) {
                gKillAt = *c.step;
                set_publish_probe(killAt);
            }
            Result<std::string> published = lease.value().publish(staged.value(), "2");
            ::raise(SIGKILL);
            ::_exit(published.ok() ? 4 : 5);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child) << c.name;
        ASSERT_TRUE(WIFSIGNALED(status)) << c.name << ": exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), SIGKILL) << c.name;
        EXPECT_EQ(currentGeneration(dir.path()), c.current) << c.name;
        // The next writer gets the lease and tidies up what the dead one left.
        Status pruned = prune(dir.path());
        EXPECT_TRUE(pruned.ok()) << c.name << ": " << messageOf(pruned);
        EXPECT_EQ(entries(dir / "generations"), (std::vector<std::string>{c.current})) << c.name;
        EXPECT_FALSE(fs::exists(dir / "current.txt.tmp")) << c.name;
        EXPECT_TRUE(fs::is_empty(dir / ".staging")) << c.name;
    }
}

TEST(Prune, KeepsOnlyTheCurrentGeneration)
{
    TempDir dir;
    {
        Result<WriterLease> lease = WriterLease::acquire(dir.path());
        ASSERT_TRUE(lease.ok());
        publishSample(lease.value(), "5");
        publishSample(lease.value(), "7");
        publishSample(lease.value(), "9");
    }
    writeFile(dir / "current.txt", "  generations/7 \n");
    fs::create_directories(dir / "generations/7a");
    writeFile(dir / "generations/11", "a regular file with a number for a name");
    fs::create_directories(dir / "elsewhere/keep");
    fs::create_directory_symlink(dir / "elsewhere", dir / "generations/13");
    writeFile(dir / ".staging/3/tracks.tsv", "abandoned");
    writeFile(dir / "current.txt.tmp", "generations/9\n");
    const Status pruned = prune(dir.path());
    ASSERT_TRUE(pruned.ok()) << messageOf(pruned);
    EXPECT_EQ(entries(dir / "generations"), (std::vector<std::string>{"11", "13", "7", "7a"}));
    EXPECT_TRUE(fs::exists(dir / "elsewhere/keep"));
    EXPECT_TRUE(fs::is_empty(dir / ".staging"));
    EXPECT_FALSE(fs::exists(dir / "current.txt.tmp"));
    EXPECT_EQ(currentGeneration(dir.path()), "7");
}

TEST(Prune, RefusalsDeleteNothing)
{
    struct Case {
        const char* name;
        std::optional<std::string> pointer;  // none: no current.txt
        std::string want;
    };
    const Case kCases[] = {
        {"no current generation", std::nullopt, "missing current generation"},
        {"pointer to a missing generation", "generations/8\n",
         "No such file or directory (os error 2)"},
        {"pointer that is not a pointer", "gens/5\n", ""},
    };
    for (const Case& c : kCases) {
        TempDir dir;
        {
            Result<WriterLease> lease = WriterLease::acquire(dir.path());
            ASSERT_TRUE(lease.ok());
            publishSample(lease.value(), "5");
        }
        if (c.pointer) {
            writeFile(dir / "current.txt", *c.pointer);
        } else {
            fs::remove(dir / "current.txt");
        }
        const Result<Index> load = load_index(dir.path());
        const std::string want = c.want.empty() ? messageOf(load) : c.want;
        const Status pruned = prune(dir.path());
        EXPECT_EQ(messageOf(pruned), want) << c.name;
        EXPECT_NE(want, "ok") << c.name;
        EXPECT_EQ(entries(dir / "generations"), (std::vector<std::string>{"5"})) << c.name;
    }
}

TEST(Prune, FlatEntryPointReportsPruneDone)
{
    TempDir dir;
    {
        Result<WriterLease> lease = WriterLease::acquire(dir.path());
        ASSERT_TRUE(lease.ok());
        publishSample(lease.value(), "1");
        publishSample(lease.value(), "2");
    }
    EXPECT_EQ(fenk_plax_index_prune(dir.path().c_str()), 0);
    FenkPlaxIndexDiagnostic d = fenk_plax_index_diagnostic();
    EXPECT_EQ(d.operation, 3u);
    EXPECT_EQ(d.stage, 12u);
    EXPECT_EQ(d.outcome, 1u);
    EXPECT_EQ(d.inspectedEntries, 0u);
    EXPECT_EQ(d.skippedEntries, 0u);
    EXPECT_EQ(entries(dir / "generations"), (std::vector<std::string>{"2"}));

    // A damaged current generation: the check-load's stage shows, under the
    // prune operation.
    writeFile(dir / "generations/2/manifest.json", "{");
    EXPECT_EQ(fenk_plax_index_prune(dir.path().c_str()), -1);
    d = fenk_plax_index_diagnostic();
    EXPECT_EQ(d.operation, 3u);
    EXPECT_EQ(d.stage, 3u);
    EXPECT_EQ(d.outcome, 2u);

    EXPECT_EQ(fenk_plax_index_prune("   "), -1);
    d = fenk_plax_index_diagnostic();
    EXPECT_EQ(d.operation, 3u);
    EXPECT_EQ(d.stage, 1u);
    EXPECT_EQ(d.outcome, 2u);
}

}  // namespace
}  // namespace fenk_indexer::publication
