#pragma once
// The running program's window as a user meets it: items found by their
// objectName, clicked and typed into through the window's own input events,
// waits on what the window and tlg.db show (always with a bound), and one
// screenshot per step when TLG_JOURNEY_SHOTS names a folder.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QObject;
class QQuickItem;
class QQuickWindow;
class QSignalSpy;
class UiGlobals;

namespace journey {

using namespace std::chrono_literals;

class Desk {
public:
    // `shots` numbers the screenshots across the runs of one journey.
    Desk(std::string journey, int &shots);

    QQuickWindow *window() const;
    UiGlobals &globals() const;

    // Runs the event loop until `done` holds; Stop when `bound` passes first.
    void wait(const std::string &what, const std::function<bool()> &done, std::chrono::milliseconds bound = 30s);

    // The first shown object with this objectName below `within` (the whole
    // window when null): pages, popups and their contents alike.
    QObject *find(const QString &name, QObject *within = nullptr) const;
    // Waits until it is shown.
    QQuickItem *item(const QString &name, QObject *within = nullptr);
    // The same inside the first shown `outer`, looked up afresh while waiting:
    // rows of a refilled list are made again.
    QQuickItem *item_in(const QString &outer, const QString &name);
    // A Popup (dialog) with this objectName, once it is open.
    QObject *popup(const QString &name);
    void wait_closed(const QString &popup_name);

    // A left click in the middle of the item, through the window.
    void click(QQuickItem *item);
    void click(const QString &name, QObject *within = nullptr);
    void click_in(const QString &outer, const QString &name);
    // Clicks the field, selects what it holds and types `text` in its place.
    void type(QQuickItem *field, const QString &text);
    // Opens the combo box and clicks the entry that reads `text`.
    void choose(QQuickItem *combo, const QString &text);
    // The navigation entry of a page ("nav_events" …), then waits for the page.
    void go_to(const QString &nav_name, const QString &page_name);
    // Settles, then clicks the table row whose cells satisfy `match`; returns its index.
    int click_row(QQuickItem *table, const std::function<bool(const QStringList &)> &match);
    // Settles, then scrolls the table to that row, as the user does to look at it.
    void scroll_to_row(QQuickItem *table, const std::function<bool(const QStringList &)> &match);

    // Counts the changes of `property` from now on (a table's `model` is
    // replaced whole when a snapshot arrives).
    static std::unique_ptr<QSignalSpy> watch(QObject *object, const char *property);

    // The rows a table shows now, each as the texts of its cells: for the
    // conditions of a wait.
    static QList<QStringList> rows(QQuickItem *table);
    // The same once the window has settled: for a step that reads the table.
    QList<QStringList> table_rows(QQuickItem *table);

    // Waits until the window has settled: the database worker has answered
    // everything asked of it so far and the snapshot it posts after its last
    // answer has landed.
    void settle();

    // Waits until the window has drawn its next frame.
    void next_frame();

    // The text an item shows (its `text` property).
    static QString text_of(QObject *item);
    // The text of `name` inside the first shown `outer` now; empty when either is not shown.
    QString text_in(const QString &outer, const QString &name) const;

    // A screenshot of the window, named after the journey and the step.
    void shot(const QString &step);
    // The user closes the window.
    void close();
    // The journey ends the program itself (an applied update): the window is
    // not closed for it afterwards.
    void expect_exit() { expects_exit_ = true; }
    bool expects_exit() const { return expects_exit_; }

private:
    void click_at(const std::function<QQuickItem *()> &locate, const std::string &name);

    std::string journey_;
    bool expects_exit_ = false;
    int &shots_;
};

} // namespace journey
