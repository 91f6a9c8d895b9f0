// A whole reload after the window's table was made, with the real window, the
// shell's sink (whose table maker makes each snapshot's table from the one
// before) and the real database worker: the worker writes the file's rows over
// its list's own chunks, since nothing else holds them, and every table shown,
// after a reload or a change followed row by row, is the one a table made anew
// from the file shows.

#include <QQuickWindow>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <fmt/format.h>

#include "db/db_worker.h"
#include "db/loaders.h"
#include "db/schema.h"
#include "events_data.h"
#include "main/db_results.h"
#include "main/handlers.h"
#include "main_window.h"
#include "program_fixture.h"
#include "shell_fixture.h"
#include "table_model.h"
#include "tokens_data.h"
#include "worker_window_fixture.h"

namespace {

using test::WorkerWindowTest;

constexpr int first_events = 1000;

class ChunkReuse : public WorkerWindowTest {
protected:
    void SetUp() override
    {
        WorkerWindowTest::SetUp();
        {
            auto db = db::open_connection(path()).value();
            ASSERT_TRUE(db::create_schema(*db));
            db->exec("INSERT INTO devices (mac, alias, model_number) VALUES ('AA:BB:CC:DD:EE:01', 'Hala', 720)");
            db->exec("INSERT INTO workers (first_name, last_name, position, department) VALUES "
                     "('Anna', 'Nowak', 'Kierowca', 'Łódź'), ('Łukasz', 'Żak', 'Magazynier', 'Kraków')");
            db->exec("INSERT INTO cards (token, worker_id) VALUES ('00000000A1', 1), ('00000000A2', 2), "
                     "('00000000A3', NULL)");
            add_events(*db, 1, first_events);
        }
        start_window();
        if (HasFatalFailure())
            return;
        window->window()->show();
        ASSERT_TRUE(spin_until([&] { return shown_table() && shown_table()->row_count() == first_events; }))
            << "first load";
    }
    // A connection of another program, which waits while the worker reads.
    SQLite::Database other_program() const
    {
        SQLite::Database other(path(), SQLite::OPEN_READWRITE);
        other.setBusyTimeout(10000);
        return other;
    }
    // Readings with ids from `first` on, one every 631 s from 2024-01-01, on
    // the three cards in turn, every 17th entered by hand.
    static void add_events(SQLite::Database &db, int first, int count)
    {
        db.exec(fmt::format("WITH RECURSIVE n(i) AS (SELECT {0} UNION ALL SELECT i + 1 FROM n WHERE i < {1}) "
                            "INSERT INTO events (id, card_id, occurred_at, event_type, event_marker, event_source, "
                            "device_id) SELECT i, i % 3 + 1, strftime('%Y-%m-%dT%H:%M:%SZ', 1704067200 + i * 631, "
                            "'unixepoch'), 'RFID', CASE i % 4 WHEN 0 THEN 'Start' WHEN 1 THEN 'Break' ELSE 'Stop' "
                            "END, CASE WHEN i % 17 = 0 THEN 'APP' ELSE 'USB' END, CASE WHEN i % 17 = 0 THEN NULL "
                            "ELSE 1 END FROM n",
            first, first + count - 1));
    }
    // Another program's change, then the events page's refresh: the loop head reads the file whole.
    void changed_by_another_program(const std::string &sql)
    {
        other_program().exec(sql);
        ui.events->refresh_events();
    }
    const shell::EventTable *shown_table() const
    {
        return dynamic_cast<const shell::EventTable *>(ui.events->events()->shared_cells().get());
    }
    // The first difference between the window's whole events table, or the rows
    // its filters pick, and a table made anew from the file; empty when none.
    std::string differs_from_file()
    {
        auto db = other_program();
        const auto records = db::load_records(db);
        if (!records)
            return records.error();
        const shell::EventTable fresh(records->events);
        const auto *table = shown_table();
        if (!table || table->row_count() != fresh.row_count())
            return fmt::format("{} rows, the file {}", table ? table->row_count() : 0, fresh.row_count());
        for (std::size_t r = 0; r < fresh.row_count(); ++r) {
            for (int c = 0; c < fresh.column_count(); ++c) {
                if (table->cell(r, c) != fresh.cell(r, c) || table->shaped(r, c) != fresh.shaped(r, c))
                    return fmt::format("row {} column {}: {}, the file {}", r, c, table->cell(r, c).toStdString(),
                        fresh.cell(r, c).toStdString());
            }
        }
        if (table->last_event_text() != fresh.last_event_text())
            return "the last event";
        const auto shown = fresh.select(shell::current_event_filters(ui));
        if (ui.events->events()->row_count() != static_cast<int>(shown.size()))
            return fmt::format("{} rows shown, of the file {}", ui.events->events()->row_count(), shown.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (ui.events->events()->row_cells(static_cast<int>(i)) != fresh.row(shown[i]))
                return fmt::format("shown row {}", i);
        }
        return {};
    }
    bool shows_file()
    {
        return spin_until([&] { return differs_from_file().empty(); });
    }
};

// The chunks a list of `rows` read whole is made of.
std::uint64_t chunks_of(int rows)
{
    return (static_cast<std::uint64_t>(rows) + db::EventList::chunk_rows - 1) / db::EventList::chunk_rows;
}

TEST_F(ChunkReuse, AWholeReloadWritesOverTheChunksOfTheListTheTableWasMadeFrom)
{
    // Every event shown, so that the rows the filters pick are compared too.
    ui.events->reset_filters();
    ui.events->set_filter_event_kind_index(2);

    // Another program's change to one row: the file read whole into the list's chunks.
    std::uint64_t reused = db::EventList::chunks_reused();
    changed_by_another_program("UPDATE events SET event_marker = 'Remote' WHERE id = 500");
    ASSERT_TRUE(shows_file()) << differs_from_file();
    EXPECT_EQ(db::EventList::chunks_reused() - reused, chunks_of(first_events)) << "every chunk written over";

    // Followed row by row in the reloaded chunks: a deleted reading, then a card
    // with its events, which lie in every chunk (ids 2, 5, 8 and so on).
    ui.events->delete_event("", "", "7", "");
    ASSERT_TRUE(spin_until([&] { return shown_table()->cell(first_events - 7, 4) == "Usunięte"; }));
    ASSERT_TRUE(shows_file()) << differs_from_file();
    ui.tokens->delete_token("00000000A3");
    constexpr int without_card = first_events - 333;
    ASSERT_TRUE(spin_until([&] { return shown_table()->row_count() == without_card; }));
    ASSERT_TRUE(shows_file()) << differs_from_file();

    // Read whole again, into fewer rows, then into more than the list's chunks hold.
    reused = db::EventList::chunks_reused();
    changed_by_another_program("DELETE FROM events WHERE id % 5 = 0");
    ASSERT_TRUE(shows_file()) << differs_from_file();
    const auto fewer = static_cast<int>(shown_table()->row_count());
    ASSERT_LT(fewer, without_card);
    EXPECT_EQ(db::EventList::chunks_reused() - reused, chunks_of(fewer));
    {
        auto other = other_program();
        add_events(other, 5000, 700);
    }
    reused = db::EventList::chunks_reused();
    changed_by_another_program("UPDATE events SET event_marker = 'Stop' WHERE id = 5000");
    ASSERT_TRUE(shows_file()) << differs_from_file();
    EXPECT_EQ(shown_table()->row_count(), static_cast<std::size_t>(fewer + 700));
    EXPECT_EQ(db::EventList::chunks_reused() - reused, chunks_of(fewer)) << "every chunk written over, and more made";
}

} // namespace
