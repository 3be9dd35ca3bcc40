// Every shared sample file through the media entry: each is inspected or
// refused with one fixed sentence, and what is read agrees with
// python3-mutagen reading the same file.

#include "ape.h"
#include "dff.h"
#include "dsf.h"
#include "ilst.h"
#include "media.h"
#include "media_fixture.h"
#include "stream_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace fenk_tagloom {
namespace {

namespace fs = std::filesystem;
using structured::Value;

std::vector<fs::path> samples()
{
    std::vector<fs::path> files;
    const fs::path root = fs::path(FENK_SOURCE_DIR "/../shared/testdata");
    for (const char* folder : {"tag-samples-taglib", "tag-samples-mutagen"}) {
        const fs::path dir = root / folder;
        if (!fs::is_directory(dir))
            continue;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().filename().string().rfind("COPYING", 0) != 0)
                files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool fixedSentence(const std::string& error)
{
    static const std::set<std::string> kSentences = {
        "failed to parse file", std::string(media::kInspectionBounds),
        std::string(ilst::preflight::kOutside), std::string(ilst::preflight::kBounds), std::string(ilst::kUnreadable),
        // The DSD samples the adapters' audio rules refuse: zero-length
        // sound, a DST frame count of 0, sample counts that disagree with
        // the data.
        std::string(dsf::kAudioDescription), std::string(dsf::kPaddedSize), std::string(dff::kSoundIdentity),
        std::string(dff::kDstCountRate),
        // Damaged ASF headers and APEv2 tags that their adapters refuse.
        "Invalid ASF trailing object extent", "ASF Data/File properties identity mismatch",
        std::string(ape::kKeyLength), std::string(ape::kDamagedTag), std::string(ape::kDamagedItem),
    };
    if (kSentences.count(error))
        return true;
    for (const char* kind : {"Aac", "Aiff", "Flac", "Mpeg", "Opus", "Vorbis", "Speex", "Wav"})
        if (error == std::string("failed to parse ") + kind + " file")
            return true;
    return false;
}

TEST(MediaSamples, EveryFileIsReadOrRefusedWithAFixedSentence)
{
    const auto files = samples();
    if (files.empty())
        GTEST_SKIP() << "shared tag samples are absent";
    std::size_t read = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const Value doc = testing::runOnFile(file, nullptr);
        ASSERT_TRUE(doc.is_object());
        if (doc["ok"] == true) {
            ++read;
            const std::string format = doc["format"].get<std::string>();
            const char* style = format == "Asf"                                            ? "asf"
                                : format == "Ape" || format == "Mpc" || format == "WavPack" ||
                                          format == "Tak"                                   ? "ape"
                                : format == "Mp4"                                           ? "mp4"
                                : format == "Dsf" || format == "Dff"                        ? "id3"
                                                                                            : "vorbis";
            EXPECT_EQ(doc["customNameStyle"], style);
            EXPECT_EQ(doc["fields"].is_object(), true);
            continue;
        }
        EXPECT_TRUE(fixedSentence(doc["error"].get<std::string>())) << doc.dump();
    }
    EXPECT_GT(read, files.size() / 3);
}

TEST(MediaSamples, NamedFilesGiveTheirKnownAnswers)
{
    const auto files = samples();
    if (files.empty())
        GTEST_SKIP() << "shared tag samples are absent";
    struct Case {
        const char* file;
        const char* format;  // empty for a refusal
        const char* answer;  // the title read, or the refusal
    };
    const Case kCases[] = {
        {"multiple-vc.flac", "", "failed to parse Flac file"},            // strict native read: two comment blocks
        {"106-invalid-streaminfo.flac", "", "failed to parse Flac file"},
        {"silence-44-s.flac", "Flac", "Silence"},
        {"lowercase-fields.ogg", "Vorbis", "TEST TITLE"},                 // page checksums are not judged
        {"issue_21.id3", "Mpeg", "Punk To Funk"},                          // extended-header flag without one
        {"with-id3.aif", "Aiff", "AIFF title"},
        {"silence-2s-PCM-44100-16-ID3v23.wav", "Wav", "Silence"},
        {"zero-length-mdat.m4a", "Mp4", "Sine wave 440Hz"},
        {"excessive_alloc.aif", "", "failed to parse file"},
        {"garbage.mp3", "", "failed to parse file"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        const auto it = std::find_if(files.begin(), files.end(), [&](const fs::path& p) { return p.filename() == c.file; });
        ASSERT_NE(it, files.end());
        const Value doc = testing::runOnFile(*it, nullptr);
        if (*c.format == '\0') {
            EXPECT_EQ(doc.value("error", std::string()), c.answer);
        } else {
            ASSERT_EQ(doc.value("ok", false), true) << doc.dump().substr(0, 200);
            EXPECT_EQ(doc["format"], c.format);
            EXPECT_EQ(doc["fields"].value("title", std::string()), c.answer);
        }
    }
}

// Title, artist and album of the primary tag as mutagen reads it, one file a
// line: name TAB kind TAB title TAB artist TAB album (kind "-" when mutagen
// has no such tag).
constexpr const char* kMutagenScript = R"PY(
import sys, mutagen
from mutagen.id3 import ID3
def first(tags, *keys):
    for k in keys:
        try:
            v = tags[k]
        except Exception:
            continue
        if hasattr(v, 'text'):
            v = v.text
        if isinstance(v, list):
            v = v[0] if v else ''
        return str(v)
    return ''
for path in sys.argv[1:]:
    name = path.rsplit('/', 1)[-1]
    try:
        f = mutagen.File(path)
    except Exception:
        print(name + '\t-\t\t\t'); continue
    if f is None or f.tags is None:
        print(name + '\t-\t\t\t'); continue
    t = f.tags
    if isinstance(t, ID3) and path.lower().endswith('.mp3'):
        # mutagen fills missing frames from an ID3v1 tag; the primary tag alone is compared.
        try:
            t = ID3(path, load_v1=False)
        except Exception:
            pass
    if isinstance(t, ID3):
        kind = 'id3'; vals = [first(t, 'TIT2'), first(t, 'TPE1'), first(t, 'TALB')]
    elif hasattr(t, 'vendor'):
        kind = 'vorbis'; vals = [first(t, 'title', 'TITLE'), first(t, 'artist', 'ARTIST'), first(t, 'album', 'ALBUM')]
    else:
        kind = type(t).__name__; vals = ['', '', '']
    print('\t'.join([name, kind] + [v.replace('\t', ' ').replace('\n', ' ') for v in vals]))
)PY";

TEST(MediaSamples, FieldsAgreeWithMutagen)
{
    const auto files = samples();
    if (files.empty())
        GTEST_SKIP() << "shared tag samples are absent";
    const std::string py = testing::mutagenPython();
    if (py.empty())
        GTEST_SKIP() << "python3-mutagen is absent: the comparison with it is skipped";
    char pattern[] = "/tmp/fenk-tagloom-mutagen-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path script = fs::path(pattern) / "fields.py";
    {
        std::ofstream out(script);
        out << kMutagenScript;
    }
    std::string command = py + " " + testing::shellQuote(script.string());
    for (const auto& f : files)
        command += " " + testing::shellQuote(f.string());
    const std::string listing = testing::capture(command);
    fs::remove_all(pattern);
    std::map<std::string, std::vector<std::string>> theirs;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cols;
        std::size_t start = 0;
        while (true) {
            const auto tab = line.find('\t', start);
            cols.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        if (cols.size() == 5)
            theirs[cols[0]] = cols;
    }
    ASSERT_FALSE(theirs.empty()) << "mutagen produced no listing";
    std::size_t compared = 0;
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        const auto it = theirs.find(name);
        if (it == theirs.end())
            continue;
        const Value doc = testing::runOnFile(file, nullptr);
        if (doc["ok"] != true)
            continue;
        const std::string& kind = it->second[1];
        const bool ours = (kind == "id3" && doc["tagType"] == "Id3v2") || (kind == "vorbis" && doc["tagType"] == "VorbisComments");
        if (!ours)
            continue;
        ++compared;
        const char* fields[] = {"title", "artist", "album"};
        for (int i = 0; i < 3; ++i) {
            const std::string mine = doc["fields"].value(fields[i], std::string());
            std::string want = it->second[2 + i];
            std::string shown = mine;
            std::replace(shown.begin(), shown.end(), '\t', ' ');
            std::replace(shown.begin(), shown.end(), '\n', ' ');
            EXPECT_EQ(shown, want) << fields[i];
        }
    }
    EXPECT_GT(compared, 20u);
}

} // namespace
} // namespace fenk_tagloom
