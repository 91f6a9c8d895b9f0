#pragma once
// What the workers page tests see of the logic: every WorkersData callback
// is recorded in order, and filter and sort run the shell's own handlers,
// so the table shows what the program would show.

#include <QVariantList>

#include "page_probe.h"

class WorkersProbe : public PageProbe {
    Q_OBJECT

public:
    explicit WorkersProbe(UiGlobals &globals);

    // Calls are recorded as [name, arg...]; worker_filter writes appear as ["worker_filter", text].

    // Puts rows in as a database snapshot would: all workers, then the
    // visible ones filtered by the current worker_filter.
    Q_INVOKABLE void load_rows(const QVariantList &rows);
    // What deleting each row takes, as a snapshot counts it: one
    // [name, position, department, workers, cards, events] per row.
    Q_INVOKABLE void set_delete_counts(const QVariantList &rows);
    // Rows of a generated register: "Imię<i> Nazwisko<i>", ...
    Q_INVOKABLE void load_generated(int count);
    // The cells of visible_workers, row by row.
    Q_INVOKABLE QVariantList visible_rows() const;
};
