#include "core/primitives/file_handles.h"

#include "core/primitives/tests/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace fenk::core::detail {
namespace {

namespace fs = std::filesystem;

using testing::readFile;
using testing::writeFile;
using Folder = testing::TempDir;

std::vector<std::string> names(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(AtomicFile, WritesWholeDocumentsOnly)
{
    struct Case {
        const char* name;
        std::function<void(const Folder&)> prepare;
        std::errc error; // {} for success
        std::vector<std::string> after;
    };
    const Case kCases[] = {
        {"a new document", [](const Folder&) {}, {}, {"doc.json"}},
        {"replaces the old document", [](const Folder& f) { writeFile(f / "doc.json", "old"); }, {}, {"doc.json"}},
        {"replaces a link under the name, never its target",
         [](const Folder& f) {
             writeFile(f / "target", "settings");
             fs::create_symlink(f / "target", f / "doc.json");
         },
         {}, {"doc.json", "target"}},
        {"a folder under the name stays", [](const Folder& f) { fs::create_directory(f / "doc.json"); },
         std::errc::is_a_directory, {"doc.json"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        c.prepare(folder);
        const UniqueFd directory(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(directory.get(), 0);
        const std::error_code error = writeFileAtomically(directory.get(), "doc.json", "new bytes");
        EXPECT_EQ(error, c.error == std::errc{} ? std::error_code() : std::make_error_code(c.error));
        EXPECT_EQ(names(folder.path()), c.after) << "no temporary file is left behind";
        if (c.error == std::errc{}) {
            EXPECT_FALSE(fs::is_symlink(folder / "doc.json"));
            EXPECT_EQ(readFile(folder / "doc.json"), "new bytes");
        }
        if (fs::exists(folder / "target")) {
            EXPECT_EQ(readFile(folder / "target"), "settings");
        }
    }
}

TEST(AtomicFile, AbandonedWriteLeavesTheOldDocument)
{
    Folder folder;
    writeFile(folder / "doc.json", "old");
    const UniqueFd directory(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    {
        AtomicFileWriter file;
        ASSERT_TRUE(file.open(directory.get(), "doc.json"));
        ASSERT_TRUE(file.write("half"));
        EXPECT_EQ(file.sizeBytes(), 4u);
        EXPECT_EQ(names(folder.path()).size(), 2u) << "the temporary sits beside the document";
    }
    EXPECT_EQ(names(folder.path()), (std::vector<std::string>{"doc.json"}));
    EXPECT_EQ(readFile(folder / "doc.json"), "old");
}

TEST(FileAccess, OpenDirectoryNoFollow)
{
    struct Case {
        const char* name;
        fs::path relative;
        int error; // 0 for success
    };
    Folder folder;
    fs::create_directories(folder / "a" / "b");
    fs::create_directory_symlink(folder / "a", folder / "link");
    const Case kCases[] = {
        {"real folders all the way", "a/b", 0},
        // With O_DIRECTORY, Linux answers a link with ENOTDIR rather than ELOOP.
        {"a link in the middle", "link/b", ENOTDIR},
        {"a link at the end", "link", ENOTDIR},
        {"a parent step", "a/../a", EINVAL},
        {"a missing folder", "a/c", ENOENT},
        {"a file", "a/file", ENOTDIR},
    };
    writeFile(folder / "a" / "file", "x");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        errno = 0;
        const UniqueFd opened = openDirectoryNoFollow(folder / c.relative);
        EXPECT_EQ(opened.get() >= 0, c.error == 0);
        if (c.error != 0) {
            EXPECT_EQ(errno, c.error);
        }
    }
}

TEST(FileAccess, OpenRegularFile)
{
    struct Case {
        const char* name;
        const char* file;
        int error;
    };
    Folder folder;
    writeFile(folder / "plain", "12345");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
    fs::create_symlink(folder / "plain", folder / "link");
    fs::create_directory(folder / "dir");
    const Case kCases[] = {
        {"a regular file", "plain", 0},
        {"a FIFO is refused without waiting for a writer", "fifo", EINVAL},
        {"a link is not followed", "link", ELOOP},
        {"a folder", "dir", EINVAL},
        {"nothing there", "absent", ENOENT},
    };
    const UniqueFd directory(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        struct stat status {};
        errno = 0;
        const UniqueFd file = openRegularFile(directory.get(), c.file, &status);
        EXPECT_EQ(file.get() >= 0, c.error == 0);
        if (c.error == 0) {
            EXPECT_EQ(status.st_size, 5);
        } else {
            EXPECT_EQ(errno, c.error);
        }
    }
}

TEST(FileAccess, BoundedReadAndDescriptorStream)
{
    Folder folder;
    writeFile(folder / "text", "0123456789");
    struct Case {
        const char* name;
        std::uint64_t maximum;
        bool read;
    };
    const Case kCases[] = {
        {"limit minus one refuses", 9, false},
        {"limit equal reads", 10, true},
        {"limit plus one reads", 11, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const UniqueFd file = openRegularFile(AT_FDCWD, (folder / "text").c_str());
        const auto text = readAllBounded(file.get(), c.maximum);
        EXPECT_EQ(text.has_value(), c.read);
        if (c.read) {
            EXPECT_EQ(*text, "0123456789");
        }
    }

    const UniqueFd file = openRegularFile(AT_FDCWD, (folder / "text").c_str());
    DescriptorInputBuffer buffer(file.get());
    std::istream stream(&buffer);
    char bytes[4] = {};
    stream.seekg(6);
    stream.read(bytes, 4);
    EXPECT_EQ(std::string(bytes, 4), "6789");
    stream.read(bytes, 1);
    EXPECT_EQ(stream.gcount(), 0) << "the end of the file";
    stream.clear();
    stream.seekg(2);
    stream.read(bytes, 2);
    EXPECT_EQ(std::string(bytes, 2), "23");
    stream.seekg(1, std::ios::cur);
    stream.read(bytes, 1);
    EXPECT_EQ(bytes[0], '5') << "a relative seek counts from what was read, not what was buffered";
}

} // namespace
} // namespace fenk::core::detail
