#pragma once
// The real program (run_app) in a private folder, driven from inside its
// own event loop as a user drives it: items found by their objectName,
// clicked and typed into through the window's input events, every wait
// bounded. File dialogs answer from a script.

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QString>

#include "main/app.h"
#include "main/file_chooser.h"
#include "queued_answers.h"

class QQuickItem;
class QQuickWindow;
class UiGlobals;

namespace settings_test {

using namespace std::chrono_literals;

// A step that did not come about: the script ends, the window is closed and
// the test fails with the text.
struct Stop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ScriptedFiles : public shell::FileChooser, public test::QueuedAnswers {
public:
    std::optional<QString> open_file(const QList<shell::FileFilter> &, const QString &proposed) override;
    std::optional<QString> save_file(const QList<shell::FileFilter> &, const QString &proposed) override;
    std::optional<QString> choose_folder(const QString &) override;

    std::vector<std::string> asked; // "open <proposed>" or "save <proposed>"
};

class Desk {
public:
    QQuickWindow *window() const;
    UiGlobals &globals() const;

    void wait(const std::string &what, const std::function<bool()> &done, std::chrono::milliseconds bound = 30s);
    // The first visible item with this objectName, once there is one.
    QQuickItem *item(const QString &name);
    QQuickItem *find(const QString &name) const;
    static QString text_of(const QQuickItem *item);

    void click(QQuickItem *item);
    void click(const QString &name) { click(item(name)); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Characters as typed, one key event each (Polish letters included).
    void type(const QString &text);
    // Clicks the field, selects all it holds and types `text` over it.
    void type_into(const QString &field, const QString &text);
    // Opens the combo box with a click and clicks the entry at `index`.
    void choose(const QString &combo, int index);
    // "Ustawienia" in the navigation, then the tab.
    void open_settings(int tab);
    void close();
};

struct Program {
    std::filesystem::path dir;
    shell::AppOptions options;
    std::shared_ptr<ScriptedFiles> files = std::make_shared<ScriptedFiles>();

    explicit Program(std::filesystem::path work_dir);
    // Runs the program with `script` started once its window exists and its
    // first snapshot arrived; returns the program's exit status. The window
    // is closed when the script returns, unless `ends_itself` (the program
    // is expected to end on its own, as an applied update ends it). A
    // program still running `limit` after the start is closed and fails.
    int run(const std::function<void(Desk &)> &script, bool ends_itself = false, std::chrono::seconds limit = 120s);
};

} // namespace settings_test
