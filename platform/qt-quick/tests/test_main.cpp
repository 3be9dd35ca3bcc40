#include "settings_store_isolation.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Timers, queued results and screens need the application object. Listing
// the tests does not, so the discovery run after each build needs no
// platform plugin.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // The program starts Qt Multimedia on its FFmpeg back end; Qt 6.4 would
    // otherwise pick GStreamer, whose media player the operator state's
    // duration probe cannot use (without its plugin set it crashes on
    // construction). Chosen before the first player exists.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication app(argc, argv);
    // The operator state keeps its files (the saved event and its lock among
    // them) in a folder of this run: tests never touch the desk's own data,
    // and test programs running side by side do not share the event lock.
    QTemporaryDir dataRoot;
    qputenv("FENK_UI_SMOKE_DATA_ROOT", dataRoot.path().toUtf8());
    testing::UnitTest::GetInstance()->listeners().Append(new SettingsStorePerTest);
    return RUN_ALL_TESTS();
}
