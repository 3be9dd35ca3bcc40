#include "review.h"

#include "chapter_builder.h"
#include "id3_builder.h"
#include "lib.h"
#include "rich.h"
#include "structured.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fenk_tagloom {
namespace {

using namespace fenk_tagloom::testing;
using namespace std::string_literals;
using structured::Value;

Result<compat::Review> review(std::string_view tagBytes, std::string_view plan)
{
    return compat::preview(parsed(tagBytes), json(plan));
}

std::string compact(const Value& value)
{
    return structured::writeJson(value);
}

std::string latin1(std::string_view text)
{
    return textPayload(text, '\0');
}

TEST(ReviewPlan, Refusals)
{
    const std::string tag = tagOf(4, {frame("TIT2", textPayload("a")), frame("TALB", textPayload("b"))});
    struct Case {
        const char* name;
        const char* plan;
        std::string_view error;
    };
    const Case kCases[] = {
        {"an unknown member", R"({"mode":1,"version":4})", compat::kUnknownOption},
        {"no version", R"({})", compat::kChooseVersion},
        {"version 2", R"({"version":2})", compat::kChooseVersion},
        {"version as a floating-point number", R"({"version":3.0})", compat::kChooseVersion},
        {"version as a string", R"({"version":"4"})", compat::kChooseVersion},
        {"an encoding of another kind", R"({"version":4,"encoding":3})", compat::kEncodingString},
        {"page 129", R"({"version":4,"page":129})", compat::kPageRange},
        {"a negative page", R"({"version":4,"page":-1})", compat::kPageRange},
        {"the page is checked before the encoding name", R"({"version":3,"encoding":"utf8","page":129})",
         compat::kPageRange},
        {"UTF-8 for version 3", R"({"version":3,"encoding":"utf8"})", compat::kEncodingForTarget},
        {"an unknown encoding name", R"({"version":4,"encoding":"ascii"})", compat::kEncodingForTarget},
        {"resolutions as an array", R"({"version":4,"resolutions":["drop"]})", compat::kResolutionsObject},
        {"a leading zero", R"({"version":4,"resolutions":{"01":"drop"}})", compat::kInvalidResolution},
        {"a sign", R"({"version":4,"resolutions":{"+1":"drop"}})", compat::kInvalidResolution},
        {"the frame count itself", R"({"version":4,"resolutions":{"2":"drop"}})", compat::kInvalidResolution},
        {"auto cannot be named", R"({"version":4,"resolutions":{"0":"auto"}})", compat::kInvalidResolution},
        {"merge cannot be named", R"({"version":4,"resolutions":{"0":"merge"}})", compat::kInvalidResolution},
        {"a number as resolution", R"({"version":4,"resolutions":{"0":1}})", compat::kInvalidResolution},
        {"a huge index", R"({"version":4,"resolutions":{"99999999999999999999":"drop"}})",
         compat::kInvalidResolution},
        {"the last frame may be named", R"({"version":4,"resolutions":{"1":"drop"}})", ""},
        {"Latin-1 for version 3", R"({"version":3,"encoding":"latin1","page":128})", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(review(tag, c.plan).error, c.error);
    }
}

TEST(Review, WholeDocumentOfADateMerge)
{
    const std::string tag = tagOf(3, {frame("TIT2", latin1("Song"), 3), frame("TYER", latin1("2004"), 3),
                                      frame("TDAT", latin1("0605"), 3)});
    const auto got = review(tag, R"({"version":4})");
    ASSERT_TRUE(got.ok()) << got.error;
    const std::string converted = tagOf(4, {frame("TIT2", textPayload("Song")), frame("TDRC", textPayload("2004-05-06"))});
    EXPECT_EQ(got.value.output, converted);
    Value document = got.value.document;
    EXPECT_EQ(compact(document["target"]), compact(rich::inspect(parsed(converted))));
    document.erase("target");
    EXPECT_EQ(compact(document),
              R"({"ok":true,"ready":true,"sourceVersion":3,"targetVersion":4,"encoding":"utf8",)"
              R"("encodingScope":"Converted text only; opaque and restored frames retain their original bytes",)"
              R"("frameCount":3,"unresolved":0,"limitedConversions":0,"archives":0,"discarded":0,"restored":0,)"
              R"("issueCount":0,"page":0,"pageSize":512,"issues":[],"changeCount":3,"changes":[)"
              R"({"index":0,"frame":"TIT2","output":["TIT2"],"action":"auto","note":"","text":"Song",)"
              R"("reviewLimited":false,"bytes":5},)"
              R"({"index":1,"frame":"TYER","output":["TDRC"],"action":"auto","note":"","text":"2004",)"
              R"("reviewLimited":false,"bytes":5},)"
              R"({"index":2,"frame":"TDAT","action":"merge","note":"Date/time combined into TDRC; content retained"}]})");
}

TEST(Review, Outcomes)
{
    struct Case {
        const char* name;
        std::string tag;
        const char* plan;
        std::string issues;    // the issues array
        std::string changes;   // the changes array
        std::string counters;  // unresolved, limited, archives, discarded, restored
        std::string output;
    };
    const std::string year = frame("TYER", latin1("2004"), 3);
    const std::string picture = frame("APIC", "\x00image/png\x00\x03\x00" "PNG"s, 3);
    const Case kCases[] = {
        {"date and time merge into one timestamp",
         tagOf(3, {frame("TIME", latin1("1930"), 3), year, frame("TDAT", latin1("0605"), 3)}), R"({"version":4})", "[]",
         R"([{"index":0,"frame":"TIME","action":"merge","note":"Date/time combined into TDRC; content retained"},)"
         R"({"index":1,"frame":"TYER","output":["TDRC"],"action":"auto","note":"","text":"2004","reviewLimited":false,"bytes":5},)"
         R"({"index":2,"frame":"TDAT","action":"merge","note":"Date/time combined into TDRC; content retained"}])",
         "0 0 0 0 0", tagOf(4, {frame("TDRC", textPayload("2004-05-06T19:30"))})},
        {"31 February is no date", tagOf(3, {year, frame("TDAT", latin1("3102"), 3)}), R"({"version":4})",
         R"([{"index":1,"frame":"TDAT","reason":"Frame has no supported representation in the target version",)"
         R"("choices":["archive","drop"],"selected":"auto","text":"3102","reviewLimited":false,"bytes":5}])",
         R"([{"index":0,"frame":"TYER","output":["TDRC"],"action":"auto","note":"","text":"2004","reviewLimited":false,"bytes":5}])",
         "1 0 0 0 0", ""},
        {"dropping the date stops the merge", tagOf(3, {year, frame("TDAT", latin1("0605"), 3)}),
         R"({"version":4,"resolutions":{"1":"drop"}})", "[]",
         R"([{"index":0,"frame":"TYER","output":["TDRC"],"action":"auto","note":"","text":"2004","reviewLimited":false,"bytes":5},)"
         R"({"index":1,"frame":"TDAT","output":[],"action":"drop","note":"Explicitly discarded","text":"0605","reviewLimited":false,"bytes":5}])",
         "0 0 0 1 0", tagOf(4, {frame("TDRC", textPayload("2004"))})},
        {"a repeated title is a duplicate",
         tagOf(4, {frame("TIT2", textPayload("a")), frame("TIT2", textPayload("b"))}), R"({"version":3})",
         R"([{"index":1,"frame":"TIT2","reason":"Conversion would produce a duplicate text frame",)"
         R"("choices":["archive","drop"],"selected":"auto","text":"b","reviewLimited":false,"bytes":2}])",
         R"([{"index":0,"frame":"TIT2","output":["TIT2"],"action":"auto","note":"","text":"a","reviewLimited":false,"bytes":2}])",
         "1 0 0 0 0", ""},
        {"a picture shows its size", tagOf(3, {picture}), R"({"version":4,"encoding":"latin1"})", "[]",
         R"([{"index":0,"frame":"APIC","output":["APIC"],"action":"auto","note":"",)"
         R"("text":"16 encoded bytes; original raw frame","reviewLimited":false,"bytes":16}])",
         "0 0 0 0 0", tagOf(4, {frame("APIC", "\x00image/png\x00\x03\x00" "PNG"s)})},
        {"slashed credits offer literal and split",
         tagOf(3, {frame("TPE1", latin1("A/B"), 3)}), R"({"version":4,"resolutions":{"0":"first"}})",
         R"([{"index":0,"frame":"TPE1","reason":"Legacy slash-separated credits are ambiguous; choose literal text or separate entries",)"
         R"("choices":["archive","drop","literal","split"],"selected":"first","text":"A/B","reviewLimited":false,"bytes":4}])",
         "[]", "1 0 0 0 0", ""},
        {"an impossible date offers reduce", tagOf(4, {frame("TDRC", textPayload("2003-02-29"))}), R"({"version":3})",
         R"([{"index":0,"frame":"TDRC","reason":"ID3v2.3 cannot retain this timestamp's complete precision",)"
         R"("choices":["archive","drop","reduce"],"selected":"auto","text":"2003-02-29","reviewLimited":false,"bytes":11}])",
         "[]", "1 0 0 0 0", ""},
        {"a named genre reference offers literal", tagOf(3, {frame("TCON", latin1("(Rock)"), 3)}), R"({"version":4})",
         R"([{"index":0,"frame":"TCON","reason":"Ambiguous legacy genre reference",)"
         R"j("choices":["archive","drop","literal"],"selected":"auto","text":"(Rock)","reviewLimited":false,"bytes":7}])j",
         "[]", "1 0 0 0 0", ""},
        {"several values offer first", tagOf(4, {frame("TALB", "\x03" "a\x00" "b"s)}), R"({"version":3})",
         R"([{"index":0,"frame":"TALB","reason":"ID3v2.3 cannot represent this ordered value list",)"
         R"("choices":["archive","drop","first"],"selected":"auto","text":"a\nb","reviewLimited":false,"bytes":4}])",
         "[]", "1 0 0 0 0", ""},
        {"first resolves several values", tagOf(4, {frame("TALB", "\x03" "a\x00" "b"s)}),
         R"({"version":3,"encoding":"latin1","resolutions":{"0":"first"}})", "[]",
         R"([{"index":0,"frame":"TALB","output":["TALB"],"action":"first",)"
         R"("note":"Only the first value is retained; later values are discarded","text":"a\nb","reviewLimited":false,"bytes":4}])",
         "0 0 0 0 0", tagOf(3, {frame("TALB", latin1("a"), 3)})},
        {"a comment shows description and text", tagOf(4, {frame("COMM", "\x03" "engd\x00" "t"s)}),
         R"({"version":4,"encoding":"latin1"})", "[]",
         R"([{"index":0,"frame":"COMM","output":["COMM"],"action":"auto","note":"","text":"d\nt","reviewLimited":false,"bytes":7}])",
         "0 0 0 0 0", tagOf(4, {frame("COMM", "\x00" "engd\x00" "t"s)})},
        {"custom text shows description and values", tagOf(4, {frame("TXXX", "\x03" "Mood\x00" "a\x00" "b"s)}),
         R"({"version":4})", "[]",
         R"([{"index":0,"frame":"TXXX","output":["TXXX"],"action":"auto","note":"","text":"Mood\na\nb","reviewLimited":false,"bytes":9}])",
         "0 0 0 0 0", tagOf(4, {frame("TXXX", "\x03" "Mood\x00" "a\x00" "b"s)})},
        {"a custom text in Latin-1 cannot hold CJK", tagOf(4, {frame("TXXX", "\x03" "d\x00\xE4\xB8\xAD"s)}),
         R"({"version":3,"encoding":"latin1"})",
         R"([{"index":0,"frame":"TXXX","reason":"Text is not representable in Latin-1",)"
         R"("choices":["archive","drop"],"selected":"auto","text":"d\n中","reviewLimited":false,"bytes":6}])",
         "[]", "1 0 0 0 0", ""},
        {"no frames", tagOf(3, {}), R"({"version":4})", "[]", "[]", "0 0 0 0 0", "ID3\x04\x00\x00\x00\x00\x00\x00"s},
        {"no tag at all", "audio", R"({"version":3})", "[]", "[]", "0 0 0 0 0", "ID3\x03\x00\x00\x00\x00\x00\x00"s},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto got = review(c.tag, c.plan);
        ASSERT_TRUE(got.ok()) << got.error;
        const Value& d = got.value.document;
        EXPECT_EQ(compact(d["issues"]), c.issues);
        EXPECT_EQ(compact(d["changes"]), c.changes);
        const std::string counters = compact(d["unresolved"]) + " " + compact(d["limitedConversions"]) + " "
                                   + compact(d["archives"]) + " " + compact(d["discarded"]) + " "
                                   + compact(d["restored"]);
        EXPECT_EQ(counters, c.counters);
        EXPECT_EQ(d["issueCount"], d["unresolved"]);
        EXPECT_EQ(d["ready"], c.output.size() > 0);
        EXPECT_EQ(d["target"].is_null(), c.output.empty());
        EXPECT_EQ(got.value.output, c.output);
    }
}

TEST(Review, LongTextIsCut)
{
    // 70,000 characters of two bytes each: the cut counts characters.
    std::string text;
    for (int i = 0; i < 70'000; ++i)
        text += "\xC3\xA9";
    const std::string tag = tagOf(4, {frame("TIT2", textPayload(text))});
    struct Case {
        const char* name;
        const char* plan;
        int limited;
    };
    const Case kCases[] = {
        {"converted", R"({"version":4})", 1},
        {"dropped", R"({"version":4,"resolutions":{"0":"drop"}})", 0},
        {"archived", R"({"version":4,"resolutions":{"0":"archive"}})", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto got = review(tag, c.plan);
        ASSERT_TRUE(got.ok()) << got.error;
        const Value& change = got.value.document["changes"][0];
        EXPECT_EQ(change["text"].get<std::string>(), text.substr(0, 2 * 65'536));
        EXPECT_EQ(change["reviewLimited"], true);
        EXPECT_EQ(got.value.document["limitedConversions"], c.limited);
    }
}

TEST(Review, ArchiveRoundTrip)
{
    // A flagged frame has no conversion; its archive comes back byte for byte
    // when the tag returns to its own version.
    const std::string flaggedUnknown = frame("TXXX", "\x00" "d\x00" "v"s, 3, 0, 0x40);
    const std::string rva = frame("RVAD", "\x03\x10" "abcdefgh"s, 3);
    const std::string original = tagOf(3, {frame("TIT2", latin1("T"), 3), flaggedUnknown, rva});
    const auto first = review(original, R"({"version":4})");
    ASSERT_TRUE(first.ok()) << first.error;
    EXPECT_EQ(compact(first.value.document["issues"][0]["reason"]), R"("Frame flags require an explicit archive or discard decision")");
    EXPECT_EQ(compact(first.value.document["issues"][1]["reason"]), R"("Frame has no supported representation in the target version")");

    const auto up = review(original, R"({"version":4,"resolutions":{"1":"archive","2":"archive"}})");
    ASSERT_TRUE(up.ok()) << up.error;
    EXPECT_EQ(up.value.document["archives"], 2);
    EXPECT_EQ(compact(up.value.document["changes"][1]),
              R"({"index":1,"frame":"TXXX","output":["PRIV"],"action":"archive",)"
              R"("note":"Original bytes retained privately; other players cannot use this archived field",)"
              R"("text":"d\nv","reviewLimited":false,"bytes":4})");
    const std::string prefix = "org.fenk.tagloom.id3.original\0KRB1\x03"s;
    EXPECT_EQ(up.value.output, tagOf(4, {frame("TIT2", textPayload("T")), frame("PRIV", prefix + flaggedUnknown),
                                         frame("PRIV", prefix + rva)}));

    const auto down = review(up.value.output, R"({"version":3,"encoding":"latin1"})");
    ASSERT_TRUE(down.ok()) << down.error;
    EXPECT_EQ(down.value.document["restored"], 2);
    EXPECT_EQ(compact(down.value.document["changes"][2]),
              R"({"index":2,"frame":"PRIV","output":["RVAD"],"action":"auto",)"
              R"("note":"Original frame restored from private archive; original encoding retained",)"
              R"("text":")" + std::to_string(prefix.size() + rva.size()) + R"( encoded bytes; original raw frame",)"
              R"("reviewLimited":false,"bytes":)" + std::to_string(prefix.size() + rva.size()) + "}");
    EXPECT_EQ(down.value.output, original);

    // Into the version it did not come from, an archive is an opaque frame.
    const auto again = review(up.value.output, R"({"version":4})");
    ASSERT_TRUE(again.ok()) << again.error;
    EXPECT_EQ(again.value.document["restored"], 0);
    EXPECT_EQ(again.value.output, up.value.output);
}

TEST(Review, ChapterArchiveNeedsReview)
{
    const std::string chap = frame("CHAP", chapPayload("c1", 0, 1000, 0xFFFFFFFF, 0xFFFFFFFF), 3);
    const std::string original = tagOf(3, {chap});
    const auto first = review(original, R"({"version":4})");
    ASSERT_TRUE(first.ok()) << first.error;
    EXPECT_EQ(compact(first.value.document["issues"][0]["choices"]), R"(["archive","drop"])");

    const auto up = review(original, R"({"version":4,"resolutions":{"0":"archive"}})");
    ASSERT_TRUE(up.ok()) << up.error;
    const auto back = review(up.value.output, R"({"version":3})");
    ASSERT_TRUE(back.ok()) << back.error;
    const Value& issue = back.value.document["issues"][0];
    EXPECT_EQ(issue["frame"], "PRIV");
    EXPECT_EQ(issue["reason"], compat::kChapterRestore);
    EXPECT_EQ(compact(issue["choices"]), R"(["archive","drop"])");
    EXPECT_TRUE(back.value.output.empty());

    // Archiving it again keeps the archive as it is.
    const auto kept = review(up.value.output, R"({"version":3,"resolutions":{"0":"archive"}})");
    ASSERT_TRUE(kept.ok()) << kept.error;
    const std::string payload = "org.fenk.tagloom.id3.original\0KRB1\x03"s + chap;
    EXPECT_EQ(kept.value.output, tagOf(3, {frame("PRIV", payload, 3)}));
}

TEST(Review, Pages)
{
    // Every TDAT without a year is an issue.
    const auto many = [](int count) {
        std::string body;
        for (int i = 0; i < count; ++i)
            body += frame("TDAT", latin1("0101"), 3);
        std::string out = "ID3\x03\x00\x00"s + syncsafeBytes(static_cast<std::uint32_t>(body.size()));
        return out + body;
    };
    struct Case {
        const char* name;
        int count;
        const char* plan;
        std::size_t shown;
        std::size_t firstIndex;
    };
    const Case kCases[] = {
        {"the first page of 600", 600, R"({"version":4})", 512, 0},
        {"the second page of 600", 600, R"({"version":4,"page":1})", 88, 512},
        {"the second page of 10", 10, R"({"version":4,"page":1})", 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto got = review(many(c.count), c.plan);
        ASSERT_TRUE(got.ok()) << got.error;
        const Value& d = got.value.document;
        EXPECT_EQ(d["issueCount"], c.count);
        EXPECT_EQ(d["issues"].size(), c.shown);
        if (c.shown > 0) {
            EXPECT_EQ(d["issues"][0]["index"], c.firstIndex);
        }
    }
}

TEST(Review, ConvertedTagTooLarge)
{
    // Latin-1 text doubles in UTF-16; a TDAT without year stays an issue.
    const std::string body = latin1(std::string(9'000'000, 'a'));
    const std::string tag = tagOf(3, {frame("TDAT", latin1("0101"), 3), frame("TIT2", body, 3)});
    EXPECT_EQ(review(tag, R"({"version":3})").error, compat::kReviewTooLarge);
    EXPECT_TRUE(review(tag, R"({"version":3,"encoding":"latin1"})").ok());
}

Delivery compatCall(std::string_view tag, std::string_view request)
{
    Delivery d;
    fenk_tagloom_compat(bytePointer(tag), tag.size(), bytePointer(request), request.size(), collectDelivery, &d);
    EXPECT_EQ(d.calls, 1);
    return d;
}

TEST(CompatEntry, Failures)
{
    const std::string tag = tagOf(3, {frame("TIT2", latin1("Old"), 3), frame("TDAT", latin1("0101"), 3)});
    struct Case {
        const char* name;
        std::string tag;
        std::string request;
        std::string document;
    };
    const Case kCases[] = {
        {"an empty request", tag, "{}", R"({"ok":false,"error":"Compatibility plan required"})"},
        {"a plan that is no object", tag, R"({"__id3":[]})",
         R"({"ok":false,"error":"Compatibility plan must be an object"})"},
        {"a refused edit comes before the plan", tag, R"({"nope":"x","__id3":[]})",
         R"({"ok":false,"error":"Unknown metadata field: nope"})"},
        {"a request that is no object", tag, "[1]",
         R"({"ok":false,"error":"type error: the document is not an object"})"},
        {"an unreadable tag", tag.substr(0, 15), R"({"__id3":{"version":4}})",
         R"({"ok":false,"error":"Truncated ID3 tag"})"},
        {"a refused plan", tag, R"({"__id3":{"version":5}})", R"({"ok":false,"error":"Choose ID3v2.3 or ID3v2.4"})"},
        {"a GCF request", tag,
         structured::encode(json(R"({"__id3":{"version":4,"resolutions":{"1":"drop"}}})"), structured::kFormatGcf).value,
         ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Delivery d = compatCall(c.tag, c.request);
        if (!c.document.empty())
            EXPECT_EQ(d.document, c.document);
        else
            EXPECT_EQ(d.document.substr(0, 24), R"({"ok":true,"ready":true,)");
        EXPECT_EQ(d.raw.empty(), !c.document.empty());
    }
}

TEST(CompatEntry, EditsBecomeVisibleOnceReady)
{
    const std::string tag = tagOf(3, {frame("TIT2", latin1("Old"), 3), frame("TDAT", latin1("0101"), 3)});
    const Delivery pending = compatCall(tag, R"({"title":"New","__id3":{"version":4}})");
    EXPECT_EQ(pending.document.substr(0, 25), R"({"ok":true,"ready":false,)");
    EXPECT_TRUE(pending.raw.empty());

    // The edit rewrote TIT2 at the end, so TDAT is now frame 0.
    const Delivery ready = compatCall(tag, R"({"title":"New","__id3":{"version":4,"resolutions":{"0":"drop"}}})");
    EXPECT_EQ(ready.document.substr(0, 24), R"({"ok":true,"ready":true,)");
    EXPECT_EQ(ready.raw, tagOf(4, {frame("TIT2", textPayload("New"))}));

    // Only a plan: the tag as the editor rewrites it without edits.
    const Delivery plain = compatCall(tag, R"({"__id3":{"version":3,"encoding":"latin1"}})");
    EXPECT_EQ(plain.raw, tag);
}

TEST(CompatEntry, Spans)
{
    const std::string_view kInvalid = R"({"ok":false,"error":"Invalid compatibility span"})";
    const std::string tag = tagOf(4, {});
    const std::string plan = R"({"__id3":{"version":4}})";
    Delivery d;
    fenk_tagloom_compat(nullptr, 0, bytePointer(plan), plan.size(), collectDelivery, &d);
    EXPECT_EQ(d.document, kInvalid);
    d = {};
    fenk_tagloom_compat(bytePointer(tag), tag.size(), nullptr, 0, collectDelivery, &d);
    EXPECT_EQ(d.document, kInvalid);
    // Refused on the length alone: nothing is read.
    d = {};
    fenk_tagloom_compat(bytePointer(tag), 16'777'227, bytePointer(plan), plan.size(), collectDelivery, &d);
    EXPECT_EQ(d.document, kInvalid);
    EXPECT_TRUE(d.raw.empty());
    d = {};
    fenk_tagloom_compat(bytePointer(tag), tag.size(), bytePointer(plan), 33'554'433, collectDelivery, &d);
    EXPECT_EQ(d.document, kInvalid);
    d = {};
    fenk_tagloom_compat(bytePointer(tag), tag.size(), bytePointer(plan), plan.size(), nullptr, &d);
    EXPECT_EQ(d.calls, 0);
}

} // namespace
} // namespace fenk_tagloom
