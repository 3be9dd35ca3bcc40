#include "platform/qt-quick/startup_windows.h"

#include <QMetaType>
#include <QStringList>

#include <gtest/gtest.h>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(StartupWindows, KeysInTheirFixedOrder)
{
    const QStringList want{u"library"_s, u"music"_s, u"soundboard"_s, u"equalizer"_s,
                           u"profiles"_s, u"remoteQueue"_s, u"manageSingers"_s};
    EXPECT_EQ(startupOpenWindowKeys(), want);
}

TEST(StartupWindows, ValidKeysAreExactlyTheSeven)
{
    struct Case {
        const char* key;
        bool want;
    };
    const Case kCases[] = {
        {"library", true},
        {"music", true},
        {"soundboard", true},
        {"equalizer", true},
        {"profiles", true},
        {"remoteQueue", true},
        {"manageSingers", true},
        {"Library", false},      // keys are case-sensitive
        {"remote_queue", false}, // no spelling variants
        {"", false},
        {" library", false},     // not trimmed
        {"audience", false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(validStartupOpenWindowKey(QString::fromUtf8(c.key)), c.want) << '"' << c.key << '"';
}

TEST(StartupWindows, EnabledReadsTheStoredChoiceOfAValidKey)
{
    struct Case {
        const char* name;
        QVariantMap windows;
        const char* key;
        bool want;
    };
    const Case kCases[] = {
        {"the string true reads true", {{u"equalizer"_s, u"true"_s}}, "equalizer", true},
        {"the number 0 reads false", {{u"equalizer"_s, 0}}, "equalizer", false},
        {"the string false reads false", {{u"music"_s, u"false"_s}}, "music", false},
        {"a boolean true reads true", {{u"manageSingers"_s, true}}, "manageSingers", true},
        {"a missing key reads false", {{u"music"_s, true}}, "library", false},
        {"an unknown key is false even when stored true", {{u"audience"_s, true}}, "audience", false},
        {"a differently cased key is not read", {{u"Library"_s, true}, {u"library"_s, false}}, "Library", false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(startupOpenWindowEnabled(c.windows, QString::fromUtf8(c.key)), c.want) << c.name;
}

TEST(StartupWindows, ProfileSelectionRequiredWhenLockedOrChooserShown)
{
    struct Case {
        const char* name;
        bool locked;
        bool chooser;
        bool want;
    };
    const Case kCases[] = {
        {"neither", false, false, false},
        {"chooser shown at start-up", false, true, true},
        {"locked store with the chooser off", true, false, true},
        {"both", true, true, true},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(startupProfileSelectionRequired(c.locked, c.chooser), c.want) << c.name;
}

TEST(StartupWindows, NormalizingKeepsOnlyStartupWindowsAsBooleans)
{
    struct Case {
        const char* name;
        QVariantMap windows;
        QVariantMap want;
    };
    const Case kCases[] = {
        {"unknown keys drop and values become booleans",
         {{u"library"_s, 1}, {u"extra"_s, true}, {u"music"_s, u"false"_s}},
         {{u"library"_s, true}, {u"music"_s, false}}},
        {"an empty choice stays empty", {}, {}},
        {"missing keys stay missing", {{u"manageSingers"_s, u"true"_s}}, {{u"manageSingers"_s, true}}},
        {"a differently cased key drops", {{u"Library"_s, true}}, {}},
        {"every key is kept",
         {{u"library"_s, 0}, {u"music"_s, 2}, {u"soundboard"_s, u"true"_s}, {u"equalizer"_s, false},
          {u"profiles"_s, true}, {u"remoteQueue"_s, u"1"_s}, {u"manageSingers"_s, u""_s}},
         {{u"library"_s, false}, {u"music"_s, true}, {u"soundboard"_s, true}, {u"equalizer"_s, false},
          {u"profiles"_s, true}, {u"remoteQueue"_s, true}, {u"manageSingers"_s, false}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QVariantMap got = normalizedStartupOpenWindows(c.windows);
        EXPECT_EQ(got.keys(), c.want.keys());
        for (auto it = got.cbegin(); it != got.cend(); ++it) {
            EXPECT_EQ(it.value().typeId(), QMetaType::Bool) << it.key().toStdString();
            EXPECT_EQ(it.value(), c.want.value(it.key())) << it.key().toStdString();
        }
    }
}

TEST(StartupWindows, ChangingTheChooserPreferenceInTheRunningSession)
{
    struct Case {
        const char* name;
        bool required;
        bool locked;
        bool chooser;
        bool want;
    };
    const Case kCases[] = {
        {"switching off releases a pending chooser", true, false, false, false},
        {"switching off keeps a locked store's selection required", true, true, false, true},
        {"switching on creates no pending selection", false, false, true, false},
        {"switching on with a locked store creates none either", false, true, true, false},
        {"switching on keeps a pending selection", true, false, true, true},
        {"switching off with nothing pending stays released", false, true, false, false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(startupProfileSelectionAfterChooserPreference(c.required, c.locked, c.chooser), c.want) << c.name;
}

TEST(StartupWindows, ALockedStoreKeepsTheSelectionRequiredWhenThePreferenceGoesOff)
{
    const bool atStart = startupProfileSelectionRequired(true, false);
    EXPECT_TRUE(atStart);
    EXPECT_TRUE(startupProfileSelectionAfterChooserPreference(atStart, true, false));
}

} // namespace
} // namespace fenk::qtquick
