// Runs the settings page's QML test cases, each file against a fresh set of
// UI globals and a probe that records the SettingsData and AppUpdateData
// callbacks. Any warning (a QML error, a failed binding) ends the run as a
// failure.

#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

#include "page_quick_setup.h"
#include "settings_probe.h"

Q_IMPORT_QML_PLUGIN(AppWindowPlugin)
#include "page_plugins.inc"

using Setup = ProbeQuickSetup<SettingsProbe>;
QUICK_TEST_MAIN_WITH_SETUP(tlg_settings_page, Setup)
