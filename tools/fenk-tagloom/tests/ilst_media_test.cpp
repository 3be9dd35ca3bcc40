// MP4 and M4A files through the media entry: files made here with ffmpeg and
// given a freeform item with mutagen, read and edited, and every MP4 sample
// of the shared material, each read agreeing with python3-mutagen reading the
// same file; edits are read back by mutagen and ffprobe.

#include "base64.h"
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

    fs::path tagged(const std::string& name, const std::string& muxerFlags = "")
    {
        const fs::path file = tone(name, "-c:a aac -b:a 64k -metadata title='Song Title' -metadata artist='The Artist' " +
                                             muxerFlags);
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

// Title, album, track, provider code and cover size as mutagen reads them,
// one per line.
constexpr const char* kMutagenFields = R"(
import sys
from mutagen.mp4 import MP4
t = MP4(sys.argv[1]).tags
print(t['\xa9nam'][0])
print(t['\xa9alb'][0])
print('%d/%d' % t['trkn'][0])
print(bytes(t['----:com.apple.iTunes:KARAOKE_PROVIDER'][0]).decode())
print(len(t['covr'][0]) if 'covr' in t else 0)
)";

TEST_F(Mp4Files, EditsReadBackWithMutagenAndFfprobeAndKeepTheAudio)
{
    if (!testing::haveTool("ffprobe"))
        GTEST_SKIP() << "ffprobe is missing (scripts/setup installs ffmpeg)";
    const fs::path cover = dir / "cover.png";
    // Noise does not compress, so the picture stays above 1 MiB.
    ASSERT_TRUE(testing::run("ffmpeg -v error -y -f lavfi -i \"nullsrc=s=1024x1024,geq=r='random(1)*255':"
                             "g='random(1)*255':b='random(1)*255'\" -frames:v 1 -pix_fmt rgb24 " +
                             shellQuote(cover.string())));
    const std::string image = testing::contents(cover);
    ASSERT_GE(image.size(), 1'048'576u);
    Value art = Value::object();
    art["mime"] = "image/png";
    art["type"] = 0;
    art["description"] = "";
    art["data"] = base64::encode(image);
    Value withCover = Value::object();
    withCover["__artwork"] = Value::array({art});
    withCover["title"] = "Mit Bild";

    struct Case {
        const char* name;
        const char* file;
        const char* flags;
        bool moovFirst;
    };
    const Case kCases[] = {
        {"faststart m4a", "fast.m4a", "-movflags +faststart", true},
        {"m4a with the movie box last", "plain.m4a", "", false},
        {"faststart mp4", "fast.mp4", "-movflags +faststart", true},
        {"mp4 with the movie box last", "plain.mp4", "", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path file = tagged(c.file, c.flags);
        const std::string original = testing::contents(file);
        ASSERT_EQ(original.find("moov") < original.find("mdat"), c.moovFirst);
        const auto audio = [](const fs::path& f) {
            return testing::capture("ffmpeg -v error -i " + shellQuote(f.string()) + " -map 0:a -c copy -f md5 -");
        };
        const std::string before = audio(file);
        ASSERT_NE(before, "");

        const std::string edit = R"({"title":"Neuer Titel","album":"Das Album","track":"3/12",)"
                                 R"("__custom":{"KARAOKE_PROVIDER":["SF"]}})";
        const std::string steps[] = {edit, withCover.dump(), R"({"__artwork":[],"title":"Ohne Bild"})"};
        const char* titles[] = {"Neuer Titel", "Mit Bild", "Ohne Bild"};
        const std::size_t covers[] = {0, image.size(), 0};
        for (std::size_t step = 0; step < 3; ++step) {
            SCOPED_TRACE(step);
            const Value doc = testing::runOnFile(file, &steps[step]);
            ASSERT_EQ(doc["ok"], true) << doc.dump().substr(0, 300);
            EXPECT_EQ(doc["fields"]["title"], titles[step]);
            EXPECT_EQ(doc["artwork"].size(), covers[step] ? 1u : 0u);

            int status = 0;
            const std::string theirs = testing::capture(
                python + " -c " + shellQuote(kMutagenFields) + " " + shellQuote(file.string()), &status);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(theirs, std::string(titles[step]) + "\nDas Album\n3/12\nSF\n" + std::to_string(covers[step]) + "\n");

            const std::string probe = testing::commandOutput(
                "ffprobe -v error -show_entries format_tags=title,album,track -of default=noprint_wrappers=1 " +
                shellQuote(file.string()) + " 2>&1");
            EXPECT_NE(probe.find(std::string("TAG:title=") + titles[step]), std::string::npos) << probe;
            EXPECT_NE(probe.find("TAG:album=Das Album"), std::string::npos) << probe;
            EXPECT_NE(probe.find("TAG:track=3/12"), std::string::npos) << probe;
            EXPECT_EQ(probe.find("rror"), std::string::npos) << probe;

            EXPECT_EQ(audio(file), before);
        }
        // A repeated edit changes nothing, so nothing is written.
        const std::string settled = testing::contents(file);
        EXPECT_EQ(testing::runOnFile(file, &steps[2])["ok"], true);
        EXPECT_EQ(testing::contents(file), settled);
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

// Every shared sample edited on a copy: the edit succeeds and mutagen reads
// the new title with the audio packets unchanged, or it is refused and the
// copy is left exactly as it was.
TEST(Mp4Samples, EditedCopiesReadBackAndKeepTheirAudio)
{
    const auto files = mp4Samples();
    if (files.empty())
        GTEST_SKIP() << "shared tag samples are absent";
    const std::string python = testing::mutagenPython();
    if (python.empty() || !testing::haveTool("ffmpeg"))
        GTEST_SKIP() << "python3-mutagen or ffmpeg is absent";
    testing::TempDir temp;
    const std::string request = R"({"title":"Edited title","__custom":{"KARAOKE_PROVIDER":["SF"]}})";
    const std::string title = "import sys\nfrom mutagen.mp4 import MP4\nprint(MP4(sys.argv[1]).tags['\\xa9nam'][0])\n";
    std::size_t edited = 0;
    for (const auto& sample : files) {
        SCOPED_TRACE(sample.filename().string());
        const fs::path copy = temp.path / ("copy-" + sample.parent_path().filename().string() + "-" +
                                           sample.filename().string());
        fs::copy_file(sample, copy, fs::copy_options::overwrite_existing);
        const std::string before = testing::contents(copy);
        const std::string audio = "ffmpeg -v error -i " + shellQuote(copy.string()) + " -map 0:a -c copy -f md5 -";
        const std::string packets = testing::capture(audio);
        const Value doc = testing::runOnFile(copy, &request);
        ASSERT_TRUE(doc.is_object());
        if (doc["ok"] != true) {
            EXPECT_EQ(testing::contents(copy), before) << doc["error"];
            continue;
        }
        ++edited;
        EXPECT_EQ(doc["fields"]["title"], "Edited title");
        EXPECT_EQ(testing::capture(python + " -c " + shellQuote(title) + " " + shellQuote(copy.string())),
                  "Edited title\n");
        EXPECT_EQ(testing::capture(audio), packets);
    }
    EXPECT_GT(edited, files.size() / 2);
}

} // namespace
} // namespace fenk_tagloom
