#pragma once
// The six pages of the window. The stored values are not the display order
// (tokens is 1, events 2). QML needs enum values with a capital letter:
// `Page.Workers` in QML is `Page::Workers` here.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Page {
Q_NAMESPACE
QML_NAMED_ELEMENT(Page)

enum Value : quint8 { Workers = 0, Tokens = 1, Events = 2, Devices = 3, Reports = 4, Settings = 5 };
Q_ENUM_NS(Value)

constexpr bool is_valid(int value)
{
    return value >= Workers && value <= Settings;
}

} // namespace Page
