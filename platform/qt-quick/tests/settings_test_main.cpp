#include "platform/qt-quick/tests/settings_store_isolation.h"
#include "platform/qt-quick/tests/settings_test_support.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The settings tests' program. Run with --settings-child=<action> it is the
// second process of a restart test instead.
int main(int argc, char** argv)
{
    QString childAction;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith("--settings-child="))
            childAction = QString::fromUtf8(argument.mid(int(sizeof("--settings-child=")) - 1));
    }
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // The saver that is killed over and over needs no application object,
    // and starting without one keeps each round short.
    if (childAction == QLatin1String("portable-write-loop"))
        return fenk::qtquick::test::settingsChildMain(childAction);
    // The media back end the program runs on (Qt 6.4 would pick GStreamer,
    // whose player the operator state's duration probe cannot construct).
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication app(argc, argv);
    // The identity start-up gives the application: it names the store.
    QGuiApplication::setOrganizationName(QStringLiteral("Ostrand Digital"));
    QGuiApplication::setApplicationName(QStringLiteral("Fenk Karaoke"));
    if (!childAction.isEmpty())
        return fenk::qtquick::test::settingsChildMain(childAction);
    QTemporaryDir dataRoot;
    qputenv("FENK_UI_SMOKE_DATA_ROOT", dataRoot.path().toUtf8());
    testing::UnitTest::GetInstance()->listeners().Append(new SettingsStorePerTest);
    return RUN_ALL_TESTS();
}
