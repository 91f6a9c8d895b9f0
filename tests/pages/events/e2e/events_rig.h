#pragma once
// The events page wired to the real shell and the real database worker on a
// temporary tlg.db: what the page and its dialogs send must come back in the
// table through the worker's snapshot. The cases reach it as "backend".

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <memory>
#include <optional>

#include <SQLiteCpp/Database.h>

#include "connection_watch.h"
#include "shell_rig.h"

class EventsRig : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList notices READ notices NOTIFY notices_changed)

public:
    explicit EventsRig(UiGlobals &globals);

    // The failures shown to the user.
    QStringList notices() const { return notices_; }

    // The recorder `mac` of model `model` is registered, then its events
    // arrive as a download would hand them over: each row [stamp, action,
    // kind, token].
    Q_INVOKABLE void record_download(const QString &mac, int model, const QVariantList &rows);

    // The events table as tlg.db holds it, read on a connection of its own:
    // one text per row, oldest id first, "id|worker|card|occurred_at|type|
    // marker|origin|based_on" (an empty field for NULL).
    Q_INVOKABLE QStringList stored_events() const;
    // Another program stores a reading of card `token` at `at` (as stored,
    // "YYYY-MM-DDTHH:MM:SSZ") with `marker`; false when it could not.
    Q_INVOKABLE bool store_elsewhere(const QString &token, const QString &at, const QString &marker);
    // Another program takes the register's write lock and keeps it until
    // release_write_lock(); false when it could not take it.
    Q_INVOKABLE bool hold_write_lock();
    Q_INVOKABLE void release_write_lock();
    // How many writes the database worker has begun on its own connection:
    // one begun while the lock is held waits in it.
    Q_INVOKABLE int writes_begun() const { return writes_begun_; }

signals:
    void notices_changed();

private:
    void notice(const QString &text);
    QStringList notices_;
    std::unique_ptr<SQLite::Database> lock_holder_;
    std::atomic<int> writes_begun_ { 0 };
    // Goes after the worker has stopped.
    std::optional<test::ConnectionWatch> watch_;
    // Last, so the worker has stopped before the notices go.
    ShellRig shell_;
};
