// Test entry: Qt's SQL drivers and event loops need an application object.
#include "Regional.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#ifdef ORDOLIN_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    // Windows of the tests are drawn off screen, also when the tests are only listed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    // The regional settings every program starts with; the machine's own locale is left as it
    // is (CTest runs some programs again under LANG=C.UTF-8 and LC_ALL=C).
    Regional::Apply();
    return RUN_ALL_TESTS();
}
