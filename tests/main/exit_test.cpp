// The window closed while the database worker is still busy past its stop
// limit: a report, an import, a stored download. Each case runs the whole
// program in a child process, ended as main() ends it: the application object
// dropped, the side threads joined. The child's status, files and log are read
// by the test afterwards.

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/side_threads.h"
#include "db/schema.h"
#include "device_event_model.h"
#include "device_link_data.h"
#include "devices_data.h"
#include "events_data.h"
#include "int_list_model.h"
#include "main/app.h"
#include "main/settings_file.h"
#include "program_fixture.h"
#include "reports_data.h"
#include "settings_data.h"
#include "shell_fixture.h"
#include "table_model.h"
#include "test_files.h"
#include "text_list_model.h"
#include "thread_check.h"
#include "ui_globals.h"
#include "usb/platform.h"
#include "window_data.h"
#include "workers_data.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

enum class Work { report, joint_report, separate_reports, import_workers, store_download };

// When the report engine's clock, read as a report starts, lets the report go on.
enum class Release {
    after_application, // once the application object is gone: the report runs after the program has ended
    as_exit_waits, // as exit starts to wait: the report races the close (Not for import and download.)
};

struct ExitCase {
    const char *name;
    Work work;
    const char *file; // the report's file name, or the file picked for an import
    Release release = Release::after_application;
};

void PrintTo(const ExitCase &c, std::ostream *os)
{
    *os << c.name;
}

const std::vector<std::string> workers = { "Anna Nowak", "Jan Kowal", "Ewa Lis" };
constexpr int readings_per_worker = 2000;
constexpr int imported_workers = 20000;
constexpr int downloaded_records = 9000;
constexpr std::size_t download_chunk = 2000;

// The program's report clock: once armed, held until released.
struct Hold {
    void arm()
    {
        std::lock_guard lock(mutex);
        armed = true;
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        entered = armed;
        changed.wait(lock, [&] { return !armed || released; });
    }
    bool is_entered()
    {
        std::lock_guard lock(mutex);
        return entered;
    }
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool entered = false;
    bool released = false;
};

// A letter name for each number, so that every imported worker has a name of her own.
std::string letters(int n)
{
    std::string out = "K";
    do {
        out += static_cast<char>('a' + n % 26);
        n /= 26;
    } while (n > 0);
    return out;
}

void close_every_window()
{
    for (QWindow *w : QGuiApplication::topLevelWindows())
        w->close();
}

bool is_report(Work w)
{
    return w != Work::import_workers && w != Work::store_download;
}

// Starts the case's work through the window's own callbacks.
void start(const ExitCase &c, UiGlobals &g)
{
    switch (c.work) {
    case Work::report:
        g.reports_data()->generate_report(QString::fromStdString(workers.front()), QString());
        break;
    case Work::joint_report:
    case Work::separate_reports: {
        IntListModel ticked;
        ticked.set_items(QList<int>(static_cast<qsizetype>(workers.size()), 1));
        g.reports_data()->generate_joint_report(QString(), &ticked, c.work == Work::joint_report);
        break;
    }
    case Work::import_workers:
        g.settings_data()->import_workers();
        break;
    case Work::store_download: {
        std::vector<tlg::DeviceEventRow> rows;
        for (int i = 0; i < downloaded_records; ++i)
            rows.push_back({ fmt::format("2024-04-01T{:02}:{:02}:{:02}Z", i / 3600, i / 60 % 60, i % 60),
                i % 2 ? "Stop" : "Start", "RFID", fmt::format("{:010X}", 0xA000 + i % 50) });
        g.devices_data()->set_connected_model(720);
        g.device_link_data()->downloaded_events()->set_items(std::move(rows));
        g.window_data()->save_device_events();
        break;
    }
    }
}

// The whole program as main() runs it, in `dir`; never returns. Status 0 only
// when the program ended with 0, every side thread was joined and no thread is left.
[[noreturn]] void run_program(const ExitCase &c, const fs::path &dir)
{
    fs::current_path(dir);
    auto hold = std::make_shared<Hold>();
    auto files = std::make_shared<test::ScriptedChooser>();
    files->answers.push_back(
        QString::fromStdString((dir / (c.work == Work::import_workers ? "" : "out") / c.file).string()));
    if (c.work == Work::separate_reports)
        files->answers.front() = QString::fromStdString((dir / "out").string());
    int status = -1;
    {
        int argc = 1;
        char name[] = "tlg_exit_tests";
        char *argv[] = { name, nullptr };
        QApplication app(argc, argv);
        shell::AppOptions options;
        options.files = files;
        options.today = [] { return tlg::Date { 15, 3, 2024 }; };
        options.db_drain_limit = 1ms;
        options.usb.platform.hid = std::make_shared<test::NoHidDevices>();
        options.usb.platform.serial_ports = [] { return std::vector<usb::SerialPortEntry> {}; };
        options.usb.platform.volumes = [] { return std::vector<usb::Volume> {}; };
        options.report.opener
            = [dir](const std::string &path) { std::ofstream(dir / "opened.txt", std::ios::app) << path << '\n'; };
        options.report.clock = [hold] {
            hold->wait();
            return std::chrono::sys_seconds { std::chrono::sys_days { std::chrono::year { 2024 } / 3 / 31 } };
        };
        if (c.release == Release::as_exit_waits)
            options.exit_waits = [hold] { hold->release(); };
        QTimer poll;
        bool started = false;
        test::poll_program(poll, [&](UiGlobals &g) {
            // The register is shown: its workers have landed.
            if (!started && static_cast<std::size_t>(g.workers_data()->workers()->row_count()) >= workers.size()) {
                hold->arm();
                start(c, g);
                started = true;
            }
            // A report is closed on once the worker is inside it.
            if (!started || (is_report(c.work) && !hold->is_entered()))
                return;
            poll.stop();
            close_every_window();
        });
        // Should the program never get that far, it still ends, and the case fails on what it did not do.
        QTimer rescue;
        rescue.setSingleShot(true);
        QObject::connect(&rescue, &QTimer::timeout, &close_every_window);
        rescue.start(60000);
        status = shell::run_app(options);
    }
    hold->release();
    // As main() ends: a worker still busy is waited for as long, then left to the process's end.
    if (const auto left = tlg::join_side_threads(2000ms); !left.empty()) {
        for (const auto &name : left)
            std::fprintf(stderr, "side thread still running: %s\n", name.c_str());
        std::fflush(stderr);
        // A report is given up at its next step, well within that time.
        std::_Exit(is_report(c.work) ? 101 : status);
    }
    if (const auto left = test::threads_left(2000ms); !left.empty()) {
        for (const auto &line : left)
            std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        std::_Exit(102);
    }
    std::exit(status);
}

class ExitWhileBusy : public ::testing::TestWithParam<ExitCase> {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / fmt::format("tlg_exit_{}_{}", ::getpid(), GetParam().name);
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "out");
        ASSERT_TRUE(shell::save_settings(db::Settings { false, "Firma", "", "", "", true, true, 15 },
            QString::fromStdString((dir_ / "settings.json").string())));
        fill_register();
        if (GetParam().work == Work::import_workers) {
            std::string csv = "id,firstName,lastName,position,department,temp_tokens\n";
            for (int i = 0; i < imported_workers; ++i)
                csv += fmt::format("{},Pracownik,{},,,\n", 100 + i, letters(i));
            test::write_file(dir_ / GetParam().file, csv);
        }
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A few workers with a card each and many readings in March 2024.
    void fill_register()
    {
        SQLite::Database db((dir_ / "tlg.db").string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        ASSERT_TRUE(db::create_schema(db));
        SQLite::Transaction t(db);
        SQLite::Statement event(db,
            "INSERT INTO events (card_id, occurred_at, event_type, event_marker, event_source) "
            "VALUES (?1, ?2, 'RFID', ?3, 'USB')");
        for (std::size_t w = 0; w < workers.size(); ++w) {
            const auto space = workers[w].find(' ');
            db.exec(fmt::format(
                "INSERT INTO workers (id, first_name, last_name, position, department) VALUES ({}, '{}', '{}', '', '')",
                w + 1, workers[w].substr(0, space), workers[w].substr(space + 1)));
            db.exec(fmt::format(
                "INSERT INTO cards (id, token, worker_id) VALUES ({}, '{:010X}', {})", w + 1, w + 1, w + 1));
            const auto start = std::chrono::sys_days { std::chrono::year { 2024 } / 3 / 1 };
            for (int i = 0; i < readings_per_worker; ++i) {
                const auto at = std::chrono::sys_seconds { start } + std::chrono::seconds { 120 * i + 7 * w };
                event.reset();
                event.bind(1, static_cast<std::int64_t>(w + 1));
                event.bind(2, fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", at));
                event.bind(3, i % 2 ? "Stop" : "Start");
                event.exec();
            }
        }
        t.commit();
    }

    std::string log() const { return test::read_file(dir_ / "tlg.log"); }
    std::vector<std::string> made() const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir_ / "out"))
            names.push_back(entry.path().filename().string());
        return names;
    }
    std::int64_t count(const char *table) const
    {
        SQLite::Database db((dir_ / "tlg.db").string(), SQLite::OPEN_READONLY);
        return db.execAndGet(fmt::format("SELECT count(*) FROM {}", table)).getInt64();
    }

    fs::path dir_;
};

TEST_P(ExitWhileBusy, EndsWithStatusZeroAndLeavesNothingHalfDone)
{
    const ExitCase c = GetParam();
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(run_program(c, dir_), ::testing::ExitedWithCode(0), "") << log();
    const std::string text = log();
    EXPECT_NE(text.find("[ERROR] DB worker error: still busy at exit"), std::string::npos)
        << "the worker was left busy past its limit\n"
        << text;
    const std::string opened = test::read_file(dir_ / "opened.txt");
    switch (c.work) {
    case Work::import_workers: {
        // One transaction: every worker or none.
        const auto stored = count("workers") - static_cast<std::int64_t>(workers.size());
        EXPECT_TRUE(stored == 0 || stored == imported_workers) << stored;
        break;
    }
    case Work::store_download: {
        // Chunks commit one by one, each whole: the records of the chunks committed before the end.
        const auto stored = static_cast<std::size_t>(count("events") - 3 * readings_per_worker);
        EXPECT_TRUE(stored % download_chunk == 0 || stored == downloaded_records) << stored;
        break;
    }
    default:
        if (c.release == Release::as_exit_waits && !made().empty()) {
            // Finished before the close: whole, in place, opened once.
            EXPECT_EQ(made(), std::vector<std::string> { c.file });
            EXPECT_EQ(opened, (dir_ / "out" / c.file).string() + "\n");
            break;
        }
        EXPECT_NE(text.find("Report abandoned at exit"), std::string::npos) << text;
        EXPECT_EQ(made(), std::vector<std::string> {}) << "no report, and no temporary file, under the folder";
        EXPECT_EQ(opened, "") << "no report is opened";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Close, ExitWhileBusy,
    ::testing::Values(ExitCase { "Pdf", Work::report, "raport.pdf" }, ExitCase { "Xlsx", Work::report, "raport.xlsx" },
        ExitCase { "Csv", Work::report, "raport.csv" }, ExitCase { "JointPdf", Work::joint_report, "zbiorczy.pdf" },
        ExitCase { "Separate", Work::separate_reports, "" },
        ExitCase { "PdfRacingTheClose", Work::report, "raport.pdf", Release::as_exit_waits },
        ExitCase { "JointPdfRacingTheClose", Work::joint_report, "zbiorczy.pdf", Release::as_exit_waits },
        ExitCase { "Import", Work::import_workers, "employees.csv" },
        ExitCase { "Download", Work::store_download, "" }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
