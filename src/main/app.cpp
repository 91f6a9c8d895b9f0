#include "main/app.h"

#include <cstdio>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "app_update_data.h"
#include "common/logging.h"
#include "common/toolkit_gate.h"
#include "db/db_worker.h"
#include "events_data.h"
#include "main/db_results.h"
#include "main/device_status.h"
#include "main/handlers.h"
#include "main/report_opener.h"
#include "main/settings_file.h"
#include "main/toolkit_texts.h"
#include "main/ui_gate.h"
#include "main/worker_threads.h"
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

// Every message goes to the window's own box: modal to it, above it, and
// gone with it when the window closes and the program ends.
ErrorNotice message_box_of(MainWindow *window)
{
    return [window = QPointer<MainWindow>(window)](const QString &text) {
        if (window)
            window->show_message(text);
    };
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

// The event loop has ended and the workers are waited for next, up to
// several seconds: nothing of the program may stay on screen meanwhile,
// frozen.
void hide_every_window()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        widget->hide();
    for (QWindow *window : QGuiApplication::topLevelWindows())
        window->hide();
}

// Closes the gates when dropped; declared first, they close after every worker
// has stopped or been left running, so a worker left running posts nothing,
// and, before the caller drops the application object, touches no toolkit
// class and makes no report: it gives its report up at its next step.
struct ClosedAtEnd {
    ~ClosedAtEnd()
    {
        gate->close();
        toolkit->close();
    }
    std::shared_ptr<UiGate> gate = std::make_shared<UiGate>();
    std::shared_ptr<tlg::ToolkitGate> toolkit = std::make_shared<tlg::ToolkitGate>();
};

// The running program's parts in the order they are made. They are dropped
// in reverse: the update, recorder and database workers stop, each within
// its limit, before the window goes. An error is the line for standard error.
tl::expected<void, std::string> run_parts(const AppOptions &options)
{
    const ClosedAtEnd closing;
    const std::shared_ptr<UiGate> &gate = closing.gate;
    auto created = MainWindow::create();
    if (!created)
        return tl::unexpected("Error: " + std::string(created.error().toLocal8Bit().constData()));
    const std::unique_ptr<MainWindow> window = std::move(*created);
    const Ui ui = ui_of(*window);
    const UiRef ref = weak_ui(window.get());
    const TodayFn today = options.today ? options.today : TodayFn(&tlg::today_utc);
    HandlerServices services { ref, options.files ? options.files : make_dialog_file_chooser(), today,
        message_box_of(window.get()), options.work_dir };
    const QString settings_path = QDir(options.work_dir).filePath(QString::fromLatin1(settings_file_name));

    // A worker that cannot start ends start-up; those started already stop as at exit.
    report::EngineOptions report_options = with_report_opener(options.report, gate, ref, services.notice);
    report_options.toolkit = closing.toolkit;
    db::DbWorkerConfig db_config { options.db_file, std::make_shared<DbSink>(gate, ref, services.notice),
        report::make_report_engine(std::move(report_options)) };
    auto db = start_db_worker(std::move(db_config), options.db_drain_limit);
    if (!db)
        return tl::unexpected(db.error());

    const db::Settings first_settings = load_settings(settings_path);
    auto update_queue = tlg::channel<update::UpdateCommand>();
    auto recorder = start_recorder_worker(options.start_usb, std::make_shared<UsbSink>(gate, ref), update_queue.first,
        options.usb, options.recorder_stop_limit);
    if (!recorder)
        return tl::unexpected(recorder.error());

    update::UpdateWorkerConfig update_config = options.update;
    // Applying an update ends the program through the same shutdown as closing the window.
    update_config.exit = orderly_exit(gate);
    auto updates = start_update_worker(std::make_shared<UpdateSink>(gate, ref), first_settings.auto_update,
        std::move(update_queue), recorder->tx(), std::move(update_config));
    if (!updates)
        return tl::unexpected(updates.error());

    ui.app_update->set_app_version(QStringLiteral("4.0.1"));
    register_update_handlers(ui, services, updates->tx());
    put_settings(ui, load_settings(settings_path));
    const tlg::Date now = today();
    ui.events->set_today_year(now.year);
    ui.events->set_today_month(now.month);
    ui.events->set_today_day(now.day);
    const Period month = current_month(now);
    ui.reports->set_report_date_from(DateValue::from(month.first));
    ui.reports->set_report_date_to(DateValue::from(month.second));
    register_other_handlers(ui, services, db->tx(), recorder->tx());

    const auto ran = window->run();
    hide_every_window();
    if (options.exit_waits)
        options.exit_waits();
    if (!ran)
        return tl::unexpected("Error: " + std::string(ran.error().toLocal8Bit().constData()));
    return {};
}

} // namespace

int run_app(const AppOptions &options)
{
    if (auto installed = tlg::logging::install_program_loggers(options.log_file); !installed) {
        std::fprintf(stderr, "%s\n", installed.error().c_str());
        return 2;
    }
    const QtMessagesToLog qt_messages;
    // Without them the program still runs, with Qt's dialogs in English.
    const auto toolkit_texts = install_toolkit_texts(options.toolkit_texts_dir);
    if (!toolkit_texts)
        log()->warn("{}", toolkit_texts.error());
    const auto ran = run_parts(options);
    if (auto logger = log())
        logger->flush();
    if (!ran) {
        std::fprintf(stderr, "%s\n", ran.error().c_str());
        return 1;
    }
    return 0;
}

} // namespace shell
