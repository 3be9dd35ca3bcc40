#include "base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace fenk_tagloom {
namespace {

TEST(Base64, StrictDecoding)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> want;
    };
    const Case kCases[] = {
        {"empty", "", std::string()},
        {"three bytes", "Zm9v", std::string("foo")},
        {"two bytes", "Zm8=", std::string("fo")},
        {"one byte", "Zg==", std::string("f")},
        {"all digits", "+/+/", std::string("\xFB\xFF\xBF")},
        {"padding missing", "Zg", std::nullopt},
        {"trailing bits set under one pad", "Zm9=", std::nullopt},
        {"trailing bits set under two pads", "Zh==", std::nullopt},
        {"padding inside", "Zg==Zg==", std::nullopt},
        {"pad before a digit", "Zm=v", std::nullopt},
        {"three pads", "Z===", std::nullopt},
        {"white space", "Zm9v\n", std::nullopt},
        {"URL alphabet", "-_-_", std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base64::decode(c.text), c.want);
        if (c.want) {
            EXPECT_EQ(base64::encode(*c.want), c.text);
        }
    }
}

} // namespace
} // namespace fenk_tagloom
