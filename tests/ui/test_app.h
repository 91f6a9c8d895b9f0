#pragma once
// The one QGuiApplication of the C++ UI tests (timers, palettes, QML need it):
// the shared test main makes it before the tests and drops it after them.

#include <QGuiApplication>

namespace ui_test {

inline QGuiApplication &app()
{
    return *qobject_cast<QGuiApplication *>(QCoreApplication::instance());
}

// Base of fixtures whose members need the application while they are built.
struct WithApp {
    WithApp() { app(); }
};

} // namespace ui_test
