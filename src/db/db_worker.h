#pragma once
// The one thread that touches tlg.db: it serves DbCommand messages in
// arrival order and publishes a snapshot before every wait.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <tl/expected.hpp>

#include "common/channel.h"
#include "common/regular_file.h"
#include "db/db_command.h"
#include "db/db_events.h"
#include "db/report_engine.h"

namespace db {

struct DbWorkerConfig {
    std::string path = "tlg.db";
    std::shared_ptr<DbEvents> events; // required
    std::shared_ptr<ReportEngine> reports; // may be null: report commands then say they are not available
    tlg::ReadCall file_read = {}; // how picked files are read; tests make reads fail part-way
    // How long a statement waits for a lock another program holds before it fails as busy.
    std::chrono::milliseconds busy_timeout { 5000 };
};

using DbSender = tlg::Sender<DbCommand>;

// Starts the worker thread; the caller keeps the sender and may join the thread.
tl::expected<std::pair<DbSender, std::thread>, std::string> start_db_thread(DbWorkerConfig config);

// The thread's body: ends when the queue closes (normal end) or on a fatal failure.
tl::expected<void, std::string> db_thread(tlg::Receiver<DbCommand> receiver, DbWorkerConfig config);

} // namespace db
