/*
 * Fills a SQLite register with a known set of events, starts the shell's database worker and
 * report engine on it, and then lets a test act on the same file from outside. The constructor
 * seeds the file before the worker starts, so the first reading finds everything. Later changes go
 * through separate connections, which the worker meets as another program's writes and locks. A
 * lock taken by hold_register() lasts until release_register().
 */
#include "reports_rig.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "common/logging.h"
#include "db/db_command.h"
#include "db/schema.h"
#include "report/report_engine_impl.h"

namespace {

// The register: three workers with a card each and a working day on every
// weekday of January to March 2025, a worker without events, and one whose
// first name has a blank.
void seed(const QString &path)
{
    auto opened = db::open_connection(path.toStdString());
    if (!opened || !db::create_schema(**opened))
        test::fail_run("cannot create", path);
    SQLite::Database &db = **opened;
    db.exec("INSERT INTO devices (mac, alias, model_number) VALUES ('AA:BB:CC:DD:EE:01', 'Brama', 720)");
    const char *workers[][2] = { { "Jan", "Kowalski" }, { "Anna", "Nowak" }, { "Piotr", "Zieliński" },
        { "Ewa", "Bezzdarzeń" }, { "Anna Maria", "Wiśniewska" } };
    // Each worker gets a fresh statement, so no reset is needed here, unlike the card and event
    // statements, which are reused below.
    for (const auto &w : workers) {
        SQLite::Statement add(db,
            "INSERT INTO workers (first_name, last_name, position, department) "
            "VALUES (?1, ?2, 'Operator', 'Produkcja')");
        add.bind(1, w[0]);
        add.bind(2, w[1]);
        add.exec();
    }
    // One transaction covers all 1024 events (4 workers, 64 weekdays, 4 readings); leaving before
    // the commit rolls them back.
    SQLite::Transaction tx(db);
    SQLite::Statement card(db, "INSERT INTO cards (token, worker_id) VALUES (?1, ?2)");
    SQLite::Statement event(db,
        "INSERT INTO events (card_id, worker_id, device_id, occurred_at, event_type, "
        "event_marker, event_source) VALUES (?1, ?2, 1, ?3, 'RFID', ?4, 'USB')");
    using namespace std::chrono;
    // The numbers rely on ids following the insertion order above from 1; 4 is left out, which
    // gives that worker neither card nor events.
    for (const int worker : { 1, 2, 3, 5 }) {
        card.bind(1, "04A1B2C3D" + std::to_string(worker));
        card.bind(2, worker);
        card.exec();
        card.reset();
        // Read before the event inserts, since each of them changes the last row id.
        const std::int64_t card_id = db.getLastInsertRowid();
        for (sys_days d = sys_days(year(2025) / January / 1); d <= sys_days(year(2025) / March / 31); d += days(1)) {
            if (weekday(d) == Saturday || weekday(d) == Sunday)
                continue;
            const year_month_day ymd(d);
            char day[16];
            std::snprintf(day, sizeof day, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
            // An hour later for each next worker, so their reports differ.
            const int shift = worker == 5 ? 0 : worker - 1;
            const struct {
                int hour, minute;
                const char *marker;
            } readings[] = { { 7, 0, "Start" }, { 11, 0, "Break" }, { 11, 20, "Start" }, { 15, 20, "Stop" } };
            for (const auto &r : readings) {
                char at[32];
                // Worker 3 has shift 2, so the 11:20 reading becomes 13:20. The latest hour is 15
                // + 2 = 17, so a day's readings never cross midnight.
                std::snprintf(at, sizeof at, "%sT%02d:%02d:00Z", day, r.hour + shift, r.minute);
                event.bind(1, card_id);
                event.bind(2, worker);
                event.bind(3, at);
                event.bind(4, r.marker);
                event.exec();
                event.reset();
            }
        }
    }
    tx.commit();
}

} // namespace

ReportsRig::ReportsRig(UiGlobals &globals)
    : shell_(globals)
{
    // The program's log lines go to the test's output, for a failure's story.
    tlg::logging::install({ std::make_shared<spdlog::sinks::stderr_sink_mt>() });
    seed(shell_.db_path());
    const shell::ErrorNotice notice = [this](const QString &text) { this->notice(text); };
    report::EngineOptions engine_options;
    // The engine calls it on the database worker's thread.
    engine_options.opener = [this](const std::string &file) { opened_by_engine(file); };
    engine_options.typesetting.root_dir = shell_.folder().toStdString();
    engine_options.typesetting.package_cache_dir
        = QDir(shell_.folder()).filePath(QStringLiteral("packages")).toStdString();
    shell_.start_database(notice, report::make_report_engine(engine_options));
    // The fixed day lies in the seeded quarter: both its month and the month before hold events.
    shell_.register_handlers(shell_.services(tlg::Date { 15, 3, 2025 }, notice, chooser_));
}

// Matches the whole first name, so "Anna" does not touch "Anna Maria". The update commits by
// itself before the method returns.
void ReportsRig::rename_stored(const QString &first_name, const QString &to)
{
    SQLite::Database db(shell_.db_path().toStdString(), SQLite::OPEN_READWRITE);
    // Waits up to 5 s if the worker has the file locked, instead of failing at once.
    db.setBusyTimeout(5000);
    SQLite::Statement q(db, "UPDATE workers SET first_name = ?1 WHERE first_name = ?2");
    q.bind(1, to.toStdString());
    q.bind(2, first_name.toStdString());
    q.exec();
}

bool ReportsRig::hold_register()
{
    try {
        auto other = std::make_unique<SQLite::Database>(shell_.db_path().toStdString(), SQLite::OPEN_READWRITE);
        // The worker may be reading the register just now.
        other->setBusyTimeout(30000);
        other->exec("BEGIN EXCLUSIVE");
        // Every value stays as it was, but the rows are still written, so the later commit counts
        // as a change of the file.
        other->exec("UPDATE workers SET position = position");
        // Kept only once both statements have succeeded; after an exception the local connection
        // closes and its transaction is rolled back.
        register_holder_ = std::move(other);
    } catch (const std::exception &) {
        return false;
    }
    // Its next reading of the register meets the lock.
    return bool(shell_.db_tx().send(db::Refresh {}));
}

void ReportsRig::release_register()
{
    // Nothing held is a normal case: the destructor calls this even when the test has already
    // released the register.
    if (!register_holder_)
        return;
    register_holder_->exec("COMMIT");
    register_holder_.reset();
}
