// The one main of the GoogleTest programs: the tests, then the program's
// application object (when it has one) dropped, then the end check that no
// thread is left. TLG_TEST_APP picks the application object: 0 none, 1
// QGuiApplication (offscreen unless the run says otherwise), 2 QApplication.

#include <gtest/gtest.h>
#include <memory>

#include "thread_check.h"

#if TLG_TEST_APP == 1
#include <QGuiApplication>
using TestApp = QGuiApplication;
#elif TLG_TEST_APP == 2
#include <QApplication>
using TestApp = QApplication;
#endif

int main(int argc, char **argv)
{
    test::start_check();
    ::testing::InitGoogleTest(&argc, argv);
    int status = 0;
    {
#if TLG_TEST_APP != 0
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        TestApp app(argc, argv);
#endif
        status = RUN_ALL_TESTS();
    }
    return test::end_check(status);
}
