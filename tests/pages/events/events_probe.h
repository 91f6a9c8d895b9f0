#pragma once
// What the events page tests see of the logic: every EventsData callback is
// recorded in order with its arguments. The period presets, the edit form,
// the sort and the refresh run the shell's own code on a stored set of
// events, so the table shows what the program would show.

#include <QVariantList>
#include <memory>

#include "common/channel.h"
#include "common/time_text.h"
#include "db/db_command.h"
#include "db/records.h"

#include "page_probe.h"

class EventsProbe : public PageProbe {
    Q_OBJECT

public:
    explicit EventsProbe(UiGlobals &globals);

    // The stored events, each as { worker, token, at, type, marker, source,
    // model, id } (at: "YYYY-MM-DDTHH:MM:SSZ"; token "" for none, model -1
    // for none), and the workers' names; then a snapshot, as the database
    // worker would post one.
    Q_INVOKABLE void load_events(const QVariantList &events, const QStringList &names);
    // `count` events over two years from 2024, for ten workers.
    Q_INVOKABLE void load_generated(int count);
    // A snapshot of the stored events under the filters as they are now.
    Q_INVOKABLE void snapshot();
    // The cells of EventsData.events, row by row.
    Q_INVOKABLE QVariantList rows() const;
    // The column of EventsData.events, top to bottom.
    Q_INVOKABLE QStringList column(int column) const;
    // The answer to the newest load_worker_tokens.
    Q_INVOKABLE void set_worker_tokens(const QStringList &tokens);
    // load_worker_tokens numbers its requests as the shell's handler does:
    // the number of the newest, and the answer to request `request`.
    Q_INVOKABLE int newest_token_request() const;
    Q_INVOKABLE void answer_worker_tokens(int request, const QStringList &tokens);
    // The day the period presets and the page selection take as today (UTC).
    Q_INVOKABLE void set_today(int day, int month, int year);
    // Refresh commands the shell's page selection sent since the last call.
    Q_INVOKABLE int take_refreshes();

private:
    db::Snapshot stored_;
    tlg::Date today_ { 15, 1, 2025 };
    // What the shell's page-selection handler sends to the database worker.
    std::unique_ptr<tlg::Sender<db::DbCommand>> db_tx_;
    std::unique_ptr<tlg::Receiver<db::DbCommand>> db_rx_;
};
