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

int main(int argc, char** argv)
{
    testsupport::IsolateProcess();
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
