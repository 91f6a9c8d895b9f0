#pragma once
// The screenshot tool every page shares: the real main window, one grab of
// each scene in the light and then the dark look, as
// <folder>/<page>_<scene>_<light|dark>.png:
//   tlg_<page>_screenshot <folder>
// Run it under Xvfb for the GL scene graph. A page's screenshot.cpp defines
// page_tool(): what the window holds and the page's scenes; each shot goes:
//   before → [away, the look, back after away_ms] or the look → enter →
//   enter_ms → the page item found → the scene's show → settle_ms → grab →
//   close what show returned → the next shot.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "page.h"

class MainWindow;
class QQuickItem;

namespace shots {

struct Scene {
    QString name;
    // Opens what the scene shows on the page; returns the popup to close
    // after the grab, or nullptr.
    std::function<QObject *(MainWindow &, QQuickItem *page)> show;
    // Another page first and this one built afresh in the look, as a page switch does.
    bool away = false;
};

struct Tool {
    QString name; // the file names' prefix and the page's object name, "<name>_page"
    Page::Value page;
    std::vector<Scene> scenes;
    // Once, before the window is shown: what the window holds. What it
    // returns (a probe filling the page, or nothing) lives as long as the window.
    std::function<std::unique_ptr<QObject>(MainWindow &)> prepare;
    // Before each shot, before the look changes.
    std::function<void(MainWindow &)> before;
    // The page chosen again in the look, before it is looked up.
    std::function<void(MainWindow &)> enter;
    // Where the page item is; by default the item named "<name>_page".
    std::function<QQuickItem *(MainWindow &)> find_page;
    Page::Value away_page = Page::Workers;
    int away_ms = 0; // time the away page is shown
    int enter_ms = 0; // from entering to the scene
    int settle_ms = 400; // from the scene to the grab
};

// A scene that calls the page's QML function `open` and shows what it
// opened; `then` does more with it (fills a field, confirms) first.
Scene opening(const char *name, const char *open, std::function<void(QObject *)> then = nullptr, bool away = false);
// Confirms a dialog as it stands, as its default button does.
void confirm(QObject *dialog);

// The page's own part, in its screenshot.cpp.
Tool page_tool();

// Runs the tool; the exit status is 0 when every shot was saved.
int run(int argc, char **argv, const Tool &tool);

// Calls the page's QML function `name` (no arguments) and returns what it
// returned as an object, or nullptr.
QObject *call(QObject *item, const char *name);

} // namespace shots
