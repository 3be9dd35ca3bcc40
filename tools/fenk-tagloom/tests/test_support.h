#pragma once

// Helpers the test files share: tags and JSON texts a test expects to be
// valid, temporary folders and files, mutagen, and the shared sample files
// on disk. What an entry hands its result callback is kept by entry_call.h.

#include "entry_call.h"
#include "id3.h"
#include "structured.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace fenk_tagloom::testing {

inline Tag parsed(std::string_view bytes)
{
    auto tag = parse(bytes);
    EXPECT_TRUE(tag.ok()) << tag.error;
    return tag.value;
}

inline structured::Value json(std::string_view text)
{
    auto value = structured::readJson(text);
    EXPECT_TRUE(value.ok()) << value.error << " in " << text;
    return value.value;
}

inline std::string contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void store(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder under the system temporary directory, removed at the end.
struct TempDir {
    std::filesystem::path path;
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fenk-tagloom-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
};

// The interpreter that runs mutagen, the independent reader the sample tests
// check against.
inline constexpr const char* kSystemPython = "/usr/bin/python3";

// True when the system Python has mutagen; the round trips are skipped
// otherwise.
inline bool mutagenPresent()
{
    if (!std::filesystem::exists(kSystemPython))
        return false;
    return std::system((std::string(kSystemPython) + " -c 'import mutagen.id3' >/dev/null 2>&1").c_str()) == 0;
}

// What a shell command prints on its standard output, and its exit status
// when asked for.
inline std::string commandOutput(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    const int rc = pclose(pipe);
    if (status)
        *status = rc;
    return out;
}

// What the system Python prints, its errors included, when run with
// `arguments` (quoted as the shell needs) and then the files' names.
inline std::string pythonSays(const std::string& arguments, const std::vector<std::filesystem::path>& files)
{
    std::string command = std::string("PYTHONIOENCODING=utf-8 ") + kSystemPython + " " + arguments;
    for (const auto& file : files)
        command += " '" + file.string() + "'";
    return commandOutput(command + " 2>&1");
}

// The MP3 files of the shared tag samples, sorted; none when they are absent.
inline std::vector<std::filesystem::path> sampleMp3s()
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const char* folder : {"tag-samples-taglib", "tag-samples-mutagen"}) {
        const fs::path dir = fs::path(FENK_SOURCE_DIR "/../shared/testdata") / folder;
        if (!fs::is_directory(dir))
            continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::string ext = entry.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
            if (entry.is_regular_file() && ext == ".mp3")
                files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace fenk_tagloom::testing
