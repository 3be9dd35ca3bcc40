#include "convert.h"
#include "id3.h"
#include "lib.h"
#include "structured.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fenk_tagloom {
namespace {

namespace fs = std::filesystem;
using namespace fenk_tagloom::testing;
using structured::Value;

// The MP3 samples whose leading tag claims version 2.3.
std::vector<fs::path> version3Samples()
{
    std::vector<fs::path> files;
    for (const auto& path : sampleMp3s())
        if (contents(path).substr(0, 4) == std::string("ID3\x03", 4))
            files.push_back(path);
    return files;
}

// What mutagen reads from each file: a line "== <version>" and then one line
// per frame, "<key>\t<text>", in key order.
std::map<std::string, std::vector<std::string>> mutagenFrames(const std::vector<fs::path>& files)
{
    const std::string script =
        "import sys\n"
        "from mutagen.id3 import ID3\n"
        "for p in sys.argv[1:]:\n"
        "    t = ID3(p)\n"
        "    print('@@' + p)\n"
        "    print('== %d.%d' % t.version[:2])\n"
        "    for k in sorted(t.keys()):\n"
        "        f = t[k]\n"
        "        text = sorted(set(f.genres)) if k == 'TCON' else f.pprint()\n"
        "        print(ascii(k) + '\\t' + ascii(text))\n";
    const fs::path scriptFile = fs::temp_directory_path() / ("fenk-convert-mutagen-" + std::to_string(getpid()) + ".py");
    store(scriptFile, script);
    const std::string out = pythonSays("'" + scriptFile.string() + "'", files);
    std::error_code ignored;
    fs::remove(scriptFile, ignored);
    std::map<std::string, std::vector<std::string>> byFile;
    std::istringstream lines(out);
    std::string line;
    std::string current;
    while (std::getline(lines, line)) {
        if (line.rfind("@@", 0) == 0)
            current = line.substr(2);
        else
            byFile[current].push_back(line);
    }
    return byFile;
}

Delivery compatCall(std::string_view tag, const Value& request)
{
    const std::string text = structured::writeJson(request);
    Delivery d;
    fenk_tagloom_compat(reinterpret_cast<const unsigned char*>(tag.data()), tag.size(),
                        reinterpret_cast<const unsigned char*>(text.data()), text.size(), collectDelivery, &d);
    EXPECT_EQ(d.calls, 1);
    return d;
}

struct Converted {
    std::string tag;                // empty when the conversion did not finish
    std::set<std::size_t> archived; // frame indexes resolved with "archive"
    std::string failure;
};

// Converts as a careful client would: each issue is answered with the choice
// that keeps the frame's content where one exists (literal text), and with
// the private archive otherwise; then the request is sent again.
Converted convertTo(std::string_view tag, int version)
{
    Converted out;
    Value plan = Value::object();
    plan["version"] = version;
    plan["resolutions"] = Value::object();
    for (int round = 0; round < 8; ++round) {
        Value request = Value::object();
        request["__id3"] = plan;
        const Delivery d = compatCall(tag, request);
        const auto document = structured::readJson(d.document);
        if (!document.ok() || document.value["ok"] != true) {
            out.failure = d.document;
            return out;
        }
        if (document.value["ready"] == true) {
            out.tag = d.raw;
            return out;
        }
        for (const auto& issue : document.value["issues"]) {
            const Value& choices = issue["choices"];
            const bool literal = std::find(choices.begin(), choices.end(), Value("literal")) != choices.end();
            const std::size_t index = issue["index"].get<std::size_t>();
            plan["resolutions"][std::to_string(index)] = literal ? "literal" : "archive";
            if (!literal)
                out.archived.insert(index);
        }
    }
    out.failure = "no ready conversion after 8 rounds";
    return out;
}

// One frame of a 2.3 tag in a form independent of its text encoding and of
// the other frames: its UTF-16 conversion when it has one, else its bytes.
std::string normalForm(const Frame& frame)
{
    const auto converted = compat::convert_frame(frame, 3, compat::Encoder{3, 1}, "literal");
    if (!converted.ok())
        return frame.raw;
    std::string out;
    for (const auto& [id, payload] : converted.value)
        out += compat::frame_bytes(id, payload, {0, 0}, 3);
    return out;
}

std::vector<std::string> normalForms(const Tag& tag)
{
    std::vector<std::string> forms;
    for (const auto& frame : tag.frames)
        forms.push_back(normalForm(frame));
    std::sort(forms.begin(), forms.end());
    return forms;
}

TEST(ConvertSamples, Version3ToVersion4AndBack)
{
    const auto files = version3Samples();
    if (files.empty())
        GTEST_SKIP() << "shared tag samples are absent";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());

    std::vector<fs::path> originals;
    std::vector<fs::path> upgraded;
    std::vector<fs::path> downgraded;
    std::vector<std::set<std::string>> archivedIds;
    std::vector<std::set<std::string>> duplicateIds;
    std::size_t roundTrips = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = contents(file);
        const auto extent = tag_extent(bytes);
        ASSERT_TRUE(extent.ok()) << extent.error;
        const std::string tagBytes = bytes.substr(0, static_cast<std::size_t>(extent.value));
        const auto original = parse(tagBytes);
        if (!original.ok()) {
            // A tag the strict reader refuses is refused by the conversion
            // with the same sentence and no output.
            Value request = Value::object();
            request["__id3"] = Value::object({{"version", 4}});
            const Delivery d = compatCall(tagBytes, request);
            EXPECT_EQ(d.document, R"({"ok":false,"error":")" + original.error + R"("})");
            EXPECT_TRUE(d.raw.empty());
            std::cout << "refused " << file.filename().string() << ": " << original.error << "\n";
            continue;
        }
        const Converted up = convertTo(tagBytes, 4);
        ASSERT_TRUE(up.failure.empty()) << up.failure;
        const auto four = parse(up.tag);
        ASSERT_TRUE(four.ok()) << four.error;
        EXPECT_EQ(four.value.version, 4);

        const Converted down = convertTo(up.tag, 3);
        ASSERT_TRUE(down.failure.empty()) << down.failure;
        // Every 2.4 frame has a 2.3 form; only an archive whose original
        // would duplicate a frame stays archived.
        for (const std::size_t index : down.archived)
            EXPECT_EQ(four.value.frames[index].id, "PRIV");
        const auto three = parse(down.tag);
        ASSERT_TRUE(three.ok()) << three.error;
        EXPECT_EQ(three.value.version, 3);
        // Nothing is lost: every frame comes back, archived ones byte for
        // byte; only a later duplicate of a text frame, which neither version
        // allows, stays in its archive.
        std::set<std::string> keys;
        std::set<std::string> duplicates;
        Tag expected;
        for (const auto& frame : original.value.frames) {
            const auto key = compat::identity(frame.id, frame.raw);
            if (key && !keys.insert(*key).second) {
                const std::string kept = compat::frame_bytes("PRIV", compat::archive_prefix() + "\x03" + frame.raw,
                                                             {0, 0}, 3);
                expected.frames.push_back(Frame{"PRIV", {0, 0}, kept});
                duplicates.insert(frame.id);
            } else {
                expected.frames.push_back(frame);
            }
        }
        EXPECT_EQ(normalForms(three.value), normalForms(expected));
        ++roundTrips;
        std::cout << "converted " << file.filename().string() << ": " << original.value.frames.size()
                  << " frames, " << up.archived.size() << " archived on the way to 2.4\n";

        const std::string audio = bytes.substr(static_cast<std::size_t>(extent.value));
        originals.push_back(dir.path / ("original-" + file.filename().string()));
        upgraded.push_back(dir.path / ("v24-" + file.filename().string()));
        store(originals.back(), bytes);
        downgraded.push_back(dir.path / ("v23-" + file.filename().string()));
        store(upgraded.back(), up.tag + audio);
        store(downgraded.back(), down.tag + audio);
        duplicateIds.push_back(std::move(duplicates));
        std::set<std::string> ids;
        for (const std::size_t index : up.archived)
            ids.insert(original.value.frames[index].id);
        archivedIds.push_back(std::move(ids));
    }
    EXPECT_GT(roundTrips, 0u);

    if (!mutagenPresent()) {
        GTEST_SKIP() << "system python3 with mutagen is absent; mutagen check skipped";
    }
    std::vector<fs::path> all = originals;
    all.insert(all.end(), upgraded.begin(), upgraded.end());
    all.insert(all.end(), downgraded.begin(), downgraded.end());
    const auto seen = mutagenFrames(all);
    const std::string archivePrefix = "'PRIV:" + std::string(compat::kArchiveOwner) + ":";
    for (std::size_t i = 0; i < upgraded.size(); ++i) {
        SCOPED_TRACE(upgraded[i].filename().string());
        const auto& ours = seen.at(upgraded[i].string());
        const auto& theirs = seen.at(originals[i].string());
        ASSERT_FALSE(ours.empty());
        EXPECT_EQ(ours.front(), "== 2.4");
        // mutagen reads the converted tag as it reads the original, which it
        // upgrades itself; frames left in an archive are the only gaps.
        const auto idOf = [](const std::string& line) { return line.substr(1, 4); };
        const auto keyOf = [](const std::string& line) { return line.substr(0, line.find('\t')); };
        for (const auto& line : ours) {
            if (line.rfind("==", 0) == 0 || line.rfind(archivePrefix, 0) == 0 || archivedIds[i].count(idOf(line)))
                continue;
            EXPECT_NE(std::find(theirs.begin(), theirs.end(), line), theirs.end()) << "converted only: " << line;
        }
        for (const auto& line : theirs) {
            if (line.rfind("==", 0) == 0 || archivedIds[i].count(idOf(line)))
                continue;
            EXPECT_TRUE(std::any_of(ours.begin(), ours.end(), [&](const std::string& o) { return keyOf(o) == keyOf(line); }))
                << "original only: " << line;
        }
        // Back in 2.3, mutagen reads exactly what it read from the original.
        // It passes over a text frame holding only an encoding byte, which
        // the conversion writes back as an empty text.
        const auto& back = seen.at(downgraded[i].string());
        const auto comparable = [&](const std::vector<std::string>& lines) {
            std::vector<std::string> kept;
            for (const auto& line : lines)
                if (line.rfind(archivePrefix, 0) != 0 && !duplicateIds[i].count(idOf(line))
                    && !line.ends_with("='"))
                    kept.push_back(line);
            return kept;
        };
        EXPECT_EQ(comparable(back), comparable(theirs));
    }
}

} // namespace
} // namespace fenk_tagloom
