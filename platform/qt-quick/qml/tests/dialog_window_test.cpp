#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

struct TestRun {
    QString error;
    QString output;
};

// Runs a program on an X server of its own with the given screens, stopped
// when the run ends. There is no window manager, so the program sees the
// geometry its windows ask for.
TestRun runOnDisplay(const QStringList& serverArguments, const QString& program, const QStringList& arguments)
{
    TestRun run;
    QProcess xvfb;
    xvfb.start(u"Xvfb"_s, QStringList{u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s} + serverArguments);
    if (!xvfb.waitForStarted(10000)) {
        run.error = u"Xvfb did not start"_s;
        return run;
    }
    struct StopXvfb {
        QProcess& process;
        ~StopXvfb()
        {
            process.kill();
            process.waitForFinished(10000);
        }
    } stop{xvfb};
    while (!xvfb.canReadLine() && xvfb.waitForReadyRead(20000)) {
    }
    const QByteArray display = xvfb.readLine().trimmed();
    if (display.isEmpty()) {
        run.error = u"Xvfb reported no display"_s;
        return run;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, u":"_s + QString::fromLatin1(display));
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.insert(u"QT_QUICK_BACKEND"_s, u"software"_s);
    // Under AddressSanitizer: the X keyboard library hands strndup names
    // that end at their length, not at a NUL, which the strict string check
    // reports inside that system library.
    if (environment.contains(u"ASAN_OPTIONS"_s))
        environment.insert(u"ASAN_OPTIONS"_s, environment.value(u"ASAN_OPTIONS"_s) + u":strict_string_checks=0"_s);
    // The test's X server has no desktop bus; without this the bus library
    // leaks its buffer at exit inside that system library.
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"disabled:"_s);
    QProcess test;
    test.setProcessEnvironment(environment);
    test.setProcessChannelMode(QProcess::MergedChannels);
    test.start(program, arguments);
    const bool finished = test.waitForFinished(120000);
    run.output = QString::fromLocal8Bit(test.readAll());
    if (!finished || test.exitStatus() != QProcess::NormalExit || test.exitCode() != 0)
        run.error = program + u" failed"_s;
    return run;
}

struct Desktop {
    const char* name;
    QStringList server;
    // Passing rows of the test written for this desktop; the others skip.
    int casesWanted;
};

void PrintTo(const Desktop& desktop, std::ostream* out)
{
    *out << desktop.name;
}

class DialogWindowOnDesktop : public testing::TestWithParam<Desktop> {};

TEST_P(DialogWindowOnDesktop, PlacesAndDismissesAsAsked)
{
    if (QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    const Desktop& desktop = GetParam();
    const TestRun run =
        runOnDisplay(desktop.server, QString::fromUtf8(FENK_QML_TESTS),
                     {u"-input"_s, QString::fromUtf8(FENK_QML_TEST_DIR) + u"/tst_dialog_window.qml"_s});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString() << '\n' << run.output.toStdString();
    const int passed = static_cast<int>(run.output.count(u"PASS   : "_s));
    // initTestCase and cleanupTestCase pass as well.
    EXPECT_EQ(passed - 2, desktop.casesWanted) << run.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, DialogWindowOnDesktop,
    // Xvfb's Xinerama stacks its screens at one origin, so two monitors side
    // by side are one X screen as wide as both: the window reads only the
    // desktop's width and the monitor area the operator state reports.
    testing::Values(Desktop{"one1920", {u"-screen"_s, u"0"_s, u"1920x1080x24"_s}, 9},
                    Desktop{"two1920", {u"-screen"_s, u"0"_s, u"3840x1080x24"_s}, 4},
                    Desktop{"single800", {u"-screen"_s, u"0"_s, u"800x600x24"_s}, 1}),
    [](const testing::TestParamInfo<Desktop>& info) { return std::string(info.param.name); });

bool near(const QColor& actual, const QColor& want, int tolerance)
{
    return std::abs(actual.red() - want.red()) <= tolerance && std::abs(actual.green() - want.green()) <= tolerance &&
           std::abs(actual.blue() - want.blue()) <= tolerance;
}

QColor blended(const QColor& under, const QColor& over, double alpha)
{
    const auto channel = [alpha](int a, int b) { return static_cast<int>(a + (b - a) * alpha + 0.5); };
    return QColor(channel(under.red(), over.red()), channel(under.green(), over.green()),
                  channel(under.blue(), over.blue()));
}

// The gallery dialog in the light and the dark look, each picture with its
// own checks: the danger stripes inside the open confirmation, and the
// window's top-left corner where the fit put it on the monitor.
TEST(DialogGallery, StripesAndPlacementInBothLooks)
{
    if (QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    const QString folder = QString::fromUtf8(FENK_QML_DIALOG_GALLERY_DIR);
    QDir().mkpath(folder);
    // A black root, so the window's corner stands out.
    const TestRun run = runOnDisplay({u"-br"_s, u"-screen"_s, u"0"_s, u"1920x1080x24"_s},
                                     QString::fromUtf8(FENK_QML_DIALOG_GALLERY), {folder});
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString() << '\n' << run.output.toStdString();
    QMap<QString, QStringList> lines;
    for (const QString& line : run.output.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u' ');
        if (fields.size() >= 4)
            lines[fields.at(0) + u' ' + fields.at(1) + u' ' + fields.at(2)] = fields;
    }
    for (const QString& mode : {u"light"_s, u"dark"_s}) {
        const QImage image(folder + u"/dialog-"_s + mode + u".png"_s);
        ASSERT_FALSE(image.isNull()) << mode.toStdString();
        const QStringList windowLine = [&] {
            for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
                if (it.value().at(0) == u"window"_s && it.value().at(1) == mode)
                    return it.value();
            }
            return QStringList{};
        }();
        ASSERT_EQ(windowLine.size(), 6) << run.output.toStdString();
        EXPECT_EQ(windowLine.mid(2).join(u' '), u"173 20 1574 972"_s) << mode.toStdString();
        const QColor surface(lines.value(u"colour "_s + mode + u" surface"_s).value(3));
        // The window starts exactly at (173, 20): its plain background there,
        // the black root one pixel to the left and one above.
        const QColor corner = image.pixelColor(173, 20);
        EXPECT_TRUE(near(corner, image.pixelColor(180, 26), 1) && !near(corner, Qt::black, 4))
            << mode.toStdString() << " corner " << corner.name().toStdString();
        EXPECT_TRUE(near(image.pixelColor(172, 20), Qt::black, 1) && near(image.pixelColor(173, 19), Qt::black, 1))
            << mode.toStdString() << " outside the corner";
        const QStringList probe = lines.value(u"probe "_s + mode + u" confirmationBackground"_s);
        ASSERT_EQ(probe.size(), 7) << run.output.toStdString();
        const int left = 173 + static_cast<int>(probe.at(3).toDouble());
        const int top = 20 + static_cast<int>(probe.at(4).toDouble());
        // Stripes run where x + y is a multiple of 48 inside the background;
        // halfway between two of them only the surface shows.
        const QColor onStripe = image.pixelColor(left + 10, top + 86);
        const QColor between = image.pixelColor(left + 10, top + 110);
        const QColor want = blended(surface, QColor(u"#D33F3F"_s), 0.045);
        EXPECT_TRUE(near(onStripe, want, 2)) << mode.toStdString() << " stripe " << onStripe.name().toStdString()
                                             << " want " << want.name().toStdString();
        EXPECT_TRUE(near(between, surface, 1)) << mode.toStdString() << " between " << between.name().toStdString();
    }
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
