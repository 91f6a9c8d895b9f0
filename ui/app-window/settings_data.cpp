/*
 * Hands QML the settings object that UiGlobals already holds, instead of building one.
 */
#include "settings_data.h"

#include "ui_globals.h"

#include <utility>

SettingsData::SettingsData(QObject *parent)
    : QObject(parent)
{
}

SettingsData *SettingsData::create(QQmlEngine *, QJSEngine *)
{
    return ui::keep_cpp_owned(UiGlobals::instance().settings_data());
}
