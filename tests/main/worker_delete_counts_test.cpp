// What the delete-worker dialog says goes with a worker, checked against what
// the real delete command then removes from a real tlg.db.

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <ostream>

#include "db_fixture.h"
#include "main/db_results.h"
#include "main/table_rows.h"

// gtest's output for a failed comparison.
void PrintTo(const WorkerDeleteCounts &c, std::ostream *out)
{
    *out << "{ workers " << c.workers << ", cards " << c.cards << ", events " << c.events << " }";
}

namespace {

// Namesakes, a card moved to another worker after an event named the first,
// cards without a worker, events without a card, names whose first two words
// are not the worker's own first and last name, and names the window cannot
// show byte for byte (a leading U+FEFF, a Latin-2 letter).
void seed(SQLite::Database &db)
{
    db.exec("DELETE FROM events; DELETE FROM cards; DELETE FROM workers; DELETE FROM devices;");
    db.exec("INSERT INTO devices (id, mac, alias, model_number) VALUES (1, 'AA:BB:CC:DD:EE:01', 'Brama', 720)");
    db.exec("INSERT INTO workers (id, first_name, last_name, position, department) VALUES "
            "(1, 'Anna', 'Nowak', 'Magazynier', 'Logistyka'), (2, 'Anna', 'Nowak', 'Magazynier', 'Logistyka'), "
            "(3, 'Anna', 'Nowak', 'Kowal', 'Produkcja'), (4, 'Anna Maria', 'Nowak', 'Magazynier', 'Logistyka'), "
            "(5, 'Anna', 'Maria', 'Magazynier', 'Logistyka'), (6, 'Jan', '', '', ''), "
            "(7, 'Ewa', 'Bąk', 'Magazynier', 'Logistyka'), "
            "(8, CAST(x'EFBBBF416E6E61' AS TEXT), 'Nowak', 'Magazynier', 'Logistyka'), "
            "(9, CAST(x'5A6FB66B61' AS TEXT), 'Nowak', '', '')");
    db.exec("INSERT INTO cards (id, token, worker_id) VALUES (1, 'A1', 1), (2, 'A2', 1), (3, 'A3', 1), "
            "(4, 'B1', 3), (5, 'C1', NULL), (6, 'D1', 5), (7, 'E1', 7), (8, 'F1', 8), (9, 'G1', 9)");
    struct Row {
        const char *card, *worker, *source;
    } rows[] = {
        { "1", "NULL", "'USB'" },
        { "1", "NULL", "'USB'" },
        { "2", "NULL", "'DELETED'" },
        { "3", "1", "'APP'" },
        { "NULL", "1", "'APP'" }, // entered by hand without a card
        { "4", "1", "'APP'" }, // the card went to worker 3 afterwards
        { "4", "NULL", "'USB'" },
        { "5", "2", "'APP'" },
        { "5", "NULL", "'USB'" },
        { "NULL", "2", "'APP'" },
        { "6", "NULL", "'USB'" },
        { "NULL", "4", "'APP'" },
        { "NULL", "6", "'APP'" },
        { "1", "3", "'APP'" },
        { "7", "NULL", "'USB'" },
        { "8", "NULL", "'USB'" },
        { "NULL", "9", "'APP'" },
        { "9", "NULL", "'USB'" },
    };
    int minute = 0;
    for (const auto &r : rows) {
        db.exec(std::string("INSERT INTO events (card_id, worker_id, device_id, occurred_at, event_type, "
                            "event_marker, event_source) VALUES (")
            + r.card + ", " + r.worker + ", 1, '2026-12-01T08:" + (minute < 10 ? "0" : "") + std::to_string(minute)
            + ":00Z', 'RFID', 'Start', " + r.source + ")");
        ++minute;
    }
}

class WorkerDeleteCounts : public test::DbWorkerTest {
protected:
    int count(const char *table) { return raw().execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt(); }
};

TEST_F(WorkerDeleteCounts, EachRowSaysWhatItsDeleteRemoves)
{
    start();
    seed(raw());
    run(db::Refresh {});
    const db::Snapshot loaded = state();
    ASSERT_EQ(loaded.workers.size(), 9u);
    const WorkerDeleteCountsByRow counts = shell::worker_delete_counts(loaded.workers, loaded.cards, loaded.events);

    const auto of = [&](const QString &name, const char *position, const char *department) {
        return counts.value(QStringList { name, position, department });
    };
    // A new namesake without cards takes the older one with hers.
    EXPECT_EQ(of(QStringLiteral("Anna Nowak"), "Magazynier", "Logistyka"), (::WorkerDeleteCounts { 2, 3, 9 }));
    EXPECT_EQ(of(QStringLiteral("Anna Nowak"), "Kowal", "Produkcja"), (::WorkerDeleteCounts { 1, 1, 3 }));
    // Each finds the worker who bears her name, and only her.
    EXPECT_EQ(of(QStringLiteral("Anna Maria Nowak"), "Magazynier", "Logistyka"), (::WorkerDeleteCounts { 1, 0, 1 }));
    EXPECT_EQ(of(QStringLiteral("Anna Maria"), "Magazynier", "Logistyka"), (::WorkerDeleteCounts { 1, 1, 1 }));
    EXPECT_EQ(of(QStringLiteral("Jan "), "", ""), (::WorkerDeleteCounts { 1, 0, 1 }));
    EXPECT_EQ(of(QChar(0xfeff) + QStringLiteral("Anna Nowak"), "Magazynier", "Logistyka"),
        (::WorkerDeleteCounts { 1, 1, 1 }));
    EXPECT_EQ(of(QString::fromUtf16(u"Zo\ufffdka Nowak"), "", ""), (::WorkerDeleteCounts { 1, 1, 2 }));

    // Every row against the real command on the same register.
    for (const QStringList &row : shell::workers_to_rows(loaded.workers)) {
        SCOPED_TRACE(row.join(QLatin1Char('/')).toStdString());
        seed(raw());
        const int workers = count("workers"), cards = count("cards"), events = count("events");
        run(db::DeleteWorker { row[0].toStdString(), row[1].toStdString(), row[2].toStdString() });
        const ::WorkerDeleteCounts said = counts.value(row.mid(0, 3));
        EXPECT_EQ(said.workers, workers - count("workers"));
        EXPECT_EQ(said.cards, cards - count("cards"));
        EXPECT_EQ(said.events, events - count("events"));
    }
}

// A reading of a namesake's card corrected, and an entry made with that card:
// what the dialog says of the first goes without them, and so does the delete.
TEST_F(WorkerDeleteCounts, ANamesakesCardRowsAreNotCountedForTheFirst)
{
    start();
    run(db::AddWorker { "Anna", "Nowak", "Magazynier", "Logistyka" });
    run(db::AddWorker { "Anna", "Nowak", "Kierowca", "Transport" });
    run(db::AddDevice { "AA:BB", 720 });
    raw().exec("INSERT INTO cards (token, worker_id) VALUES ('A1', 1), ('B1', 2)");
    run(db::SaveDeviceEvents { 720,
        { { "2026-12-01T08:00:00Z", "Start", "RFID", "A1" }, { "2026-12-01T08:01:00Z", "Start", "RFID", "B1" } },
        "AA:BB" });
    const std::int64_t reading
        = raw()
              .execAndGet("SELECT e.id FROM events e JOIN cards c ON c.id = e.card_id WHERE c.token = 'B1'")
              .getInt64();
    run(db::EditEvent { reading, "Anna Nowak", "B1", "RFID", "2026-12-01T08:05:00Z", "Start" });
    run(db::AddEvent { "Stop", "Anna Nowak", "B1", "RFID", "2026-12-01T16:00:00Z" });
    ASSERT_EQ(count("events"), 4);

    const db::Snapshot loaded = state();
    const WorkerDeleteCountsByRow counts = shell::worker_delete_counts(loaded.workers, loaded.cards, loaded.events);
    EXPECT_EQ(
        counts.value(QStringList { "Anna Nowak", "Magazynier", "Logistyka" }), (::WorkerDeleteCounts { 1, 1, 1 }));
    EXPECT_EQ(counts.value(QStringList { "Anna Nowak", "Kierowca", "Transport" }), (::WorkerDeleteCounts { 1, 1, 3 }));

    run(db::DeleteWorker { "Anna Nowak", "Magazynier", "Logistyka" });
    EXPECT_EQ(count("events"), 3);
    EXPECT_EQ(raw()
                  .execAndGet("SELECT COUNT(*) FROM events WHERE worker_id = 2 OR card_id = "
                              "(SELECT id FROM cards WHERE token = 'B1')")
                  .getInt(),
        3);
}

TEST_F(WorkerDeleteCounts, EmptyRegisterCountsNothing)
{
    EXPECT_TRUE(shell::worker_delete_counts({}, {}, db::EventList {}).isEmpty());
    const std::vector<db::Card> cards = { { 1, "A1", std::nullopt, std::nullopt } };
    db::EventRecord e;
    e.card_id = 1;
    EXPECT_TRUE(shell::worker_delete_counts({}, cards, { e }).isEmpty());
}

} // namespace
