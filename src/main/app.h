#pragma once
// The program from start to end: loggers, window, workers, handlers, event
// loop, and the orderly shutdown that lets the database finish its queue.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <QString>

#include "main/date_presets.h"
#include "main/file_chooser.h"
#include "main/worker_threads.h"
#include "report/report_engine_impl.h"
#include "update/update_worker.h"
#include "usb/usb_worker.h"

namespace shell {

struct AppOptions {
    std::string log_file = "tlg.log";
    std::string db_file = "tlg.db";
    QString work_dir = QStringLiteral(".");
    std::shared_ptr<FileChooser> files; // null: the platform's dialogs
    TodayFn today; // null: the UTC clock
    // Where Qt's own Polish texts are read from; empty: Qt's translations folder.
    QString toolkit_texts_dir;
    // How long shutdown waits for the database worker to finish its queue.
    std::chrono::milliseconds db_drain_limit { 5000 };
    // How long shutdown waits for the recorder worker to see its stop: its
    // longest single wait is a second; a call stuck in the system is left.
    std::chrono::milliseconds recorder_stop_limit { 2000 };
    // The workers' reach into the machine (recorders, update server, the
    // executable an update replaces, the report viewer); tests put simulated
    // recorders and a loopback server here. The update worker's exit is
    // always the orderly one.
    usb::UsbWorkerConfig usb;
    update::UpdateWorkerConfig update;
    report::EngineOptions report;
    // Empty: usb::start_usb_worker. Tests make the recorder worker's start fail here.
    StartUsbWorker start_usb;
    // Tests only: called on the UI thread once the event loop has ended and
    // the windows are hidden, just before the workers are waited for.
    std::function<void()> exit_waits;
};

// Runs the program on the calling thread, which becomes the UI thread; an
// application object must exist. Returns the exit status.
int run_app(const AppOptions &options);

} // namespace shell
