// Runs the workers page's QML test cases, each file against a fresh set of
// UI globals and a probe that records the WorkersData callbacks. Any
// warning (a QML error, a failed binding) ends the run as a failure.

#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

#include "page_quick_setup.h"
#include "workers_probe.h"

Q_IMPORT_QML_PLUGIN(AppWindowPlugin)
#include "page_plugins.inc"

using Setup = ProbeQuickSetup<WorkersProbe>;
QUICK_TEST_MAIN_WITH_SETUP(tlg_workers_page, Setup)
