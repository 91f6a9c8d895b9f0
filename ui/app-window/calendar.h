#pragma once
// Date helpers for QML: building date values (QML cannot build a gadget from
// a JS object in this Qt) and the Gregorian checks the dialogs refuse by.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "date_value.h"

class Calendar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE DateValue date(int day, int month, int year) const { return DateValue { day, month, year }; }
    Q_INVOKABLE int days_in_month(int month, int year) const;
    Q_INVOKABLE bool is_valid_date(int day, int month, int year) const;
    // Today in UTC, as the program reads the clock.
    Q_INVOKABLE DateValue today() const;
};
