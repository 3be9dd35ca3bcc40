// The soundboard's live clip as the player sees it: presses, loads, the end
// of the clip, errors and the dialog, each with the status it shows.
#include "platform/qt-quick/soundboard_controller.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;

using Request = FenkSoundboardController::PlayRequest;

QVariantMap loaded(const QByteArray& bytes)
{
    return {{u"ok"_s, true}, {u"bytes"_s, bytes}};
}

// A press whose load ends with `result`, as the loading job hands it back.
void pressAndLoad(FenkSoundboardController& controller, const QString& name, const QString& path,
                  const QVariantMap& result)
{
    const Request request = controller.playClip(name, path);
    ASSERT_TRUE(request.valid);
    controller.completePlayLoad(request.filePath, request.sourceUrl, request.cancelFlag, result);
}

TEST(SoundboardController, PressesLoadsAndEnds)
{
    struct Case {
        const char* name;
        std::function<void(FenkSoundboardController&)> run;
        QString status;
        bool loadedMedia;
        QString url;
    };
    const QString horn = u"/clips/air-horn.mp3"_s;
    const QString shot = u"/clips/rimshot.mp3"_s;
    const QString hornUrl = QUrl::fromLocalFile(horn).toString();
    const QString shotUrl = QUrl::fromLocalFile(shot).toString();
    const Case kCases[] = {
        {"a press shows the load and clears the media",
         [&](auto& c) { c.playClip(u"Horn"_s, horn); }, u"Loading soundboard clip: Horn"_s, false, {}},
        {"the whole clip in memory plays from its buffer",
         [&](auto& c) { pressAndLoad(c, u"Horn"_s, horn, loaded("ID3")); }, u"Playing soundboard clip: Horn"_s,
         true, hornUrl},
        {"pressing the playing clip stops it",
         [&](auto& c) {
             pressAndLoad(c, u"Horn"_s, horn, loaded("ID3"));
             EXPECT_FALSE(c.playClip(u"Horn"_s, horn).valid);
         },
         u"Soundboard stopped"_s, false, {}},
        {"another button on the playing file stops it too",
         [&](auto& c) {
             pressAndLoad(c, u"Horn"_s, horn, loaded("ID3"));
             EXPECT_FALSE(c.playClip(u"Horn again"_s, horn).valid);
         },
         u"Soundboard stopped"_s, false, {}},
        {"another clip while one plays clears it first",
         [&](auto& c) {
             pressAndLoad(c, u"Horn"_s, horn, loaded("ID3"));
             c.playClip(u"Shot"_s, shot);
         },
         u"Loading soundboard clip: Shot"_s, false, {}},
        {"a load overtaken by a newer press is ignored",
         [&](auto& c) {
             const Request first = c.playClip(u"Horn"_s, horn);
             const Request second = c.playClip(u"Shot"_s, shot);
             EXPECT_TRUE(first.cancelFlag->load());
             c.completePlayLoad(first.filePath, first.sourceUrl, first.cancelFlag, loaded("A"));
             c.completePlayLoad(second.filePath, second.sourceUrl, second.cancelFlag, loaded("B"));
         },
         u"Playing soundboard clip: Shot"_s, true, shotUrl},
        {"the end of the clip leaves it ready",
         [&](auto& c) {
             pressAndLoad(c, u"Horn"_s, horn, loaded("ID3"));
             c.finishClip();
         },
         u"Soundboard ready"_s, false, {}},
        {"a player error with text",
         [&](auto& c) {
             pressAndLoad(c, u"Horn"_s, horn, loaded("ID3"));
             c.reportError(u"  Invalid data found  "_s);
         },
         u"Soundboard error: Invalid data found"_s, false, {}},
        {"a blank player error names the clip",
         [&](auto& c) {
             pressAndLoad(c, u"Rimshot"_s, shot, loaded("ID3"));
             c.reportError(u"  "_s);
         },
         u"Could not play soundboard audio: Rimshot"_s, false, {}},
        {"a blank error with no clip names none",
         [&](auto& c) { c.reportError({}); }, u"Could not play soundboard audio"_s, false, {}},
        {"a failed load says why",
         [&](auto& c) {
             const Request r = c.playClip(u"Horn"_s, horn);
             c.completePlayLoad(r.filePath, r.sourceUrl, r.cancelFlag, {{u"ok"_s, false}, {u"reason"_s, u"size"_s}});
         },
         u"Soundboard error: Could not load soundboard audio without disk streaming: size"_s, false, {}},
        {"a failed load without a reason reads as a read failure",
         [&](auto& c) {
             const Request r = c.playClip(u"Horn"_s, horn);
             c.completePlayLoad(r.filePath, r.sourceUrl, r.cancelFlag, {});
         },
         u"Soundboard error: Could not load soundboard audio without disk streaming: read"_s, false, {}},
        {"a button without a file loads nothing",
         [&](auto& c) { EXPECT_FALSE(c.playClip(u"Bell"_s, {}).valid); },
         u"Soundboard audio is unavailable: Bell"_s, false, {}},
        {"a stop abandons the pending load",
         [&](auto& c) {
             const Request r = c.playClip(u"Horn"_s, horn);
             c.stop();
             EXPECT_TRUE(r.cancelFlag->load());
             c.completePlayLoad(r.filePath, r.sourceUrl, r.cancelFlag, loaded("ID3"));
         },
         u"Soundboard stopped"_s, false, {}},
    };
    for (const Case& c : kCases) {
        FenkSoundboardController controller;
        QSignalSpy statuses(&controller, &FenkSoundboardController::statusChanged);
        QSignalSpy changes(&controller, &FenkSoundboardController::changed);
        c.run(controller);
        ASSERT_FALSE(statuses.isEmpty()) << c.name;
        EXPECT_EQ(statuses.last().at(0).toString(), c.status) << c.name;
        EXPECT_EQ(changes.size(), statuses.size()) << c.name << ": every text is followed by a change";
        EXPECT_EQ(controller.mediaDevice() != nullptr, c.loadedMedia) << c.name;
        EXPECT_EQ(controller.mediaUrl().toString(), c.url) << c.name;
    }
}

TEST(SoundboardController, TheBufferHoldsTheWholeClip)
{
    FenkSoundboardController controller;
    const QByteArray bytes(100'000, '\x5a');
    pressAndLoad(controller, u"Horn"_s, u"/clips/air-horn.mp3"_s, loaded(bytes));
    QIODevice* device = controller.mediaDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->isReadable());
    EXPECT_FALSE(device->isWritable());
    EXPECT_EQ(device->readAll(), bytes);
    controller.finishClip();
    EXPECT_EQ(controller.mediaDevice(), nullptr);
}

TEST(SoundboardController, ErrorsAndTheDialog)
{
    FenkSoundboardController controller;
    QSignalSpy errors(&controller, &FenkSoundboardController::soundboardError);
    QSignalSpy refreshes(&controller, &FenkSoundboardController::refreshRequested);
    QSignalSpy statuses(&controller, &FenkSoundboardController::statusChanged);
    controller.reportError(u"gone"_s);
    EXPECT_EQ(errors.size(), 1);

    controller.showDialog();
    EXPECT_TRUE(controller.dialogVisible());
    EXPECT_EQ(refreshes.size(), 1) << "showing asks the clip list to refresh";
    EXPECT_EQ(statuses.last().at(0).toString(), u"Soundboard visible"_s);
    controller.hideDialog();
    EXPECT_FALSE(controller.dialogVisible());
    EXPECT_EQ(refreshes.size(), 1);
    EXPECT_EQ(statuses.last().at(0).toString(), u"Soundboard hidden"_s);
}

} // namespace
} // namespace fenk::qtquick
