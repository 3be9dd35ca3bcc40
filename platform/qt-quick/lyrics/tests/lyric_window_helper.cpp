// Shows CachedLyricText items in a window of this process and reports what
// they drew; the test chooses the platform and scale factor in the
// environment before Qt starts.
//   raster W H [W H ...]: the raster size for each width and content height
//   grab PLAIN UNDERLINED: "hello world" without and with "world" underlined

#include "platform/qt-quick/lyrics/cached_lyric_text.h"
#include "platform/qt-quick/lyrics/tests/lyric_text_test_access.h"

#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>

namespace {

void print(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
}

int raster(const QStringList& arguments)
{
    QQuickWindow window;
    window.resize(320, 200);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;
    FenkLyricText item(window.contentItem());
    item.setText(QStringLiteral("la"));
    print(QStringLiteral("ratio %1").arg(window.effectiveDevicePixelRatio()));
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
        const double width = arguments.at(i).toDouble();
        const double height = arguments.at(i + 1).toDouble();
        const QSize size = FenkLyricTextTestAccess::rasterFor(item, width, height);
        print(QStringLiteral("%1x%2 %3x%4").arg(width).arg(height).arg(size.width()).arg(size.height()));
    }
    // An item without a window draws at ratio 1 and again at the window's
    // ratio once it moves into one.
    FenkLyricText loose;
    loose.setText(QStringLiteral("la"));
    loose.setWidth(100);
    FenkLyricTextTestAccess::polish(loose);
    if (FenkLyricTextTestAccess::rasterRatio(loose) != 1)
        return 3;
    loose.setParentItem(window.contentItem());
    FenkLyricTextTestAccess::polish(loose);
    print(QStringLiteral("moved into a window: ratio %1").arg(FenkLyricTextTestAccess::rasterRatio(loose)));
    return 0;
}

int grab(const QString& plainPath, const QString& underlinedPath)
{
    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(480, 120);
    FenkLyricText item(window.contentItem());
    item.setText(QStringLiteral("hello world"));
    item.setPixelSize(40);
    item.setWidth(480);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;
    // The first frame polishes and uploads the raster.
    QTest::qWait(200);
    const QImage plain = window.grabWindow();
    const quint64 rasters = item.rasterRevision();
    item.setHighlightStart(6);
    item.setHighlightEnd(11);
    QTest::qWait(200);
    const QImage underlined = window.grabWindow();
    if (!plain.save(plainPath) || !underlined.save(underlinedPath))
        return 4;
    print(QStringLiteral("rasters %1 then %2").arg(rasters).arg(item.rasterRevision()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.value(0) == u"raster")
        return raster(arguments.mid(1));
    if (arguments.value(0) == u"grab" && arguments.size() == 3)
        return grab(arguments.at(1), arguments.at(2));
    return 1;
}
