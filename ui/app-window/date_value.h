#pragma once
// The UI's date value: day, month (1-12) and year, as three ints. QML reads
// and writes the fields (`EventsData.filter_date_from.day`); C++ converts
// to and from tlg::Date.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "common/time_text.h"

struct DateValue {
    Q_GADGET
    QML_VALUE_TYPE(date_value)
    Q_PROPERTY(int day MEMBER day)
    Q_PROPERTY(int month MEMBER month)
    Q_PROPERTY(int year MEMBER year)

public:
    int day = 0;
    int month = 0;
    int year = 0;

    static DateValue from(const tlg::Date &d) { return { d.day, d.month, d.year }; }
    tlg::Date to_date() const { return tlg::Date { day, month, year }; }
    friend bool operator==(const DateValue &, const DateValue &) = default;
};
