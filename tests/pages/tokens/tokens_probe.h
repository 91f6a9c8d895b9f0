#pragma once
// What the tokens page tests see of the logic: every TokensData and
// DeviceLinkData callback is recorded in order; filter and sort run the
// shell's own handlers, and the two popup callbacks do what the shell's do,
// so the table and the window behave as in the program.

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class UiGlobals;

class TokensProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList calls READ calls NOTIFY calls_changed)

public:
    explicit TokensProbe(UiGlobals &globals);

    // Each call as [name, arg...]; token_filter writes appear as ["token_filter", text].
    QVariantList calls() const { return calls_; }
    Q_INVOKABLE void clear();
    Q_INVOKABLE QVariantList calls_named(const QString &name) const;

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
    Q_INVOKABLE void use_dark(bool dark);

signals:
    void calls_changed();

private:
    void add(QVariantList call);
    UiGlobals &globals_;
    QVariantList calls_;
};
