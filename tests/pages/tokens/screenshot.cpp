// The tokens page's scenes for the screenshot tool (common/page_shots.h):
// 30 cards, the page alone, with each of its dialogs (the assign dialog also
// with a worker reached by a typed letter) and with the two new-card popups;
// the page is built again after each change of look, as a page switch does.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include "main_window.h"
#include "page_shots.h"
#include "tokens_data.h"
#include "tokens_probe.h"
#include "ui_globals.h"
#include "window_data.h"

namespace {

// A popup of the window's own, shown in its slot.
shots::Scene popup(const char *name, const char *slot, void (*show)(WindowData *))
{
    return { QString::fromLatin1(name),
        [slot, show](MainWindow &w, QQuickItem *) {
            show(w.window_data());
            return w.window()->property(slot).value<QObject *>();
        },
        true };
}

// The item named `name` among the items under `item`.
QQuickItem *item_named(QQuickItem *item, const QString &name)
{
    if (!item || item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = item_named(child, name))
            return found;
    }
    return nullptr;
}

// "Ż" typed into the dialog's worker picker, as a Polish keyboard gives it.
void type_into_picker(QObject *dialog)
{
    QQuickItem *picker
        = item_named(dialog->property("contentItem").value<QQuickItem *>(), QStringLiteral("worker_picker"));
    if (!picker)
        return;
    // To the picker itself: a window without a window manager may hold no keyboard.
    picker->forceActiveFocus();
    for (const QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease }) {
        QKeyEvent key(type, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u017B"));
        QCoreApplication::sendEvent(picker, &key);
    }
}

} // namespace

shots::Tool shots::page_tool()
{
    shots::Tool tool;
    tool.name = QStringLiteral("tokens");
    tool.page = Page::Tokens;
    tool.away_ms = 100;
    tool.prepare = [](MainWindow &) {
        auto probe = std::make_unique<TokensProbe>(UiGlobals::instance());
        probe->load_generated(30);
        // The last name stored as "Z" and a combining dot.
        probe->load_names({ QStringLiteral("Jan Kowalski"), QStringLiteral("Anna Nowak"), QStringLiteral("Łukasz Żak"),
            QStringLiteral("Z\u0307aneta Kowalska") });
        return probe;
    };
    // The third card has no worker, so the assign button opens its dialog.
    tool.enter = [](MainWindow &w) { w.tokens_data()->set_selected_token_index(2); };
    tool.scenes = {
        { QStringLiteral("page"), nullptr, true },
        shots::opening("add", "open_add_dialog", nullptr, true),
        shots::opening("add_refused", "open_add_dialog", shots::confirm, true),
        shots::opening("assign", "assign_or_unassign", nullptr, true),
        shots::opening("assign_refused", "assign_or_unassign", shots::confirm, true),
        shots::opening("assign_typed", "assign_or_unassign", type_into_picker, true),
        shots::opening("delete", "open_delete_dialog", nullptr, true),
        popup("new_card", "new_token_slot", [](WindowData *d) { d->show_new_token(QStringLiteral("04A1B2C30D")); }),
        popup("assign_new_card", "assign_new_token_slot", [](WindowData *d) { d->open_assign_new_token_dialog(); }),
    };
    return tool;
}
