#pragma once
// One QGuiApplication for the C++ UI tests (timers, palettes, QML need it).

#include <QGuiApplication>

namespace ui_test {

inline QGuiApplication &app()
{
    static int argc = 1;
    static char name[] = "tlg_ui_tests";
    static char *argv[] = { name, nullptr };
    static QGuiApplication *instance = new QGuiApplication(argc, argv);
    return *instance;
}

// Base of fixtures whose members need the application while they are built.
struct WithApp {
    WithApp() { app(); }
};

} // namespace ui_test
