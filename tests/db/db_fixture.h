#pragma once
// Starts a real database worker on a tlg.db in a fresh temporary folder.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include "db/db_worker.h"
#include "db/schema.h"
#include "recording_sink.h"
#include "test_files.h"

namespace test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

class DbWorkerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void start(std::shared_ptr<db::ReportEngine> reports = nullptr);
    // Sends `command` and waits until the worker has handled it. Returns the
    // notices it posted of its own (the loop head's snapshot after it excluded).
    std::vector<Note> run(db::DbCommand command);
    // The last snapshot the worker published.
    db::Snapshot state();
    // A second connection to the same file, for arranging and inspecting rows.
    SQLite::Database &raw();
    // Every row of every table and the schema, as text: equal dumps mean nothing changed.
    std::string dump();
    void stop();

    TempDir dir;
    std::filesystem::path db_path;
    std::shared_ptr<RecordingSink> sink;
    db::DbSender tx;
    std::thread worker;
    std::unique_ptr<SQLite::Database> raw_;
    int sync_counter = 0;
    // Given to the worker by start().
    tlg::ReadCall file_read;
    std::chrono::milliseconds busy_timeout { 5000 };
    // The name the worker opens tlg.db by (a URI with options, say); db_path when empty.
    std::string worker_path;
};

// Whether the notes hold a message to the user.
bool told(const std::vector<Note> &notes);

// Convenience accessors for notes.
const db::Snapshot *as_snapshot(const Note &n);
std::vector<db::Snapshot> snapshots(const std::vector<Note> &notes);

} // namespace test
