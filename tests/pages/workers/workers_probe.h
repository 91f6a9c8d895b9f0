#pragma once
// What the workers page tests see of the logic: every WorkersData callback
// is recorded in order, and filter and sort run the shell's own handlers,
// so the table shows what the program would show.

#include <QObject>
#include <QVariantList>

class UiGlobals;

class WorkersProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList calls READ calls NOTIFY calls_changed)

public:
    explicit WorkersProbe(UiGlobals &globals);

    // Each call as [name, arg...]; worker_filter writes appear as ["worker_filter", text].
    QVariantList calls() const { return calls_; }
    Q_INVOKABLE void clear();
    Q_INVOKABLE int count(const QString &name) const;

    // Puts rows in as a database snapshot would: all workers, then the
    // visible ones filtered by the current worker_filter.
    Q_INVOKABLE void load_rows(const QVariantList &rows);
    // Rows of a generated register: "Imię<i> Nazwisko<i>", ...
    Q_INVOKABLE void load_generated(int count);
    // The cells of visible_workers, row by row.
    Q_INVOKABLE QVariantList visible_rows() const;
    Q_INVOKABLE void use_dark(bool dark);

signals:
    void calls_changed();

private:
    void add(QVariantList call);
    UiGlobals &globals_;
    QVariantList calls_;
};
