#include "main/app.h"

#include <cstdio>
#include <future>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>

#include "app_update_data.h"
#include "common/logging.h"
#include "db/db_worker.h"
#include "events_data.h"
#include "main/db_results.h"
#include "main/device_status.h"
#include "main/handlers.h"
#include "main/settings_file.h"
#include "main/ui_gate.h"
#include "main_window.h"
#include "report/report_engine_impl.h"
#include "reports_data.h"
#include "settings_data.h"
#include "update/update_worker.h"
#include "usb/usb_worker.h"

namespace shell {
namespace {

std::shared_ptr<spdlog::logger> log()
{
    return tlg::logging::get(tlg::logging::shell);
}

// Joins `thread` if it ends within `limit`; otherwise leaves it running detached.
bool join_within(std::thread &thread, std::chrono::milliseconds limit)
{
    if (!thread.joinable())
        return true;
    auto done = std::make_shared<std::promise<void>>();
    auto ended = done->get_future();
    std::thread waiter([t = std::move(thread), done]() mutable {
        t.join();
        done->set_value();
    });
    if (ended.wait_for(limit) == std::future_status::ready) {
        waiter.join();
        return true;
    }
    waiter.detach();
    return false;
}

void show_error_box(const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Temporion"), text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QString qs(const std::string &s)
{
    return QString::fromStdString(s);
}

void put_settings(const Ui &ui, const db::Settings &s)
{
    ui.settings->set_auto_update(s.auto_update);
    ui.settings->set_company_name(qs(s.company_name));
    ui.settings->set_company_addr(qs(s.company_addr));
    ui.settings->set_company_tin(qs(s.company_tin));
    ui.settings->set_company_logo(qs(s.company_logo));
    ui.settings->set_count_break(s.count_break);
    ui.settings->set_count_remote(s.count_remote);
    ui.settings->set_break_time(s.break_time);
}

// Qt's own messages (QML errors among them) go to the program's log, under
// their category as the target.
void log_qt_message(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const char *category = context.category;
    const std::string target
        = category && std::string_view(category) != "default" ? std::string(category) : std::string("qt");
    const auto logger = tlg::logging::get(target);
    const std::string message = text.toStdString();
    switch (type) {
    case QtDebugMsg:
        logger->debug("{}", message);
        break;
    case QtInfoMsg:
        logger->info("{}", message);
        break;
    case QtWarningMsg:
        logger->warn("{}", message);
        break;
    default:
        logger->error("{}", message);
        break;
    }
}

struct QtMessagesToLog {
    QtMessagesToLog()
        : previous(qInstallMessageHandler(log_qt_message))
    {
    }
    ~QtMessagesToLog() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

} // namespace

int run_app(const AppOptions &options)
{
    if (auto installed = tlg::logging::install_program_loggers(options.log_file); !installed) {
        std::fprintf(stderr, "%s\n", installed.error().c_str());
        return 2;
    }
    const QtMessagesToLog qt_messages;
    auto created = MainWindow::create();
    if (!created) {
        std::fprintf(stderr, "Error: %s\n", created.error().toLocal8Bit().constData());
        return 1;
    }
    std::unique_ptr<MainWindow> window = std::move(*created);
    const Ui ui = ui_of(*window);
    const UiRef ref = weak_ui(window.get());
    auto gate = std::make_shared<UiGate>();
    const TodayFn today = options.today ? options.today : TodayFn(&tlg::today_utc);
    HandlerServices services { ref, options.files ? options.files : make_dialog_file_chooser(), today, &show_error_box,
        options.work_dir };
    const QString settings_path = QDir(options.work_dir).filePath(QString::fromLatin1(settings_file_name));

    auto db_started = db::start_db_thread(db::DbWorkerConfig { options.db_file,
        std::make_shared<DbSink>(gate, ref, services.notice), report::make_report_engine(options.report) });
    if (!db_started) {
        std::fprintf(stderr, "%s\n", db_started.error().c_str());
        return 1;
    }
    db::DbSender db_tx = std::move(db_started->first);
    std::thread db_thread = std::move(db_started->second);

    const db::Settings first_settings = load_settings(settings_path);
    auto update_queue = tlg::channel<update::UpdateCommand>();
    shell::UpdateTx update_tx = std::move(update_queue.first);
    auto usb_started = usb::start_usb_worker(std::make_shared<UsbSink>(gate, ref), update_tx, options.usb);
    // A worker that cannot start ends start-up; the database worker started
    // already is let go through its closed queue.
    auto stop_start_up = [&](const std::string &reason) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        db_tx.reset();
        window.reset();
        if (!join_within(db_thread, options.db_drain_limit))
            log()->error("DB worker error: {}", "still busy at exit");
        gate->close();
        return 1;
    };
    if (!usb_started)
        return stop_start_up(usb_started.error());
    auto usb_worker = std::make_unique<usb::UsbWorker>(std::move(*usb_started));

    update::UpdateWorkerConfig update_config = options.update;
    // Applying an update ends the program through the same shutdown as closing the window.
    update_config.exit = orderly_exit(gate);
    auto update_started
        = update::start_update_worker(std::make_shared<UpdateSink>(gate, ref), first_settings.auto_update, update_tx,
            std::move(update_queue.second), usb_worker->tx, std::move(update_config));
    if (!update_started) {
        usb_worker.reset();
        return stop_start_up(update_started.error());
    }
    update_tx = std::move(update_started->first);
    std::thread update_thread = std::move(update_started->second);

    ui.app_update->set_app_version(QStringLiteral("4.0.1"));
    register_update_handlers(ui, services, update_tx);
    put_settings(ui, load_settings(settings_path));
    const tlg::Date now = today();
    ui.events->set_today_year(now.year);
    ui.events->set_today_month(now.month);
    ui.events->set_today_day(now.day);
    const Period month = current_month(now);
    ui.reports->set_report_date_from(DateValue::from(month.first));
    ui.reports->set_report_date_to(DateValue::from(month.second));
    register_other_handlers(ui, services, db_tx, usb_worker->tx);

    const auto ran = window->run();

    // Shutdown: drop the senders, then let the database worker finish what
    // it was sent before the window closed.
    update_tx.reset();
    usb_worker.reset();
    db_tx.reset();
    window.reset();
    const bool db_finished = join_within(db_thread, options.db_drain_limit);
    if (!db_finished)
        log()->error("DB worker error: {}", "still busy at exit");
    // A download in progress is not waited for; the worker ends with the process.
    (void)join_within(update_thread, std::chrono::milliseconds(500));
    gate->close();
    if (auto logger = log())
        logger->flush();
    if (!ran) {
        std::fprintf(stderr, "Error: %s\n", ran.error().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

} // namespace shell
