// Runs the devices page's QML test cases, each file against a fresh set of
// UI globals and a probe that records the page's callbacks. Any warning (a
// QML error, a failed binding) ends the run as a failure.

#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

#include "devices_probe.h"
#include "page_quick_setup.h"

Q_IMPORT_QML_PLUGIN(AppWindowPlugin)
#include "page_plugins.inc"

using Setup = ProbeQuickSetup<DevicesProbe>;
QUICK_TEST_MAIN_WITH_SETUP(tlg_devices_page, Setup)
