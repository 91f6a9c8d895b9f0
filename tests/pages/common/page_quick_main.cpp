// The one main of a page's QML runners, the Quick Test runner and the
// end-to-end runner alike. tlg_add_page_tests compiles it once for each,
// naming the QML folder, the context object (its header, class and the
// name the cases reach it by), the drop order and the run's name.
// Each test file gets a fresh set of UI globals and a fresh context object;
// any QML warning ends the run as a failure. Once the runner has dropped
// its application object and the setup its globals and rig, no thread may
// be left (test::end_check).

#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>
#include <memory>

#include "page_quick_setup.h"
#include "thread_check.h"
#include "ui_globals.h"
#include TLG_PAGE_CONTEXT_HEADER

Q_IMPORT_QML_PLUGIN(AppWindowPlugin)
#include "page_plugins.inc"

namespace {

template <typename Context> std::unique_ptr<QObject> make_context(UiGlobals &globals)
{
    return std::make_unique<Context>(globals);
}

} // namespace

int main(int argc, char **argv)
{
    test::start_check();
    QTEST_SET_MAIN_SOURCE_PATH
    int status = 0;
    {
        PageQuickSetup setup(QStringLiteral(TLG_PAGE_CONTEXT_NAME), make_context<TLG_PAGE_CONTEXT_CLASS>,
            PageQuickSetup::Drop::TLG_PAGE_DROP);
        status = quick_test_main_with_setup(argc, argv, TLG_QUICK_TEST_NAME, QUICK_TEST_SOURCE_DIR, &setup);
    }
    return test::end_check(status);
}
