#pragma once
// What the devices page tests see of the logic: the callbacks of
// DevicesData and FirmwareData, recorded in order, and a way to publish a
// recorder list as the database worker would.

#include <QVariantList>

#include "page_probe.h"

class DevicesProbe : public PageProbe {
    Q_OBJECT

public:
    explicit DevicesProbe(UiGlobals &globals);

    // Replaces the recorder list whole: [{alias, mac, model_number}, ...].
    Q_INVOKABLE void load_devices(const QVariantList &devices);
};
