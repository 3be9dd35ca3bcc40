#include "platform/qt-quick/startup_windows.h"

#include <gtest/gtest.h>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;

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

} // namespace
} // namespace fenk::qtquick
