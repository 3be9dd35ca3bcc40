// The list and map operations of the generic inspection and edit, on tags
// built in the test.

#include "projection.h"

#include <gtest/gtest.h>

namespace fenk_tagloom {
namespace {

using structured::Value;
using tags::ItemKind;

tags::Tag vorbisTag(ItemKind kind, const std::vector<std::string>& values)
{
    tags::Tag tag;
    tag.kind = tags::TagKind::VorbisComments;
    for (const auto& v : values) {
        tags::Item item;
        item.kind = kind;
        item.key = std::string(tags::vorbis_name(kind));
        item.text = v;
        tag.items.push_back(item);
    }
    return tag;
}

TEST(Projection, FieldValuesWarningsAndMultiWritable)
{
    const tags::Tag tag = vorbisTag(ItemKind::TrackArtist, std::vector<std::string>(70, "a"));
    const Value map = projection::field_values(&tag, tag.kind);
    EXPECT_EQ(map.size(), 22u);
    EXPECT_EQ(map["artist"].size(), 64u);
    EXPECT_EQ(projection::multiple_warnings(map),
              std::vector<std::string>{"artist: multiple values; changing this field replaces them"});
    const Value multi = projection::multi_writable_fields(tag.kind, map, &tag);
    EXPECT_EQ(multi.size(), 11u);
    for (const auto& name : multi)
        EXPECT_NE(name, "artist");
    EXPECT_TRUE(projection::multi_writable_fields(tags::TagKind::RiffInfo, map, &tag).empty());
    EXPECT_EQ(projection::reserved_custom_names().size(), 81u);
    const Value none = projection::field_values(nullptr, tag.kind);
    EXPECT_EQ(none["title"], Value::array());
}

TEST(Projection, CutsKeepWholeCharacters)
{
    const std::string exact(4096, 'x');
    const std::string over = exact + "\u00E9";
    const Value capped = projection::capped_texts({exact, over}, 64);
    EXPECT_EQ(capped[0], exact);
    EXPECT_EQ(capped[1], exact);
    EXPECT_EQ(projection::capped_texts({"a", "b", "c"}, 2).size(), 2u);
    EXPECT_EQ(projection::cut_chars("\u00E9\u00E9\u00E9", 2), "\u00E9\u00E9");
}

TEST(Projection, RawItemsAndArtwork)
{
    tags::Tag tag = vorbisTag(ItemKind::Comment, std::vector<std::string>(600, "c"));
    tag.items[0].text.reset();
    const Value raw = projection::raw_items(&tag);
    ASSERT_EQ(raw.size(), 512u);
    EXPECT_EQ(raw[0]["value"], "[non-text]");
    EXPECT_EQ(raw[1]["key"], std::string(tags::kind_name(ItemKind::Comment)));
    tags::Picture picture;
    picture.data = "not an image";
    tag.pictures = {picture, picture};
    const Value art = projection::artwork_records(&tag);
    ASSERT_EQ(art.size(), 2u);
    EXPECT_EQ(art[0]["mime"], "");
    EXPECT_EQ(projection::artwork_records(tag.pictures, 5)[1]["sourceIndex"], 6);
}

TEST(Projection, Removals)
{
    projection::Pairs pairs = {{"MOOD", "1"}, {"TITLE", "t"}, {"mood", "2"}, {"MO\u00D6D", "3"}, {"Mood", "4"}};
    projection::remove_custom(pairs, "Mood");
    EXPECT_EQ(pairs, (projection::Pairs{{"TITLE", "t"}, {"MO\u00D6D", "3"}}));
    projection::Pairs fields = {{"TITLE", "t"}, {"ARTIST", "a"}, {"title", "u"}, {"X-OTHER", "o"}};
    projection::remove_field(fields, ItemKind::TrackTitle);
    EXPECT_EQ(fields, (projection::Pairs{{"ARTIST", "a"}, {"X-OTHER", "o"}}));
}

TEST(Projection, WritableFieldsByTagKind)
{
    EXPECT_EQ(projection::writable_fields(tags::TagKind::VorbisComments).size(), 22u);
    EXPECT_TRUE(projection::writable_fields(tags::TagKind::RiffInfo).empty());
}

} // namespace
} // namespace fenk_tagloom
