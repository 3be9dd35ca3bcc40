#include "platform/qt-quick/lyrics/cached_lyric_text.h"
#include "platform/qt-quick/lyrics/tests/lyric_text_test_access.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

Q_IMPORT_QML_PLUGIN(Fenk_LyricsPlugin)

using namespace Qt::StringLiterals;
using Access = FenkLyricTextTestAccess;

namespace {

std::unique_ptr<FenkLyricText> polishedItem(const QString& text, double width = 600)
{
    auto item = std::make_unique<FenkLyricText>();
    item->setText(text);
    item->setWidth(width);
    Access::polish(*item);
    return item;
}

QList<QRectF> underlines(FenkLyricText& item, int start, int end)
{
    item.setHighlightStart(start);
    item.setHighlightEnd(end);
    return Access::decorations(item);
}

// Runs the window helper with its own platform settings; its output lines.
QStringList runHelper(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess helper;
    helper.setProcessEnvironment(environment);
    helper.start(QString::fromUtf8(FENK_LYRICS_WINDOW_HELPER), arguments);
    EXPECT_TRUE(helper.waitForFinished(30000));
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    return QString::fromUtf8(helper.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QProcessEnvironment helperEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Under AddressSanitizer: the X keyboard library hands strndup names that
    // end at their length, not at a NUL, which the strict check reports.
    if (environment.contains(u"ASAN_OPTIONS"_s))
        environment.insert(u"ASAN_OPTIONS"_s, environment.value(u"ASAN_OPTIONS"_s) + u":strict_string_checks=0"_s);
    return environment;
}

} // namespace

TEST(CachedLyricText, NewItemAndFirstPolish)
{
    FenkLyricText item;
    EXPECT_EQ(item.pixelSize(), 32);
    EXPECT_EQ(item.color(), QColor(Qt::white));
    EXPECT_EQ(item.highlightStart(), -1);
    EXPECT_EQ(item.highlightEnd(), -1);
    EXPECT_EQ(item.layoutRevision(), 0u);
    item.setText(u"Sing along"_s);
    item.setWidth(400);
    Access::polish(item);
    EXPECT_EQ(item.layoutRevision(), 1u);
    EXPECT_EQ(item.rasterRevision(), 1u);
    EXPECT_GT(item.contentHeight(), 0);
    EXPECT_EQ(item.implicitHeight(), item.contentHeight());
    EXPECT_EQ(Access::rasterSize(item), QSize(400, static_cast<int>(item.contentHeight()))) << "ratio 1 without a window";
}

TEST(CachedLyricText, PixelSizes)
{
    struct Case {
        const char* name;
        double value;
        double stored;
        int font;
    };
    const Case kCases[] = {
        {"0 is ignored", 0, 32, 32},
        {"a negative value is ignored", -1, 32, 32},
        {"NaN is ignored", std::numeric_limits<double>::quiet_NaN(), 32, 32},
        {"infinity is ignored", std::numeric_limits<double>::infinity(), 32, 32},
        {"12.5 gives a 13-pixel font", 12.5, 12.5, 13},
        {"0.4 gives a 1-pixel font", 0.4, 0.4, 1},
    };
    for (const Case& c : kCases) {
        FenkLyricText item;
        item.setText(u"x"_s);
        QSignalSpy changed(&item, &FenkLyricText::pixelSizeChanged);
        item.setPixelSize(c.value);
        EXPECT_EQ(item.pixelSize(), c.stored) << c.name;
        EXPECT_EQ(changed.count(), c.stored != 32 ? 1 : 0) << c.name;
        Access::polish(item);
        EXPECT_EQ(Access::fontPixelSize(item), c.font) << c.name;
    }
}

TEST(CachedLyricText, WhatEachChangeRebuilds)
{
    struct Case {
        const char* name;
        void (*change)(FenkLyricText&);
        quint64 layouts; // after the second polish
        quint64 rasters;
    };
    const Case kCases[] = {
        {"a colour change raises only the raster", [](FenkLyricText& i) { i.setColor(Qt::yellow); }, 1, 2},
        {"a highlight change raises neither",
         [](FenkLyricText& i) {
             i.setHighlightStart(0);
             i.setHighlightEnd(4);
         },
         1, 1},
        {"height alone changes nothing", [](FenkLyricText& i) { i.setHeight(500); }, 1, 1},
        {"width relays out", [](FenkLyricText& i) { i.setWidth(300); }, 2, 2},
        {"new text relays out", [](FenkLyricText& i) { i.setText(u"Other words"_s); }, 2, 2},
        {"an equal text does nothing", [](FenkLyricText& i) { i.setText(u"Sing along"_s); }, 1, 1},
        {"a new pixel size relays out", [](FenkLyricText& i) { i.setPixelSize(20); }, 2, 2},
        {"several changes rebuild once",
         [](FenkLyricText& i) {
             i.setText(u"a"_s);
             i.setText(u"b"_s);
             i.setWidth(100);
             i.setColor(Qt::red);
         },
         2, 2},
    };
    for (const Case& c : kCases) {
        std::unique_ptr<FenkLyricText> item = polishedItem(u"Sing along"_s);
        c.change(*item);
        Access::polish(*item);
        EXPECT_EQ(item->layoutRevision(), c.layouts) << c.name;
        EXPECT_EQ(item->rasterRevision(), c.rasters) << c.name;
    }
}

TEST(CachedLyricText, UnderlinePieces)
{
    struct Case {
        const char* name;
        QString text;
        int start, end;
        int pieces;
    };
    const Case kCases[] = {
        {"no highlight", u"Sing along"_s, -1, -1, 0},
        {"start equal to end", u"Sing along"_s, 3, 3, 0},
        {"start above end", u"Sing along"_s, 5, 2, 0},
        {"a negative start", u"Sing along"_s, -2, 4, 0},
        {"one word", u"Sing along"_s, 5, 10, 1},
        {"a range past the end is cut", u"Sing along"_s, 5, 99, 1},
        {"a range starting past the end", u"Sing along"_s, 20, 30, 0},
        {"a range across a line feed: one per line", u"first\nsecond"_s, 2, 9, 2},
        {"the line feed alone gives none", u"first\nsecond"_s, 5, 6, 0},
    };
    for (const Case& c : kCases) {
        std::unique_ptr<FenkLyricText> item = polishedItem(c.text);
        EXPECT_EQ(underlines(*item, c.start, c.end).size(), c.pieces) << c.name;
    }
}

TEST(CachedLyricText, UnderlineGeometry)
{
    std::unique_ptr<FenkLyricText> item = polishedItem(u"Sing along"_s);
    const QList<QRectF> whole = underlines(*item, 0, 10);
    const QList<QRectF> second = underlines(*item, 5, 10);
    ASSERT_EQ(whole.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_NEAR(second.front().right(), whole.front().right(), 0.01);
    EXPECT_GT(second.front().left(), whole.front().left() + 10);
    EXPECT_GE(second.front().height(), 1);
    EXPECT_GT(second.front().top(), 0);
    EXPECT_LT(second.front().top(), item->contentHeight());

    // A cluster of a base letter and a combining accent is one unit.
    std::unique_ptr<FenkLyricText> accented = polishedItem(u"xe\u0301y"_s);
    const QList<QRectF> fromInside = underlines(*accented, 2, 4);
    const QList<QRectF> fromBase = underlines(*accented, 1, 4);
    ASSERT_EQ(fromInside.size(), 1);
    ASSERT_EQ(fromBase.size(), 1);
    EXPECT_EQ(fromInside.front(), fromBase.front()) << "a range starting inside the cluster underlines all of it";

    std::unique_ptr<FenkLyricText> twoLines = polishedItem(u"first\nsecond"_s);
    const QList<QRectF> across = underlines(*twoLines, 2, 9);
    ASSERT_EQ(across.size(), 2);
    EXPECT_LT(across.at(0).top(), across.at(1).top()) << "one underline per line, top to bottom";
    EXPECT_EQ(twoLines->layoutRevision(), 1u) << "underlines never relay out";
    EXPECT_EQ(twoLines->rasterRevision(), 1u);
}

TEST(CachedLyricText, DecorationsWaitForTheLayout)
{
    FenkLyricText item;
    item.setText(u"Sing along"_s);
    item.setWidth(400);
    EXPECT_TRUE(underlines(item, 0, 4).isEmpty()) << "no layout yet";
    Access::polish(item);
    EXPECT_EQ(Access::decorations(item).size(), 1) << "computed after the layout";
}

TEST(CachedLyricText, RasterBoundsWithoutWindow)
{
    FenkLyricText item;
    item.setText(u"x"_s);
    EXPECT_EQ(Access::rasterFor(item, 16384, 100), QSize(8192, 50));
    EXPECT_EQ(Access::rasterFor(item, 1200, 80), QSize(1200, 80));
    EXPECT_EQ(Access::rasterFor(item, 0, 0), QSize(1, 1));
}

TEST(CachedLyricText, RasterAtTheWindowsPixelRatio)
{
    QProcessEnvironment environment = helperEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"QT_QUICK_BACKEND"_s, u"software"_s);
    environment.insert(u"QT_SCALE_FACTOR"_s, u"2"_s);
    const QStringList lines = runHelper({u"raster"_s, u"1200"_s, u"80"_s, u"4000"_s, u"3000"_s}, environment);
    EXPECT_EQ(lines, (QStringList{u"ratio 2"_s, u"1200x80 2400x160"_s, u"4000x3000 3344x2508"_s,
                                  u"moved into a window: ratio 2"_s}));
}

TEST(CachedLyricText, GrabbedUnderlineLiesUnderTheHighlightedWord)
{
    if (QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QProcess xvfb;
    xvfb.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x720x24"_s, u"-nolisten"_s, u"tcp"_s});
    ASSERT_TRUE(xvfb.waitForStarted(10000));
    struct StopXvfb {
        QProcess& process;
        ~StopXvfb()
        {
            process.kill();
            process.waitForFinished(10000);
        }
    } stop{xvfb};
    QByteArray display;
    while (!xvfb.canReadLine() && xvfb.waitForReadyRead(20000)) {
    }
    display = xvfb.readLine().trimmed();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb reported no display";

    QTemporaryDir dir;
    QProcessEnvironment environment = helperEnvironment();
    environment.insert(u"DISPLAY"_s, u":"_s + QString::fromLatin1(display));
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.insert(u"QT_QUICK_BACKEND"_s, u"software"_s);
    // The test's X server has no desktop bus; without this the X platform
    // still connects and the bus library leaks its buffer at exit, which the
    // leak checker reports inside that system library.
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"disabled:"_s);
    const QString plainPath = dir.filePath(u"plain.png"_s);
    const QString underlinedPath = dir.filePath(u"underlined.png"_s);
    const QStringList lines = runHelper({u"grab"_s, plainPath, underlinedPath}, environment);
    ASSERT_EQ(lines.size(), 1);
    const QStringList rasters = lines.front().split(u' ');
    ASSERT_EQ(rasters.size(), 4) << lines.front().toStdString();
    EXPECT_EQ(rasters.at(1), rasters.at(3)) << "the highlight drew no new raster";
    const QImage plain(plainPath);
    const QImage underlined(underlinedPath);
    ASSERT_FALSE(plain.isNull());
    ASSERT_EQ(plain.size(), underlined.size());

    // Columns with ink in the picture without underline, and the pixels that
    // the underline added.
    QList<bool> ink(plain.width(), false);
    int addedLeft = plain.width();
    int addedRight = -1;
    int added = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (qGray(plain.pixel(x, y)) > 100)
                ink[x] = true;
            if (qGray(underlined.pixel(x, y)) > 100 && qGray(plain.pixel(x, y)) <= 100) {
                ++added;
                addedLeft = std::min(addedLeft, x);
                addedRight = std::max(addedRight, x);
            }
        }
    }
    ASSERT_GT(added, 20) << "the underline drew pixels";
    // The words: the first run of inked columns is "hello", the last "world".
    int firstWordRight = -1;
    int secondWordLeft = -1;
    int secondWordRight = -1;
    for (int x = 0; x < plain.width(); ++x) {
        if (!ink[x])
            continue;
        if (secondWordLeft < 0 && firstWordRight >= 0 && x > firstWordRight + 6)
            secondWordLeft = x;
        if (secondWordLeft < 0)
            firstWordRight = x;
        else
            secondWordRight = x;
    }
    ASSERT_GT(secondWordLeft, 0) << "two words were drawn";
    EXPECT_GT(addedLeft, firstWordRight) << "nothing under the first word";
    EXPECT_GE(addedLeft, secondWordLeft - 12) << "the underline starts at the highlighted word";
    EXPECT_GE(addedRight, secondWordRight - 3) << "and runs under all of it";
    EXPECT_LE(addedRight, secondWordRight + 12);
}

TEST(LyricsModule, TypesAreCreatableFromQml)
{
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    struct Case {
        const char* name;
        QByteArray source;
        const char* className;
    };
    const Case kCases[] = {
        {"PresentationClock", "import Fenk.Lyrics 1.0\nPresentationClock {}", "FenkPresentationClock"},
        {"LyricProjection", "import Fenk.Lyrics 1.0\nLyricProjection {}", "FenkLyricProjection"},
        {"CachedLyricText", "import Fenk.Lyrics 1.0\nCachedLyricText { text: \"la\" }", "FenkLyricText"},
    };
    for (const Case& c : kCases) {
        QQmlComponent component(&engine);
        component.setData(c.source, QUrl());
        std::unique_ptr<QObject> object(component.create());
        ASSERT_NE(object, nullptr) << c.name << ": " << component.errorString().toStdString();
        EXPECT_STREQ(object->metaObject()->className(), c.className) << c.name;
    }
}
