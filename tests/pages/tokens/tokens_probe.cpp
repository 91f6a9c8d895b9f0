/*
 * Hooks recording callbacks into the UI globals and feeds their tables with test rows. Filtering
 * and sorting are recorded and then passed to the shell, so the visible table follows them.
 * Adding, assigning, unassigning and deleting are only recorded, so the rows stay as they are
 * until a case loads new ones.
 */
#include "tokens_probe.h"

#include "device_link_data.h"
#include "main/handlers.h"
#include "main/table_order.h"
#include "main/ui_ref.h"
#include "table_model.h"
#include "text_list_model.h"
#include "tokens_data.h"
#include "ui_globals.h"
#include "window_data.h"

TokensProbe::TokensProbe(UiGlobals &globals)
    : PageProbe(globals)
{
    TokensData *t = globals.tokens_data();
    DeviceLinkData *link = globals.device_link_data();
    WindowData *window = globals.window_data();
    const shell::Ui ui = shell::ui_of(globals);
    t->on_filter_tokens([this, ui](QString text) {
        add({ QStringLiteral("filter_tokens"), text });
        shell::on_filter_tokens(ui, text);
    });
    t->on_sort_tokens([this, ui](int column, bool ascending) {
        add({ QStringLiteral("sort_tokens"), column, ascending });
        shell::on_sort(ui, shell::Table::tokens, column, ascending);
    });
    t->on_add_token([this](QString token, QString worker) { add({ QStringLiteral("add_token"), token, worker }); });
    // The flag is left unnamed and out of the record, so a case comparing calls sees just the card
    // and the worker.
    t->on_assign_token([this](QString token, QString worker, bool) {
        add({ QStringLiteral("assign_token"), token, worker });
    });
    t->on_unassign_token([this](QString token) { add({ QStringLiteral("unassign_token"), token }); });
    t->on_delete_token([this](QString token) { add({ QStringLiteral("delete_token"), token }); });
    connect(t, &TokensData::token_filter_changed, this, [this, t] {
        add({ QStringLiteral("token_filter"), t->token_filter() });
    });
    link->on_notify_main_window([this, window] {
        add({ QStringLiteral("notify_main_window") });
        window->resume_polling();
    });
    link->on_show_assign_new_token([this, window] {
        add({ QStringLiteral("show_assign_new_token") });
        window->open_assign_new_token_dialog();
    });
}

void TokensProbe::load_rows(const QVariantList &rows)
{
    QList<QStringList> table = table_of(rows);
    TokensData *t = globals_.tokens_data();
    // Filtered before the full table is moved into its model on the next lines; afterwards there
    // would be nothing left to filter.
    QList<QStringList> visible = shell::filtered_rows(table, t->token_filter());
    t->set_tokens(new TableModel(std::move(table)));
    t->set_visible_tokens(new TableModel(std::move(visible)));
}

void TokensProbe::load_names(const QStringList &names)
{
    globals_.tokens_data()->assign_worker_names()->set_items(names);
}

void TokensProbe::set_event_counts(const QVariantMap &counts)
{
    QHash<QString, int> table;
    // A value that is not a number is stored as 0.
    for (auto it = counts.begin(); it != counts.end(); ++it)
        table.insert(it.key(), it.value().toInt());
    globals_.tokens_data()->set_token_event_counts(std::move(table));
}

void TokensProbe::load_generated(int count)
{
    QVariantList rows;
    for (int i = 0; i < count; ++i) {
        // The multiplier shares no factor with 1000000, so numbers do not repeat within a million
        // cards, yet they do not come in sorted order. Card 1 gives 7919, hexadecimal 1EEF, hence
        // "04A1001EEF".
        const QString token = QStringLiteral("04A1%1").arg(i * 7919 % 1000000, 6, 16, QLatin1Char('0')).toUpper();
        // Names repeat after 40 cards, so cards 0 and 40 both belong to "Imię0 Nazwisko0"; cards
        // 2, 5, 8 and so on have no worker.
        rows.append(QStringList { token, i % 3 == 2 ? QString() : QStringLiteral("Imię%1 Nazwisko%1").arg(i % 40) });
    }
    load_rows(rows);
}

QVariantList TokensProbe::visible_rows() const
{
    return rows_of(globals_.tokens_data()->visible_tokens());
}
