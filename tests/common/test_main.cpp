// Test main: a private process environment, then the Qt application object on the
// offscreen platform (QApplication for widget suites, QGuiApplication otherwise).
#include "private_environment.h"

#include <gtest/gtest.h>

#ifdef WENDLOW_TEST_WIDGETS
#include <QtWidgets/QApplication>
using TestApplication = QApplication;
#else
#include <QtGui/QGuiApplication>
using TestApplication = QGuiApplication;
#endif

// Leaks inside system libraries, built in: ctest hands the tests only the first of
// the variables in WENDLOW_TEST_ENV (gtest_discover_tests splits the list), so
// tests/lsan.supp does not reach them. libheif 1.15's AV1 plugin does not release
// the data dav1d refuses (tests/fixtures/avif_av1_data_refused_by_decoder.avif).
#if defined(__linux__)
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdav1d.so\n";
}
#endif

int main(int argc, char** argv)
{
    testsupport::IsolateProcess();
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
