// The workers page's scenes for the screenshot tool (common/page_shots.h):
// 30 workers, the page alone and with each of its dialogs (the delete dialog
// also for a worker whose delete takes more), and again after another page
// was shown.

#include <QQuickItem>
#include <QQuickWindow>

#include "main_window.h"
#include "page_shots.h"
#include "table_model.h"
#include "ui_globals.h"
#include "workers_data.h"
#include "workers_probe.h"

shots::Tool shots::page_tool()
{
    // The probe the window holds, for the scenes that type or load rows.
    auto held = std::make_shared<WorkersProbe *>(nullptr);
    shots::Tool tool;
    tool.name = QStringLiteral("workers");
    tool.page = Page::Workers;
    tool.away_page = Page::Events;
    tool.prepare = [held](MainWindow &) {
        auto probe = std::make_unique<WorkersProbe>(UiGlobals::instance());
        *held = probe.get();
        probe->load_generated(30);
        // Row 5 has a namesake, cards and events: its delete says what goes with it.
        const QStringList fifth = UiGlobals::instance().workers_data()->visible_workers()->row_cells(4);
        const QVariantList counts { fifth.value(0), fifth.value(1), fifth.value(2), 2, 3, 117 };
        probe->set_delete_counts(QVariantList { QVariant(counts) });
        return probe;
    };
    tool.enter = [](MainWindow &w) { w.workers_data()->set_selected_worker_index(2); };
    // The container's page, not the one it just let go (gone only later).
    tool.find_page = [](MainWindow &w) -> QQuickItem * {
        QObject *container = w.window()->findChild<QObject *>(QStringLiteral("workers_container"));
        return container ? container->property("item").value<QQuickItem *>() : nullptr;
    };
    tool.scenes = {
        { QStringLiteral("page"), nullptr },
        shots::opening("add", "open_add_dialog"),
        // A blank-only first name and an empty last name, confirmed.
        shots::opening("add_refused", "open_add_dialog",
            [](QObject *dialog) {
                dialog->setProperty("first_name", QStringLiteral("   "));
                shots::confirm(dialog);
            }),
        shots::opening("edit", "open_edit_dialog"),
        shots::opening("delete", "open_delete_dialog"),
        { QStringLiteral("delete_namesakes"),
            [](MainWindow &w, QQuickItem *page) -> QObject * {
                w.workers_data()->set_selected_worker_index(4);
                return shots::call(page, "open_delete_dialog");
            } },
        { QStringLiteral("page_after_switch"), nullptr, true },
        shots::opening("edit_after_switch", "open_edit_dialog", nullptr, true),
        // Names stored with combining marks or in a script that joins its
        // letters, beside precomposed ones; the table has the keyboard.
        { QStringLiteral("names_focused"),
            [](MainWindow &w, QQuickItem *page) -> QObject * {
                const QList<QStringList> rows {
                    { QStringLiteral("Z\u0307aneta Kowalska"), QStringLiteral("Księgowa"), QStringLiteral("Biuro"),
                        QStringLiteral("04A1B2C3D4") },
                    { QStringLiteral("O\u0301lga Nowak"), QStringLiteral("Kierowca"), QStringLiteral("Transport"), {} },
                    { QStringLiteral("Jo\u0301zef Z\u0301dz\u0301bło"), QStringLiteral("Kowal"),
                        QStringLiteral("Produkcja"), {} },
                    { QStringLiteral("محمد عبدالله"), QStringLiteral("Magazynier"), QStringLiteral("Magazyn"), {} },
                    { QStringLiteral("Łukasz Żółć"), QStringLiteral("Magazynier"), QStringLiteral("Magazyn"), {} },
                };
                w.workers_data()->set_workers(new TableModel(rows));
                w.workers_data()->set_visible_workers(new TableModel(rows));
                if (auto *view = page->findChild<QQuickItem *>(QStringLiteral("table_view")))
                    view->forceActiveFocus();
                return nullptr;
            } },
        // "Żaneta" typed with precomposed letters finds the worker whose name
        // is stored as a letter and a combining dot.
        { QStringLiteral("filter_combining"),
            [held](MainWindow &, QQuickItem *page) -> QObject * {
                auto row = [](const char16_t *name, const char16_t *position, const char16_t *department) {
                    return QVariant(QVariantList { QString::fromUtf16(name), QString::fromUtf16(position),
                        QString::fromUtf16(department), QString() });
                };
                (*held)->load_rows({ row(u"Z\u0307aneta O\u0301lszewska", u"Księgowa", u"Biuro"),
                    row(u"Jo\u0301zef Z\u0301dz\u0301bło", u"Kowal", u"Produkcja"),
                    row(u"Zenon Kowal", u"Kierowca", u"Transport"), row(u"Łukasz Żółć", u"Magazynier", u"Magazyn") });
                if (auto *field = page->findChild<QQuickItem *>(QStringLiteral("filter_field"))) {
                    // Typed afresh in each look.
                    field->setProperty("text", QString());
                    field->forceActiveFocus();
                    (*held)->type_text(field, QStringLiteral("Żaneta"));
                }
                return nullptr;
            } },
    };
    return tool;
}
