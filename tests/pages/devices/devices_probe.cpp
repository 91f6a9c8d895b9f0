/*
 * Turns each page callback into a row of strings, the callback's name first and its arguments
 * after, and converts lists from QML into device entries for the model.
 */
#include "devices_probe.h"

#include "device_entry_model.h"
#include "devices_data.h"
#include "firmware_data.h"
#include "ui_globals.h"

DevicesProbe::DevicesProbe(UiGlobals &globals)
    : PageProbe(globals)
{
    // The lambdas capture this, so no callback may fire once the probe is gone.
    DevicesData *d = globals.devices_data();
    d->on_delete_device([this](QString mac) { add({ QStringLiteral("delete_device"), mac }); });
    d->on_download_events([this](QString mac) { add({ QStringLiteral("download_events"), mac }); });
    d->on_rename_device([this](QString mac, QString alias) { add({ QStringLiteral("rename_device"), mac, alias }); });
    d->on_add_device([this](QString mac) { add({ QStringLiteral("add_device"), mac }); });
    FirmwareData *f = globals.firmware_data();
    f->on_download_firmware([this] { add({ QStringLiteral("download_firmware") }); });
    f->on_check_firmware([this] { add({ QStringLiteral("check_firmware") }); });
}

void DevicesProbe::load_devices(const QVariantList &devices)
{
    std::vector<db::DeviceEntry> items;
    for (const QVariant &v : devices) {
        // A key missing from the map reads as an empty string, or as 0 for model_number.
        const QVariantMap m = v.toMap();
        items.push_back({ m.value(QStringLiteral("alias")).toString().toStdString(),
            m.value(QStringLiteral("mac")).toString().toStdString(), m.value(QStringLiteral("model_number")).toInt(),
            0 });
    }
    globals_.devices_data()->devices()->set_items(std::move(items));
}
