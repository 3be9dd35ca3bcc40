#include "platform/qt-quick/audio_output_devices.h"
#include "platform/qt-quick/operator_state.h"
#include "platform/qt-quick/tests/operator_state_test_access.h"

#include <QSignalSpy>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;

QVariantMap row(const QString& id, const QString& title, const QString& detail, bool isDefault, bool connected,
                bool selected)
{
    return {{u"id"_s, id},           {u"title"_s, title},         {u"detail"_s, detail},
            {u"default"_s, isDefault}, {u"connected"_s, connected}, {u"selected"_s, selected}};
}

AudioOutputDeviceFacts device(const QByteArray& id, const QString& description)
{
    return {false, id, description, 44100, 48000, 1, 2};
}

const AudioOutputDeviceFacts kNoDefault{};
const QString kStereoDetail = u"44100-48000 Hz, 1-2 channels"_s;
const QString kUnavailableDetail = u"Reconnect the device or choose System Default."_s;

TEST(AudioOutputProjection, RowsFromTheReportedDevices)
{
    struct Case {
        const char* name;
        QString savedId;
        AudioOutputDeviceFacts defaultOutput;
        QList<AudioOutputDeviceFacts> outputs;
        QString deviceId;
        QString displayName;
        QVariantList options;
    };
    const AudioOutputDeviceFacts desk = device("desk", u"Desk"_s);
    const AudioOutputDeviceFacts usb = device("usb-1", u"USB Headset"_s);
    const Case kCases[] = {
        {"no devices and no choice: the default row only, not connected",
         u""_s, kNoDefault, {}, u""_s, u"System Default"_s,
         {row(u""_s, u"System Default"_s, u"No default output detected"_s, true, false, true)}},
        {"the default device is named on the default row and marked on its own",
         u""_s, desk, {desk, usb}, u""_s, u"System Default"_s,
         {row(u""_s, u"System Default"_s, u"Current: Desk"_s, true, true, true),
          row(u"desk"_s, u"Desk"_s, kStereoDetail + u"; OS default"_s, true, true, false),
          row(u"usb-1"_s, u"USB Headset"_s, kStereoDetail, false, true, false)}},
        {"a device without a description is titled Audio Output",
         u"usb-1"_s, kNoDefault, {device("usb-1", u""_s)}, u"usb-1"_s, u"Audio Output"_s,
         {row(u""_s, u"System Default"_s, u"No default output detected"_s, true, false, false),
          row(u"usb-1"_s, u"Audio Output"_s, kStereoDetail, false, true, true)}},
        {"a saved id with spaces is trimmed and selects its device",
         u"  usb-1 "_s, desk, {usb}, u"usb-1"_s, u"USB Headset"_s,
         {row(u""_s, u"System Default"_s, u"Current: Desk"_s, true, true, false),
          row(u"usb-1"_s, u"USB Headset"_s, kStereoDetail, false, true, true)}},
        {"a saved device that is missing stays selected as unavailable",
         u"usb-1"_s, desk, {desk}, u"usb-1"_s, u"Saved output unavailable"_s,
         {row(u""_s, u"System Default"_s, u"Current: Desk"_s, true, true, false),
          row(u"desk"_s, u"Desk"_s, kStereoDetail + u"; OS default"_s, true, true, false),
          row(u"usb-1"_s, u"Saved output unavailable"_s, kUnavailableDetail, false, false, true)}},
        {"ids compare exactly: another case is another device",
         u"USB-1"_s, kNoDefault, {usb}, u"USB-1"_s, u"Saved output unavailable"_s,
         {row(u""_s, u"System Default"_s, u"No default output detected"_s, true, false, false),
          row(u"usb-1"_s, u"USB Headset"_s, kStereoDetail, false, true, false),
          row(u"USB-1"_s, u"Saved output unavailable"_s, kUnavailableDetail, false, false, true)}},
        {"a device id is read as UTF-8 and the ranges in decimal",
         u"sortie-é"_s, kNoDefault, {{false, "sortie-\xc3\xa9", u"Sortie"_s, 8000, 192000, 1, 8}},
         u"sortie-é"_s, u"Sortie"_s,
         {row(u""_s, u"System Default"_s, u"No default output detected"_s, true, false, false),
          row(u"sortie-é"_s, u"Sortie"_s, u"8000-192000 Hz, 1-8 channels"_s, false, true, true)}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const FenkAudioOutputProjection projection = audioOutputProjection(c.savedId, c.defaultOutput, c.outputs);
        EXPECT_EQ(projection.deviceId, c.deviceId);
        EXPECT_EQ(projection.displayName, c.displayName);
        ASSERT_EQ(projection.options.size(), c.options.size());
        for (qsizetype i = 0; i < c.options.size(); ++i)
            EXPECT_EQ(projection.options[i].toMap(), c.options[i].toMap()) << "row " << i;
    }
}

TEST(AudioOutputProjection, PlannedSelection)
{
    struct Case {
        const char* name;
        QString current;
        QString requested;
        AudioOutputDeviceSelectionPlan want;
    };
    const Case kCases[] = {
        {"the chosen id again changes nothing", u"usb-1"_s, u"usb-1"_s,
         {false, u"usb-1"_s, u"Audio output set to USB Headset"_s}},
        {"spaces around the request are no change", u"usb-1"_s, u" usb-1  "_s,
         {false, u"usb-1"_s, u"Audio output set to USB Headset"_s}},
        {"another case is another id", u"usb-1"_s, u"USB-1"_s,
         {true, u"USB-1"_s, u"Audio output set to USB Headset"_s}},
        {"the default row stores an empty id", u"usb-1"_s, u"  "_s,
         {true, u""_s, u"Audio output follows System Default"_s}},
        {"a device from the default", u""_s, u"usb-1"_s, {true, u"usb-1"_s, u"Audio output set to USB Headset"_s}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const AudioOutputDeviceSelectionPlan plan =
            plannedAudioOutputDeviceSelection(c.current, c.requested, u"USB Headset"_s);
        EXPECT_EQ(plan.changed, c.want.changed);
        EXPECT_EQ(plan.deviceId, c.want.deviceId);
        EXPECT_EQ(plan.status, c.want.status);
    }
}

// The state against the outputs of this machine: the ids used here are no
// device's, so they show as the saved-but-missing row.
TEST(AudioOutputSelection, TheOperatorsChoiceIsStoredShownAndSaved)
{
    const QString missing = u"fenk-test-missing-output"_s;
    {
        FenkQtQuickOperatorState state;
        ASSERT_EQ(state.audioOutputDeviceId(), u""_s);
        ASSERT_FALSE(state.audioOutputOptions().isEmpty());
        EXPECT_TRUE(state.audioOutputOptions().front().toMap().value(u"selected"_s).toBool());

        struct Step {
            const char* name;
            QString request;
            bool changes;
            QString deviceId;
            QString deviceName;
            QString status;
        };
        const Step kSteps[] = {
            {"the selected default row again does nothing", u""_s, false, u""_s, u"System Default"_s, {}},
            {"a missing device is stored and shown as unavailable", u"  "_s + missing + u" "_s, true, missing,
             u"Saved output unavailable"_s, u"Audio output set to Saved output unavailable"_s},
            {"the same device again does nothing", missing, false, missing, u"Saved output unavailable"_s, {}},
            {"back to the default row", u""_s, true, u""_s, u"System Default"_s,
             u"Audio output follows System Default"_s},
            {"the missing device once more, to be saved", missing, true, missing, u"Saved output unavailable"_s,
             u"Audio output set to Saved output unavailable"_s},
        };
        for (const Step& step : kSteps) {
            SCOPED_TRACE(step.name);
            FenkOperatorStateTestAccess::status(state).status = u"before"_s;
            QSignalSpy changed(&state, &FenkQtQuickOperatorState::changed);
            state.setAudioOutputDeviceId(step.request);
            EXPECT_EQ(changed.isEmpty(), !step.changes);
            EXPECT_EQ(state.status(), step.changes ? step.status : u"before"_s);
            EXPECT_EQ(state.audioOutputDeviceId(), step.deviceId);
            EXPECT_EQ(state.audioOutputDeviceName(), step.deviceName);
            int selected = 0;
            for (const QVariant& option : state.audioOutputOptions()) {
                const QVariantMap map = option.toMap();
                if (map.value(u"selected"_s).toBool()) {
                    ++selected;
                    EXPECT_EQ(map.value(u"id"_s).toString(), step.deviceId);
                }
            }
            EXPECT_EQ(selected, 1);
        }
    }
    // The next start reads the saved choice and keeps it selected.
    FenkQtQuickOperatorState restarted;
    EXPECT_EQ(restarted.audioOutputDeviceId(), missing);
    EXPECT_EQ(restarted.audioOutputDeviceName(), u"Saved output unavailable"_s);
}

} // namespace
} // namespace fenk::qtquick
