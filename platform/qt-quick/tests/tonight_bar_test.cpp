#include "platform/qt-quick/audience_presentation.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/event_editing_test_support.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"
#include "platform/qt-quick/tonight_bar.h"

#include "core/api/fenk_api.h"

#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;
using Access = FenkOperatorStateTestAccess;

// One chip as "value|state|target|fixTarget|fixLabel|fixVisible".
QString chipLine(const QVariantList& rows, const QString& id)
{
    for (const QVariant& value : rows) {
        const QVariantMap row = value.toMap();
        if (row.value(u"id"_s).toString() != id)
            continue;
        return QStringList{row.value(u"value"_s).toString(), row.value(u"state"_s).toString(),
                           row.value(u"target"_s).toString(), row.value(u"fixTarget"_s).toString(),
                           row.value(u"fixLabel"_s).toString(),
                           row.value(u"fixVisible"_s).toBool() ? u"shown"_s : u"hidden"_s}
            .join(u'|');
    }
    return u"missing"_s;
}

FenkTonightBarInputs freshStart()
{
    FenkTonightBarInputs in;
    in.appVolume = 0.8;
    in.screenCount = 1;
    return in;
}

TEST(TonightBar, TheChips)
{
    struct Case {
        const char* name;
        std::function<void(FenkTonightBarInputs&)> set;
        const char* chip;
        QString want;
    };
    const auto none = [](FenkTonightBarInputs&) {};
    const auto songs = [](FenkTonightBarInputs& in) { in.songCount = 12; };
    const Case kCases[] = {
        {"fresh start: no profile", none, "identity", u"No profile|warn|profiles|profiles|Fix|shown"_s},
        {"fresh start: no songs", none, "library", u"0 songs|warn|media-settings|media-settings|Add|shown"_s},
        {"fresh start: a folder is needed", none, "media", u"Needs folder|warn|media-settings|media-settings|Fix|shown"_s},
        {"fresh start: choose a singer", none, "next", u"Choose singer|neutral|add-singer|add-singer|Singer|shown"_s},
        {"a folder without songs", [](FenkTonightBarInputs& in) { in.activeMediaFolderSourceCount = 1; }, "media",
         u"No songs|warn|media-settings|media-settings|Fix|shown"_s},
        {"songs and nothing running", songs, "media",
         u"Ready|ok|media-preflight-run|media-preflight-run|Check|hidden"_s},
        {"songs open the library", songs, "library", u"12 songs|ok|library|library|Open|hidden"_s},
        {"indexing shows the progress line",
         [](FenkTonightBarInputs& in) {
             in.songCount = 12;
             in.mediaIndexing = true;
             in.mediaIndexProgressText = u"Loading"_s;
         },
         "library", u"Loading|ok|library|library|Open|hidden"_s},
        {"three issues win", [](FenkTonightBarInputs& in) {
             in.songCount = 12;
             in.mediaPreflightIssueCount = 3;
         },
         "media", u"3 issues|warn|media-preflight-issues|media-preflight-issues|Review|shown"_s},
        {"a running check is busy", [](FenkTonightBarInputs& in) {
             in.songCount = 12;
             in.mediaPreflightInProgress = true;
         },
         "media", u"Checking|busy|media-preflight-run|media-preflight-run|Check|shown"_s},
        {"a volume of 0.125 shows 13", [](FenkTonightBarInputs& in) { in.appVolume = 0.125; }, "audio",
         u"System Default / App 13%|ok|audio-settings|audio-settings|Set|hidden"_s},
        {"a volume of 0 warns", [](FenkTonightBarInputs& in) {
             in.appVolume = 0.0;
             in.audioOutputDeviceName = u"Desk"_s;
         },
         "audio", u"Desk / App 0%|warn|audio-settings|audio-settings|Fix|shown"_s},
        {"a loaded performance shows singer and status",
         [](FenkTonightBarInputs& in) {
             in.currentTitle = u"Song"_s;
             in.currentSinger = u"Ann"_s;
             in.playbackStatus = u"playing"_s;
             in.selectedSingerIndex = 1;
         },
         "next", u"Ann - playing|ok|queue|queue|Queue|hidden"_s},
        {"a ready singer", [](FenkTonightBarInputs& in) {
             in.selectedSingerIndex = 0;
             in.selectedSingerReadyForPlayback = true;
             in.selectedSingerPreviewSinger = u"Bob"_s;
         },
         "next", u"Bob ready|ok|queue|queue|Queue|hidden"_s},
        {"a singer without a song", [](FenkTonightBarInputs& in) { in.selectedSingerIndex = 0; }, "next",
         u"Choose song|neutral|search|search|Song|shown"_s},
        {"a venue without a profile name", [](FenkTonightBarInputs& in) { in.activeDJVenueName = u"Pub"_s; },
         "identity", u"No profile|warn|profiles|profiles|Fix|shown"_s},
        {"profile and venue", [](FenkTonightBarInputs& in) {
             in.profileName = u"DJ"_s;
             in.activeDJVenueName = u"Pub"_s;
         },
         "identity", u"DJ / Pub|ok|profiles|profiles|Fix|hidden"_s},
        {"remote requests closed", none, "remote", u"Closed|neutral|remote-settings|remote-settings|Set|hidden"_s},
        {"remote requests live", [](FenkTonightBarInputs& in) { in.remoteQueueEnabled = true; }, "remote",
         u"Live|ok|remote-queue|remote-queue|Open|hidden"_s},
        {"recovery without a status", none, "recovery", u"Ready|ok|recovery-sessions|recovery-sessions|Open|hidden"_s},
        {"a hidden audience screen", none, "audience", u"Hidden|warn|audience-show|audience-show|Show|shown"_s},
        {"a single screen is a fallback", [](FenkTonightBarInputs& in) {
             in.audienceVisible = true;
             in.audienceScreenIndex = 0;
         },
         "audience", u"Windowed fallback|ok|audience-settings|audience-settings|Set|hidden"_s},
        {"the operator's display of two", [](FenkTonightBarInputs& in) {
             in.audienceVisible = true;
             in.audienceScreenIndex = 0;
             in.screenCount = 2;
         },
         "audience", u"Windowed - operator display|warn|audience-settings|audience-settings|Set|hidden"_s},
        {"a display of its own", [](FenkTonightBarInputs& in) {
             in.audienceVisible = true;
             in.audienceFullscreen = true;
             in.audienceScreenIndex = 1;
             in.screenCount = 2;
             in.audienceScreenNames = {u"Desk"_s, u"Wall"_s};
         },
         "audience", u"Fullscreen - Wall|ok|audience-settings|audience-settings|Set|hidden"_s},
        {"a display that went away", [](FenkTonightBarInputs& in) {
             in.audienceVisible = true;
             in.audienceScreenIndex = 2;
             in.screenCount = 2;
         },
         "audience", u"Windowed - display missing|warn|audience-settings|audience-settings|Set|shown"_s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FenkTonightBarInputs in = freshStart();
        c.set(in);
        EXPECT_EQ(chipLine(tonightBarProjection(in), QString::fromLatin1(c.chip)), c.want);
    }
}

TEST(TonightBar, EightChipsInOrderWithEightKeys)
{
    const QVariantList rows = tonightBarProjection(freshStart());
    QStringList ids;
    for (const QVariant& row : rows) {
        ids.append(row.toMap().value(u"id"_s).toString());
        EXPECT_EQ(row.toMap().size(), 8);
    }
    EXPECT_EQ(ids, (QStringList{u"identity"_s, u"library"_s, u"media"_s, u"audio"_s, u"audience"_s, u"remote"_s,
                                u"recovery"_s, u"next"_s}));
}

TEST(TonightBar, TheStateReadsItsValuesAfresh)
{
    FenkQtQuickOperatorState state;
    testing_support::SeamLog seams(state);
    fenk_core* core = Access::core(state);
    EXPECT_EQ(chipLine(state.tonightBarRows(), u"next"_s), u"Choose singer|neutral|add-singer|add-singer|Singer|shown"_s);
    const int ann = fenk_add_singer(core, "Ann");
    fenk_enqueue_for_singer(core, fenk_add_song_with_provider(core, "/m/X - A.mp3", "", "", "", nullptr), ann);
    state.refresh();
    state.setSelectedSingerIndex(0);
    EXPECT_EQ(chipLine(state.tonightBarRows(), u"next"_s), u"Ann ready|ok|queue|queue|Queue|hidden"_s);
}

} // namespace
} // namespace fenk::qtquick
