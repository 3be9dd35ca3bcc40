// MP4 and M4A files through the media entry: files made here with ffmpeg and
// given a freeform item with mutagen, and every MP4 sample of the shared
// material, each read agreeing with python3-mutagen reading the same file.

#include "ilst.h"
#include "media.h"
#include "media_fixture.h"
#include "stream_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace fenk_tagloom {
namespace {

namespace fs = std::filesystem;
using structured::Value;
using testing::shellQuote;

class Mp4Files : public testing::MediaFiles {
protected:
    void SetUp() override
    {
        MediaFiles::SetUp();
        if (IsSkipped())
            return;
        python = testing::mutagenPython();
        if (python.empty())
            GTEST_SKIP() << "python3-mutagen is absent (scripts/setup installs it)";
    }

    fs::path tagged(const std::string& name)
    {
        const fs::path file = tone(name, "-c:a aac -b:a 64k -metadata title='Song Title' -metadata artist='The Artist'");
        const std::string script =
            "import sys\nfrom mutagen.mp4 import MP4, MP4FreeForm\nf = MP4(sys.argv[1])\n"
            "f['----:com.apple.iTunes:KARAOKE_PROVIDER'] = [MP4FreeForm(b'sc')]\nf.save()\n";
        EXPECT_TRUE(testing::run(python + " -c " + shellQuote(script) + " " + shellQuote(file.string())));
        return file;
    }

    std::string python;
};

TEST_F(Mp4Files, InspectsTitleArtistAndTheProviderItem)
{
    for (const char* name : {"song.m4a", "song.mp4"}) {
        SCOPED_TRACE(name);
        const fs::path file = tagged(name);
        const Value doc = testing::runOnFile(file, nullptr);
        ASSERT_EQ(doc.value("ok", false), true) << doc.dump().substr(0, 300);
        EXPECT_EQ(doc["format"], "Mp4");
        EXPECT_EQ(doc["tagType"], "Mp4Ilst");
        EXPECT_EQ(doc["customNameStyle"], "mp4");
        EXPECT_EQ(doc["fields"]["title"], "Song Title");
        EXPECT_EQ(doc["fields"]["artist"], "The Artist");
        const Value* provider = nullptr;
        for (const auto& record : doc["custom"])
            if (record["key"] == "KARAOKE_PROVIDER")
                provider = &record;
        ASSERT_NE(provider, nullptr) << doc["custom"].dump();
        EXPECT_EQ((*provider)["nativeKey"], "----:com.apple.iTunes:KARAOKE_PROVIDER");
        EXPECT_EQ((*provider)["value"], "sc");
        EXPECT_EQ((*provider)["readOnly"], false);
    }
}

TEST_F(Mp4Files, EditsAreRefusedAndLeaveTheFileAlone)
{
    const fs::path file = tagged("edit.m4a");
    const std::string before = testing::contents(file);
    struct Case {
        const char* name;
        std::string request;
        std::string error;
    };
    const Case kCases[] = {
        {"an edit", R"({"title":"New"})", std::string(ilst::kEditUnavailable)},
        {"an empty edit", "{}", std::string(ilst::kEditUnavailable)},
        {"a request that is not JSON", "{", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Value doc = testing::runOnFile(file, &c.request);
        EXPECT_EQ(doc["ok"], false);
        if (!c.error.empty())
            EXPECT_EQ(doc["error"], c.error);
        else
            EXPECT_NE(doc["error"], std::string(ilst::kEditUnavailable));
        EXPECT_EQ(testing::contents(file), before);
    }
}

TEST_F(Mp4Files, MalformedTreesAreRefusedThroughTheEntry)
{
    const std::string good = testing::contents(tagged("tree.m4a"));
    // Cutting the file inside its last box leaves that box reaching past the
    // end of the stream.
    testing::MemoryStream cut;
    cut.data = good.substr(0, good.size() - 3);
    EXPECT_EQ(testing::runOnMemory(cut, nullptr)["error"], ilst::preflight::kOutside);
    testing::MemoryStream tail;
    tail.data = good + "abc";
    EXPECT_EQ(testing::runOnMemory(tail, nullptr)["error"], ilst::preflight::kBounds);
}

std::vector<fs::path> mp4Samples()
{
    std::vector<fs::path> files;
    const fs::path root = fs::path(FENK_SOURCE_DIR "/../shared/testdata");
    for (const char* folder : {"tag-samples-taglib", "tag-samples-mutagen"}) {
        if (!fs::is_directory(root / folder))
            continue;
        for (const auto& entry : fs::directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".m4a" || ext == ".mp4" || ext == ".m4b")
                files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Per file: path TAB title TAB artist TAB the freeform keys joined by "|",
// or path TAB "-" when mutagen cannot read its tags.
constexpr const char* kMutagenListing = R"(
import sys
from mutagen.mp4 import MP4
for path in sys.argv[1:]:
    try:
        f = MP4(path)
        tags = f.tags or {}
        def first(k):
            v = tags.get(k)
            return str(v[0]) if isinstance(v, list) and v else ''
        free = sorted(k for k in tags.keys() if k.startswith('----:'))
        print('\t'.join([path, first('\xa9nam'), first('\xa9ART'), '|'.join(free)]))
    except Exception:
        print(path + '\t-')
)";

TEST(Mp4Samples, InspectedFieldsAgreeWithMutagen)
{
    const auto files = mp4Samples();
    if (files.empty())
        GTEST_SKIP() << "shared tag samples are absent";
    const std::string python = testing::mutagenPython();
    if (python.empty())
        GTEST_SKIP() << "python3-mutagen is absent: the comparison with it is skipped";
    std::string command = python + " -c " + shellQuote(kMutagenListing);
    for (const auto& f : files)
        command += " " + shellQuote(f.string());
    std::map<std::string, std::vector<std::string>> theirs;
    std::istringstream lines(testing::capture(command));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            parts.push_back(line.substr(start, tab - start));
        parts.push_back(line.substr(start));
        theirs[parts[0]] = parts;
    }
    std::size_t inspected = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const Value doc = testing::runOnFile(file, nullptr);
        ASSERT_TRUE(doc.is_object());
        const auto& mine = theirs[file.string()];
        ASSERT_FALSE(mine.empty()) << "mutagen gave no line";
        if (doc["ok"] != true) {
            // A refusal is one of the fixed sentences.
            const std::string error = doc["error"];
            EXPECT_TRUE(error == ilst::preflight::kOutside || error == ilst::preflight::kBounds ||
                        error == ilst::kUnreadable || error == "failed to parse file")
                << error;
            continue;
        }
        ++inspected;
        EXPECT_EQ(doc["format"], "Mp4");
        if (mine.size() < 4)
            continue;  // mutagen could not read the tags we did
        EXPECT_EQ(doc["fields"]["title"], mine[1]);
        EXPECT_EQ(doc["fields"]["artist"], mine[2]);
        std::vector<std::string> free;
        for (const auto& entry : doc["raw"]) {
            const std::string key = entry["key"];
            if (key.rfind("----:", 0) == 0)
                free.push_back(key);
        }
        std::sort(free.begin(), free.end());
        std::string joined;
        for (const auto& k : free)
            joined += (joined.empty() ? "" : "|") + k;
        EXPECT_EQ(joined, mine[3]);
    }
    EXPECT_GT(inspected, files.size() / 2);
}

} // namespace
} // namespace fenk_tagloom
