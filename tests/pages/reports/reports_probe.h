#pragma once
// What the reports page tests see of the logic: every ReportsData callback
// and every write of the worker, period and device type is recorded in
// order; the presets, the sort and the worker list run the shell's own code
// (with a fixed today), so the page shows what the program would show.

#include <QFont>
#include <QPointer>
#include <QVariantList>

#include <memory>
#include <optional>

#include "common/channel.h"
#include "db/db_command.h"
#include "page_probe.h"

class ReportsProbe : public PageProbe {
    Q_OBJECT

public:
    explicit ReportsProbe(UiGlobals &globals);

    // Calls are recorded as [name, arg...]; member writes as ["report_worker_name", text],
    // ["report_date_from", [d, m, y]], ["report_date_to", ...], ["report_device_type", code].

    // The worker list as a database snapshot brings it (ticks kept by name).
    Q_INVOKABLE void load_names(const QStringList &names);
    // Names "Imię<i> Nazwisko<i>", 1-based.
    Q_INVOKABLE void load_generated_names(int count);
    // Preview rows as the logic publishes them.
    Q_INVOKABLE void load_rows(const QVariantList &rows);
    // A preview of `count` entries as the report engine would give them,
    // one a day from 2024-01-01, alternating "Work" and "Break".
    Q_INVOKABLE void load_generated_preview(int count);
    Q_INVOKABLE QVariantList rows() const;
    // The application's font at `pixels` px from here on (pages made later
    // take it); 0 gives back the font it had before.
    Q_INVOKABLE void use_font_pixels(int pixels);
    Q_INVOKABLE QVariantList ticks() const;
    // The handler of the page switch, as the shell registers it.
    Q_INVOKABLE void use_page_handler();
    // refresh_report runs the shell's own handler, still recorded: a pick
    // asks for its choice's preview (rows of another choice emptied, M49),
    // and load_generated_preview answers the newest request.
    Q_INVOKABLE void use_preview_handler();
    // Whether `popup` was still open while the last joint-report callback ran.
    Q_INVOKABLE void watch(QObject *popup) { watched_ = popup; }
    Q_INVOKABLE bool watched_was_open() const { return watched_was_open_; }

private:
    std::optional<QFont> font_before_;
    // Where the shell's handlers send the preview requests; nobody answers them.
    std::unique_ptr<tlg::Sender<db::DbCommand>> db_tx_;
    std::unique_ptr<tlg::Receiver<db::DbCommand>> db_rx_;
    QPointer<QObject> watched_;
    bool watched_was_open_ = false;
};
