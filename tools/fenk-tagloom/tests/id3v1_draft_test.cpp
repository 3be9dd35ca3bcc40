#include "id3v1.h"

#include "entry_call.h"
#include "id3_builder.h"
#include "lib.h"
#include "structured.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fenk_tagloom {
namespace {

using namespace fenk_tagloom::testing;
using namespace std::string_literals;
using structured::Value;

Delivery draftCall(const std::string& tag, const std::string& tail, const std::string& draft)
{
    Delivery d;
    fenk_tagloom_id3v1_draft(bytePointer(tag), tag.size(), tail.empty() ? nullptr : bytePointer(tail), tail.size(),
                             bytePointer(draft), draft.size(), collectDelivery, &d);
    EXPECT_EQ(d.calls, 1);
    return d;
}

std::string error(std::string_view message)
{
    return R"({"ok":false,"error":")" + std::string(message) + R"("})";
}

std::string presentTail()
{
    std::string tail = "TAG" + std::string(125, '\0');
    tail.replace(3, 3, "Old");
    tail[127] = '\xFF';
    return tail;
}

// A COMM payload in UTF-8: language, description, text.
std::string comment(std::string_view language, std::string_view description, std::string_view text)
{
    return "\x03"s + std::string(language) + std::string(description) + "\0"s + std::string(text);
}

TEST(Id3v1Draft, Failures)
{
    const std::string good = tagOf(4, {frame("TIT2", textPayload("T"))});
    const std::string corrupt = good.substr(0, good.size() - 1);
    std::string manyGenres = "\x03";
    for (int i = 0; i < 65; ++i)
        manyGenres += (i ? "\0"s : ""s) + "Pop";
    struct Case {
        const char* name;
        std::string tag;
        std::string draft;
        std::string document;
    };
    const Case kCases[] = {
        {"draft without a plan, whatever the tag holds", corrupt, R"({"title":"x"})",
         error("Secondary-tag plan required")},
        {"pending conversion before any tag fault", corrupt, R"({"__id3v1":{},"__id3":{}})",
         error("Save or clear ID3v2 conversion before secondary-tag review")},
        {"tag fault before a malformed plan", corrupt, R"({"__id3v1":"sync"})", error("Truncated ID3 tag")},
        {"draft edit fault before a malformed plan", good, R"({"__id3v1":"sync","title":5})",
         error("Metadata fields must be strings")},
        {"plan that is no object", good, R"({"__id3v1":"sync"})", error("Secondary-tag plan must be an object")},
        {"sync plan with fields", good, R"({"__id3v1":{"action":"sync","fields":{}}})",
         error("Draft review obtains fields from the actual leading tag")},
        {"preserve plan with fields", good, R"({"__id3v1":{"action":"preserve","fields":{}}})",
         error("Draft review obtains fields from the actual leading tag")},
        {"preserve plan still gets the edit checked", good, R"({"__id3v1":{},"__artwork":5})",
         error("Artwork must be an array")},
        {"a plan fault of the review itself", good, R"({"__id3v1":{"action":"sync","version":"2"}})",
         error("ID3v1 version must be 1.0 or 1.1")},
        {"a genre frame of 65 values", tagOf(4, {frame("TCON", manyGenres)}), R"({"__id3v1":{"action":"sync"}})",
         error("Fields must be strings or lists of at most 64 strings")},
        {"draft that is no object", good, "[1]", error("type error: the document is not an object")},
        {"draft with a JSON fault", good, "{", error("unexpected end of input at line 1 column 2")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Delivery d = draftCall(c.tag, presentTail(), c.draft);
        EXPECT_EQ(d.document, c.document);
        EXPECT_TRUE(d.rawNull);
    }
}

TEST(Id3v1Draft, Spans)
{
    const std::string tag;
    const std::string draft = R"({"__id3v1":{}})";
    const std::string longTail = presentTail() + "x";
    const std::string bigTag(16'777'227, '\0');
    const std::string bigDraft(33'554'433, ' ');
    struct Case {
        const char* name;
        const unsigned char* tag;
        std::size_t tagLength;
        const unsigned char* tail;
        std::size_t tailLength;
        const unsigned char* draft;
        std::size_t draftLength;
    };
    const auto* some = bytePointer(draft);
    const Case kCases[] = {
        {"null tag", nullptr, 0, nullptr, 0, some, draft.size()},
        {"tag above 16 MiB and 10 bytes", bytePointer(bigTag), bigTag.size(), nullptr, 0, some, draft.size()},
        {"tail above 128 bytes", some, 0, bytePointer(longTail), longTail.size(), some, draft.size()},
        {"null tail with a length", some, 0, nullptr, 1, some, draft.size()},
        {"null draft", some, 0, nullptr, 0, nullptr, 0},
        {"draft above 32 MiB", some, 0, nullptr, 0, bytePointer(bigDraft), bigDraft.size()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Delivery d;
        fenk_tagloom_id3v1_draft(c.tag, c.tagLength, c.tail, c.tailLength, c.draft, c.draftLength, collectDelivery,
                                 &d);
        EXPECT_EQ(d.calls, 1);
        EXPECT_EQ(d.document, error("Invalid secondary-tag span"));
    }
    // At the tag bound the bytes are read as a tag (here: none, they do not
    // begin with "ID3").
    const std::string atBound(16'777'226, '\0');
    Delivery d;
    fenk_tagloom_id3v1_draft(bytePointer(atBound), atBound.size(), nullptr, 0, some, draft.size(), collectDelivery, &d);
    EXPECT_EQ(Value::parse(d.document)["action"], "preserve");
    fenk_tagloom_id3v1_draft(some, 0, nullptr, 0, some, draft.size(), nullptr, nullptr);
}

TEST(Id3v1Draft, FieldsComeFromTheEditedTag)
{
    struct Case {
        const char* name;
        std::string tag;
        std::string draft;
        std::vector<std::string> sources;  // title, artist, album, year, track, genre, comment
        std::string issues;
        bool ready;
    };
    const std::string v4 = tagOf(4, {frame("TIT2", textPayload("Title")), frame("TPE1", "\x03" "A\0B"s),
                                     frame("TDRC", textPayload("2020-05-01")), frame("TRCK", textPayload("3/9")),
                                     frame("TCON", textPayload("(17)")),
                                     frame("COMM", comment("eng", "", "First")),
                                     frame("COMM", comment("deu", "", "Zweite")),
                                     frame("COMM", comment("eng", "Lyrics credit", "Not me"))});
    const Case kCases[] = {
        {"no leading tag, the draft sets the title", "", R"({"title":"New","__id3v1":{"action":"sync"}})",
         {R"(["New"])", "[]", "[]", "[]", "[]", "[]", "[]"}, "[]", true},
        {"every field read, the description-less comments only", v4, R"({"__id3v1":{"action":"sync"}})",
         {R"(["Title"])", R"(["A","B"])", "[]", R"(["2020-05-01"])", R"(["3/9"])", R"x(["(17)"])x",
          R"(["First","Zweite"])"},
         R"([{"field":"artist","reasons":["Multiple values require First Value or an explicit replacement"]},)"
         R"({"field":"year","reasons":["Only a four-digit year fits; choose Year Only or an explicit replacement"]},)"
         R"({"field":"track","reasons":["Track must be blank or 1–255 in v1.1; choose Number Only or an explicit replacement"]},)"
         R"({"field":"comment","reasons":["Multiple values require First Value or an explicit replacement"]}])",
         false},
        {"the plan's choices resolve what the tag holds", v4,
         R"({"__id3v1":{"action":"sync","resolutions":{"artist":["first"],"year":["year"],"track":["track"],)"
         R"("comment":["first"]}}})",
         {R"(["Title"])", R"(["A","B"])", "[]", R"(["2020-05-01"])", R"(["3/9"])", R"x(["(17)"])x",
          R"(["First","Zweite"])"},
         "[]", true},
        {"the draft's edit is what the review reads", v4,
         R"({"artist":"Solo","year":"2021","track":"4","comment":"Only","__id3v1":{"action":"sync"}})",
         {R"(["Title"])", R"(["Solo"])", "[]", R"(["2021"])", R"(["4"])", R"x(["(17)"])x", R"(["Only"])"}, "[]", true},
        {"TYER and TDRC are both year sources, in stored order",
         tagOf(3, {frame("TYER", textPayload("1999", '\0'), 3), frame("TDRC", textPayload("2001", '\0'), 3)}),
         R"({"__id3v1":{"action":"sync"}})", {"[]", "[]", "[]", R"(["1999","2001"])", "[]", "[]", "[]"},
         R"([{"field":"year","reasons":["Multiple values require First Value or an explicit replacement"]}])", false},
        {"a UTF-16 comment",
         tagOf(3, {frame("COMM", "\x01" "eng\xFF\xFE\0\0\xFF\xFEh\0i\0"s, 3)}), R"({"__id3v1":{"action":"sync"}})",
         {"[]", "[]", "[]", "[]", "[]", "[]", R"(["hi"])"}, "[]", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Delivery d = draftCall(c.tag, presentTail(), c.draft);
        const Value document = Value::parse(d.document);
        ASSERT_EQ(document["ok"], true) << d.document;
        EXPECT_EQ(document["removedBytes"], 128);
        const Value& changes = document["changes"];
        ASSERT_EQ(changes.size(), 7u);
        for (std::size_t i = 0; i < 7; ++i)
            EXPECT_EQ(changes[i]["source"].dump(), c.sources[i]) << changes[i]["field"];
        EXPECT_EQ(document["issues"].dump(), c.issues);
        EXPECT_EQ(document["ready"], c.ready);
        EXPECT_EQ(d.raw.size(), c.ready ? 128u : 0u);
    }
}

TEST(Id3v1Draft, ReadyTailBytes)
{
    const Delivery d = draftCall("", presentTail(), R"({"title":"New","__id3v1":{"action":"sync"}})");
    std::string expected = "TAG" + std::string(125, '\0');
    expected.replace(3, 3, "New");
    expected[127] = '\xFF';
    EXPECT_EQ(d.raw, expected);

    const std::string tag = tagOf(4, {frame("TDRC", textPayload("2020-05-01")), frame("TCON", textPayload("Rock"))});
    const Delivery resolved =
        draftCall(tag, "", R"({"__id3v1":{"action":"sync","version":"1.0","resolutions":{"year":["year"]}}})");
    expected = "TAG" + std::string(125, '\0');
    expected.replace(93, 4, "2020");
    expected[127] = 17;
    EXPECT_EQ(resolved.raw, expected);
    EXPECT_EQ(Value::parse(resolved.document)["removedBytes"], 0);
}

TEST(Id3v1Draft, PreserveAndRemovePassThePlanOn)
{
    const std::string tag = tagOf(4, {frame("TIT2", textPayload("T"))});
    const std::string tail = presentTail();
    const Delivery preserve = draftCall(tag, tail, R"({"title":"New","__id3v1":{}})");
    Delivery direct;
    const std::string plan = "{}";
    fenk_tagloom_id3v1(bytePointer(tail), tail.size(), bytePointer(plan), plan.size(), collectDelivery, &direct);
    EXPECT_EQ(preserve.document, direct.document);
    EXPECT_EQ(preserve.raw, tail);

    const Delivery remove = draftCall(tag, tail, R"({"__id3v1":{"action":"remove"}})");
    EXPECT_EQ(Value::parse(remove.document)["removedBytes"], 128);
    EXPECT_TRUE(remove.rawNull);
}

} // namespace
} // namespace fenk_tagloom
