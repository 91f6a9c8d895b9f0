// Runs the QML test cases against one fresh set of UI globals per test file.
// Warnings fail: every TestCase's init() calls failOnWarning(/.?/), and the
// shared setup's handler ends the run on a warning that QtTest's own handler
// does not see (it takes over only once the first TestCase runs). No thread may be left at
// the end (test::end_check).

#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

#include "call_log.h"
#include "page_quick_setup.h"
#include "thread_check.h"

Q_IMPORT_QML_PLUGIN(AppWindowPlugin)
#include "page_plugins.inc"

class Setup : public PageQuickSetup {
public:
    Setup()
        : PageQuickSetup(QStringLiteral("call_log"), [](UiGlobals &g) { return std::make_unique<CallLog>(g); })
    {
    }
};

int main(int argc, char **argv)
{
    test::start_check();
    QTEST_SET_MAIN_SOURCE_PATH
    int status = 0;
    {
        Setup setup;
        status = quick_test_main_with_setup(argc, argv, "tlg_ui", QUICK_TEST_SOURCE_DIR, &setup);
    }
    return test::end_check(status);
}
