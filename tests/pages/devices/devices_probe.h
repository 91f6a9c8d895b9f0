#pragma once
// What the devices page tests see of the logic: the callbacks of
// DevicesData and FirmwareData, recorded in order, and a way to publish a
// recorder list as the database worker would.

#include <QObject>
#include <QVariantList>

class UiGlobals;

class DevicesProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList calls READ calls NOTIFY calls_changed)

public:
    explicit DevicesProbe(UiGlobals &globals);

    // Each call as [name, arg...].
    QVariantList calls() const { return calls_; }
    Q_INVOKABLE void clear();
    Q_INVOKABLE int count(const QString &name) const;

    // Replaces the recorder list whole: [{alias, mac, model_number}, ...].
    Q_INVOKABLE void load_devices(const QVariantList &devices);
    Q_INVOKABLE void use_dark(bool dark);
    // A colour of our light or dark palette: "button", "buttonText", "base", "text" or "window".
    Q_INVOKABLE QString scheme_colour(bool dark, const QString &role) const;

signals:
    void calls_changed();

private:
    void add(QVariantList call);
    UiGlobals &globals_;
    QVariantList calls_;
};
