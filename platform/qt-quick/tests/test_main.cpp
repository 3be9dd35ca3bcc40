#include <QGuiApplication>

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
    return RUN_ALL_TESTS();
}
