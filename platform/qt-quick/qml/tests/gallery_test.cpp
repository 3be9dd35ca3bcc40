#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRectF>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

struct Gallery {
    QString error;
    // look → probe name → item rectangle in the light half
    QMap<QString, QMap<QString, QRectF>> probes;
};

// Runs the gallery program on a display of its own: one X server per run,
// stopped when the run ends.
Gallery drawGallery(const QString& folder)
{
    Gallery gallery;
    QProcess xvfb;
    xvfb.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x800x24"_s, u"-nolisten"_s, u"tcp"_s});
    if (!xvfb.waitForStarted(10000)) {
        gallery.error = u"Xvfb did not start"_s;
        return gallery;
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
        gallery.error = u"Xvfb reported no display"_s;
        return gallery;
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
    QProcess helper;
    helper.setProcessEnvironment(environment);
    helper.start(QString::fromUtf8(FENK_QML_GALLERY), {folder});
    if (!helper.waitForFinished(120000) || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
        gallery.error = u"gallery failed: "_s + QString::fromLocal8Bit(helper.readAllStandardError());
        return gallery;
    }
    const QStringList lines = QString::fromLocal8Bit(helper.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList fields = line.split(u' ');
        if (fields.size() != 7 || fields.at(0) != u"probe"_s)
            continue;
        gallery.probes[fields.at(1)][fields.at(2)] =
            QRectF(fields.at(3).toDouble(), fields.at(4).toDouble(), fields.at(5).toDouble(), fields.at(6).toDouble());
    }
    return gallery;
}

const Gallery& gallery()
{
    static const Gallery drawn = [] {
        QDir().mkpath(QString::fromUtf8(FENK_QML_GALLERY_DIR));
        return drawGallery(QString::fromUtf8(FENK_QML_GALLERY_DIR));
    }();
    return drawn;
}

bool near(const QColor& actual, const QColor& want, int tolerance)
{
    return std::abs(actual.red() - want.red()) <= tolerance && std::abs(actual.green() - want.green()) <= tolerance &&
           std::abs(actual.blue() - want.blue()) <= tolerance;
}

QString describe(const QColor& color)
{
    return color.name();
}

// One assertion per picture that only its own look passes, checked against
// every picture so that a look that happens to pass another's check fails.
struct LookCheck {
    const char* look;
    const char* what;
    bool (*passes)(const QImage& image, const QMap<QString, QRectF>& probes, QString& seen);
};

QPoint at(const QRectF& rect, double fx, double fy)
{
    return QPoint(static_cast<int>(rect.x() + rect.width() * fx), static_cast<int>(rect.y() + rect.height() * fy));
}

const LookCheck kChecks[] = {
    {"lcars", "the disabled button's face is #776677",
     [](const QImage& image, const QMap<QString, QRectF>& probes, QString& seen) {
         const QColor face = image.pixelColor(at(probes.value(u"probeDisabledButton"_s), 0.12, 0.5));
         seen = describe(face);
         return near(face, QColor(u"#776677"_s), 2);
     }},
    {"luna", "the Luna title band starts in its top colour",
     [](const QImage& image, const QMap<QString, QRectF>& probes, QString& seen) {
         const QRectF panel = probes.value(u"probeLunaPanel"_s);
         const QColor band = image.pixelColor(QPoint(static_cast<int>(panel.center().x()), static_cast<int>(panel.y()) + 1));
         seen = describe(band);
         return near(band, QColor(u"#0997FF"_s), 24);
     }},
    {"atomic", "the resting button's face sits in a metal rim, bright above and dark below its middle",
     [](const QImage& image, const QMap<QString, QRectF>& probes, QString& seen) {
         const QRectF button = probes.value(u"probeRestingButton"_s);
         const QColor bright = image.pixelColor(at(button, 0.0, 0.38) + QPoint(2, 0));
         const QColor dark = image.pixelColor(at(button, 0.0, 0.53) + QPoint(2, 0));
         seen = describe(bright) + u" over "_s + describe(dark);
         return bright.value() > 200 && dark.value() < 150;
     }},
    {"aqua", "the resting button runs from white to its raised face",
     [](const QImage& image, const QMap<QString, QRectF>& probes, QString& seen) {
         const QRectF button = probes.value(u"probeRestingButton"_s);
         const QColor top = image.pixelColor(at(button, 0.12, 0.0) + QPoint(0, 1));
         const QColor middle = image.pixelColor(at(button, 0.12, 0.48));
         seen = describe(top) + u" to "_s + describe(middle);
         return near(top, Qt::white, 20) && near(middle, QColor(u"#DDE3EB"_s), 8);
     }},
    {"plain", "the selected button fills with the selection colour",
     [](const QImage& image, const QMap<QString, QRectF>& probes, QString& seen) {
         const QColor face = image.pixelColor(at(probes.value(u"probeSelectedButton"_s), 0.12, 0.5));
         seen = describe(face);
         return near(face, QColor(u"#252D3A"_s), 8);
     }},
    {"scanner", "the upper scanner rail runs red along the top",
     [](const QImage& image, const QMap<QString, QRectF>&, QString& seen) {
         // The rail's straight run between its first two pins, 6 px margin
         // plus a third of the 34 px rail down.
         const QColor rail = image.pixelColor(QPoint(91, 17));
         seen = describe(rail);
         return rail.red() > 80 && rail.red() > 3 * rail.green() && rail.red() > 2 * rail.blue();
     }},
};

TEST(Gallery, EachLookPassesOnlyItsOwnCheck)
{
    if (QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    const Gallery& drawn = gallery();
    ASSERT_TRUE(drawn.error.isEmpty()) << drawn.error.toStdString();
    for (const LookCheck& check : kChecks) {
        for (const LookCheck& picture : kChecks) {
            const QString look = QString::fromLatin1(picture.look);
            const QImage image(QString::fromUtf8(FENK_QML_GALLERY_DIR) + u'/' + look + u".png"_s);
            ASSERT_FALSE(image.isNull()) << picture.look;
            ASSERT_TRUE(drawn.probes.contains(look)) << picture.look;
            QString seen;
            const bool passes = check.passes(image, drawn.probes.value(look), seen);
            const bool own = qstrcmp(check.look, picture.look) == 0;
            EXPECT_EQ(passes, own) << check.what << " in the " << picture.look << " picture: " << seen.toStdString();
        }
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
