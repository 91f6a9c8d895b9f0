#pragma once
// What the tokens page tests see of the logic: every TokensData and
// DeviceLinkData callback is recorded in order; filter and sort run the
// shell's own handlers, and the two popup callbacks do what the shell's do,
// so the table and the window behave as in the program.

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "page_probe.h"

class TokensProbe : public PageProbe {
    Q_OBJECT

public:
    explicit TokensProbe(UiGlobals &globals);

    // Calls are recorded as [name, arg...]; token_filter writes appear as ["token_filter", text].

    // Puts rows in as a database snapshot would: all cards, then the
    // visible ones filtered by the current token_filter.
    Q_INVOKABLE void load_rows(const QVariantList &rows);
    // The workers offered in the pickers, as a snapshot replaces them.
    Q_INVOKABLE void load_names(const QStringList &names);
    // The cards' event counts a snapshot would bring: token -> count.
    Q_INVOKABLE void set_event_counts(const QVariantMap &counts);
    // A register of `count` cards, every third without a worker.
    Q_INVOKABLE void load_generated(int count);
    // The cells of visible_tokens, row by row.
    Q_INVOKABLE QVariantList visible_rows() const;
};
