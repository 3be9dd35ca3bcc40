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
    QGuiApplication app(argc, argv);
    // The operator state keeps its files (the saved event and its lock among
    // them) in a folder of this run: tests never touch the desk's own data,
    // and test programs running side by side do not share the event lock.
    QTemporaryDir dataRoot;
    qputenv("FENK_UI_SMOKE_DATA_ROOT", dataRoot.path().toUtf8());
    testing::UnitTest::GetInstance()->listeners().Append(new SettingsStorePerTest);
    return RUN_ALL_TESTS();
}
