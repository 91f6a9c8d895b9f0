#pragma once
// What the settings page tests see of the logic: every callback of
// SettingsData and AppUpdateData is recorded in order; save_settings also
// runs the shell's own handler into a private folder, so a test can read the
// settings.json the program would write. The accessibility helpers ask Qt's
// accessibility bridge what a screen reader would be told.

#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

#include "page_probe.h"

class QQuickItem;

class SettingsProbe : public PageProbe {
    Q_OBJECT

public:
    explicit SettingsProbe(UiGlobals &globals);

    // Calls are recorded as [name]; a save as ["save_settings", {the eight members as the handler read them}].

    // The settings.json the save handler wrote ("" when there is none), and
    // the values the program would read back from it at its next start.
    Q_INVOKABLE QString settings_file() const;
    Q_INVOKABLE QVariantMap stored() const;
    Q_INVOKABLE void remove_settings_file();

    Q_INVOKABLE void set_clipboard(const QString &text);

    // Role name (as the Accessible attached type spells it), name, value,
    // description, checkable/checked/focusable/selectable/selected (this Qt's
    // bridge reports no enabled or expanded state for Quick items),
    // the names of the actions offered.
    Q_INVOKABLE QVariantMap accessible(QQuickItem *item) const;
    // Runs an accessibility action ("Press", "ShowMenu", ...) as a screen
    // reader asks for it; says whether the item lists it among its actions.
    Q_INVOKABLE bool accessible_action(QQuickItem *item, const QString &action) const;
    // Sets the value as a screen reader does; false when the item has no
    // editable value.
    Q_INVOKABLE bool accessible_set_value(QQuickItem *item, const QString &text) const;

private:
    QString settings_path() const;
    QTemporaryDir dir_;
};
