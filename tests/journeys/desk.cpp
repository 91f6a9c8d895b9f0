#include "desk.h"

#include <deque>
#include <set>

#include <QAbstractItemModel>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>

#include <fmt/format.h>

#include "events_data.h"
#include "main_window_lookup.h"
#include "office.h"
#include "text_list_model.h"
#include "theme.h"
#include "ui_globals.h"

namespace journey {
namespace {

std::string str(const QString &s)
{
    return s.toStdString();
}

bool shown(QObject *o)
{
    if (auto *item = qobject_cast<QQuickItem *>(o))
        return item->isVisible() && item->window() != nullptr;
    const QVariant visible = o->property("visible");
    return !visible.isValid() || visible.toBool();
}

// Runs JavaScript with `scope` as `this` object, in its own QML context.
QVariant js(QObject *scope, const QString &code)
{
    QQmlContext *context = qmlContext(scope);
    if (context == nullptr)
        throw Stop("no QML context for " + str(scope->objectName()));
    QQmlExpression expression(context, scope, code);
    const QVariant value = expression.evaluate();
    if (expression.hasError())
        throw Stop(fmt::format("{}: {}", str(code), str(expression.error().toString())));
    return value;
}

// `text` as a JavaScript string literal.
QString js_string(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

// What a message box the program shows says, when one is shown.
QString shown_message_box()
{
    return test::shown_message(test::main_window());
}

void send_key(QQuickWindow *window, int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(window, &release);
}

} // namespace

Desk::Desk(std::string journey, int &shots)
    : journey_(std::move(journey))
    , shots_(shots)
{
}

QQuickWindow *Desk::window() const
{
    if (QQuickWindow *w = test::main_window())
        return w;
    throw Stop("the main window is not there");
}

UiGlobals &Desk::globals() const
{
    if (!UiGlobals::exists())
        throw Stop("the program has no UI globals");
    return UiGlobals::instance();
}

void Desk::wait(const std::string &what, const std::function<bool()> &done, std::chrono::milliseconds bound)
{
    QElapsedTimer clock;
    clock.start();
    // Wakes the loop now and then, so state outside Qt (tlg.db, the recorder) is looked at again.
    QTimer wake;
    wake.start(10);
    while (!done()) {
        if (const QString box = shown_message_box(); !box.isEmpty())
            throw Stop(fmt::format("while waiting for {}: the program shows a message: {}", what, str(box)));
        if (clock.elapsed() > bound.count())
            throw Stop(fmt::format("{} did not happen within {} s", what, bound.count() / 1000.0));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Closed popups are destroyed later; let that happen as in the main loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QObject *Desk::find(const QString &name, QObject *within) const
{
    std::deque<QObject *> queue;
    if (within) {
        queue.push_back(within);
    } else {
        QQuickWindow *w = window();
        queue.push_back(w->contentItem());
        for (QObject *c : w->children())
            queue.push_back(c);
    }
    std::set<QObject *> seen;
    while (!queue.empty()) {
        QObject *o = queue.front();
        queue.pop_front();
        if (!o || !seen.insert(o).second)
            continue;
        if (o != within && o->objectName() == name && shown(o))
            return o;
        // Hidden parts are skipped whole: a closed popup or a page not shown holds nothing to use.
        if (auto *item = qobject_cast<QQuickItem *>(o); item && !item->isVisible())
            continue;
        if (o != within && !qobject_cast<QQuickItem *>(o) && !shown(o))
            continue;
        for (QObject *c : o->children())
            queue.push_back(c);
        if (auto *item = qobject_cast<QQuickItem *>(o))
            for (QQuickItem *c : item->childItems())
                queue.push_back(c);
        if (const QVariant content = o->property("contentItem"); content.isValid())
            if (auto *c = content.value<QQuickItem *>())
                queue.push_back(c);
    }
    return nullptr;
}

QQuickItem *Desk::item(const QString &name, QObject *within)
{
    const QPointer<QObject> outer(within);
    QQuickItem *found = nullptr;
    wait(fmt::format("\"{}\" to be shown", str(name)), [&] {
        if (within && !outer)
            throw Stop(fmt::format("what held \"{}\" went away", str(name)));
        found = qobject_cast<QQuickItem *>(find(name, outer));
        return found != nullptr;
    });
    return found;
}

QQuickItem *Desk::item_in(const QString &outer, const QString &name)
{
    QQuickItem *found = nullptr;
    wait(fmt::format("\"{}\" in \"{}\" to be shown", str(name), str(outer)), [&] {
        QObject *o = find(outer);
        found = o ? qobject_cast<QQuickItem *>(find(name, o)) : nullptr;
        return found != nullptr;
    });
    return found;
}

QObject *Desk::popup(const QString &name)
{
    QObject *found = nullptr;
    wait("the popup \"" + str(name) + "\" to open", [&] {
        found = find(name);
        return found != nullptr && found->property("opened").toBool();
    });
    return found;
}

void Desk::wait_closed(const QString &popup_name)
{
    wait("the popup \"" + str(popup_name) + "\" to close", [&] { return find(popup_name) == nullptr; });
}

void Desk::click(QQuickItem *item)
{
    const QPointer<QQuickItem> p(item);
    click_at([p] { return p.data(); }, str(item->objectName()));
}

void Desk::click(const QString &name, QObject *within)
{
    const QPointer<QObject> outer(within);
    click_at(
        [=, this] {
            if (within && !outer)
                return static_cast<QQuickItem *>(nullptr);
            return qobject_cast<QQuickItem *>(find(name, outer));
        },
        str(name));
}

void Desk::click_in(const QString &outer, const QString &name)
{
    click_at(
        [=, this] {
            QObject *o = find(outer);
            return o ? qobject_cast<QQuickItem *>(find(name, o)) : nullptr;
        },
        str(name));
}

void Desk::click_at(const std::function<QQuickItem *()> &locate, const std::string &name)
{
    const auto usable = [&] {
        QQuickItem *item = locate();
        return item && item->isVisible() && item->isEnabled() ? item : nullptr;
    };
    wait("\"" + name + "\" to be shown and enabled", [&] { return usable() != nullptr; });
    // Layouts place items when the window is about to draw: aim at where the
    // item is drawn, not where it stood before the last change. Items may be
    // made again meanwhile (a list refilled), so it is looked up once more.
    next_frame();
    QQuickItem *item = usable();
    if (!item)
        throw Stop("\"" + name + "\" went away before it could be clicked");
    QQuickWindow *w = window();
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    if (!QRectF(0, 0, w->width(), w->height()).contains(centre))
        throw Stop(fmt::format("\"{}\" lies outside the window at {},{}", name, centre.x(), centre.y()));
    // Straight to the window, with time stamps a hand would give: QTest's own
    // give press and release one stamp, and the table's tap handler takes no
    // tap from that. Clicks lie more than a double-click time apart.
    static quint64 stamp = 1000000;
    const QPointF global = w->mapToGlobal(centre);
    // The pointer comes to the item first, as a hand moves it there.
    QMouseEvent move(QEvent::MouseMove, centre, centre, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    move.setTimestamp(stamp += 500);
    QCoreApplication::sendEvent(w, &move);
    QMouseEvent press(QEvent::MouseButtonPress, centre, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    press.setTimestamp(stamp += 500);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(
        QEvent::MouseButtonRelease, centre, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    release.setTimestamp(stamp += 50);
    QCoreApplication::sendEvent(w, &release);
    QCoreApplication::processEvents();
}

void Desk::type(QQuickItem *field, const QString &text)
{
    const QPointer<QQuickItem> p(field);
    const std::string name = str(field->objectName());
    click(field);
    wait("\"" + name + "\" to take the keyboard", [&] {
        if (!p)
            throw Stop("\"" + name + "\" went away while typing");
        return p->hasActiveFocus();
    });
    QQuickWindow *w = window();
    send_key(w, Qt::Key_A, Qt::ControlModifier, QString());
    send_key(w, Qt::Key_Delete, Qt::NoModifier, QString());
    for (const QChar c : text)
        send_key(w, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::processEvents();
}

void Desk::choose(QQuickItem *combo, const QString &text)
{
    const QPointer<QQuickItem> box(combo);
    const std::string name = str(combo->objectName());
    const int index = js(combo, QStringLiteral("find(%1)").arg(js_string(text))).toInt();
    if (index < 0)
        throw Stop(fmt::format("\"{}\" offers no \"{}\"", name, str(text)));
    click(combo);
    const QPointer<QObject> list_popup(box ? box->property("popup").value<QObject *>() : nullptr);
    wait("the list of \"" + name + "\" to open", [&] { return list_popup && list_popup->property("opened").toBool(); });
    // The list lays its entries out again while it opens: the entry is looked up when it is clicked.
    click_at(
        [&]() -> QQuickItem * {
            if (!list_popup)
                return nullptr;
            auto *list = list_popup->property("contentItem").value<QQuickItem *>();
            if (!list)
                return nullptr;
            js(list, QStringLiteral("positionViewAtIndex(%1, ListView.Contain)").arg(index));
            return js(list, QStringLiteral("itemAtIndex(%1)").arg(index)).value<QQuickItem *>();
        },
        fmt::format("entry \"{}\" of \"{}\"", str(text), name));
    wait("the list of \"" + name + "\" to close",
        [&] { return !list_popup || !list_popup->property("visible").toBool(); });
    if (!box)
        throw Stop("\"" + name + "\" went away");
    if (box->property("currentText").toString() != text)
        throw Stop(fmt::format("\"{}\" shows \"{}\" after choosing \"{}\"", name,
            str(box->property("currentText").toString()), str(text)));
}

void Desk::go_to(const QString &nav_name, const QString &page_name)
{
    click(nav_name);
    item(page_name);
}

void Desk::next_frame()
{
    QQuickWindow *w = window();
    QSignalSpy frames(w, &QQuickWindow::frameSwapped);
    w->update();
    wait("the window to draw a frame", [&] { return frames.count() > 0; });
}

int Desk::click_row(QQuickItem *table, const std::function<bool(const QStringList &)> &match)
{
    const QPointer<QQuickItem> shown_table(table);
    const QPointer<QQuickItem> view(item(QStringLiteral("table_view"), table));
    const std::string name = str(table->objectName());
    // Rows chosen while snapshots are still landing are cleared by the next one.
    settle();
    // A snapshot replaces the rows under the pointer, and the table then
    // shows no row chosen; a user clicks again, and so does this.
    for (int attempt = 0; attempt < 10; ++attempt) {
        int row = -1;
        // The row is looked for again each time: the rows may have been replaced.
        const auto locate = [&]() -> QQuickItem * {
            if (!shown_table || !view)
                throw Stop("\"" + name + "\" went away");
            const auto shown = rows(shown_table);
            row = -1;
            for (int r = 0; r < shown.size() && row < 0; ++r)
                if (match(shown[r]))
                    row = r;
            if (row < 0)
                return nullptr;
            js(view, QStringLiteral("positionViewAtRow(%1, TableView.Contain)").arg(row));
            return js(view, QStringLiteral("cell_item(0, %1)").arg(row)).value<QQuickItem *>();
        };
        auto *model = shown_table->property("model").value<QObject *>();
        QSignalSpy reset(model, SIGNAL(modelReset()));
        // The events table has its rows replaced in the same model.
        const bool replaceable = model && model->metaObject()->indexOfSignal("rows_replaced()") >= 0;
        const auto replaced = replaceable ? std::make_unique<QSignalSpy>(model, SIGNAL(rows_replaced())) : nullptr;
        click_at(locate, "the row of \"" + name + "\"");
        if (!shown_table)
            throw Stop("\"" + name + "\" went away");
        if (shown_table->property("current_row").toInt() == row)
            return row;
        if (shown_table->property("model").value<QObject *>() == model && reset.count() == 0
            && !(replaced && replaced->count() > 0))
            throw Stop("a click on row " + std::to_string(row) + " of \"" + name + "\" did not choose it");
    }
    throw Stop("the rows of \"" + name + "\" kept being replaced");
}

void Desk::settle()
{
    // The worker answers in order, so a small question asked now (a worker's
    // cards, which changes nothing) comes back after all that came before; the
    // loop head then reads the register and posts one more snapshot, the last
    // one due. Snapshots that land before the answer are of earlier commands.
    EventsData *events = globals().events_data();
    // Every snapshot gives the events table its rows again.
    QSignalSpy snapshots(events, &EventsData::events_changed);
    qsizetype before_answer = -1;
    const QObject watching;
    QObject::connect(events->worker_tokens(), &QAbstractItemModel::modelReset, &watching, [&] {
        if (before_answer < 0)
            before_answer = snapshots.count();
    });
    events->load_worker_tokens(QString());
    wait("the database worker to answer and post its snapshot",
        [&] { return before_answer >= 0 && snapshots.count() > before_answer; });
}

void Desk::scroll_to_row(QQuickItem *table, const std::function<bool(const QStringList &)> &match)
{
    settle();
    const auto shown = rows(table);
    for (int r = 0; r < shown.size(); ++r)
        if (match(shown[r])) {
            js(item(QStringLiteral("table_view"), table),
                QStringLiteral("positionViewAtRow(%1, TableView.Contain)").arg(r));
            next_frame();
            return;
        }
    throw Stop("\"" + str(table->objectName()) + "\" shows no such row");
}

QList<QStringList> Desk::table_rows(QQuickItem *table)
{
    settle();
    return rows(table);
}

QList<QStringList> Desk::rows(QQuickItem *table)
{
    QList<QStringList> out;
    auto *model = qobject_cast<QAbstractItemModel *>(table->property("model").value<QObject *>());
    if (model == nullptr)
        return out;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells.append(model->data(model->index(r, c), Qt::DisplayRole).toString());
        out.append(cells);
    }
    return out;
}

std::unique_ptr<QSignalSpy> Desk::watch(QObject *object, const char *property)
{
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(property);
    if (index < 0 || !meta->property(index).hasNotifySignal())
        throw Stop(fmt::format("\"{}\" has no property {} to watch", str(object->objectName()), property));
    return std::make_unique<QSignalSpy>(object, meta->property(index).notifySignal());
}

QString Desk::text_of(QObject *item)
{
    return item ? item->property("text").toString() : QString();
}

QString Desk::text_in(const QString &outer, const QString &name) const
{
    QObject *o = find(outer);
    return o ? text_of(find(name, o)) : QString();
}

void Desk::shot(const QString &step)
{
    ++shots_;
    const QByteArray folder = qgetenv("TLG_JOURNEY_SHOTS");
    if (folder.isEmpty())
        return;
    // Let what the last action changed reach the screen.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QString scheme = globals().theme()->dark() ? QStringLiteral("dark") : QStringLiteral("light");
    const QString file = QDir(QString::fromLocal8Bit(folder))
                             .filePath(QStringLiteral("%1-%2-%3-%4.png")
                                           .arg(QString::fromStdString(journey_))
                                           .arg(shots_, 2, 10, QLatin1Char('0'))
                                           .arg(step, scheme));
    if (!window()->grabWindow().save(file))
        throw Stop("cannot write the screenshot " + str(file));
}

void Desk::close()
{
    window()->close();
}

} // namespace journey
