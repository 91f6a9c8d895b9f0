/*
 * Starts the database and the shell's handlers, then gives the cases a second way into the same
 * file. Seeding, clearing and the stored-data queries open their own short-lived connections,
 * bypassing the worker, so they show what is really on disk. The page does not learn of such
 * direct writes by itself; a refresh asks the worker to read again.
 */
#include "workers_rig.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <cstdio>

#include "db/schema.h"
#include "stored_names.h"

WorkersRig::WorkersRig(UiGlobals &globals)
    : shell_(globals)
{
    // The callback writes to notices_, which is declared before shell_ and so is built before it
    // and destroyed after it.
    shell_.start_database([this](const QString &text) { notices_.append(text); });
    shell_.register_handlers(shell_.services(tlg::Date { 15, 12, 2026 }));
}

void WorkersRig::seed(const QVariantList &workers)
{
    seed_rows(workers, false);
}

void WorkersRig::seed_bytes(const QVariantList &workers)
{
    seed_rows(workers, true);
}

void WorkersRig::seed_rows(const QVariantList &workers, bool bytes)
{
    auto opened = db::open_connection(db_path().toStdString());
    // The schema is applied here too, so the inserts below do not rely on the worker having made
    // the tables.
    if (!opened || !db::create_schema(**opened))
        test::fail_run("cannot seed", db_path());
    SQLite::Database &db = **opened;
    // One transaction for all rows: another connection sees the whole seed or none of it, and an
    // exception on the way rolls everything back.
    SQLite::Transaction tx(db);
    SQLite::Statement worker(
        db, "INSERT INTO workers (first_name, last_name, position, department) VALUES (?1, ?2, ?3, ?4)");
    SQLite::Statement card(db, "INSERT INTO cards (token, worker_id) VALUES (?1, ?2)");
    SQLite::Statement event(db,
        "INSERT INTO events (card_id, worker_id, occurred_at, event_type, event_marker, event_source) "
        "VALUES (?1, ?2, ?3, 'RFID', 'Start', ?4)");
    int moment = 0;
    const auto add_event = [&](std::optional<std::int64_t> card_id, std::optional<std::int64_t> worker_id) {
        char at[32];
        // One minute per event, 60 to a day and 28 days to a month, so every date exists even in
        // February. Event 0 is 2026-01-01T08:00, event 61 is 2026-01-02T08:01 and event 1680 is
        // 2026-02-01T08:00. The count starts again with each seeding and the times repeat after
        // 20160 events.
        std::snprintf(at, sizeof at, "2026-%02d-%02dT08:%02d:00Z", 1 + moment / (28 * 60) % 12, 1 + moment / 60 % 28,
            moment % 60);
        ++moment;
        // Binding without a value stores NULL. Each caller below gives just one of the two ids,
        // and the card's presence also decides the source, USB or APP.
        card_id ? event.bind(1, *card_id) : event.bind(1);
        worker_id ? event.bind(2, *worker_id) : event.bind(2);
        event.bind(3, at);
        event.bind(4, card_id ? "USB" : "APP");
        event.exec();
        // A finished statement must be reset before it can be bound and run again.
        event.reset();
    };
    for (const QVariant &w : workers) {
        const QVariantList f = w.toList();
        // Only the two names are decoded in byte mode: "4A616E" is stored as "Jan". Missing fields
        // become empty text, and missing counts further down become 0.
        for (int i = 0; i < 4; ++i)
            worker.bind(i + 1,
                bytes && i < 2 ? QByteArray::fromHex(f.value(i).toString().toLatin1()).toStdString()
                               : f.value(i).toString().toStdString());
        worker.exec();
        worker.reset();
        // Read before any card is inserted, because every insert on this connection replaces the
        // last row id.
        const std::int64_t worker_id = db.getLastInsertRowid();
        for (int c = 0; c < f.value(4).toInt(); ++c) {
            // The worker's id and the card's index, four hexadecimal digits each, keep the tokens
            // distinct: worker 10's second card is "04000A0001".
            card.bind(1,
                QStringLiteral("04%1%2")
                    .arg(worker_id, 4, 16, QLatin1Char('0'))
                    .arg(c, 4, 16, QLatin1Char('0'))
                    .toUpper()
                    .toStdString());
            card.bind(2, worker_id);
            card.exec();
            card.reset();
            const std::int64_t card_id = db.getLastInsertRowid();
            for (int e = 0; e < f.value(5).toInt(); ++e)
                add_event(card_id, std::nullopt);
        }
        for (int e = 0; e < f.value(6).toInt(); ++e)
            add_event(std::nullopt, worker_id);
    }
    tx.commit();
}

QVariantList WorkersRig::stored() const
{
    SQLite::Database db(db_path().toStdString(), SQLite::OPEN_READONLY);
    // The worker may be holding a lock on the file; wait up to five seconds for it instead of
    // failing at once.
    db.setBusyTimeout(5000);
    QVariantList out;
    for (const char *table : { "workers", "cards", "events" })
        out.append(db.execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt());
    return out;
}

QVariantList WorkersRig::stored_names() const
{
    SQLite::Database db(db_path().toStdString(), SQLite::OPEN_READONLY);
    db.setBusyTimeout(5000);
    SQLite::Statement q(db, "SELECT first_name, last_name FROM workers ORDER BY id");
    QVariantList out;
    while (q.executeStep())
        out.append(QVariant(QStringList {
            QString::fromStdString(q.getColumn(0).getString()), QString::fromStdString(q.getColumn(1).getString()) }));
    return out;
}

QVariantList WorkersRig::stored_bytes() const
{
    SQLite::Database db(db_path().toStdString(), SQLite::OPEN_READONLY);
    db.setBusyTimeout(5000);
    SQLite::Statement q(db, "SELECT first_name, last_name, position, department FROM workers ORDER BY id");
    QVariantList out;
    // Converting to QString first would replace bytes that are not valid UTF-8, so the names are
    // turned into hexadecimal straight from the stored bytes.
    const auto hex_of = [&](int column) {
        return QString::fromLatin1(QByteArray::fromStdString(q.getColumn(column).getString()).toHex().toUpper());
    };
    while (q.executeStep())
        out.append(QVariant(QStringList { hex_of(0), hex_of(1), QString::fromStdString(q.getColumn(2).getString()),
            QString::fromStdString(q.getColumn(3).getString()) }));
    return out;
}

// Reads no database: the names come from the shared test list, in the hexadecimal form that
// seed_bytes takes and stored_bytes returns, so cases can compare them directly.
QVariantList WorkersRig::stored_name_cases() const
{
    QVariantList out;
    const auto hex_of = [](const std::string &bytes) {
        return QString::fromLatin1(QByteArray::fromStdString(bytes).toHex().toUpper());
    };
    for (const test::StoredName &n : test::stored_names())
        out.append(QVariant(QStringList { QString::fromUtf8(n.what), hex_of(n.first), hex_of(n.last) }));
    return out;
}

QString WorkersRig::hex(const QString &text) const
{
    return QString::fromLatin1(text.toUtf8().toHex().toUpper());
}

void WorkersRig::clear()
{
    SQLite::Database db(db_path().toStdString(), SQLite::OPEN_READWRITE);
    db.setBusyTimeout(5000);
    // Events refer to cards and workers, and cards to workers, so the referring rows go first.
    db.exec("DELETE FROM events; DELETE FROM cards; DELETE FROM workers;");
}

// Only sends the command; the new rows arrive later with the worker's snapshot, so a case has to
// wait for them.
void WorkersRig::refresh()
{
    (void)shell_.db_tx().send(db::Refresh {});
}
