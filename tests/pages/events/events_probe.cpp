/*
 * Stands in for the program behind the events page, with no database. Each handler first records
 * its call, then either stops there or runs shell code on the UI globals. The load functions
 * replace stored_ and pass it to the shell through snapshot(), which fills the table that rows()
 * and column() read back. Commands from a page change wait in a channel until take_refreshes()
 * empties it, and token requests stay open until a test answers them.
 */
#include "events_probe.h"

#include <QDate>

#include "events_data.h"
#include "main/date_presets.h"
#include "main/db_results.h"
#include "main/handlers.h"
#include "main/table_order.h"
#include "main/table_rows.h"
#include "main/ui_ref.h"
#include "table_model.h"
#include "text_list_model.h"
#include "ui_globals.h"
#include "window_data.h"

EventsProbe::EventsProbe(UiGlobals &globals)
    : PageProbe(globals)
{
    EventsData *e = globals.events_data();
    const shell::Ui ui = shell::ui_of(globals);
    auto set_period = [e](const shell::Period &p) {
        e->set_filter_date_from(DateValue::from(p.first));
        e->set_filter_date_to(DateValue::from(p.second));
    };
    // Adding, editing and deleting are only recorded: stored_ does not change, so a test that
    // wants to see the result loads a new set.
    e->on_add_event([this](QString worker, QString token, QString kind, QString stamp) {
        add({ QStringLiteral("add_event"), worker, token, kind, stamp });
    });
    e->on_edit_event([this](QString worker, QString token, QString id, QString kind, QString origin, QString stamp,
                         QString new_kind) {
        add({ QStringLiteral("edit_event"), worker, token, id, kind, origin, stamp, new_kind });
    });
    e->on_delete_event([this](QString worker, QString token, QString id, QString kind) {
        add({ QStringLiteral("delete_event"), worker, token, id, kind });
    });
    e->on_prepare_edit_event([this, ui] {
        add({ QStringLiteral("prepare_edit_event") });
        shell::on_prepare_edit_event(ui);
    });
    // Resets the period and the worker but not the event kind, and takes no snapshot itself.
    e->on_reset_filters([this, e, set_period] {
        add({ QStringLiteral("reset_filters") });
        set_period(shell::whole_range());
        e->set_filter_worker_name(QString::fromLatin1(shell::all_workers));
    });
    // today_ is read when the preset is chosen, so a set_today() made after construction counts.
    e->on_select_current_month([this, set_period] {
        add({ QStringLiteral("select_current_month") });
        set_period(shell::current_month(today_));
    });
    e->on_select_previous_month([this, set_period] {
        add({ QStringLiteral("select_previous_month") });
        set_period(shell::previous_month(today_));
    });
    e->on_sort_events([this, ui](int column, bool ascending) {
        add({ QStringLiteral("sort_events"), column, ascending });
        shell::on_sort(ui, shell::Table::events, column, ascending);
    });
    e->on_refresh_events([this] {
        add({ QStringLiteral("refresh_events") });
        snapshot();
    });
    // Only takes the next request number. The answer comes separately, so a test can send it late
    // or for an older request.
    e->on_load_worker_tokens([this, e](QString worker) {
        add({ QStringLiteral("load_worker_tokens"), worker });
        e->worker_token_requests().next();
    });

    // The probe keeps both ends, so commands queue up here with no worker to run them. The sender
    // must exist before the page handler below, which dereferences db_tx_.
    auto [tx, rx] = tlg::channel<db::DbCommand>();
    db_tx_ = std::make_unique<tlg::Sender<db::DbCommand>>(std::move(tx));
    db_rx_ = std::make_unique<tlg::Receiver<db::DbCommand>>(std::move(rx));
    globals.window_data()->on_page_changed([this, ui](Page::Value page) {
        add({ QStringLiteral("page_changed"), static_cast<int>(page) });
        shell::on_page_changed(
            ui, page, [this] { return today_; }, *db_tx_);
    });
}

int EventsProbe::take_refreshes()
{
    int n = 0;
    // Empties the whole queue: commands other than Refresh are dropped uncounted, and a second
    // call straight after returns 0.
    while (auto command = db_rx_->try_recv())
        n += std::holds_alternative<db::Refresh>(*command) ? 1 : 0;
    return n;
}

void EventsProbe::load_events(const QVariantList &events, const QStringList &names)
{
    db::Snapshot s;
    for (const QString &n : names)
        s.names.push_back(n.toStdString());
    qint64 next_id = 1;
    for (const QVariant &v : events) {
        const QVariantMap m = v.toMap();
        db::EventRecord r;
        // An event without an id gets the previous id plus one. Three events with no id, id 10 and
        // no id become 1, 10 and 11; duplicates are not checked.
        r.id = m.contains(QStringLiteral("id")) ? m.value(QStringLiteral("id")).toLongLong() : next_id;
        next_id = r.id + 1;
        r.worker_name = m.value(QStringLiteral("worker")).toString().toStdString();
        r.token = m.value(QStringLiteral("token")).toString().toStdString();
        r.occurred_at = m.value(QStringLiteral("at")).toString().toStdString();
        r.event_type = m.value(QStringLiteral("type"), QStringLiteral("RFID")).toString().toStdString();
        r.event_marker = m.value(QStringLiteral("marker"), QStringLiteral("Start")).toString().toStdString();
        r.event_source = m.value(QStringLiteral("source"), QStringLiteral("USB")).toString().toStdString();
        r.model_number = m.value(QStringLiteral("model"), 720).toInt();
        s.events.push_back(std::move(r));
    }
    stored_ = std::move(s);
    snapshot();
}

void EventsProbe::load_generated(int count)
{
    static const char *markers[] = { "Start", "Break", "Stop", "Remote" };
    db::Snapshot s;
    for (int w = 0; w < 10; ++w)
        s.names.push_back(QStringLiteral("Imię%1 Nazwisko%1").arg(w + 1).toStdString());
    // Counts down so that the highest id comes first in the snapshot.
    for (int i = count - 1; i >= 0; --i) {
        db::EventRecord r;
        r.id = i + 1;
        // Spreads the events evenly over 730 days whatever the count. With 200 events, i = 0 falls
        // on 1 January 2024 and i = 199 on day 199 * 730 / 200 = 726, which is 27 December 2025.
        // The product is an int, so count has to stay below about 2.9 million.
        const QDate date = QDate(2024, 1, 1).addDays(i * 730 / std::max(count, 1));
        r.occurred_at = QStringLiteral("%1T%2:%3:00Z")
                            .arg(date.toString(Qt::ISODate))
                            .arg(6 + i % 12, 2, 10, QLatin1Char('0'))
                            .arg(i % 60, 2, 10, QLatin1Char('0'))
                            .toStdString();
        // The different strides mix the rare kinds with ordinary readings. Of 200 events, 5 are
        // PowerON, 9 DELETED and 11 APP; i = 0 is both PowerON and DELETED, since DELETED is
        // tested before APP.
        r.event_type = i % 41 == 0 ? "PowerON" : "RFID";
        r.event_marker = markers[i % 4];
        r.event_source = i % 23 == 0 ? "DELETED" : i % 17 == 0 ? "APP" : "USB";
        // Name and token both follow i % 10, so each worker keeps one token: Imię1 Nazwisko1 has
        // 04A1B2C300.
        r.worker_name = s.names[static_cast<std::size_t>(i % 10)];
        r.token = QStringLiteral("04A1B2C3%1").arg(i % 10, 2, 10, QLatin1Char('0')).toStdString();
        r.model_number = r.event_source == "APP" ? -1 : i % 3 == 0 ? 710 : 720;
        s.events.push_back(std::move(r));
    }
    stored_ = std::move(s);
    snapshot();
}

void EventsProbe::snapshot()
{
    // stored_ is kept, not moved away, so the same events can be applied again after a filter
    // changes.
    shell::apply_snapshot(shell::ui_of(globals_), stored_);
}

QVariantList EventsProbe::rows() const
{
    return rows_of(globals_.events_data()->events());
}

QStringList EventsProbe::column(int column) const
{
    QStringList out;
    for (const QStringList &row : globals_.events_data()->events()->rows())
        out.append(row.value(column));
    return out;
}

void EventsProbe::set_worker_tokens(const QStringList &tokens)
{
    answer_worker_tokens(newest_token_request(), tokens);
}

int EventsProbe::newest_token_request() const
{
    return static_cast<int>(globals_.events_data()->worker_token_requests().newest());
}

void EventsProbe::answer_worker_tokens(int request, const QStringList &tokens)
{
    std::vector<std::string> items;
    for (const QString &t : tokens)
        items.push_back(t.toStdString());
    // The request number goes along with the tokens so the shell can tell which request they
    // answer; QML passes it as an int and it is widened here.
    shell::apply_worker_tokens(shell::ui_of(globals_), items, static_cast<std::uint64_t>(request));
}

void EventsProbe::set_today(int day, int month, int year)
{
    // Changes only what later presets and page changes read; a period already set in the filters
    // stays.
    today_ = tlg::Date { day, month, year };
}
