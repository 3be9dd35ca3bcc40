#include "core/documents/app_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace fenk::core {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

PortableAppSettings normalized(PortableAppSettings s)
{
    return normalizedPortableAppSettings(std::move(s));
}

TEST(PortableAppSettings, CommandLabelModesFollowTheGeneralMode)
{
    PortableAppSettings s;
    s.commandLabelMode = "ICON";
    s.toolbarCommandLabelMode = "bogus";
    s.singerCommandLabelMode = " Text";
    s.playbackCommandLabelMode = "";
    s.fillerCommandLabelMode = "both";
    s.libraryCommandLabelMode = "Icons";
    const auto n = normalized(s);
    EXPECT_EQ(n.commandLabelMode, "icon");
    EXPECT_EQ(n.toolbarCommandLabelMode, "icon");
    EXPECT_EQ(n.singerCommandLabelMode, "text");
    EXPECT_EQ(n.playbackCommandLabelMode, "icon");
    EXPECT_EQ(n.fillerCommandLabelMode, "both");
    EXPECT_EQ(n.libraryCommandLabelMode, "icon");

    PortableAppSettings empty;
    empty.singerCommandLabelMode = "Text";
    const auto e = normalized(empty);
    EXPECT_EQ(e.commandLabelMode, "both");
    EXPECT_EQ(e.toolbarCommandLabelMode, "both");
    EXPECT_EQ(e.singerCommandLabelMode, "text");
}

TEST(PortableAppSettings, TextMembers)
{
    PortableAppSettings s;
    s.leadingText = " kept\t as is ";
    s.trailingText = "\x01raw";
    s.appearanceMode = "DARK";
    s.appearanceAccent = "grey";
    s.skinPreset = "Win10";
    s.fillerMode = " Between Singers ";
    s.fillerCrossfaderCurve = "Linear";
    s.audienceTextFields = {" a ", "b\n", "", "", ""};
    const auto n = normalized(s);
    EXPECT_EQ(n.leadingText, " kept\t as is ");
    EXPECT_EQ(n.trailingText, "\x01raw");
    EXPECT_EQ(n.appearanceMode, "dark");
    EXPECT_EQ(n.appearanceAccent, "blue");
    EXPECT_EQ(n.skinPreset, "windows10");
    EXPECT_EQ(n.fillerMode, "between");
    EXPECT_EQ(n.fillerCrossfaderCurve, "linear");
    EXPECT_EQ(n.audienceTextFields[0], " a ");
    EXPECT_EQ(n.audienceTextFields[1], "b\n");
}

TEST(PortableAppSettings, CustomSkinColours)
{
    PortableAppSettings s;
    s.customSkinColors = {{"accent", "ff0000"}, {"Accent", "#00ff00"}, {"canvas", "blue"},
                          {"border", ""}, {" surface", "#123456"}};
    const auto n = normalized(s);
    ASSERT_EQ(n.customSkinColors.size(), 1u);
    EXPECT_EQ(n.customSkinColors.at("accent"), "#FF0000");
}

TEST(PortableAppSettings, NumericMembers)
{
    PortableAppSettings s;
    s.applicationFontSize = 40;
    s.jogSeconds = 0;
    s.remotePort = 70000;
    s.audienceMarqueeSpeed = 121;
    s.audienceUpcomingSingerCount = -1;
    s.percentA = 101;
    s.fadeSecondsA = 31;
    s.fadeSecondsB = -1;
    s.percentB = 50;
    s.playbackKeySemitones = 9;
    s.musicVolume = kNaN;
    s.fillerVolume = 3.0;
    s.fillerAutoTransitionSeconds = kNaN;
    s.commonSearchWordLimit = 0;
    s.audienceTextShadowStrength = -std::numeric_limits<double>::infinity();
    s.lyricDisplayScale = 0.1;
    s.scheduledAudienceAdIntervalSeconds = 5;
    s.scheduledAudienceAdDurationSeconds = 601;
    s.audienceProgressBarThickness = 13;
    const auto n = normalized(s);
    EXPECT_EQ(n.applicationFontSize, 26);
    EXPECT_EQ(n.jogSeconds, 1);
    EXPECT_EQ(n.remotePort, 65535);
    EXPECT_EQ(n.audienceMarqueeSpeed, 120);
    EXPECT_EQ(n.audienceUpcomingSingerCount, 1);
    EXPECT_EQ(n.percentA, 100);
    EXPECT_EQ(n.fadeSecondsA, 30);
    EXPECT_EQ(n.fadeSecondsB, 0);
    EXPECT_EQ(n.percentB, 50);
    EXPECT_EQ(n.playbackKeySemitones, 6);
    EXPECT_EQ(n.musicVolume, 0.85);
    EXPECT_EQ(n.fillerVolume, 1.0);
    EXPECT_EQ(n.fillerAutoTransitionSeconds, 4.0);
    EXPECT_EQ(n.commonSearchWordLimit, 25000u);
    EXPECT_EQ(n.audienceTextShadowStrength, 0.72);
    EXPECT_EQ(n.lyricDisplayScale, 0.75);
    EXPECT_EQ(n.scheduledAudienceAdIntervalSeconds, 10);
    EXPECT_EQ(n.scheduledAudienceAdDurationSeconds, 600);
    EXPECT_EQ(n.audienceProgressBarThickness, 12);

    PortableAppSettings nan;
    nan.fillerVolume = kNaN;
    EXPECT_EQ(normalized(nan).fillerVolume, 0.45);
}

TEST(PortableAppSettings, ColoursAndAudienceTextFields)
{
    PortableAppSettings s;
    s.colorA = "bad";
    s.colorB = "bad";
    s.colorC = "abcdef";
    s.colorD = "";
    s.colorE = "#1a2b3c";
    s.audienceTextFieldFontSizes = {5, 58, 300, 12, 220};
    s.audienceTextFieldXPositions = {-5, 120, 20000, 0, 10000};
    s.audienceTextFieldYPositions = {1, -1, 10001, 300, 440};
    s.audienceTextFieldColors = {"", "00ff00", "red", "#ABCDEF", " #abcdef "};
    s.audienceTextFieldBackgroundColors = {"", "  ", "123456", "nope", "#000000"};
    s.audienceTextFieldBorderColors = {"fff", "", "", "", "C0FFEE"};
    const auto n = normalized(s);
    EXPECT_EQ(n.colorA, "#000000");
    EXPECT_EQ(n.colorB, "#FFFFFF");
    EXPECT_EQ(n.colorC, "#ABCDEF");
    EXPECT_EQ(n.colorD, "#FFFFFF");
    EXPECT_EQ(n.colorE, "#1A2B3C");
    EXPECT_EQ(n.audienceTextFieldFontSizes, (AudienceTextFieldValues<std::int32_t>{12, 58, 220, 12, 220}));
    EXPECT_EQ(n.audienceTextFieldXPositions, (AudienceTextFieldValues<std::int32_t>{0, 120, 10000, 0, 10000}));
    EXPECT_EQ(n.audienceTextFieldYPositions, (AudienceTextFieldValues<std::int32_t>{1, 0, 10000, 300, 440}));
    EXPECT_EQ(n.audienceTextFieldColors,
              (AudienceTextFieldValues<std::string>{"#FFFFFF", "#00FF00", "#FFFFFF", "#ABCDEF", "#ABCDEF"}));
    EXPECT_EQ(n.audienceTextFieldBackgroundColors,
              (AudienceTextFieldValues<std::string>{"", "", "#123456", "", "#000000"}));
    EXPECT_EQ(n.audienceTextFieldBorderColors,
              (AudienceTextFieldValues<std::string>{"", "", "", "", "#C0FFEE"}));
}

TEST(PortableAppSettings, Switches)
{
    PortableAppSettings on;
    on.switches[16] = true;
    const auto n = normalized(on);
    EXPECT_TRUE(n.switches[14]) << "switch 15";
    EXPECT_TRUE(n.switches[15]) << "switch 16";
    EXPECT_TRUE(n.switches[16]) << "switch 17";
    EXPECT_EQ(std::count(n.switches.begin(), n.switches.end(), true), 3);

    PortableAppSettings off;
    off.switches[14] = true;
    off.switches[26] = true;
    const auto m = normalized(off);
    EXPECT_TRUE(m.switches[14]);
    EXPECT_FALSE(m.switches[15]) << "switch 16 stays off without switch 17";
    EXPECT_TRUE(m.switches[26]);
}

TEST(PortableAppSettings, ScheduledAds)
{
    struct Case {
        const char* name;
        PortableScheduledAd in;
        PortableScheduledAd want;
    };
    const auto ad = [](std::string mediaType, std::string mediaPath) {
        PortableScheduledAd a;
        a.mediaType = std::move(mediaType);
        a.mediaPath = std::move(mediaPath);
        return a;
    };
    const auto expected = [](PortableScheduledAd a) {
        if (a.placement.empty()) {
            a.placement = "fullscreen";
        }
        return a;
    };
    PortableScheduledAd days = ad("text", "");
    days.daysOfWeek = {7, 0, 3, 3, 8, 1};
    PortableScheduledAd daysWant = expected(ad("text", ""));
    daysWant.daysOfWeek = {1, 3, 7};

    PortableScheduledAd time = ad("text", "");
    time.startTime = " 21:30:00 extra";
    time.endTime = "23:00\n";
    PortableScheduledAd timeWant = expected(ad("text", ""));
    timeWant.startTime = "21:30:0";
    timeWant.endTime = "23:00";

    PortableScheduledAd texts = ad("IMAGE", "/ads/a.png");
    texts.id = -4;
    texts.enabled = true;
    texts.title = "\tBig\nNight " + std::string(200, 't');
    texts.placement = " Marquee ";
    texts.text = " two\nlines\xE2\x80\xA8 ";
    PortableScheduledAd textsWant = ad("image", "/ads/a.png");
    textsWant.id = -4;
    textsWant.enabled = true;
    textsWant.title = "Big Night " + std::string(109, 't'); // cut to 120 bytes, then trimmed
    textsWant.placement = "marquee";
    textsWant.text = " two lines  ";

    const auto withDuration = [&](std::int32_t in) {
        PortableScheduledAd a = ad("text", "");
        a.durationSeconds = in;
        return a;
    };
    const auto durationWant = [&](std::int32_t want) {
        PortableScheduledAd a = expected(ad("text", ""));
        a.durationSeconds = want;
        return a;
    };

    const Case kCases[] = {
        {"days filtered, sorted, unique", days, daysWant},
        {"start time cut to 8 bytes, then trimmed", time, timeWant},
        {"texts cleaned", texts, textsWant},
        {"video without a path becomes text", ad("Video", ""), expected(ad("text", ""))},
        {"unknown media type is text", ad("slideshow", "/a.mp4"), expected(ad("text", "/a.mp4"))},
        {"video with a path stays", ad(" video ", "/a.mp4"), expected(ad("video", "/a.mp4"))},
        {"duration 0 stays", withDuration(0), durationWant(0)},
        {"duration 2 is 5", withDuration(2), durationWant(5)},
        {"duration 900 is 600", withDuration(900), durationWant(600)},
        {"duration -4 is 5", withDuration(-4), durationWant(5)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PortableAppSettings s;
        s.scheduledAudienceAds = {c.in};
        const auto n = normalized(s);
        ASSERT_EQ(n.scheduledAudienceAds.size(), 1u);
        const PortableScheduledAd& got = n.scheduledAudienceAds[0];
        EXPECT_EQ(got.id, c.want.id);
        EXPECT_EQ(got.enabled, c.want.enabled);
        EXPECT_EQ(got.title, c.want.title);
        EXPECT_EQ(got.placement, c.want.placement);
        EXPECT_EQ(got.mediaType, c.want.mediaType);
        EXPECT_EQ(got.startTime, c.want.startTime);
        EXPECT_EQ(got.endTime, c.want.endTime);
        EXPECT_EQ(got.daysOfWeek, c.want.daysOfWeek);
        EXPECT_EQ(got.text, c.want.text);
        EXPECT_EQ(got.mediaPath, c.want.mediaPath);
        EXPECT_EQ(got.durationSeconds, c.want.durationSeconds);
    }
}

TEST(PortableAppSettings, AdTextAndPathCuts)
{
    PortableScheduledAd a;
    a.text = std::string(511, 'x') + "\xC3\xA9" + "tail";
    a.mediaPath = std::string(8191, 'p') + "\xC3\xA9";
    PortableScheduledAd b;
    b.text = "  short  ";
    b.mediaPath = std::string(8192, 'q');
    PortableAppSettings s;
    s.scheduledAudienceAds = {a, b};
    const auto n = normalized(s);
    EXPECT_EQ(n.scheduledAudienceAds[0].text, std::string(511, 'x')) << "cut at a letter boundary";
    EXPECT_EQ(n.scheduledAudienceAds[0].mediaPath, std::string(8191, 'p'));
    EXPECT_EQ(n.scheduledAudienceAds[1].text, "  short  ") << "ad text is not trimmed";
    EXPECT_EQ(n.scheduledAudienceAds[1].mediaPath, std::string(8192, 'q'));
}

TEST(PortableAppSettings, ListLimits)
{
    PortableAppSettings s;
    for (int i = 0; i < 130; ++i) {
        PortableScheduledAd ad;
        ad.id = i;
        s.scheduledAudienceAds.push_back(ad);
    }
    for (int i = 0; i < 12000; ++i) {
        s.fillerTracks.push_back("/music/" + std::to_string(i) + ".mp3");
    }
    s.fillerCurrentIndex = 11000;
    const auto n = normalized(s);
    ASSERT_EQ(n.scheduledAudienceAds.size(), 128u);
    EXPECT_EQ(n.scheduledAudienceAds.front().id, 0);
    EXPECT_EQ(n.scheduledAudienceAds.back().id, 127);
    ASSERT_EQ(n.fillerTracks.size(), 10000u);
    EXPECT_EQ(n.fillerTracks.back(), "/music/9999.mp3");
    EXPECT_EQ(n.fillerCurrentIndex, 9999);

    PortableAppSettings empty;
    empty.fillerCurrentIndex = 3;
    EXPECT_EQ(normalized(empty).fillerCurrentIndex, 0);
}

} // namespace
} // namespace fenk::core
