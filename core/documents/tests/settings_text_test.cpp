#include "core/documents/settings_text.h"

#include "core/documents/settings_text_kernel.h"
#include "core/primitives/primitive_diagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace fenk::core {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row per integer clamp: both bounds, one past each and a value inside.
TEST(SettingClamps, IntegerClamps)
{
    struct Case {
        const char* name;
        int (*clamp)(int);
        int low, high;
    };
    const Case kCases[] = {
        {"application font size", normalizedApplicationFontSize, 14, 26},
        {"jog seconds", normalizedJogSeconds, 1, 60},
        {"fade seconds", normalizedFadeSeconds, 0, 30},
        {"remote port", normalizedRemotePort, 1, 65535},
        {"remote search result limit", normalizedRemoteSearchResultLimit, 1, 250},
        {"marquee speed", normalizedAudienceMarqueeSpeed, 1, 120},
        {"upcoming singer count", normalizedAudienceUpcomingSingerCount, 1, 20},
        {"progress bar thickness", normalizedAudienceProgressBarThickness, 1, 12},
        {"statistics snapshot limit", normalizedStatisticsSnapshotLimit, 25, 10000},
        {"percent", normalizedPercent, 0, 100},
        {"tempo percent", normalizedPlaybackTempoPercent, 50, 150},
        {"key semitones", normalizedPlaybackKeySemitones, -6, 6},
        {"crossfader percent", normalizedFillerCrossfaderPercent, -100, 100},
        {"ad interval seconds", normalizedScheduledAudienceAdIntervalSeconds, 10, 3600},
        {"ad duration seconds", normalizedScheduledAudienceAdDurationSeconds, 5, 600},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.clamp(c.low), c.low);
        EXPECT_EQ(c.clamp(c.high), c.high);
        EXPECT_EQ(c.clamp(c.low - 1), c.low);
        EXPECT_EQ(c.clamp(c.high + 1), c.high);
        EXPECT_EQ(c.clamp(std::numeric_limits<int>::min()), c.low);
        EXPECT_EQ(c.clamp(std::numeric_limits<int>::max()), c.high);
        EXPECT_EQ(c.clamp(c.low + 1), c.low + 1);
    }
    EXPECT_EQ(normalizedRemotePort(0), 1);
    EXPECT_EQ(normalizedRemotePort(70000), 65535);
    EXPECT_EQ(normalizedPlaybackKeySemitones(-9), -6);
}

// One row per double clamp: range, fallback for NaN and both infinities.
TEST(SettingClamps, DoubleClamps)
{
    struct Case {
        const char* name;
        double (*clamp)(double);
        double low, high, nonFinite;
    };
    const Case kCases[] = {
        {"playback tempo", normalizedPlaybackTempo, 0.5, 1.5, 1.0},
        {"auto transition seconds", normalizedFillerAutoTransitionSeconds, 0.0, 12.0, 4.0},
        {"crossfader", normalizedFillerCrossfader, -1.0, 1.0, 0.0},
        {"text shadow strength", normalizedAudienceTextShadowStrength, 0.0, 1.0, 0.72},
        {"lyric display scale", normalizedLyricDisplayScale, 0.75, 1.5, 1.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.clamp(c.low - 0.01), c.low);
        EXPECT_EQ(c.clamp(c.high + 0.01), c.high);
        EXPECT_EQ(c.clamp((c.low + c.high) / 2), (c.low + c.high) / 2);
        EXPECT_EQ(c.clamp(kNaN), c.nonFinite);
        EXPECT_EQ(c.clamp(kInf), c.nonFinite);
        EXPECT_EQ(c.clamp(-kInf), c.nonFinite);
    }
    EXPECT_EQ(normalizedPlaybackTempo(0.2), 0.5);
    EXPECT_EQ(normalizedAudienceTextShadowStrength(kInf), 0.72);
}

TEST(SettingClamps, ClampsWithFallbacksAndConversions)
{
    EXPECT_EQ(normalizedUnitInterval(kNaN, 7.0), 7.0) << "the fallback is not clamped";
    EXPECT_EQ(normalizedUnitInterval(1.5, 0.3), 1.0);
    EXPECT_EQ(normalizedUnitInterval(-0.5, 0.3), 0.0);
    EXPECT_EQ(normalizedAudienceTextFieldFontSize(kNaN, 500.0), 500.0);
    EXPECT_EQ(normalizedAudienceTextFieldFontSize(5.0, 58.0), 12.0);
    EXPECT_EQ(normalizedAudienceTextFieldFontSize(300.0, 58.0), 220.0);

    struct Position {
        double value;
        int fallback;
        int want;
    };
    const Position kPositions[] = {
        {2.5, 9, 3}, {-2.5, 9, 0}, {10000.4, 9, 10000}, {kNaN, 9, 9}, {-kInf, 12345, 12345},
        {1e300, 9, 10000}, {4999.5, 9, 5000},
    };
    for (const Position& p : kPositions) {
        EXPECT_EQ(normalizedAudienceTextFieldPosition(p.value, p.fallback), p.want) << p.value;
    }

    EXPECT_EQ(normalizedProgressPermille(0.0625), 63) << "62.5 rounds away from zero";
    EXPECT_EQ(normalizedProgressPermille(kNaN), 0);
    EXPECT_EQ(normalizedProgressPermille(2.0), 1000);
    EXPECT_EQ(normalizedProgressPermille(-1.0), 0);
    EXPECT_EQ(normalizedProgressPercent(0.5), 50.0);
    EXPECT_EQ(normalizedProgressPercent(kInf), 0.0);
    EXPECT_EQ(normalizedProgressPercent(3.0), 100.0);
    EXPECT_EQ(fillerCrossfaderPositionFraction(kNaN), 0.5);
    EXPECT_EQ(fillerCrossfaderPositionFraction(-1.0), 0.0);
    EXPECT_EQ(fillerCrossfaderPositionFraction(0.5), 0.75);
    EXPECT_EQ(fillerCrossfaderPositionFraction(9.0), 1.0);

    const std::pair<std::uint64_t, std::uint64_t> kLimits[] = {
        {0, 25000}, {50, 100}, {100, 100}, {49999, 49999}, {50000, 50000}, {60000, 50000}};
    for (const auto& [value, want] : kLimits) {
        EXPECT_EQ(normalizedCommonSearchWordLimit(value), want) << value;
    }
}

TEST(SettingClamps, FillerCurrentIndex)
{
    EXPECT_EQ(normalizedFillerCurrentIndex(5, 0), 0);
    EXPECT_EQ(normalizedFillerCurrentIndex(-3, 10), 0);
    EXPECT_EQ(normalizedFillerCurrentIndex(12, 10), 9);
    EXPECT_EQ(normalizedFillerCurrentIndex(4, 10), 4);

    PrimitiveDiagnostics d;
    {
        PrimitiveDiagnosticScope scope(d);
        EXPECT_EQ(normalizedFillerCurrentIndex(std::numeric_limits<int>::max(), 1ULL << 40),
                  std::numeric_limits<int>::max());
    }
    EXPECT_EQ(d.rejected, 1u);
    EXPECT_EQ(d.first.target, 24u);
    EXPECT_EQ(d.first.reason, 6u);
    EXPECT_EQ(d.first.expected, 2147483647u);
    EXPECT_EQ(d.first.actual, 1ULL << 40);
}

// One row per choice list: a member written loosely, and something unknown.
TEST(SettingChoices, Lists)
{
    struct Case {
        const char* name;
        std::string (*normalize)(std::string);
        std::string loose;
        std::string normalized;
        std::string fallback;
    };
    const Case kCases[] = {
        {"appearance mode", normalizedAppearanceMode, " Dark\t", "dark", "system"},
        {"appearance accent", normalizedAppearanceAccent, "TEAL", "teal", "blue"},
        {"ad placement", normalizedScheduledAudienceAdPlacement, "\nOverlay ", "overlay",
         "fullscreen"},
        {"ad media type", normalizedScheduledAudienceAdMediaType, " Video ", "video", "text"},
        {"progress bar position", normalizedAudienceProgressBarPosition, "BOTTOM", "bottom", "top"},
        {"filler mode", normalizedFillerMode, " Continuous", "continuous", "off"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.normalize(c.loose), c.normalized) << c.name;
        EXPECT_EQ(c.normalize("bogus"), c.fallback) << c.name;
        EXPECT_EQ(c.normalize(""), c.fallback) << c.name;
    }
    EXPECT_EQ(normalizedCommandLabelMode("  ICON\t", "both"), "icon");
    EXPECT_EQ(normalizedCommandLabelMode("bogus", "text"), "text");
    EXPECT_EQ(normalizedSettingChoice("  ICON\t", commandLabelModeChoices, "both"), "icon");
    EXPECT_EQ(normalizedSettingChoice("nope", commandLabelModeChoices, "Any Fallback"),
              "Any Fallback")
        << "the fallback comes back unchanged";
    EXPECT_FALSE(isKnownSettingChoice("ICON", commandLabelModeChoices));
    EXPECT_TRUE(isKnownSettingChoice("icon", commandLabelModeChoices));
    EXPECT_TRUE(isKnownCommandLabelMode(" ICON "));
    EXPECT_FALSE(isKnownCommandLabelMode("icons"));
    EXPECT_TRUE(isKnownAppearanceMode("Light"));
    EXPECT_TRUE(isKnownAppearanceAccent(" gray"));
    EXPECT_FALSE(isKnownAppearanceAccent("grey"));
    EXPECT_TRUE(isPortableSkinColorKey("selectionSurface"));
    EXPECT_FALSE(isPortableSkinColorKey("SelectionSurface"));
    EXPECT_FALSE(isPortableSkinColorKey(" accent"));
}

TEST(SettingChoices, WordsWithTheirOwnRules)
{
    struct Case {
        const char* name;
        std::string (*normalize)(std::string);
        std::string text;
        std::string want;
    };
    const Case kCases[] = {
        {"filler mode between singers", normalizedFillerMode, " Between Singers ", "between"},
        {"filler mode auto", normalizedFillerMode, "auto", "off"},
        {"curve equalPower kept", normalizedFillerCrossfaderCurve, " equalPower", "equalPower"},
        {"curve LINEAR", normalizedFillerCrossfaderCurve, "LINEAR", "linear"},
        {"curve EQUALPOWER", normalizedFillerCrossfaderCurve, "EQUALPOWER", "equalPower"},
        {"curve unknown", normalizedFillerCrossfaderCurve, "s-curve", "equalPower"},
        {"marquee exact leftToRight", normalizedAudienceMarqueeDirection, "leftToRight",
         "leftToRight"},
        {"marquee LTR", normalizedAudienceMarqueeDirection, "LTR", "leftToRight"},
        {"marquee right", normalizedAudienceMarqueeDirection, " Right ", "leftToRight"},
        {"marquee left", normalizedAudienceMarqueeDirection, "left", "rightToLeft"},
        {"marquee rtl", normalizedAudienceMarqueeDirection, "RTL", "rightToLeft"},
        {"marquee lefttoright", normalizedAudienceMarqueeDirection, "lefttoright", "rightToLeft"},
        {"marquee LEFTTORIGHT", normalizedAudienceMarqueeDirection, "LEFTTORIGHT", "rightToLeft"},
        {"skin Windows XP", normalizedSkinPreset, "Windows XP", "windowsXP"},
        {"skin windowsxp", normalizedSkinPreset, " windowsxp ", "windowsXP"},
        {"skin Win7", normalizedSkinPreset, "Win7", "windows7"},
        {"skin Win10", normalizedSkinPreset, "Win10", "windows10"},
        {"skin Win11", normalizedSkinPreset, "Win11", "windows11"},
        {"skin win11 is a token kept as written", normalizedSkinPreset, "win11", "win11"},
        {"skin Midnight keeps its case", normalizedSkinPreset, "Midnight", "Midnight"},
        {"skin custom", normalizedSkinPreset, "custom", "custom"},
        {"skin my theme", normalizedSkinPreset, "my theme", "default"},
        {"skin token with dash and digits", normalizedSkinPreset, "neon-2_b", "neon-2_b"},
        {"skin token starting with a digit", normalizedSkinPreset, "2neon", "default"},
        {"skin token of 64 letters", normalizedSkinPreset, std::string(64, 'a'),
         std::string(64, 'a')},
        {"skin token of 65 letters", normalizedSkinPreset, std::string(65, 'a'), "default"},
        {"skin empty", normalizedSkinPreset, "", "default"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.normalize(c.text), c.want) << c.name;
    }
    EXPECT_TRUE(isKnownSkinPreset("Win7"));
    EXPECT_TRUE(isKnownSkinPreset(" stage "));
    EXPECT_FALSE(isKnownSkinPreset("my theme"));
    EXPECT_FALSE(isKnownSkinPreset(std::string(65, 'b')));
}

TEST(SettingText, Cleaning)
{
    struct Case {
        const char* name;
        std::string got;
        std::string want;
    };
    const std::string twoByte = "\xC3\xA9";
    std::string twoHundred;
    for (int i = 0; i < 200; ++i) {
        twoHundred += twoByte;
    }
    std::string sixty;
    for (int i = 0; i < 60; ++i) {
        sixty += twoByte;
    }
    const Case kCases[] = {
        {"trim removes controls at both ends", trimSettingText("\t\x01 a b \x7F\n"), "a b"},
        {"trim keeps inner controls as spaces", trimSettingText("a\tb"), "a b"},
        {"lower-casing touches ASCII only", lowercaseAscii("\xC3\x89T\xC3\xA9"), "\xC3\x89t\xC3\xA9"},
        {"plain text: separators, controls, repair",
         sanitizedPlainTextField(" a\xE2\x80\xA8" "b\tc\xFF "), " a b c  "},
        {"plain text is not trimmed", sanitizedPlainTextField("  x  "), "  x  "},
        {"single line: a, line feed, b", sanitizedSingleLineText("a\nb", 120), "a b"},
        {"single line cut at a UTF-8 boundary", sanitizedSingleLineText(twoHundred, 120), sixty},
        {"single line cut inside a letter", sanitizedSingleLineText("ab" + twoByte, 3), "ab"},
        {"single line trimmed after the cut", sanitizedSingleLineText("abc   def", 5), "abc"},
        {"playlist name of controls only", normalizedFillerPlaylistName("\t\n"), "Default"},
        {"playlist name of 100 letters keeps 80", normalizedFillerPlaylistName(std::string(100, 'n')),
         std::string(80, 'n')},
        {"playlist name trimmed", normalizedFillerPlaylistName("  Warm up\t"), "Warm up"},
        {"playlist name cut in the middle may end in a space",
         normalizedFillerPlaylistName(std::string(79, 'x') + " yz"), std::string(79, 'x') + " "},
        {"playlist name counts code points",
         normalizedFillerPlaylistName(twoHundred), twoHundred.substr(0, 160)},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.got, c.want) << c.name;
    }
}

TEST(SettingText, HexColours)
{
    struct Case {
        const char* name;
        std::string text;
        std::string fallback;
        std::string want;
    };
    const Case kCases[] = {
        {"mixed case with a hash", "#12ab9f", "#000000", "#12AB9F"},
        {"no hash, spaces around", " ff8800 ", "#000000", "#FF8800"},
        {"three digits", "#abc", "#000000", "#000000"},
        {"not hexadecimal", "#GG0000", "#111111", "#111111"},
        {"empty", "", "#FFFFFF", "#FFFFFF"},
        {"eight digits", "#FF880011", "#000000", "#000000"},
        {"two hashes", "##FF880", "#000000", "#000000"},
        {"fallback returned as given", "blue", "not a colour", "not a colour"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(normalizedHexColor(c.text, c.fallback), c.want) << c.name;
    }
    EXPECT_EQ(normalizedOptionalHexColor("   "), "");
    EXPECT_EQ(normalizedOptionalHexColor(""), "");
    EXPECT_EQ(normalizedOptionalHexColor("00ff00"), "#00FF00");
    EXPECT_EQ(normalizedOptionalHexColor("green"), "");

    EXPECT_EQ(fenk_core_hex_color(nullptr, 7), 2u);
    EXPECT_EQ(fenk_core_hex_color(nullptr, 0), 0u);
}

TEST(SettingText, DiagnosticKeyRedaction)
{
    struct Case {
        const char* name;
        bool want;
    };
    const Case kCases[] = {
        {"API_KEY", true},
        {"passwd", true},
        {"SESSION_COOKIE", true},
        {" github_token ", true},
        {"AWS_SECRET_ACCESS_KEY", true},
        {"DB_CREDENTIALS", true},
        {"HTTP_AUTHORIZATION", true},
        {"SSH_PRIVATE_FILE", true},
        {"MYSQL_PWD", true},
        {"GITHUB_PAT", true},
        {"pat-for-ci", true},
        {"OLDPWD", false},
        {"SPATIAL_INDEX", false},
        {"PATH", false},
        {"", false},
        {"HOME", false},
        {"LANG", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(shouldRedactDiagnosticEnvironmentKey(c.name), c.want) << c.name;
    }
}

TEST(SettingText, DiagnosticValueRedaction)
{
    struct Case {
        const char* name;
        std::string key;
        std::string value;
        std::string want;
    };
    const Case kCases[] = {
        {"secret key hides the whole value", "API_KEY", "abc123", "<redacted>"},
        {"empty secret value", "MY_PASSWORD", "", "<redacted>"},
        {"plain value kept", "LANG", "en_GB.UTF-8", "en_GB.UTF-8"},
        {"URL without user information kept", "SERVER", "https://example.com:8443/a/b?x",
         "https://example.com:8443/a/b?x"},
        // Syntax cannot tell "host:8443/a@b" from "user:pa/ss@host": hiding
        // too much beats leaking a password.
        {"an at sign in the path counts as user information", "SERVER",
         "https://example.com/a@b", "https://<redacted>@b"},
        {"proxy password", "http_proxy", "http://user:s3cret@proxy.lan:3128/",
         "http://<redacted>@proxy.lan:3128/"},
        {"user name only", "DATABASE_URL", "postgres://admin@db/fenk", "postgres://<redacted>@db/fenk"},
        {"password with an unescaped slash", "http_proxy", "http://u:pa/ss@proxy:3128",
         "http://<redacted>@proxy:3128"},
        {"password with an at sign", "ALL_PROXY", "socks5://u:p@ss@h:1080",
         "socks5://<redacted>@h:1080"},
        {"each address of a list", "MIRRORS", "ftp://a:b@one,https://two/x;http://c@three",
         "ftp://<redacted>@one,https://two/x;http://<redacted>@three"},
        {"addresses separated by spaces", "OPTS", "--from http://x:y@h1 --to http://h2",
         "--from http://<redacted>@h1 --to http://h2"},
        {"mail address without a scheme kept", "EMAIL", "host@example.com", "host@example.com"},
        {"scheme at the end", "ODD", "http://", "http://"},
        {"password with a comma", "http_proxy", "http://user:se,cret@proxy:3128",
         "http://<redacted>@proxy:3128"},
        {"password with a semicolon", "http_proxy", "http://user:a;b@proxy", "http://<redacted>@proxy"},
        {"proxy without a scheme", "https_proxy", "user:secret@proxy:3128", "<redacted>@proxy:3128"},
        {"address without a scheme after a list separator", "NO_SCHEME", "one,user:pw@h;two",
         "one,<redacted>@h;two"},
        {"password with a comma without a scheme", "https_proxy", "user:se,cret@proxy",
         "<redacted>@proxy"},
        {"address without a scheme before one with a scheme", "MIXED", "u:p@h1,http://x:y@h2",
         "<redacted>@h1,http://<redacted>@h2"},
        {"option naming an address without a scheme", "OPTS", "--proxy=u:p@h --x", "<redacted>@h --x"},
        {"time and mail address kept", "NOTE", "at 10:30 mail a@b.org", "at 10:30 mail a@b.org"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(redactedDiagnosticEnvironmentValue(c.key, c.value), c.want) << c.name;
    }
}

TEST(SettingText, MarkerKernel)
{
    const auto view = [](const char* text) {
        return FenkPlaxTextView{reinterpret_cast<const std::uint8_t*>(text),
                                std::char_traits<char>::length(text)};
    };
    const auto* path = reinterpret_cast<const std::uint8_t*>("PATH");
    const FenkPlaxTextView markers[] = {view("KEY"), view("AT")};
    EXPECT_EQ(fenk_core_contains_marker(path, 4, markers, 2), 1u) << "second marker found";
    EXPECT_EQ(fenk_core_contains_marker(path, 4, markers, 1), 0u);
    EXPECT_EQ(fenk_core_contains_marker(path, 4, nullptr, 0), 0u) << "no markers";
    EXPECT_EQ(fenk_core_contains_marker(path, 4, nullptr, 1), 2u);
    const FenkPlaxTextView withEmpty[] = {view("ZZ"), view("")};
    EXPECT_EQ(fenk_core_contains_marker(nullptr, 0, withEmpty, 2), 1u) << "empty marker";
    const FenkPlaxTextView broken[] = {view("ZZ"), {nullptr, 3}};
    EXPECT_EQ(fenk_core_contains_marker(path, 4, broken, 2), 2u);
    EXPECT_EQ(fenk_core_contains_marker(nullptr, 0, markers, 2), 0u) << "empty text";
    EXPECT_EQ(fenk_core_contains_marker(nullptr, 1, markers, 2), 2u);
}

TEST(SettingText, EndFade)
{
    struct Case {
        const char* name;
        bool a, b, c;
        double position, duration, fade;
        bool want;
    };
    const Case kCases[] = {
        {"just before the fade", true, true, true, 171999, 180000, 8, false},
        {"fade begins", true, true, true, 172000, 180000, 8, true},
        {"last millisecond", true, true, true, 179999, 180000, 8, true},
        {"track end", true, true, true, 180000, 180000, 8, false},
        {"no fade", true, true, true, 179000, 180000, 0, false},
        {"fade of 20 s is 12 s: outside", true, true, true, 167999, 180000, 20, false},
        {"fade of 20 s is 12 s: inside", true, true, true, 168000, 180000, 20, true},
        {"fade longer than the track", true, true, true, 5000, 10000, 12, false},
        {"first condition missing", false, true, true, 175000, 180000, 8, false},
        {"second condition missing", true, false, true, 175000, 180000, 8, false},
        {"filler mode condition missing", true, true, false, 175000, 180000, 8, false},
        {"position NaN", true, true, true, kNaN, 180000, 8, false},
        {"duration infinite", true, true, true, 175000, kInf, 8, false},
        {"fade NaN", true, true, true, 175000, 180000, kNaN, false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(fillerEndFadeEligible(c.a, c.b, c.c, c.position, c.duration, c.fade), c.want)
            << c.name;
    }
}

} // namespace
} // namespace fenk::core
