// Runs the events page's QML test cases, each file against a fresh set of
// UI globals and a probe that records the EventsData callbacks. Any
// warning (a QML error, a failed binding) ends the run as a failure.

#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

#include "events_probe.h"
#include "page_quick_setup.h"

Q_IMPORT_QML_PLUGIN(AppWindowPlugin)
#include "page_plugins.inc"

using Setup = ProbeQuickSetup<EventsProbe>;
QUICK_TEST_MAIN_WITH_SETUP(tlg_events_page, Setup)
