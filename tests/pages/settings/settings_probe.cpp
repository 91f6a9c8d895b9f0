/*
 * Lets a test see what the settings page asks for and what a save leaves on disk. The constructor
 * puts recorders behind the callbacks of the settings and update objects; saving alone also runs
 * the program's real handler, which works in the probe's own folder. The file functions read that
 * same folder, either as raw text or through the program's loader. The remaining functions reach
 * an item through its accessibility interface, to read it, act on it or set its text as a screen
 * reader would.
 */
#include "settings_probe.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QQuickItem>

#include "app_update_data.h"
#include "main/handlers.h"
#include "main/settings_file.h"
#include "main/ui_ref.h"
#include "settings_data.h"
#include "ui_globals.h"

namespace {

// The keys are the same as in stored(), so what the page held at a save can be compared directly
// with what the file gives back. A new setting has to go into both.
QVariantMap members(const SettingsData *s)
{
    return { { QStringLiteral("auto_update"), s->auto_update() }, { QStringLiteral("company_name"), s->company_name() },
        { QStringLiteral("company_addr"), s->company_addr() }, { QStringLiteral("company_tin"), s->company_tin() },
        { QStringLiteral("company_logo"), s->company_logo() }, { QStringLiteral("count_break"), s->count_break() },
        { QStringLiteral("count_remote"), s->count_remote() }, { QStringLiteral("break_time"), s->break_time() } };
}

QString role_name(QAccessible::Role role)
{
    // The attached type's enum mirrors QAccessible::Role value for value.
    static const QMap<int, QString> names { { QAccessible::StaticText, QStringLiteral("StaticText") },
        { QAccessible::EditableText, QStringLiteral("EditableText") },
        { QAccessible::ComboBox, QStringLiteral("ComboBox") }, { QAccessible::Button, QStringLiteral("Button") },
        { QAccessible::PageTab, QStringLiteral("PageTab") },
        { QAccessible::PageTabList, QStringLiteral("PageTabList") },
        { QAccessible::PropertyPage, QStringLiteral("PropertyPage") },
        { QAccessible::ProgressBar, QStringLiteral("ProgressBar") },
        { QAccessible::Indicator, QStringLiteral("Indicator") }, { QAccessible::Client, QStringLiteral("Client") },
        { QAccessible::NoRole, QStringLiteral("NoRole") }, { QAccessible::Pane, QStringLiteral("Pane") } };
    // A role missing from the table comes back with its number, as in "role 7", so a failing
    // comparison still tells which one it was.
    return names.value(role, QStringLiteral("role %1").arg(int(role)));
}

// The interface a screen reader gets. The offscreen platform has no
// accessibility bridge, so the controls are told that one has started, as
// they are when a screen reader starts while the program runs: each then
// takes its role.
QAccessibleInterface *interface_of(QQuickItem *item)
{
    if (item == nullptr)
        return nullptr;
    // Has to come before the query, so that the item has taken its role by the time it is read.
    QAccessible::setActive(true);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item);
    // An invalid interface counts as none, which leaves callers a single null check.
    return a != nullptr && a->isValid() ? a : nullptr;
}

} // namespace

SettingsProbe::SettingsProbe(UiGlobals &globals)
    : PageProbe(globals)
{
    SettingsData *s = globals.settings_data();
    AppUpdateData *u = globals.app_update_data();
    const shell::Ui ui = shell::ui_of(globals);
    shell::HandlerServices services;
    // The real save handler writes to this folder, where settings_path() looks for the file.
    services.work_dir = dir_.path();
    s->on_save_settings([this, s, ui, services] {
        // Recorded before the handler runs, so the entry holds the values as the page had set them
        // and is there whatever the save does.
        add({ QStringLiteral("save_settings"), members(s) });
        shell::on_save_settings(ui, services);
    });
    // Builds a callback that only notes its name, so no dialog, download or database work starts.
    // The name is kept as a pointer and has to be a string literal.
    const auto record = [this](const char *name) { return [this, name] { add({ QString::fromLatin1(name) }); }; };
    s->on_restore_database(record("restore_database"));
    s->on_export_database(record("export_database"));
    s->on_export_workers(record("export_workers"));
    s->on_import_workers(record("import_workers"));
    s->on_import_legacy_workers(record("import_legacy_workers"));
    s->on_choose_company_logo(record("choose_company_logo"));
    u->on_check_update(record("check_update"));
    u->on_download_update(record("download_update"));
    u->on_apply_update(record("apply_update"));
    u->on_dismiss_update(record("dismiss_update"));
}

QString SettingsProbe::settings_path() const
{
    return QDir(dir_.path()).filePath(QString::fromLatin1(shell::settings_file_name));
}

QString SettingsProbe::settings_file() const
{
    // A missing file and an empty one both give an empty string.
    QFile file(settings_path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QVariantMap SettingsProbe::stored() const
{
    // Goes through the program's own loader, so this is what a restart would read, not merely what
    // the text says.
    const db::Settings s = shell::load_settings(settings_path());
    const auto q = [](const std::string &t) { return QString::fromStdString(t); };
    return { { QStringLiteral("auto_update"), s.auto_update }, { QStringLiteral("company_name"), q(s.company_name) },
        { QStringLiteral("company_addr"), q(s.company_addr) }, { QStringLiteral("company_tin"), q(s.company_tin) },
        { QStringLiteral("company_logo"), q(s.company_logo) }, { QStringLiteral("count_break"), s.count_break },
        { QStringLiteral("count_remote"), s.count_remote }, { QStringLiteral("break_time"), s.break_time } };
}

void SettingsProbe::remove_settings_file()
{
    // The result is ignored, so a file that is not there is no error.
    QFile::remove(settings_path());
}

void SettingsProbe::set_clipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

// An item that is null or has no valid interface gives an empty map.
QVariantMap SettingsProbe::accessible(QQuickItem *item) const
{
    QAccessibleInterface *a = interface_of(item);
    if (a == nullptr)
        return {};
    const QAccessible::State state = a->state();
    QStringList actions;
    if (QAccessibleActionInterface *act = a->actionInterface())
        actions = act->actionNames();
    // The text is the fallback: where the control has a value interface, its current value is
    // reported instead.
    QString value = a->text(QAccessible::Value);
    if (QAccessibleValueInterface *v = a->valueInterface())
        value = v->currentValue().toString();
    // The state flags are one-bit fields, turned into bool so that the map holds plain true and
    // false.
    return { { QStringLiteral("role"), role_name(a->role()) }, { QStringLiteral("name"), a->text(QAccessible::Name) },
        { QStringLiteral("value"), value }, { QStringLiteral("description"), a->text(QAccessible::Description) },
        { QStringLiteral("checkable"), bool(state.checkable) }, { QStringLiteral("checked"), bool(state.checked) },
        { QStringLiteral("focusable"), bool(state.focusable) },
        { QStringLiteral("selectable"), bool(state.selectable) }, { QStringLiteral("selected"), bool(state.selected) },
        { QStringLiteral("actions"), actions } };
}

bool SettingsProbe::accessible_action(QQuickItem *item, const QString &action) const
{
    QAccessibleInterface *a = interface_of(item);
    QAccessibleActionInterface *act = a ? a->actionInterface() : nullptr;
    if (act == nullptr)
        return false;
    // Looked up before the action runs, since the action may change what the control offers. The
    // result says whether the action was listed, not whether it had an effect.
    const bool listed = act->actionNames().contains(action);
    act->doAction(action);
    return listed;
}

bool SettingsProbe::accessible_set_value(QQuickItem *item, const QString &text) const
{
    QAccessibleInterface *a = interface_of(item);
    // Only an editable field that is not read-only is written to; anything else gives false and
    // stays as it is.
    if (a == nullptr || a->role() != QAccessible::EditableText || a->state().readOnly)
        return false;
    // setText() reports nothing back, so true means that the text was handed over, not that the
    // field took it unchanged.
    a->setText(QAccessible::Value, text);
    return true;
}
