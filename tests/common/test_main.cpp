// Test main: a private process environment, then the Qt application object on the
// offscreen platform (QApplication for widget suites, QGuiApplication otherwise).
#include "private_environment.h"
#include "sanitizer_defaults.h"

#include <gtest/gtest.h>

#ifdef WENDLOW_TEST_WIDGETS
#include <QtWidgets/QApplication>
using TestApplication = QApplication;
#else
#include <QtGui/QGuiApplication>
using TestApplication = QGuiApplication;
#endif

// The sanitizers' settings for every test program, built in rather than passed in the
// environment (ctest hands a test only the first variable of a list). A variable set by
// hand still adds to or overrides them. The suppressions are tests/lsan.supp and
// tests/tsan.supp (leaks and races inside system libraries).
#if defined(__linux__)
#define WENDLOW_SANITIZER_DEFAULT extern "C" __attribute__((visibility("default"), used)) const char*
WENDLOW_SANITIZER_DEFAULT __asan_default_options()
{
    return "detect_leaks=1:abort_on_error=0:strict_string_checks=1";
}
WENDLOW_SANITIZER_DEFAULT __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
WENDLOW_SANITIZER_DEFAULT __tsan_default_options()
{
    return "halt_on_error=1:second_deadlock_stack=1";
}
WENDLOW_SANITIZER_DEFAULT __lsan_default_suppressions()
{
    return testsupport::kLeakSuppressions;
}
WENDLOW_SANITIZER_DEFAULT __tsan_default_suppressions()
{
    return testsupport::kThreadSuppressions;
}
#endif

int main(int argc, char** argv)
{
    testsupport::IsolateProcess();
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
