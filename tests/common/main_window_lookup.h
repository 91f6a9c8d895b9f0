#pragma once
// The program's main window among the top-level windows, for tests that
// drive the whole program; nullptr while there is none.

#include <QGuiApplication>
#include <QQuickWindow>
#include <QWindow>

namespace test {

inline QQuickWindow *main_window()
{
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (auto *q = qobject_cast<QQuickWindow *>(w); q && q->objectName() == QLatin1String("main_window"))
            return q;
    return nullptr;
}

} // namespace test
