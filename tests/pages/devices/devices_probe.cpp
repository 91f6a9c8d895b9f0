#include "devices_probe.h"

#include <QHash>
#include <QPalette>

#include "device_entry_model.h"
#include "devices_data.h"
#include "firmware_data.h"
#include "theme.h"
#include "ui_globals.h"

DevicesProbe::DevicesProbe(UiGlobals &globals)
    : globals_(globals)
{
    DevicesData *d = globals.devices_data();
    d->on_delete_device([this](QString mac) { add({ QStringLiteral("delete_device"), mac }); });
    d->on_download_events([this](QString mac) { add({ QStringLiteral("download_events"), mac }); });
    d->on_rename_device([this](QString mac, QString alias) { add({ QStringLiteral("rename_device"), mac, alias }); });
    d->on_add_device([this](QString mac) { add({ QStringLiteral("add_device"), mac }); });
    FirmwareData *f = globals.firmware_data();
    f->on_download_firmware([this] { add({ QStringLiteral("download_firmware") }); });
    f->on_check_firmware([this] { add({ QStringLiteral("check_firmware") }); });
}

void DevicesProbe::clear()
{
    calls_.clear();
    emit calls_changed();
}

int DevicesProbe::count(const QString &name) const
{
    int n = 0;
    for (const QVariant &call : calls_)
        n += call.toList().value(0).toString() == name ? 1 : 0;
    return n;
}

void DevicesProbe::load_devices(const QVariantList &devices)
{
    std::vector<db::DeviceEntry> items;
    for (const QVariant &v : devices) {
        const QVariantMap m = v.toMap();
        items.push_back({ m.value(QStringLiteral("alias")).toString().toStdString(),
            m.value(QStringLiteral("mac")).toString().toStdString(), m.value(QStringLiteral("model_number")).toInt(),
            0 });
    }
    globals_.devices_data()->devices()->set_items(std::move(items));
}

void DevicesProbe::use_dark(bool dark)
{
    globals_.theme()->use_dark_scheme(dark);
}

QString DevicesProbe::scheme_colour(bool dark, const QString &role) const
{
    const QPalette palette = dark ? Theme::dark_palette() : Theme::light_palette();
    static const QHash<QString, QPalette::ColorRole> roles { { QStringLiteral("button"), QPalette::Button },
        { QStringLiteral("buttonText"), QPalette::ButtonText }, { QStringLiteral("base"), QPalette::Base },
        { QStringLiteral("text"), QPalette::Text }, { QStringLiteral("window"), QPalette::Window } };
    return palette.color(QPalette::Active, roles.value(role, QPalette::NoRole)).name();
}

void DevicesProbe::add(QVariantList call)
{
    calls_.append(QVariant(std::move(call)));
    emit calls_changed();
}
