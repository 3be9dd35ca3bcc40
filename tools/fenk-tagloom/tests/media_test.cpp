#include "media.h"
#include "base64.h"
#include "media_fixture.h"
#include "rich.h"
#include "stream_fixture.h"
#include "structured.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fenk_tagloom {
namespace {

using structured::Value;
using testing::MemoryStream;

std::string errorOf(const Value& doc)
{
    if (!doc.is_object() || !doc.contains("error"))
        return doc.dump();
    return doc["error"].get<std::string>();
}

Value inspectFile(const testing::fs::path& file)
{
    return testing::runOnFile(file, nullptr);
}

Value editFile(const testing::fs::path& file, const Value& request)
{
    const std::string text = request.dump();
    return testing::runOnFile(file, &text);
}

// A name and a number; written out by hand because g++ 12 misreads the
// inlined concatenation as an overlapping copy.
std::string numbered(const char* prefix, int n)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%d", prefix, n);
    return buffer;
}

// ---------------------------------------------------------------- entry

TEST(MediaEntry, NullCallbacksCallNothing)
{
    MemoryStream m;
    testing::Delivery d;
    media::fenk_tagloom_media(nullptr, &m, nullptr, 0, testing::collectDelivery, &d);
    EXPECT_EQ(d.calls, 0);
    media::fenk_tagloom_media(testing::memoryCallback, &m, nullptr, 0, nullptr, &d);
    EXPECT_TRUE(m.calls.empty());
}

struct EntryCase {
    const char* name;
    std::string data;
    std::optional<std::uint64_t> reportedLength;
    int failOp;
    bool request;
    std::size_t requestLength;
    std::string_view error;
};

TEST(MediaEntry, ChecksAndDetection)
{
    const std::string dsdiff = std::string("FRM8") + std::string(8, '\0') + "DSD " + std::string(16, '\0');
    const std::string frm8 = std::string("FRM8") + std::string(8, '\0') + "XXXX" + std::string(16, '\0');
    const std::string asf = std::string("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16) +
                            std::string(16, '\0');
    const EntryCase kCases[] = {
        {"request over 32 MiB", "", std::nullopt, -1, true, media::kMaxRequestBytes + 1, media::kInvalidEditSpan},
        {"null request with a length", "", std::nullopt, -1, false, 5, media::kInvalidEditSpan},
        {"length query failing", "", std::nullopt, 3, false, 0, media::kCallerFailed},
        {"first seek failing", "abc", std::nullopt, 2, false, 0, media::kCallerFailed},
        {"stream one byte over 4 GiB", "", 4'294'967'297, -1, false, 0, media::kStreamTooLarge},
        {"stream of exactly 4 GiB goes on to detection", std::string(10, 'x'), 4'294'967'296, -1, false, 0,
         "failed to parse file"},
        {"ten bytes of nothing known", std::string(10, 'x'), std::nullopt, -1, false, 0, "failed to parse file"},
        {"FRM8 without DSD goes to the reader", frm8, std::nullopt, -1, false, 0, "failed to parse file"},
        {"FRM8 with DSD goes to its adapter", dsdiff, std::nullopt, -1, false, 0, "Invalid DFF chunk header/extent"},
        {"the ASF header GUID goes to its adapter", asf, std::nullopt, -1, false, 0,
         "ASF header exceeds bounds or missing Data object"},
        {"an ID3v2 tag hides a following signature",
         std::string("ID3\x04\0\0\0\0\0\0", 10) + "caff" + std::string(40, '\0'), std::nullopt, -1, false, 0, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MemoryStream m;
        m.data = c.data;
        m.reportedLength = c.reportedLength;
        m.failOp = c.failOp;
        std::string request(c.request ? c.requestLength : 0, ' ');
        testing::Delivery d;
        media::fenk_tagloom_media(testing::memoryCallback, &m,
                                  c.request || c.requestLength ? reinterpret_cast<const unsigned char*>(request.data())
                                                               : nullptr,
                                  c.request ? request.size() : c.requestLength, testing::collectDelivery, &d);
        if (!c.request && c.requestLength)
            media::fenk_tagloom_media(testing::memoryCallback, &m, nullptr, c.requestLength, testing::collectDelivery, &d);
        ASSERT_GE(d.calls, 1);
        EXPECT_TRUE(d.rawNull);
        EXPECT_EQ(d.raw.size(), 0u);
        const Value doc = testing::parsed(d);
        if (c.error.empty()) {
            EXPECT_TRUE(doc["ok"].get<bool>()) << d.document;
            EXPECT_EQ(doc["format"], "Mpeg");
        } else {
            EXPECT_EQ(errorOf(doc), c.error);
        }
        if (c.error == media::kStreamTooLarge) {
            EXPECT_EQ(std::count_if(m.calls.begin(), m.calls.end(), [](const auto& x) { return x.op == 0; }), 0);
        }
    }
}

TEST(MediaEntry, EmptyRequestIsWritableButFailsToDecodeBeforeWriting)
{
    MemoryStream m;
    m.data = std::string("ID3\x04\0\0\0\0\0\0", 10) + std::string(200, '\0');
    const std::string empty;
    testing::Delivery d;
    const unsigned char byte = 0;
    media::fenk_tagloom_media(testing::memoryCallback, &m, &byte, 0, testing::collectDelivery, &d);
    ASSERT_EQ(d.calls, 1);
    const auto decoded = structured::decode_bounded(empty, media::kMaxRequestBytes);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(errorOf(testing::parsed(d)), decoded.error);
    EXPECT_EQ(std::count_if(m.calls.begin(), m.calls.end(), [](const auto& x) { return x.op == 1 || x.op == 4; }), 0);
}

// ------------------------------------------------------ Vorbis comment model

TEST(VorbisNames, CustomNameRules)
{
    struct Case {
        const char* name;
        std::string custom;
        std::string_view error;
    };
    const Case kCases[] = {
        {"plain custom name", "KARAOKE_PROVIDER", ""},
        {"a mapped name", "MOOD", media::kReservedVorbisName},
        {"an alias", "ALBUM ARTIST", media::kReservedVorbisName},
        {"an alias in another case", "key", media::kReservedVorbisName},
        {"the picture field", "metadata_block_picture", media::kReservedVorbisName},
        {"a rating prefix in any case", "rating:someone", media::kReservedVorbisName},
        {"an equals sign", "A=B", media::kReservedVorbisName},
        {"a tilde", "A~B", media::kReservedVorbisName},
        {"a non-ASCII letter", "N\xC3\xA4me", media::kReservedVorbisName},
        {"128 characters", std::string(128, 'A'), ""},
        {"129 characters", std::string(129, 'A'), rich::kCustomName},
        {"surrounding space", " A", rich::kCustomName},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(media::vorbis_name(c.custom).error, c.error);
    }
}

TEST(VorbisNames, ApplyCustom)
{
    using Items = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        Items stored;
        const char* edit;
        std::string_view error;
        Items want;
    };
    const Case kCases[] = {
        {"replacement goes to the end under the request's spelling",
         {{"KARAOKE_PROVIDER", "SC"}, {"TITLE", "T"}}, R"({"Karaoke_Provider":["ZM"]})", "",
         {{"TITLE", "T"}, {"Karaoke_Provider", "ZM"}}},
        {"equal values change nothing", {{"X", "1"}, {"TITLE", "T"}}, R"({"x":["1"]})", "",
         {{"X", "1"}, {"TITLE", "T"}}},
        {"an empty list removes", {{"X", "1"}, {"TITLE", "T"}, {"x", "2"}}, R"({"X":[]})", "", {{"TITLE", "T"}}},
        {"names differing in case only", {}, R"({"A":["1"],"a":["2"]})", media::kDuplicateCustom, {}},
        {"a reserved name", {}, R"({"MOOD":["x"]})", media::kReservedVorbisName, {}},
        {"a value list that is no array", {}, R"({"A":"x"})", rich::kValuesArray, {}},
        {"an empty value", {}, R"({"A":[""]})", rich::kValueBounds, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        tags::NativeVorbis native;
        native.items = c.stored;
        const Status s = media::apply_custom(native, Value::parse(c.edit));
        EXPECT_EQ(s.error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(native.items, c.want);
        }
    }
    Value many = Value::object();
    for (int i = 0; i < 129; ++i)
        many[numbered("N", i)] = Value::array();
    tags::NativeVorbis native;
    EXPECT_EQ(media::apply_custom(native, many).error, rich::kTooManyCustomEdits);
}

TEST(VorbisNames, InspectCustom)
{
    std::vector<std::pair<std::string, std::string>> items = {
        {"TITLE", "t"}, {"KEY", "Am"}, {"ALBUM ARTIST", "x"}, {"karaoke_provider", "SC"},
        {"RATING:someone", "5"}, {"KARAOKE_PROVIDER", "ZM"},
    };
    for (int i = 0; i < 70; ++i)
        items.emplace_back("MANY", std::to_string(i));
    const Value records = media::inspect_custom(items);
    ASSERT_EQ(records.size(), 3u) << records.dump();
    EXPECT_EQ(records[0]["key"], "karaoke_provider");
    EXPECT_EQ(records[0]["values"], Value::parse(R"(["SC","ZM"])"));
    EXPECT_EQ(records[0]["readOnly"], false);
    EXPECT_EQ(records[1]["key"], "RATING:someone");
    EXPECT_EQ(records[1]["readOnly"], true);
    EXPECT_EQ(records[2]["values"].size(), 64u);
    EXPECT_EQ(records[2]["readOnly"], true);

    std::vector<std::pair<std::string, std::string>> distinct;
    for (int i = 0; i < 513; ++i)
        distinct.emplace_back(numbered("C", i), "v");
    EXPECT_EQ(media::inspect_custom(distinct).size(), 512u);
}

// ------------------------------------------------------------- real files

using MediaFiles = testing::MediaFiles;

testing::fs::path flacWith(MediaFiles& t, testing::fs::path file, const std::vector<std::string>& comments)
{
    std::string cmd = "metaflac --remove-all-tags";
    for (const auto& c : comments)
        cmd += " --set-tag=" + testing::shellQuote(c);
    EXPECT_TRUE(testing::run(cmd + " " + testing::shellQuote(file.string())));
    (void)t;
    return file;
}

std::string exportedTags(const testing::fs::path& flac)
{
    return testing::capture("metaflac --export-tags-to=- " + testing::shellQuote(flac.string()));
}

TEST_F(MediaFiles, FlacTitleEditKeepsOrderSpellingAndAudio)
{
    const auto file = flacWith(*this, tone("a.flac"), {"ARTIST=Singer", "TITLE=Old", "CUSTOMX=kept"});
    const std::string audioBefore = testing::audioHash(file);
    ASSERT_FALSE(audioBefore.empty());

    const Value seen = inspectFile(file);
    ASSERT_TRUE(seen["ok"].get<bool>()) << seen.dump();
    EXPECT_EQ(seen["format"], "Flac");
    EXPECT_EQ(seen["tagType"], "VorbisComments");
    EXPECT_EQ(seen["fields"]["title"], "Old");
    EXPECT_EQ(seen["custom"][0]["key"], "CUSTOMX");
    EXPECT_EQ(seen["customWritable"], true);
    EXPECT_EQ(seen["multiWritableFields"].size(), 12u);
    EXPECT_EQ(seen["writableFields"].size(), 22u);

    const Value edited = editFile(file, Value::parse(R"({"title":"New","artist":"Singer"})"));
    ASSERT_TRUE(edited["ok"].get<bool>()) << edited.dump();
    EXPECT_EQ(edited["fields"]["title"], "New");
    EXPECT_EQ(exportedTags(file), "ARTIST=Singer\nCUSTOMX=kept\nTITLE=New\n");
    EXPECT_EQ(testing::audioHash(file), audioBefore);
}

TEST_F(MediaFiles, FlacUnchangedFieldKeepsStoredSpelling)
{
    const auto file = flacWith(*this, tone("a.flac"), {"Title=Same", "YEAR=1999"});
    const Value edited = editFile(file, Value::parse(R"({"title":"Same","year":"2001"})"));
    ASSERT_TRUE(edited["ok"].get<bool>()) << edited.dump();
    EXPECT_EQ(exportedTags(file), "Title=Same\nDATE=2001\n");
}

TEST_F(MediaFiles, FlacGrowthMovesAudioIntactAndCustomEdits)
{
    const auto file = flacWith(*this, tone("a.flac"), {"TITLE=t", "KARAOKE_PROVIDER=sc"});
    const std::string audioBefore = testing::audioHash(file);
    Value request = Value::object();
    request["comment"] = std::string(20'000, 'c');
    request["__custom"] = Value::parse(R"({"Karaoke_Provider":["ZM"],"NOTE":["a","b"]})");
    request["__values"] = Value::parse(R"({"artist":["A","B"]})");
    const Value edited = editFile(file, request);
    ASSERT_TRUE(edited["ok"].get<bool>()) << edited.dump().substr(0, 300);
    EXPECT_EQ(testing::audioHash(file), audioBefore);
    const std::string tagsNow = exportedTags(file);
    EXPECT_NE(tagsNow.find("TITLE=t\n"), std::string::npos);
    EXPECT_NE(tagsNow.find("Karaoke_Provider=ZM\nNOTE=a\nNOTE=b\n"), std::string::npos) << tagsNow;
    EXPECT_EQ(tagsNow.find("KARAOKE_PROVIDER=sc"), std::string::npos);
    EXPECT_EQ(edited["multiple"]["artist"], Value::parse(R"(["A","B"])"));
    EXPECT_EQ(edited["warnings"][0], "artist: multiple values; changing this field replaces them");
}

TEST_F(MediaFiles, FlacWithoutCommentsAndShownTotals)
{
    const auto bare = tone("bare.flac");
    ASSERT_TRUE(testing::run("metaflac --remove --block-type=VORBIS_COMMENT " + testing::shellQuote(bare.string())));
    const Value seen = inspectFile(bare);
    ASSERT_TRUE(seen["ok"].get<bool>()) << seen.dump();
    EXPECT_EQ(seen["fields"], Value::object());
    EXPECT_EQ(seen["multiple"].size(), 22u);
    EXPECT_EQ(seen["multiple"]["title"], Value::array());
    EXPECT_EQ(seen["warnings"], Value::array());
    EXPECT_EQ(seen["multiWritableFields"].size(), 12u);
    const Value created = editFile(bare, Value::parse(R"({"title":"First"})"));
    ASSERT_TRUE(created["ok"].get<bool>()) << created.dump();
    EXPECT_EQ(exportedTags(bare), "TITLE=First\n");

    const auto file = flacWith(*this, tone("a.flac"), {"TRACKNUMBER=3", "TITLE=t", "TRACKTOTAL=12"});
    const Value shown = inspectFile(file);
    EXPECT_EQ(shown["fields"]["track"], "3/12");
    ASSERT_TRUE(editFile(file, Value::parse(R"({"track":"3/12","title":"t"})"))["ok"].get<bool>());
    EXPECT_EQ(exportedTags(file), "TRACKNUMBER=3\nTITLE=t\nTRACKTOTAL=12\n");
    ASSERT_TRUE(editFile(file, Value::parse(R"({"track":"4"})"))["ok"].get<bool>());
    EXPECT_EQ(exportedTags(file), "TITLE=t\nTRACKNUMBER=4\n");
}

TEST_F(MediaFiles, VorbisSizeBoundWritesNothing)
{
    const auto file = flacWith(*this, tone("a.flac"), {"TITLE=t"});
    const std::string before = testing::contents(file);
    Value request = Value::object();
    const std::string value(4'096, 'v');
    for (int n = 0; n < 66; ++n) {
        Value list = Value::array();
        for (int i = 0; i < 64; ++i)
            list.push_back(value);
        request["__custom"][numbered("BIG", n)] = std::move(list);
    }
    EXPECT_EQ(errorOf(editFile(file, request)), media::kVorbisTooLarge);
    EXPECT_TRUE(testing::contents(file) == before);
}

struct RefusalCase {
    const char* name;
    const char* request;
    std::string_view error;
};

TEST_F(MediaFiles, FlacRefusalsLeaveTheFileUntouched)
{
    const auto file = flacWith(*this, tone("a.flac"), {"TITLE=t"});
    const std::string before = testing::contents(file);
    const RefusalCase kCases[] = {
        {"not an object", "[1]", media::kEditsObject},
        {"an unknown member", R"({"mood":"x"})", media::kUnknownField},
        {"lyrics are not taken here", R"({"__lyrics":[]})", media::kUnknownField},
        {"values of the wrong type", R"({"__values":[]})", "__values must be an object"},
        {"a field that is not a string", R"({"title":3})", media::kFieldsStrings},
        {"a field with NUL", "{\"title\":\"a\\u0000b\"}", media::kInvalidField},
        {"a single-value field in __values", R"({"__values":{"year":["1"]}})", media::kUnknownMulti},
        {"duplicate custom names", R"({"__custom":{"A":["1"],"a":["2"]}})", media::kDuplicateCustom},
        {"a reserved custom name", R"({"__custom":{"MOOD":["x"]}})", media::kReservedVorbisName},
        {"artwork that is no array", R"({"__artwork":{}})", rich::kArtworkArray},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.request;
        EXPECT_EQ(errorOf(testing::runOnFile(file, &text)), c.error);
        EXPECT_TRUE(testing::contents(file) == before);
    }
    Value big = Value::object();
    big["title"] = std::string(65'537, 'x');
    EXPECT_EQ(errorOf(editFile(file, big)), media::kInvalidField);
    Value many = Value::object();
    many["__artwork"] = Value::array();
    for (int i = 0; i < 65; ++i)
        many["__artwork"].push_back(Value::object());
    EXPECT_EQ(errorOf(editFile(file, many)), rich::kTooManyPictures);
    EXPECT_TRUE(testing::contents(file) == before);
}

TEST_F(MediaFiles, FlacPicturesKeepStoredBlocks)
{
    const auto file = flacWith(*this, tone("a.flac"), {"TITLE=t"});
    const auto png = dir / "cover.png";
    ASSERT_TRUE(testing::run("ffmpeg -v error -f lavfi -i color=red:s=3x2 -frames:v 1 " + testing::shellQuote(png.string())));
    ASSERT_TRUE(testing::run("metaflac --import-picture-from=" + testing::shellQuote("3|image/png|front|7x9x24/0|" + png.string()) +
                             " --import-picture-from=" + testing::shellQuote("4|image/png|back||" + png.string()) + " " +
                             testing::shellQuote(file.string())));
    const Value seen = inspectFile(file);
    ASSERT_TRUE(seen["ok"].get<bool>()) << seen.dump();
    ASSERT_EQ(seen["artwork"].size(), 2u);
    // A change elsewhere keeps the stored dimensions of untouched pictures.
    ASSERT_TRUE(editFile(file, Value::parse(R"({"title":"moved"})"))["ok"].get<bool>());
    EXPECT_NE(testing::capture("metaflac --list --block-type=PICTURE " + testing::shellQuote(file.string()))
                  .find("description: front\n  width: 7\n  height: 9"),
              std::string::npos);
    EXPECT_EQ(seen["artwork"][0]["description"], "front");

    Value same = Value::object();
    same["__artwork"] = seen["artwork"];
    const std::string before = testing::contents(file);
    ASSERT_TRUE(editFile(file, same)["ok"].get<bool>());
    EXPECT_TRUE(testing::contents(file) == before);

    Value dropFirst = Value::object();
    dropFirst["__artwork"] = Value::array({seen["artwork"][1]});
    const Value edited = editFile(file, dropFirst);
    ASSERT_TRUE(edited["ok"].get<bool>()) << edited.dump();
    ASSERT_EQ(edited["artwork"].size(), 1u);
    EXPECT_EQ(edited["artwork"][0]["description"], "back");
    const std::string listing = testing::capture("metaflac --list --block-type=PICTURE " + testing::shellQuote(file.string()));
    EXPECT_NE(listing.find("description: back"), std::string::npos);
    EXPECT_EQ(listing.find("description: front"), std::string::npos);

    Value added = Value::object();
    added["__artwork"] = edited["artwork"];
    added["__artwork"].push_back(Value::parse(R"({"mime":"image/png","type":3,"description":"new"})"));
    added["__artwork"][1]["data"] = base64::encode(testing::contents(png));
    const Value grown = editFile(file, added);
    ASSERT_TRUE(grown["ok"].get<bool>()) << grown.dump();
    const std::string after = testing::capture("metaflac --list --block-type=PICTURE " + testing::shellQuote(file.string()));
    EXPECT_NE(after.find("description: new\n  width: 2\n  height: 2\n  depth: 24"), std::string::npos) << after;
}

TEST_F(MediaFiles, OggYearEditReplacesYearWithDate)
{
    for (const char* name : {"a.ogg", "a.opus", "a.spx"}) {
        SCOPED_TRACE(name);
        const std::string n = name;
        const std::string codec = n == "a.ogg" ? "-c:a libvorbis" : n == "a.opus" ? "-c:a libopus" : "-c:a libspeex";
        const auto file = tone(name, codec + " -metadata YEAR=1999 -metadata TITLE=T -metadata TOTALTRACKS=9");
        const std::string audioBefore = testing::audioHash(file);
        const Value seen = inspectFile(file);
        ASSERT_TRUE(seen["ok"].get<bool>()) << seen.dump();
        EXPECT_EQ(seen["format"], n == "a.ogg" ? "Vorbis" : n == "a.opus" ? "Opus" : "Speex");
        EXPECT_EQ(seen["fields"]["year"], "1999");
        const Value edited = editFile(file, Value::parse(R"({"year":"2024","track":"3/12"})"));
        ASSERT_TRUE(edited["ok"].get<bool>()) << edited.dump();
        EXPECT_EQ(edited["fields"]["year"], "2024");
        EXPECT_EQ(edited["fields"]["track"], "3/12");
        EXPECT_EQ(testing::audioHash(file), audioBefore);
        const std::string py = testing::mutagenPython();
        if (py.empty())
            continue;
        const std::string out = testing::capture(py + " -c 'import mutagen,sys; f=mutagen.File(sys.argv[1]); "
                                                      "print(sorted(k.upper() for k in f.tags.keys()))' " +
                                                 testing::shellQuote(file.string()));
        EXPECT_NE(out.find("'DATE'"), std::string::npos) << out;
        EXPECT_EQ(out.find("'YEAR'"), std::string::npos) << out;
        EXPECT_EQ(out.find("'TOTALTRACKS'"), std::string::npos) << out;
        EXPECT_NE(out.find("'TRACKTOTAL'"), std::string::npos) << out;
    }
}

TEST_F(MediaFiles, LongOggCommentRepagesAndRenumbers)
{
    const auto file = tone("a.ogg", "-c:a libvorbis -metadata TITLE=T");
    const std::string audioBefore = testing::audioHash(file);
    Value request = Value::object();
    request["__custom"]["NOTE"] = Value::array();
    for (int i = 0; i < 64; ++i)
        request["__custom"]["NOTE"].push_back(std::string(4'000, static_cast<char>('a' + i % 26)));
    const Value edited = editFile(file, request);
    ASSERT_TRUE(edited["ok"].get<bool>()) << errorOf(edited);
    EXPECT_EQ(testing::audioHash(file), audioBefore);
    const std::string py = testing::mutagenPython();
    if (py.empty())
        GTEST_SKIP() << "python3-mutagen is absent; page checksums not cross-checked";
    const std::string out = testing::capture(py + " -c 'import mutagen.oggvorbis,sys; f=mutagen.oggvorbis.OggVorbis(sys.argv[1]); "
                                                  "print(len(f.tags[\"NOTE\"]), len(f.tags[\"NOTE\"][63]))' " +
                                             testing::shellQuote(file.string()));
    EXPECT_EQ(out, "64 4000\n");
}

TEST_F(MediaFiles, WavWithOnlyInfoListInspectsAndGainsAnId3Tag)
{
    const auto file = tone("a.wav", "-metadata title=InfoTitle -metadata artist=InfoArtist");
    const std::string audioBefore = testing::audioHash(file);
    const Value seen = inspectFile(file);
    ASSERT_TRUE(seen["ok"].get<bool>()) << seen.dump();
    EXPECT_EQ(seen["format"], "Wav");
    EXPECT_EQ(seen["tagType"], "Id3v2");
    EXPECT_EQ(seen["fields"]["title"], "InfoTitle");
    EXPECT_EQ(seen["writableFields"].size(), 22u);
    EXPECT_TRUE(seen["custom"].empty());
    EXPECT_EQ(seen["customWritable"], false);

    const Value edited = editFile(file, Value::parse(R"({"title":"Id3Title","__custom":{},"__values":{}})"));
    ASSERT_TRUE(edited["ok"].get<bool>()) << edited.dump();
    EXPECT_EQ(edited["fields"]["title"], "Id3Title");
    EXPECT_EQ(edited["fields"]["artist"], "");
    EXPECT_EQ(testing::audioHash(file), audioBefore);
    const std::string py = testing::mutagenPython();
    if (py.empty())
        GTEST_SKIP() << "python3-mutagen is absent; the written tag is not cross-checked";
    EXPECT_EQ(testing::capture(py + " -c 'import mutagen.wave,sys; print(mutagen.wave.WAVE(sys.argv[1]).tags[\"TIT2\"])' " +
                               testing::shellQuote(file.string())),
              "Id3Title\n");
}

TEST_F(MediaFiles, WavProviderFrameIsACustomRecord)
{
    const std::string py = testing::mutagenPython();
    if (py.empty())
        GTEST_SKIP() << "python3-mutagen is absent; it makes this fixture";
    const auto file = tone("a.wav");
    ASSERT_TRUE(testing::run(py + " -c 'import mutagen.wave,mutagen.id3 as i,sys; f=mutagen.wave.WAVE(sys.argv[1]); "
                                  "f.add_tags(); f.tags.add(i.TXXX(encoding=3, desc=\"KARAOKE_PROVIDER\", text=[\"SC\"])); "
                                  "f.tags.add(i.TIT2(encoding=3, text=[\"Song\"])); f.save()' " +
                             testing::shellQuote(file.string())));
    const Value seen = inspectFile(file);
    ASSERT_TRUE(seen["ok"].get<bool>()) << seen.dump();
    EXPECT_EQ(seen["fields"]["title"], "Song");
    ASSERT_EQ(seen["custom"].size(), 1u) << seen.dump();
    EXPECT_EQ(seen["custom"][0]["key"], "KARAOKE_PROVIDER");
    EXPECT_EQ(seen["custom"][0]["values"], Value::parse(R"(["SC"])"));
    EXPECT_EQ(seen["customNameStyle"], "vorbis");

    const std::string audioBefore = testing::audioHash(file);
    const Value edited = editFile(file, Value::parse(R"({"title":"Renamed","artist":"Someone"})"));
    ASSERT_TRUE(edited["ok"].get<bool>()) << edited.dump();
    EXPECT_EQ(edited["custom"][0]["key"], "KARAOKE_PROVIDER");
    EXPECT_EQ(testing::audioHash(file), audioBefore);
    EXPECT_EQ(testing::capture(py + " -c 'import mutagen.wave,sys; t=mutagen.wave.WAVE(sys.argv[1]).tags; "
                                    "print(t[\"TIT2\"], t[\"TPE1\"], t[\"TXXX:KARAOKE_PROVIDER\"])' " +
                               testing::shellQuote(file.string())),
              "Renamed Someone SC\n");
}

TEST_F(MediaFiles, AiffGainsAnId3Chunk)
{
    const auto file = tone("a.aiff");
    const std::string audioBefore = testing::audioHash(file);
    const Value seen = inspectFile(file);
    ASSERT_TRUE(seen["ok"].get<bool>()) << seen.dump();
    EXPECT_EQ(seen["format"], "Aiff");
    const Value edited = editFile(file, Value::parse(R"({"title":"Odd","album":"x"})"));
    ASSERT_TRUE(edited["ok"].get<bool>()) << edited.dump();
    EXPECT_EQ(edited["fields"]["title"], "Odd");
    EXPECT_EQ(testing::audioHash(file), audioBefore);
    const Value again = editFile(file, Value::parse(R"({"title":"A longer title than before"})"));
    ASSERT_TRUE(again["ok"].get<bool>()) << again.dump();
    EXPECT_EQ(again["fields"]["album"], "x");
    EXPECT_EQ(testing::audioHash(file), audioBefore);
    const std::string py = testing::mutagenPython();
    if (py.empty())
        GTEST_SKIP() << "python3-mutagen is absent; the written chunk is not cross-checked";
    EXPECT_EQ(testing::capture(py + " -c 'import mutagen.aiff,sys; print(mutagen.aiff.AIFF(sys.argv[1]).tags[\"TIT2\"])' " +
                               testing::shellQuote(file.string())),
              "A longer title than before\n");
}

TEST_F(MediaFiles, Mp3TrackTotalsAndCustomRefusal)
{
    const auto file = tone("a.mp3", "-c:a libmp3lame -metadata title=T");
    const std::string audioBefore = testing::audioHash(file);
    EXPECT_EQ(errorOf(editFile(file, Value::parse(R"({"__custom":{"A":["1"]}})"))), media::kCustomUnavailable);
    EXPECT_EQ(errorOf(editFile(file, Value::parse(R"({"__values":{"title":["1"]}})"))), media::kMultiUnavailable);
    struct Case {
        const char* name;
        const char* request;
        const char* track;
    };
    const Case kCases[] = {
        {"number and total", R"({"track":"3/12"})", "3/12"},
        {"number alone drops the total", R"({"track":"3"})", "3"},
        {"empty removes both", R"({"track":""})", ""},
        {"empty maps are accepted and the tag is still written", R"({"__custom":{},"__values":{}})", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.request;
        const Value edited = testing::runOnFile(file, &text);
        ASSERT_TRUE(edited["ok"].get<bool>()) << edited.dump();
        EXPECT_EQ(edited["fields"]["track"], c.track);
        EXPECT_EQ(edited["format"], "Mpeg");
    }
    EXPECT_EQ(testing::audioHash(file), audioBefore);
    const std::string py = testing::mutagenPython();
    if (py.empty())
        GTEST_SKIP() << "python3-mutagen is absent; the written tag is not cross-checked";
    editFile(file, Value::parse(R"({"track":"4/9","title":"Mutagen reads this"})"));
    EXPECT_EQ(testing::capture(py + " -c 'import mutagen.id3,sys; t=mutagen.id3.ID3(sys.argv[1]); print(t[\"TRCK\"], t[\"TIT2\"])' " +
                               testing::shellQuote(file.string())),
              "4/9 Mutagen reads this\n");
}

} // namespace
} // namespace fenk_tagloom
