#include "id3.h"
#include "lib.h"
#include "structured.h"

#include "gcf_exactness.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fenk_tagloom {
namespace {

namespace fs = std::filesystem;
using namespace fenk_tagloom::testing;

// Every sentence the parser may refuse a real file with.
const std::set<std::string> kParseSentences = {
    std::string(kTruncatedHeader), std::string(kUnsupportedVersion), std::string(kHeaderFlags),
    std::string(kInvalidSyncsafe), std::string(kTagTooLarge), std::string(kTruncatedTag),
    std::string(kNonzeroPadding), std::string(kTruncatedFrameHeader), std::string(kInvalidFrameId),
    std::string(kInvalidFrame), std::string(kFlaggedEditable), std::string(kTooManyFrames),
    std::string(kTruncatedComment), std::string(kMissingCommentTerminator), std::string(kUtf16NeedsBom),
    std::string(kOddUtf16), std::string(kInvalidUtf16), std::string(kInvalidUtf8), std::string(kUnsupportedEncoding),
};

// Each sample MP3 goes the editor's road: extent on the first ten bytes, then
// process on the tag with the seven fields sent back as read. It is read or
// refused with a fixed sentence; what is read rewrites to a tag that reads
// back to the same fields.
TEST(Samples, EveryMp3IsReadOrRefused)
{
    const auto files = sampleMp3s();
    if (files.empty())
        GTEST_SKIP() << "shared tag samples are absent";
    std::size_t read = 0;
    std::size_t refused = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::string file = contents(path);
        const std::size_t probe = std::min<std::size_t>(file.size(), 10);
        const std::int64_t extent = fenk_tagloom_extent(bytePointer(file), probe);
        const std::size_t tagBytes =
            extent > 0 ? std::min<std::size_t>(file.size(), static_cast<std::size_t>(extent)) : file.size();

        Delivery d;
        fenk_tagloom_process(bytePointer(file), tagBytes, nullptr, 0, collectDelivery, &d);
        ASSERT_EQ(d.calls, 1);
        const auto document = structured::readJson(d.document);
        ASSERT_TRUE(document.ok()) << d.document;
        if (!document.value["ok"].get<bool>()) {
            ++refused;
            EXPECT_TRUE(kParseSentences.count(document.value["error"].get<std::string>())) << d.document;
            continue;
        }
        ++read;
        EXPECT_EQ(document.value["audioOffset"].get<std::int64_t>(), std::max<std::int64_t>(extent, 0));

        structured::Value edits = structured::Value::object();
        for (const auto name : kBasicFields) {
            const auto& fields = document.value["fields"];
            edits[std::string(name)] = fields.contains(name) ? fields[std::string(name)] : structured::Value("");
        }
        const std::string request = structured::writeJson(edits);
        Delivery saved;
        fenk_tagloom_process(bytePointer(file), tagBytes, bytePointer(request), request.size(), collectDelivery, &saved);
        ASSERT_EQ(saved.calls, 1);
        const auto again = parse(saved.raw);
        ASSERT_TRUE(again.ok()) << again.error << " " << saved.document;
        structured::Value fields = structured::Value::object();
        for (const auto& [name, value] : again.value.fields)
            fields[name] = value;
        EXPECT_TRUE(structured::equal(fields, document.value["fields"])) << fields.dump();
    }
    EXPECT_EQ(read + refused, files.size());
    EXPECT_GT(read, 0u);
}

} // namespace
} // namespace fenk_tagloom

namespace fenk_tagloom {
namespace {

using namespace fenk_tagloom::testing;

// The JSON parsing suite: every y_ document is accepted and survives the trip
// through GCF and back unless it holds one of the values GCF cannot carry,
// and the automatic format picks the shorter exact form; every n_ one is
// refused.
TEST(Samples, JsonSuiteThroughTheCodec)
{
    const fs::path dir = FENK_SOURCE_DIR "/../shared/testdata/json-test-suite/test_parsing";
    if (!fs::is_directory(dir))
        GTEST_SKIP() << "shared JSON test suite is absent";
    std::size_t accepted = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name[0] != 'y' && name[0] != 'n')
            continue;
        SCOPED_TRACE(name);
        const std::string text = contents(entry.path());
        const auto decoded = structured::decode_bounded(text, structured::kMaxOutputBytes);
        if (name[0] == 'n') {
            EXPECT_FALSE(decoded.ok());
            continue;
        }
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        ++accepted;
        EXPECT_EQ(testing::codecFault(decoded.value), "");
    }
    EXPECT_GT(accepted, 90u);
}

} // namespace
} // namespace fenk_tagloom
