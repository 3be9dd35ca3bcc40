#include "platform/qt-quick/settings_store.h"

#include "platform/qt-quick/hotkeys.h"
#include "platform/qt-quick/tests/settings_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <limits>

namespace fenk::qtquick {
namespace {

using namespace Qt::Literals::StringLiterals;

QJsonObject memberOf(const char* json)
{
    return QJsonDocument::fromJson(QByteArray("{\"m\":") + json + "}").object();
}

// ---- the JSON member readers

TEST(SettingsReaders, IntegerRoundsHalvesAwayAndSaturates)
{
    struct Case {
        const char* name;
        const char* member;
        int want;
    };
    const Case kCases[] = {
        {"2.5 rounds up", "2.5", 3},
        {"-2.5 rounds away from zero", "-2.5", -3},
        {"2.4 rounds down", "2.4", 2},
        {"1e12 saturates high", "1e12", std::numeric_limits<int>::max()},
        {"-1e12 saturates low", "-1e12", std::numeric_limits<int>::min()},
        {"the highest int is kept", "2147483647", std::numeric_limits<int>::max()},
        {"a text number is the fallback", "\"7\"", 42},
        {"null is the fallback", "null", 42},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(integer(memberOf(c.member), u"m"_s, 42), c.want) << c.name;
    EXPECT_EQ(integer(QJsonObject(), u"m"_s, 42), 42) << "a missing member";
}

TEST(SettingsReaders, EachReaderTakesOnlyItsOwnType)
{
    const QJsonObject number5 = memberOf("5");
    const QJsonObject yes = memberOf("true");
    const QJsonObject one = memberOf("1");
    const QJsonObject text = memberOf("\"true\"");
    const QJsonObject list = memberOf("[1,2]");
    const QJsonObject inner = memberOf("{\"a\":1}");

    EXPECT_EQ(number(memberOf("0.25"), u"m"_s, 9.0), 0.25) << "a number";
    EXPECT_EQ(number(yes, u"m"_s, 9.0), 9.0) << "number of true";
    EXPECT_EQ(number(QJsonObject(), u"m"_s, 9.0), 9.0) << "number of a missing member";
    EXPECT_TRUE(boolean(yes, u"m"_s, false)) << "boolean of true";
    EXPECT_FALSE(boolean(one, u"m"_s, false)) << "boolean of 1";
    EXPECT_FALSE(boolean(text, u"m"_s, false)) << "boolean of \"true\"";
    EXPECT_EQ(string(memberOf("\"x\""), u"m"_s, u"fb"_s), u"x"_s) << "a string";
    EXPECT_EQ(string(number5, u"m"_s, u"fb"_s), u"fb"_s) << "string of 5";
    EXPECT_EQ(object(inner, u"m"_s), (QJsonObject{{u"a"_s, 1}})) << "an object";
    EXPECT_EQ(object(list, u"m"_s), QJsonObject()) << "object of an array";
    EXPECT_EQ(object(number5, u"m"_s), QJsonObject()) << "object of a number";
}

// ---- the normalizers

TEST(SettingsNormalizers, TrimCompareExactlyAndFallBack)
{
    struct Case {
        const char* name;
        QString (*normalize)(const QString&);
        const char* input;
        const char* want;
    };
    const Case kCases[] = {
        {"label icon with blanks", &fenkNormalizedCommandLabelMode, " icon ", "icon"},
        {"label text", &fenkNormalizedCommandLabelMode, "text", "text"},
        {"label Icon is not icon", &fenkNormalizedCommandLabelMode, "Icon", "both"},
        {"label empty", &fenkNormalizedCommandLabelMode, "", "both"},
        {"window fullscreen with a blank", &fenkNormalizedOperatorWindowOpenMode, "fullscreen ", "fullscreen"},
        {"window FullScreen", &fenkNormalizedOperatorWindowOpenMode, "FullScreen", "maximized"},
        {"insert alwaysLast", &fenkNormalizedSingerRotationInsertMode, "alwaysLast", "alwaysLast"},
        {"insert fair", &fenkNormalizedSingerRotationInsertMode, " fair", "fair"},
        {"insert last", &fenkNormalizedSingerRotationInsertMode, "last", "half"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(c.normalize(QString::fromUtf8(c.input)), QString::fromUtf8(c.want)) << c.name;
    EXPECT_EQ(FenkQtQuickOperatorState::normalizedSingerRotationInsertMode(u"last"_s), u"half"_s);
    EXPECT_EQ(FenkQtQuickOperatorState::normalizedOperatorWindowOpenMode(u"fullscreen "_s), u"fullscreen"_s);
}

// ---- the changed-only write

// File times must be able to differ between two writes.
void letTheClockMove()
{
    QThread::msleep(20);
}

void writeEveryGroupOfTheStore(int number)
{
    QSettings settings;
    test::writeTypedSettings(settings, number);
    fenkSaveSingerStateSettings(settings, {{7, u"Away"_s}, {12, u"Skipped"_s}});
    fenkSaveHotkeySettings(settings, defaultHotkeys());
}

TEST(SettingsChangedOnlyWrite, ASecondSaveWritesNothing)
{
    writeEveryGroupOfTheStore(5);
    const test::StoreFile first = test::storeFile();
    ASSERT_TRUE(first.exists);
    ASSERT_TRUE(first.bytes.contains("jogSeconds=5"));
    letTheClockMove();
    writeEveryGroupOfTheStore(5);
    const test::StoreFile second = test::storeFile();
    EXPECT_EQ(second.bytes, first.bytes);
    EXPECT_EQ(second.modified, first.modified);
}

TEST(SettingsChangedOnlyWrite, AfterARestartASaveOfTheSameValuesWritesNothing)
{
    {
        QSettings settings;
        test::writeTypedSettings(settings, 5);
    }
    const test::StoreFile before = test::storeFile();
    ASSERT_TRUE(before.exists);
    letTheClockMove();
    bool ok = false;
    test::runSettingsChild("save-typed", ok);
    ASSERT_TRUE(ok);
    const test::StoreFile after = test::storeFile();
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.modified, before.modified) << "text read back equals the int, bool, double and lists";
}

TEST(SettingsChangedOnlyWrite, OneChangedValueChangesOnlyItsLine)
{
    writeEveryGroupOfTheStore(5);
    const QList<QByteArray> before = test::storeFile().bytes.split('\n');
    writeEveryGroupOfTheStore(6);
    const QList<QByteArray> after = test::storeFile().bytes.split('\n');
    ASSERT_EQ(after.size(), before.size());
    QList<QByteArray> changed;
    for (qsizetype i = 0; i < after.size(); ++i) {
        if (after[i] != before[i])
            changed << after[i];
    }
    EXPECT_EQ(changed, QList<QByteArray>{"jogSeconds=6"});
}

TEST(SettingsChangedOnlyWrite, TheExportedFormWritesOnlyChanges)
{
    {
        QSettings settings;
        fenkSetChangedSettingValue(settings, u"lyrics/records"_s, u"one"_s);
    }
    const test::StoreFile first = test::storeFile();
    ASSERT_TRUE(first.bytes.contains("records=one"));
    letTheClockMove();
    {
        QSettings settings;
        fenkSetChangedSettingValue(settings, u"lyrics/records"_s, u"one"_s);
    }
    EXPECT_EQ(test::storeFile().modified, first.modified);
}

// ---- singer states

TEST(SingerStateSettings, LoadKeepsOnlyPositiveIdsAndKnownStates)
{
    struct Case {
        const char* name;
        QVariantMap stored;
        QHash<int, QString> want;
    };
    const Case kCases[] = {
        {"bad ids are dropped",
         {{u"0"_s, u"Away"_s}, {u"-3"_s, u"Away"_s}, {u"abc"_s, u"Away"_s}, {u"99999999999"_s, u"Away"_s},
          {u"5"_s, u"Away"_s}},
         {{5, u"Away"_s}}},
        {"bad states are dropped",
         {{u"6"_s, u"ready"_s}, {u"7"_s, u"Paused"_s}, {u"8"_s, u"Skipped"_s}, {u"9"_s, u"Ready"_s}},
         {{8, u"Skipped"_s}, {9, u"Ready"_s}}},
        {"05 and 5 are one id, the later key wins", {{u"05"_s, u"Skipped"_s}, {u"5"_s, u"Away"_s}}, {{5, u"Away"_s}}},
        {"an empty map", {}, {}},
    };
    for (const Case& c : kCases) {
        QSettings settings;
        settings.setValue(u"event/singerStates"_s, c.stored);
        EXPECT_EQ(fenkLoadSingerStateSettings(settings), c.want) << c.name;
    }
    QSettings settings;
    settings.setValue(u"event/singerStates"_s, u"not a map"_s);
    EXPECT_TRUE(fenkLoadSingerStateSettings(settings).isEmpty()) << "a value that is not a map";
}

TEST(SingerStateSettings, AnEmptyTableIsStoredAsAnEmptyMap)
{
    {
        QSettings settings;
        fenkSaveSingerStateSettings(settings, {});
    }
    QSettings settings;
    ASSERT_TRUE(settings.contains(u"event/singerStates"_s));
    EXPECT_EQ(settings.value(u"event/singerStates"_s).metaType().id(), QMetaType::QVariantMap);
    EXPECT_TRUE(fenkLoadSingerStateSettings(settings).isEmpty());
}

TEST(SingerStateSettings, SavingTheSameTableTwiceWritesOnce)
{
    const QHash<int, QString> table{{7, u"Away"_s}, {12, u"Skipped"_s}};
    {
        QSettings settings;
        fenkSaveSingerStateSettings(settings, table);
    }
    const test::StoreFile first = test::storeFile();
    ASSERT_TRUE(first.exists);
    letTheClockMove();
    {
        QSettings settings;
        fenkSaveSingerStateSettings(settings, table);
    }
    EXPECT_EQ(test::storeFile().modified, first.modified);
    QSettings settings;
    EXPECT_EQ(fenkLoadSingerStateSettings(settings), table);
    EXPECT_EQ(settings.value(u"event/singerStates"_s).toMap(),
              (QVariantMap{{u"7"_s, u"Away"_s}, {u"12"_s, u"Skipped"_s}}));
}

} // namespace
} // namespace fenk::qtquick
