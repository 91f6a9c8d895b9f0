#include "workers_rig.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <cstdio>

#include "db/schema.h"

WorkersRig::WorkersRig(UiGlobals &globals)
    : shell_(globals)
{
    shell_.start_database([this](const QString &text) { notices_.append(text); });
    shell_.register_handlers(shell_.services(tlg::Date { 15, 12, 2026 }));
}

void WorkersRig::seed(const QVariantList &workers)
{
    auto opened = db::open_connection(db_path().toStdString());
    if (!opened || !db::create_schema(**opened))
        test::fail_run("cannot seed", db_path());
    SQLite::Database &db = **opened;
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
        std::snprintf(at, sizeof at, "2026-%02d-%02dT08:%02d:00Z", 1 + moment / (28 * 60) % 12, 1 + moment / 60 % 28,
            moment % 60);
        ++moment;
        card_id ? event.bind(1, *card_id) : event.bind(1);
        worker_id ? event.bind(2, *worker_id) : event.bind(2);
        event.bind(3, at);
        event.bind(4, card_id ? "USB" : "APP");
        event.exec();
        event.reset();
    };
    for (const QVariant &w : workers) {
        const QVariantList f = w.toList();
        for (int i = 0; i < 4; ++i)
            worker.bind(i + 1, f.value(i).toString().toStdString());
        worker.exec();
        worker.reset();
        const std::int64_t worker_id = db.getLastInsertRowid();
        for (int c = 0; c < f.value(4).toInt(); ++c) {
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
