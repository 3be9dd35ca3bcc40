#include "chapter_builder.h"
#include "id3.h"
#include "id3_builder.h"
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
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace fenk_tagloom {
namespace {

namespace fs = std::filesystem;
using namespace fenk_tagloom::testing;
using structured::Value;

// Runs a short mutagen script on some files and hands back what it printed.
std::string mutagenSays(const std::string& script, const std::vector<fs::path>& files)
{
    return pythonSays("-c '" + script + "'", files);
}

std::size_t tagLengthOf(const std::string& file)
{
    const std::int64_t extent = fenk_tagloom_extent(bytePointer(file), std::min<std::size_t>(file.size(), 10));
    return extent > 0 ? std::min<std::size_t>(file.size(), static_cast<std::size_t>(extent)) : file.size();
}

Delivery richCall(const std::string& file, const std::string* edits)
{
    Delivery d;
    fenk_tagloom_rich(bytePointer(file), tagLengthOf(file), edits ? bytePointer(*edits) : nullptr, edits ? edits->size() : 0,
                      collectDelivery, &d);
    EXPECT_EQ(d.calls, 1);
    return d;
}

// Each sample MP3 the rich entry reads gets a new title on a copy: every
// other frame keeps its bytes and order, and mutagen reads the new title.
TEST(RichSamples, TitleEditKeepsOtherFramesAndReadsBackInMutagen)
{
    const auto files = sampleMp3s();
    if (files.empty())
        GTEST_SKIP() << "shared tag samples are absent";
    const bool mutagen = mutagenPresent();
    if (!mutagen)
        std::cerr << "[  NOTE    ] system python3 with mutagen is absent; mutagen read-back skipped\n";
    const std::string newTitle = "Fenk \xE2\x80\x93 \xC3\xA9" "dit\xC3\xA9";
    const std::string edits = R"({"title":")" + newTitle + "\"}";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    std::vector<fs::path> copies;
    std::string titles;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::string file = contents(path);
        const Delivery read = richCall(file, nullptr);
        const auto document = structured::readJson(read.document);
        ASSERT_TRUE(document.ok()) << read.document;
        if (document.value["ok"] != true)
            continue;
        const Delivery saved = richCall(file, &edits);
        const auto answer = structured::readJson(saved.document);
        ASSERT_TRUE(answer.ok());
        ASSERT_EQ(answer.value["ok"], true) << saved.document;
        EXPECT_EQ(saved.document, read.document) << "the document describes the tag as read";

        const auto before = parse(file);
        const auto after = parse(saved.raw);
        ASSERT_TRUE(before.ok() && after.ok()) << after.error;
        std::vector<std::string> others;
        for (const auto& frame : before.value.frames)
            if (frame.id != "TIT2")
                others.push_back(frame.raw);
        ASSERT_FALSE(after.value.frames.empty());
        std::vector<std::string> kept;
        for (std::size_t i = 0; i + 1 < after.value.frames.size(); ++i)
            kept.push_back(after.value.frames[i].raw);
        EXPECT_EQ(kept, others);
        EXPECT_EQ(after.value.frames.back().raw,
                  frame("TIT2", encoded_text(newTitle, before.value.version), before.value.version));

        const std::uint64_t audioOffset = answer.value["audioOffset"].get<std::uint64_t>();
        const fs::path copy = dir.path / path.filename();
        store(copy, saved.raw + file.substr(std::min<std::size_t>(file.size(), audioOffset)));
        copies.push_back(copy);
        titles += copy.filename().string() + " " + newTitle + "\n";
    }
    EXPECT_GT(copies.size(), 10u);
    if (mutagen) {
        EXPECT_EQ(mutagenSays("import os, sys, mutagen.id3\n"
                              "for p in sys.argv[1:]: print(os.path.basename(p), mutagen.id3.ID3(p)[\"TIT2\"].text[0])",
                              copies),
                  titles);
    }
}

std::uint32_t offsetAt(const Frame& chap, std::size_t which)
{
    const std::string_view p = chap.payload();
    const std::size_t at = p.find('\0') + 1 + 8 + 4 * which;
    return std::uint32_t{static_cast<unsigned char>(p[at])} << 24 | std::uint32_t{static_cast<unsigned char>(p[at + 1])} << 16
         | std::uint32_t{static_cast<unsigned char>(p[at + 2])} << 8 | std::uint32_t{static_cast<unsigned char>(p[at + 3])};
}

// The audio bytes each chapter offset of a file points at.
std::vector<std::string> pointedAt(const std::string& file)
{
    std::vector<std::string> out;
    for (const auto& frame : parse(file).value.frames)
        if (frame.id == "CHAP")
            for (std::size_t which = 0; which < 2; ++which)
                out.push_back(file.substr(offsetAt(frame, which), 8));
    return out;
}

// A chaptered file grows through the rich entry and shrinks through the
// basic entry; after each step its chapters point at the same audio bytes.
TEST(RichSamples, ChapterOffsetsFollowTheAudio)
{
    std::string audio;
    for (int i = 0; i < 400; ++i)
        audio.push_back(static_cast<char>(i * 7 + 1));
    const std::string title = frame("TIT2", textPayload("Song"));
    const auto tagWith = [&](std::uint32_t audioStart) {
        return tagOf(4, {title, frame("CTOC", ctocPayload("toc", 3, {"a", "b"})),
                         frame("CHAP", chapPayload("a", 0, 1000, audioStart, audioStart + 100, titleSub("One"))),
                         frame("CHAP", chapPayload("b", 1000, 2000, audioStart + 100, audioStart + 300))});
    };
    const std::uint32_t start = static_cast<std::uint32_t>(tagWith(0).size());
    const std::string original = tagWith(start) + audio;
    const std::vector<std::string> want = {audio.substr(0, 8), audio.substr(100, 8), audio.substr(100, 8),
                                           audio.substr(300, 8)};
    ASSERT_EQ(pointedAt(original), want);

    const std::string longTitle = R"({"title":")" + std::string(3000, 'L') + "\"}";
    const Delivery grown = richCall(original, &longTitle);
    ASSERT_FALSE(grown.raw.empty()) << grown.document;
    const std::string grownFile = grown.raw + original.substr(start);
    EXPECT_GT(grown.raw.size(), start);
    EXPECT_EQ(pointedAt(grownFile), want);

    const std::string emptyTitle = R"({"title":""})";
    Delivery shrunk;
    fenk_tagloom_process(bytePointer(grownFile), tagLengthOf(grownFile), bytePointer(emptyTitle), emptyTitle.size(), collectDelivery,
                         &shrunk);
    ASSERT_FALSE(shrunk.raw.empty()) << shrunk.document;
    const std::string shrunkFile = shrunk.raw + grownFile.substr(grown.raw.size());
    EXPECT_LT(shrunk.raw.size(), start);
    EXPECT_EQ(pointedAt(shrunkFile), want);

    if (!mutagenPresent())
        GTEST_SKIP() << "system python3 with mutagen is absent; mutagen offset check skipped";
    TempDir dir;
    const fs::path copy = dir.path / "chaptered.mp3";
    store(copy, shrunkFile);
    EXPECT_EQ(mutagenSays("import sys, mutagen.id3; t = mutagen.id3.ID3(sys.argv[1]); "
                          "print(t.size, t[\"CHAP:a\"].start_offset, t[\"CHAP:b\"].end_offset)",
                          {copy}),
              std::to_string(shrunk.raw.size()) + " " + std::to_string(shrunk.raw.size()) + " "
                  + std::to_string(shrunk.raw.size() + 300) + "\n");
}

} // namespace
} // namespace fenk_tagloom
