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

namespace shell {

struct AppOptions {
    std::string log_file = "tlg.log";
    std::string db_file = "tlg.db";
    QString work_dir = QStringLiteral(".");
    std::shared_ptr<FileChooser> files; // null: the platform's dialogs
    TodayFn today; // null: the UTC clock
    // How long shutdown waits for the database worker to finish its queue.
    std::chrono::milliseconds db_drain_limit { 5000 };
};

// Runs the program on the calling thread, which becomes the UI thread; an
// application object must exist. Returns the exit status.
int run_app(const AppOptions &options);

} // namespace shell
