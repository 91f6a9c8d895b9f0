#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "common/side_threads.h"
#include "db/db_worker.h"
#include "main/app.h"
#include "main/db_results.h"
#include "main/settings_file.h"
#include "main_window.h"
#include "main_window_lookup.h"
#include "page.h"
#include "program_fixture.h"
#include "reports_data.h"
#include "settings_data.h"
#include "shell_fixture.h"
#include "table_model.h"
#include "test_files.h"
#include "text_list_model.h"
#include "ui_globals.h"
#include "usb/platform.h"
#include "window_data.h"
#include "workers_data.h"

namespace {

using test::ProgramTest;
using test::WindowTest;

TEST_F(WindowTest, AddedWorkerArrivesFromTheDatabase)
{
    QTemporaryDir dir;
    auto window = MainWindow::create();
    ASSERT_TRUE(window) << window.error().toStdString();
    const shell::Ui ui = shell::ui_of(**window);
    const shell::UiRef ref = shell::weak_ui(window->get());
    auto gate = std::make_shared<shell::UiGate>();
    auto started = db::start_db_thread(db::DbWorkerConfig {
        dir.filePath("tlg.db").toStdString(), std::make_shared<shell::DbSink>(gate, ref, nullptr), nullptr });
    ASSERT_TRUE(started);
    auto [db_tx, thread] = std::move(*started);
    auto [usb_tx, usb_rx] = tlg::channel<usb::UsbCommand>();
    shell::HandlerServices services { ref, std::make_shared<test::ScriptedChooser>(),
        [] {
            return tlg::Date { 1, 3, 2024 };
        },
        nullptr, dir.path() };
    shell::register_other_handlers(ui, services, db_tx, usb_tx);

    ASSERT_TRUE(spin_until([&] { return ui.workers->workers()->row_count() == 0; })) << "first snapshot";
    ui.workers->set_worker_filter("nowak");
    ui.workers->add_worker("Anna", "Nowak", "Kierowca", "Łódź");
    ASSERT_TRUE(spin_until([&] { return ui.workers->workers()->row_count() == 1; }));
    EXPECT_EQ(ui.workers->workers()->row_cells(0), (QStringList { "Anna Nowak", "Kierowca", "Łódź", "" }));
    EXPECT_EQ(ui.workers->visible_workers()->row_count(), 1);

    db_tx.reset();
    window->reset(); // the handlers' senders go with the window, closing the queue
    thread.join();
    gate->close();
}

TEST_F(ProgramTest, RunsAndEndsAfterTheDatabaseFinishedItsQueue)
{
    // No update check at start: the test has no update server.
    ASSERT_TRUE(shell::save_settings(db::Settings { false, "Firma", "", "", "", true, true, 15 }, "settings.json"));
    {
        QFile old("tlg.log");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("from an earlier run\n");
    }
    const QByteArray settings_before = read("settings.json");
    QString title;
    int page = -1;
    QString company;
    QTimer poll;
    test::poll_program(poll, [&](UiGlobals &g) {
        if (g.workers_data()->workers()->row_count() != 0)
            return; // no snapshot yet
        poll.stop();
        for (auto *w : QGuiApplication::topLevelWindows())
            if (auto *q = qobject_cast<QQuickWindow *>(w))
                title = q->title();
        page = g.window_data()->current_page();
        company = g.settings_data()->company_name();
        // Sent just before the window closes: must still reach tlg.db.
        g.workers_data()->add_worker("Anna", "Nowak", "", "");
        for (auto *w : QGuiApplication::topLevelWindows())
            w->close();
    });
    shell::AppOptions options;
    options.files = std::make_shared<test::ScriptedChooser>();
    const int status = shell::run_app(options);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(title, "Temporion");
    EXPECT_EQ(page, 0);
    EXPECT_EQ(company, "Firma");
    EXPECT_EQ(read("settings.json"), settings_before) << "start-up never writes the settings";

    SQLite::Database db(QDir(dir_.path()).filePath("tlg.db").toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT first_name, last_name FROM workers");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getString(), "Anna");
    EXPECT_EQ(q.getColumn(1).getString(), "Nowak");

    const std::string log = read("tlg.log").toStdString();
    EXPECT_EQ(log.find("from an earlier run"), std::string::npos);
    const std::regex info(R"(^\d\d:\d\d:\d\d \[INFO\] (read registers|get events|Save events in db)$)");
    int startup_lines = 0;
    std::size_t last_startup = 0, first_action = std::string::npos, pos = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line); ++pos) {
        if (std::regex_match(line, info)) {
            ++startup_lines;
            last_startup = pos;
        }
        if (line.find("[INFO] Adding worker: Anna Nowak with Position:  and Department: ") != std::string::npos)
            first_action = std::min(first_action, pos);
    }
    EXPECT_EQ(startup_lines, 3) << log;
    ASSERT_NE(first_action, std::string::npos) << log;
    EXPECT_LT(last_startup, first_action);
    EXPECT_EQ(log.find("[WARN]"), std::string::npos) << "Qt and QML warnings are logged, and there are none\n" << log;
    EXPECT_NE(log.find("[ERROR] DB worker error: receiving on a closed channel"), std::string::npos)
        << "the database worker ended by its closed queue, not by the process end\n"
        << log;
}

TEST_F(ProgramTest, WorkerThatCannotStartEndsStartUpAfterTheDatabaseWorkerFinished)
{
    const int windows_before = static_cast<int>(QGuiApplication::topLevelWindows().size());
    shell::AppOptions options;
    options.files = std::make_shared<test::ScriptedChooser>();
    options.start_usb = [](auto &&...) -> tl::expected<usb::UsbWorker, std::string> {
        return tl::unexpected(std::string("Failed to start the recorder thread: Resource temporarily unavailable"));
    };
    testing::internal::CaptureStderr();
    const int status = shell::run_app(options);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("Failed to start the recorder thread: Resource temporarily unavailable\n"), std::string::npos)
        << err;
    EXPECT_EQ(static_cast<int>(QGuiApplication::topLevelWindows().size()), windows_before) << "no window is left";

    // Waited for, not abandoned: it set up tlg.db and ended by its closed queue before start-up returned.
    EXPECT_NE(read("tlg.log").indexOf("[ERROR] DB worker error: receiving on a closed channel"), -1)
        << read("tlg.log").toStdString();
    SQLite::Database db(QDir(dir_.path()).filePath("tlg.db").toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT count(*) FROM workers");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getInt(), 0);
}

// A system call that does not come back until the test lets it (a dead mount).
struct StuckCall {
    void enter()
    {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    bool is_entered()
    {
        std::lock_guard lock(mutex);
        return entered;
    }
    bool is_released()
    {
        std::lock_guard lock(mutex);
        return released;
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
};

// A program without recorders whose recorder worker stays inside the volume
// listing, a system call, until `stuck` is released.
shell::AppOptions options_with_stuck_recorder(
    const std::shared_ptr<StuckCall> &stuck, std::chrono::milliseconds stop_limit)
{
    shell::AppOptions options;
    options.files = std::make_shared<test::ScriptedChooser>();
    options.recorder_stop_limit = stop_limit;
    options.usb.platform.hid = std::make_shared<test::NoHidDevices>();
    options.usb.platform.serial_ports = [] { return std::vector<usb::SerialPortEntry> {}; };
    options.usb.platform.volumes = [stuck] {
        stuck->enter();
        return std::vector<usb::Volume> {};
    };
    return options;
}

TEST_F(ProgramTest, ExitLeavesARecorderWorkerStuckInTheSystemAfterItsLimit)
{
    ASSERT_TRUE(shell::save_settings(db::Settings { false, "Firma", "", "", "", true, true, 15 }, "settings.json"));
    auto stuck = std::make_shared<StuckCall>();
    int status = -1;
    bool still_stuck_at_return = false;
    // Should exit wait without a limit, this ends the wait, so the test fails instead of hanging.
    std::thread rescue([stuck] {
        std::unique_lock lock(stuck->mutex);
        stuck->changed.wait_for(lock, std::chrono::seconds(30), [&] { return stuck->released; });
        stuck->released = true;
        stuck->changed.notify_all();
    });
    {
        auto options = options_with_stuck_recorder(stuck, std::chrono::milliseconds(300));
        options.usb.trace_path = QDir(dir_.path()).filePath("log.txt").toStdString();
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!stuck->is_entered())
                return;
            poll.stop();
            for (auto *w : QGuiApplication::topLevelWindows())
                w->close();
        });
        poll.start();
        status = shell::run_app(options);
        still_stuck_at_return = !stuck->is_released();
    }
    stuck->release();
    rescue.join();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(still_stuck_at_return) << "exit waited for the stuck recorder worker";
    const std::string log = read("tlg.log").toStdString();
    EXPECT_NE(log.find("[ERROR] Recorder worker error: still busy at exit"), std::string::npos) << log;
    EXPECT_NE(log.find("[ERROR] DB worker error: receiving on a closed channel"), std::string::npos)
        << "the database worker was still waited for\n"
        << log;

    // The worker's wait was kept as a side thread, as main's end finds it: once
    // free, the worker sees its stop and ends, dropping its platform (and with
    // it this copy), and its wait is joined.
    EXPECT_EQ(tlg::join_side_threads(std::chrono::seconds(10)), std::vector<std::string> {});
    EXPECT_EQ(stuck.use_count(), 1) << "the recorder worker ended once the call came back";
}

// How the program is made to end while a worker is held busy.
struct ExitCase {
    const char *name;
    // The user closes the window; otherwise the event loop is ended as an
    // applied update ends it (its exit posts the loop's end).
    bool closes_window;
    // A message box is shown over the window (a refused report).
    bool with_message_box;
};

void PrintTo(const ExitCase &c, std::ostream *os)
{
    *os << c.name;
}

class ExitTest : public ProgramTest, public ::testing::WithParamInterface<ExitCase> { };

// Exit waits for the workers within their limits; meanwhile nothing of the
// program may stay on screen, frozen.
TEST_P(ExitTest, NothingIsShownWhileExitWaitsForABusyWorker)
{
    const ExitCase c = GetParam();
    ASSERT_TRUE(shell::save_settings(db::Settings { false, "Firma", "", "", "", true, true, 15 }, "settings.json"));
    auto stuck = std::make_shared<StuckCall>();
    bool exit_started = false;
    QPointer<QQuickWindow> window;
    QPointer<QQuickItem> box;
    bool had_window = false, window_seen = true, box_seen = true, seen_during_wait = false, rescued = false,
         had_box = false;
    auto options = options_with_stuck_recorder(stuck, std::chrono::milliseconds(20000));
    // The exit path says when it starts waiting for the workers; the worker
    // is still held then. Look, on the UI thread that owns window and box,
    // then let the worker go. Should the call never come, the worker is left
    // after its limit and the test fails on what it did not see.
    options.exit_waits = [&] {
        seen_during_wait = exit_started && !stuck->is_released();
        window_seen = window && window->isVisible();
        box_seen = box && box->isVisible() && box->window() && box->window()->isVisible();
        stuck->release();
    };
    QTimer poll;
    test::poll_program(poll, [&](UiGlobals &g) {
        if (!stuck->is_entered())
            return;
        poll.stop();
        for (auto *w : QGuiApplication::topLevelWindows())
            if (auto *q = qobject_cast<QQuickWindow *>(w))
                window = q;
        had_window = window != nullptr;
        if (c.with_message_box) {
            g.reports_data()->generate_joint_report(QStringLiteral("Raport zbiorczy"), nullptr, true);
            box = test::shown_item_named(window->contentItem(), QStringLiteral("message_box_text"));
            had_box = box && box->window() == window;
        }
        // Sent just before the exit: must still reach tlg.db.
        g.workers_data()->add_worker("Anna", "Nowak", "", "");
        exit_started = true;
        if (c.closes_window)
            window->close();
        else
            QCoreApplication::exit(0);
    });
    // Should the program wait for its boxes, this ends it, so the test fails
    // instead of hanging. It goes with the test: one left armed would close a
    // later test's windows.
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        rescued = true;
        QApplication::closeAllWindows();
        for (auto *w : QGuiApplication::topLevelWindows())
            w->close();
    });
    rescue.start(25000);
    const int status = shell::run_app(options);
    stuck->release();

    EXPECT_EQ(status, 0);
    ASSERT_TRUE(had_window) << "the window was shown";
    EXPECT_EQ(had_box, c.with_message_box) << "a box of the window itself";
    EXPECT_FALSE(rescued) << "the program ended without anyone closing its message box";
    EXPECT_TRUE(seen_during_wait) << "looked while exit was still waiting for the held worker";
    EXPECT_FALSE(window_seen) << "the window is hidden before exit waits";
    EXPECT_FALSE(box_seen) << "the message box is hidden before exit waits";
    const std::string log = read("tlg.log").toStdString();
    EXPECT_EQ(log.find("still busy at exit"), std::string::npos) << "the held worker was let go during the wait\n"
                                                                 << log;
    SQLite::Database db(QDir(dir_.path()).filePath("tlg.db").toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT first_name || ' ' || last_name FROM workers");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getString(), "Anna Nowak");
}

INSTANTIATE_TEST_SUITE_P(Exit, ExitTest,
    ::testing::Values(ExitCase { "WindowClosed", true, false }, ExitCase { "UpdateApplied", false, false },
        ExitCase { "UpdateAppliedOverAMessageBox", false, true },
        ExitCase { "WindowClosedOverAMessageBox", true, true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProgramTest, LogFileThatCannotBeCreatedStopsStartUp)
{
    ASSERT_TRUE(QDir().mkdir("tlg.log"));
    const int windows_before = static_cast<int>(QGuiApplication::topLevelWindows().size());
    EXPECT_NE(shell::run_app(shell::AppOptions {}), 0);
    EXPECT_EQ(static_cast<int>(QGuiApplication::topLevelWindows().size()), windows_before);
    EXPECT_FALSE(QFile::exists("tlg.db"));
}

// "Generuj raport" on a machine whose opener finds no viewer: the report is
// written, and the user is told where it is instead of seeing nothing happen.
TEST_F(ProgramTest, ReportThatCannotBeOpenedIsToldWithItsPath)
{
    ASSERT_TRUE(shell::save_settings(db::Settings { false, "Firma", "", "", "", true, true, 15 }, "settings.json"));
    fail_every_opener();

    const QString report = QDir(dir_.path()).filePath("raport.csv");
    auto files = std::make_shared<test::ScriptedChooser>();
    files->answers.push_back(report);
    int step = 0;
    QString told;
    QTimer poll;
    test::poll_program(poll, [&](UiGlobals &g) {
        QQuickWindow *window = test::main_window();
        if (step == 0) {
            g.workers_data()->add_worker("Anna", "Nowak", "", "");
            step = 1;
        } else if (step == 1 && g.reports_data()->report_worker_names()->items().contains("Anna Nowak")) {
            g.window_data()->set_current_page(Page::Reports);
            g.reports_data()->set_report_worker_name("Anna Nowak");
            step = 2;
        } else if (step == 2 && window) {
            QQuickItem *button = test::shown_item_named(window->contentItem(), "generate_button");
            if (!button)
                return;
            test::click(button);
            step = 3;
        } else if (step == 3) {
            told = test::shown_message(window);
            if (told.isEmpty())
                return;
            poll.stop();
            window->close();
        }
    });
    // Should the message never come, the program still ends.
    EXPECT_EQ(run_program(files, 20000), 0);
    EXPECT_EQ(step, 3);
    EXPECT_EQ(told.toStdString(),
        QStringLiteral("Raport zapisano w pliku %1, ale nie udało się go otworzyć.").arg(report).toStdString());
    EXPECT_TRUE(read("raport.csv").startsWith("\xEF\xBB\xBF")) << "the report stays written";
}

} // namespace
