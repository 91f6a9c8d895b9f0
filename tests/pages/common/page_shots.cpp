/*
 * Walks the main window through a tool's scenes, each in two looks, and saves a picture of each
 * shot. The work in `run` is a chain of timers under one event loop: `step` picks the scene and
 * the look and enters the page, then `take` shows the scene, grabs the window, closes the popup
 * and schedules `step` again. The chain stops by closing the window, either when no shot is left
 * or when the page cannot be found.
 */
#include "page_shots.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

#include "main_window.h"
#include "theme.h"
#include "window_data.h"

namespace shots {

QObject *call(QObject *item, const char *name)
{
    // If the call fails this stays invalid, and the conversion below gives nullptr.
    QVariant returned;
    QMetaObject::invokeMethod(item, name, Q_RETURN_ARG(QVariant, returned));
    return returned.value<QObject *>();
}

Scene opening(const char *name, const char *open, std::function<void(QObject *)> then, bool away)
{
    return { QString::fromLatin1(name),
        [open, then](MainWindow &, QQuickItem *page) {
            QObject *popup = call(page, open);
            if (then && popup)
                then(popup);
            return popup;
        },
        away };
}

void confirm(QObject *dialog)
{
    QMetaObject::invokeMethod(dialog, "confirm");
}

int run(int argc, char **argv, const Tool &tool)
{
    QApplication app(argc, argv);
    const QString folder = app.arguments().value(1, QStringLiteral("."));
    auto made = MainWindow::create();
    if (!made) {
        std::fprintf(stderr, "Error: %s\n", qPrintable(made.error()));
        return 1;
    }
    MainWindow &w = **made;
    // Declared after `made`, so it is destroyed before the window it may refer to.
    const std::unique_ptr<QObject> held = tool.prepare ? tool.prepare(w) : nullptr;
    w.window()->show();

    int status = 0;
    std::size_t next = 0;
    std::function<void()> step;
    // The page shown now, in the look of this shot: the scene, its grab, its popup closed.
    const auto take = [&](const Scene &scene, bool dark) {
        QQuickItem *page = tool.find_page ? tool.find_page(w)
                                          : w.window()->findChild<QQuickItem *>(tool.name + QStringLiteral("_page"));
        if (page == nullptr) {
            std::fprintf(stderr, "Error: the %s page is not shown\n", qPrintable(tool.name));
            status = 1;
            w.window()->close();
            return;
        }
        // A QPointer turns null if the popup is destroyed before the timer fires, so the close
        // below never touches a dead object.
        QPointer<QObject> popup = scene.show ? scene.show(w, page) : nullptr;
        // This runs after `take` has returned, so its parameters are captured by value; the things
        // captured by reference are locals and arguments of `run`, which outlive the loop.
        QTimer::singleShot(tool.settle_ms, [&, name = scene.name, dark, popup] {
            const QString file = QStringLiteral("%1_%2_%3.png").arg(tool.name, name, dark ? "dark" : "light");
            // A failed save only marks the exit status; the remaining shots are still taken.
            if (!w.window()->grabWindow().save(QDir(folder).filePath(file)))
                status = 1;
            if (popup)
                QMetaObject::invokeMethod(popup, "close");
            QTimer::singleShot(100, step);
        });
    };
    step = [&] {
        // Even numbers are light, odd ones dark. With 3 scenes, 4 is the last scene in light, 5
        // the same in dark, and 6 ends the run.
        if (next == tool.scenes.size() * 2) {
            w.window()->close();
            return;
        }
        const Scene &scene = tool.scenes[next / 2];
        const bool dark = next % 2 == 1;
        ++next;
        if (tool.before)
            tool.before(w);
        if (scene.away)
            w.window_data()->set_current_page(tool.away_page);
        w.theme()->use_dark_scheme(dark);
        // `scene` refers to an element of tool.scenes, not to a local of `step`, so the delayed
        // lambdas can hold the reference after `step` returns.
        const auto enter = [&, &scene = scene, dark] {
            w.window_data()->set_current_page(tool.page);
            if (tool.enter)
                tool.enter(w);
            if (tool.enter_ms > 0)
                QTimer::singleShot(tool.enter_ms, [&, &scene = scene, dark] { take(scene, dark); });
            else
                take(scene, dark);
        };
        // The page let go is gone only once the event loop has run.
        if (scene.away)
            QTimer::singleShot(tool.away_ms, enter);
        else
            enter();
    };
    QTimer::singleShot(800, step);
    auto ran = w.run();
    return ran ? status : 1;
}

} // namespace shots
