// Runs the QML test cases against one fresh set of UI globals per test file.
// Warnings fail: every TestCase's init() calls failOnWarning(/.?/), and the
// shared setup's handler ends the run on a warning that QtTest's own handler
// does not see (it takes over only once the first TestCase runs).

#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

#include "call_log.h"
#include "page_quick_setup.h"

Q_IMPORT_QML_PLUGIN(AppWindowPlugin)
#include "page_plugins.inc"

class Setup : public PageQuickSetup {
public:
    Setup()
        : PageQuickSetup(QStringLiteral("call_log"), [](UiGlobals &g) { return std::make_unique<CallLog>(g); })
    {
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tlg_ui, Setup)
