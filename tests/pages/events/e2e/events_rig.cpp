/*
 * Drives the events page against a running database worker and also plays a second program working
 * on the same SQLite file. Recorder data goes in as commands through the shell's sender, while
 * reading back, storing a reading and holding the write lock each use a separate connection. A
 * statement watch, set before the database starts, keeps the count behind writes_begun().
 */
#include "events_rig.h"

#include <SQLiteCpp/Statement.h>

#include <string_view>

#include "db/db_command.h"

EventsRig::EventsRig(UiGlobals &globals)
    : shell_(globals)
{
    const shell::ErrorNotice notice = [this](const QString &text) { this->notice(text); };
    watch_.emplace(shell_.db_path().toStdString(), [this](sqlite3 *, sqlite3_stmt *statement) {
        const std::string_view sql = sqlite3_sql(statement);
        // Counts statements, not transactions: BEGIN IMMEDIATE followed by one INSERT adds two. A
        // plain BEGIN is read-only to SQLite and is left out; the forms that take the write lock
        // at once are matched by their exact opening text.
        if (!sqlite3_stmt_readonly(statement) || sql.starts_with("BEGIN IMMEDIATE")
            || sql.starts_with("BEGIN EXCLUSIVE"))
            ++writes_begun_;
    });
    shell_.start_database(notice);
    // Today is 15 January 2025 (UTC) for the period presets and the page selection.
    shell_.register_handlers(shell_.services(tlg::Date { 15, 1, 2025 }, notice));
}

void EventsRig::record_download(const QString &mac, int model, const QVariantList &rows)
{
    (void)shell_.db_tx().send(db::AddDevice { mac.toStdString(), model });
    std::vector<tlg::DeviceEventRow> events;
    for (const QVariant &row : rows) {
        const QStringList cells = row.toStringList();
        // value() gives an empty string for a missing cell, so a short row still becomes an event
        // row.
        events.push_back({ cells.value(0).toStdString(), cells.value(1).toStdString(), cells.value(2).toStdString(),
            cells.value(3).toStdString() });
    }
    (void)shell_.db_tx().send(db::SaveDeviceEvents { model, std::move(events), mac.toStdString() });
}

void EventsRig::notice(const QString &text)
{
    notices_.append(text);
    emit notices_changed();
}

QStringList EventsRig::stored_events() const
{
    SQLite::Database db(shell_.db_path().toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db,
        "SELECT id, worker_id, card_id, occurred_at, event_type, event_marker, event_source, based_on_event_id "
        "FROM events ORDER BY id");
    QStringList rows;
    while (q.executeStep()) {
        QStringList fields;
        for (int c = 0; c < q.getColumnCount(); ++c)
            fields.append(QString::fromStdString(q.getColumn(c).getString()));
        rows.append(fields.join(QLatin1Char('|')));
    }
    return rows;
}

bool EventsRig::store_elsewhere(const QString &token, const QString &at, const QString &marker)
{
    try {
        SQLite::Database other(shell_.db_path().toStdString(), SQLite::OPEN_READWRITE);
        other.setBusyTimeout(10000);
        // A token with no card selects nothing, so exec() returns 0 and the caller gets false.
        SQLite::Statement add(other,
            "INSERT INTO events (card_id, worker_id, device_id, occurred_at, event_type, event_marker, event_source) "
            "SELECT id, worker_id, (SELECT MIN(id) FROM devices), ?2, 'RFID', ?3, 'USB' FROM cards WHERE token = ?1");
        add.bind(1, token.toStdString());
        add.bind(2, at.toStdString());
        add.bind(3, marker.toStdString());
        return add.exec() == 1;
    } catch (const std::exception &) {
        return false;
    }
}

bool EventsRig::hold_write_lock()
{
    try {
        auto other = std::make_unique<SQLite::Database>(shell_.db_path().toStdString(), SQLite::OPEN_READWRITE);
        // Takes the write lock now instead of at the first write. It throws if another connection
        // has the lock, this rig's earlier one included, and lock_holder_ then stays as it was.
        other->exec("BEGIN IMMEDIATE");
        lock_holder_ = std::move(other);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void EventsRig::release_write_lock()
{
    if (!lock_holder_)
        return;
    lock_holder_->exec("ROLLBACK");
    lock_holder_.reset();
}
