// Database copies and restores against hostile files: a copy that would change
// how the database behaves is refused, and no real name ever lands at the
// chosen path of an anonymised copy, whatever stops the export.

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db_fixture.h"
#include "log_capture.h"

namespace {

using namespace test;
namespace fs = std::filesystem;

class CopyCommands : public DbWorkerTest {
protected:
    // Two workers with a card each and one event: enough rows for a changed dump to show, and few
    // enough for the card index to fit on one page, which the index-page case below relies on.
    void SetUp() override
    {
        DbWorkerTest::SetUp();
        start();
        run(db::AddWorker { "Jan", "Kowalski", "Magazynier", "Logistyka" });
        run(db::AddWorker { "Anna", "Nowak", "", "Biuro" });
        run(db::AddCard { "0000000001", std::string("Jan Kowalski") });
        run(db::AddCard { "0000000002", std::string("Anna Nowak") });
        run(db::SaveDeviceEvents { 720, { { "2024-03-05T07:58:00Z", "Start", "RFID", "0000000001" } }, "AA" });
    }
    fs::path file(const std::string &name) { return dir.path() / name; }
    // A sound copy of tlg.db as it stands, for the cases to spoil.
    fs::path copy_of_tlg(const std::string &name)
    {
        // VACUUM INTO writes a compact copy through the fixture's own connection and refuses a
        // target that already has content, so each name can be used once per test.
        SQLite::Statement q(raw(), "VACUUM INTO ?1");
        q.bind(1, file(name).string());
        q.exec();
        return file(name);
    }
    void on_copy(const fs::path &path, const char *sql)
    {
        // The connection closes on return, so the change is complete in the file before the worker
        // is asked to read it.
        SQLite::Database copy(path.string(), SQLITE_OPEN_READWRITE);
        copy.exec(sql);
    }
    static void patch(const fs::path &path, std::uint64_t offset, const std::string &bytes)
    {
        // Opening for both reading and writing keeps the rest of the file; with out alone the
        // stream would empty it first.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(offset));
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<fs::path> files_in_folder()
    {
        std::vector<fs::path> out;
        for (const auto &e : fs::directory_iterator(dir.path()))
            out.push_back(e.path().filename());
        // Directory order is unspecified, so the names are sorted to make two listings comparable
        // with ==.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(CopyCommands, RestoreRefusesCopiesThatWouldChangeHowTheDatabaseBehaves)
{
    struct Case {
        std::string name;
        std::function<void(const fs::path &)> spoil;
    };
    // Builds a spoiler that runs one SQL statement on the copy. The statement is captured as a
    // pointer, which holds because the callers pass string literals.
    const auto sql
        = [this](const char *statement) { return [this, statement](const fs::path &p) { on_copy(p, statement); }; };
    std::vector<Case> cases = {
        { "wipes.db", sql("CREATE TRIGGER wipe AFTER INSERT ON workers BEGIN DELETE FROM workers; END") },
        { "drops.db", sql("CREATE TRIGGER drop_downloads BEFORE INSERT ON events BEGIN SELECT RAISE(IGNORE); END") },
        { "view.db", sql("CREATE VIEW everyone AS SELECT * FROM workers") },
        { "table.db", sql("CREATE TABLE notes (text TEXT)") },
        { "index.db", sql("CREATE UNIQUE INDEX one_a_day ON events (substr(occurred_at, 1, 10))") },
        // The four tables and their rows, but none of the program's keys.
        { "keys.db",
            [](const fs::path &p) {
                // The sound copy is deleted first, so the tables below are created in an empty
                // file. Having no keys, they accept two cards with the same token.
                fs::remove(p);
                SQLite::Database copy(p.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
                copy.exec("CREATE TABLE workers (id INTEGER, first_name TEXT, last_name TEXT, position TEXT, "
                          "department TEXT); CREATE TABLE cards (id INTEGER, token TEXT, worker_id INTEGER); "
                          "CREATE TABLE devices (id INTEGER, mac TEXT, alias TEXT, model_number INTEGER); "
                          "CREATE TABLE events (id INTEGER, card_id INTEGER, worker_id INTEGER, device_id INTEGER, "
                          "occurred_at TEXT, event_type TEXT, event_marker TEXT, event_source TEXT, "
                          "based_on_event_id INTEGER); "
                          "INSERT INTO workers VALUES (1, 'Jan', 'Kowalski', '', ''); "
                          "INSERT INTO cards VALUES (1, '0000000001', 1), (2, '0000000001', 1);");
            } },
        // One index page no longer matches its table; every page is still well formed.
        { "index-page.db",
            [this](const fs::path &p) {
                // Both values are read through SQLite and the connection is closed before the
                // bytes are patched, so no open connection sees the file change underneath it.
                std::int64_t root = 0, page_size = 0;
                {
                    SQLite::Database copy(p.string(), SQLITE_OPEN_READONLY);
                    root = copy.execAndGet("SELECT rootpage FROM sqlite_master WHERE name = 'sqlite_autoindex_cards_1'")
                               .getInt64();
                    page_size = copy.execAndGet("PRAGMA page_size").getInt64();
                }
                const auto bytes = read_file(p);
                // SQLite numbers pages from 1, so page 5 of 4096 bytes starts at 4 * 4096 = 16384.
                const auto page = bytes.substr(
                    static_cast<std::size_t>((root - 1) * page_size), static_cast<std::size_t>(page_size));
                // The search stays inside the index page because the same digits are also stored
                // in the table itself. The replacement has the same length, so no cell moves or
                // changes size, and only the comparison of index with table can notice it.
                const auto at = page.find("0000000001");
                ASSERT_NE(at, std::string::npos);
                patch(p, static_cast<std::uint64_t>((root - 1) * page_size) + at, "0000000003");
            } },
        // The header claims 40,000 pages and the file has them, all unused.
        { "pages.db",
            [](const fs::path &p) {
                // Bytes 28 to 31 of an SQLite header hold the page count, big-endian: 0x9c40 is
                // 40000. The explicit length of 4 is needed since the literal begins with a zero
                // byte, where a plain C string would end.
                patch(p, 28, std::string("\x00\x00\x9c\x40", 4));
                fs::resize_file(p, 40000ull * 4096);
            } },
        { "tail.db",
            [](const fs::path &p) { std::ofstream(p, std::ios::app | std::ios::binary) << std::string(4096, 'x'); } },
    };
    // Every copy is taken from the same untouched tlg.db and spoiled before the first restore, so
    // no case depends on the outcome of another.
    for (auto &c : cases) {
        copy_of_tlg(c.name);
        c.spoil(file(c.name));
    }
    // Opening a pipe for reading blocks until a writer comes, and /dev/zero never ends, so a
    // restore that simply opened or read its source would hang on these two.
    ASSERT_EQ(::mkfifo(file("pipe.db").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", file("zero.db"));
    fs::create_directory(file("folder.db"));
    // A hard link and a symbolic link reach tlg.db under other names, so comparing path strings
    // would not reveal that source and target are one file.
    fs::create_hard_link(db_path, file("same.db"));
    fs::create_symlink(db_path, file("linked.db"));
    std::vector<std::string> names;
    for (const auto &c : cases)
        names.push_back(c.name);
    for (const char *n : { "pipe.db", "zero.db", "folder.db", "same.db", "linked.db" })
        names.push_back(n);
    // This path is absolute, and joining an absolute path to a folder yields that path alone, so
    // file(name) below still means tlg.db.
    names.push_back(db_path.string()); // tlg.db itself

    const auto before = dump();
    for (const auto &name : names) {
        // A fresh capture for each name, so that the refusal found in it belongs to this file and
        // not to an earlier one.
        LogCapture log;
        const auto t0 = std::chrono::steady_clock::now();
        const auto own = run(db::RestoreDatabase { file(name).string() });
        // Catches a restore that reads far too much or blocks for a while; run() by itself would
        // wait about 20 seconds before giving up.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << name;
        EXPECT_TRUE(told(own)) << name;
        EXPECT_TRUE(log.contains("[ERROR] Restore database refused")) << name << "\n" << log.text();
        EXPECT_EQ(dump(), before) << name;
        EXPECT_EQ(fs::file_size(db_path) % 4096, 0u) << name;
    }
    // The refusals name the file's fault; a sound copy is still taken.
    LogCapture log;
    run(db::RestoreDatabase { file("wipes.db").string() });
    run(db::RestoreDatabase { file("keys.db").string() });
    run(db::RestoreDatabase { file("index-page.db").string() });
    run(db::RestoreDatabase { file("tail.db").string() });
    EXPECT_TRUE(log.contains("the copy holds the trigger wipe")) << log.text();
    EXPECT_TRUE(log.contains("the table cards is not defined as this program defines it")) << log.text();
    EXPECT_TRUE(log.contains("the integrity check failed")) << log.text();
    EXPECT_TRUE(log.contains("its header counts")) << log.text();
    // Ewa Lis is in the copy but deleted from the live database afterwards, so her return as the
    // last name proves that the restore replaced the contents and did not merely report success.
    run(db::AddWorker { "Ewa", "Lis", "", "" });
    copy_of_tlg("sound.db");
    run(db::DeleteWorker { "Ewa Lis", "", "" });
    EXPECT_FALSE(told(run(db::RestoreDatabase { file("sound.db").string() })));
    EXPECT_EQ(state().names.back(), "Ewa Lis");
}

TEST_F(CopyCommands, TheCopyIsNeverWrittenOverAnExistingFile)
{
    // SQLite treats an empty file as a new database, so this refusal has to come from the file
    // being there, not from its contents.
    write_file(file("empty.db"), "");
    write_file(file("kept.db"), "keep me");
    // A check that follows links would call this name free, and writing through it would create
    // elsewhere.db; hence the extra check after the loop.
    fs::create_symlink(file("elsewhere.db"), file("dangling.db"));
    for (const char *name : { "empty.db", "kept.db", "dangling.db" }) {
        const auto bytes = read_file(file(name));
        EXPECT_TRUE(told(run(db::ExportDatabase { file(name).string() }))) << name;
        EXPECT_EQ(read_file(file(name)), bytes) << name;
    }
    EXPECT_FALSE(fs::exists(file("elsewhere.db")));
}

TEST_F(CopyCommands, AFailedCopyLeavesNothingBehind)
{
    // Comparing whole listings also catches temporary and journal files left under names the test
    // does not know.
    const auto before = files_in_folder();
    // A disk that fills up: no file may grow past 8 KiB while the copy is written.
    std::optional<test::FileSizeLimit> disk_full(std::in_place, 8192);
    ASSERT_TRUE(disk_full->set());
    const auto own = run(db::ExportDatabase { file("copy.db").string() });
    // The limit is lifted before the checks, so it covers the export alone.
    disk_full.reset();
    EXPECT_TRUE(told(own));
    EXPECT_FALSE(fs::exists(file("copy.db")));
    EXPECT_EQ(files_in_folder(), before);
}

// The program killed at any moment of an export: the chosen path holds an
// anonymised copy or nothing, never a real name.
TEST(CopyKilled, NoRealNameReachesTheChosenPath)
{
    // The database is filled directly, without a worker, so the test starts no thread of its own
    // before forking; a forked child gets only the calling thread.
    TempDir dir;
    const auto db_file = dir.path() / "tlg.db";
    {
        auto db = db::open_connection(db_file.string()).value();
        ASSERT_TRUE(db::create_schema(*db));
        // One transaction for all 8000 rows, instead of a commit to disk for each.
        db->exec("BEGIN");
        SQLite::Statement w(
            *db, "INSERT INTO workers (first_name, last_name, position, department) VALUES (?1, ?2, '', '')");
        SQLite::Statement e(*db,
            "INSERT INTO events (worker_id, occurred_at, event_type, event_marker, event_source) "
            "VALUES (?1, ?2, 'RFID', 'Start', 'APP')");
        for (int i = 0; i < 2000; ++i) {
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            w.reset();
            w.bind(1, fmt::format("Prawdziwe{}", i));
            w.bind(2, fmt::format("Nazwisko{}", i));
            w.exec();
            for (int k = 0; k < 3; ++k) {
                e.reset();
                // Ids in the new table start at 1, so worker i has id i + 1. For i = 25 and k = 2
                // the event goes to worker 26 at 2024-01-03T01:00:00Z.
                e.bind(1, i + 1);
                e.bind(2, fmt::format("2024-01-{:02}T{:02}:00:00Z", k + 1, i % 24));
                e.exec();
            }
        }
        db->exec("COMMIT");
    }
    // An export in a child process; the parent hears when the command is sent.
    const auto export_in_child = [&](const fs::path &target, int &ready) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            auto sink = std::make_shared<RecordingSink>();
            auto started = db::start_db_thread({ db_file.string(), sink, nullptr });
            // Three notes mark the end of start-up. A child that does not get there exits with 2,
            // which the status check of the first run reports.
            if (!started || !sink->wait_for(3))
                ::_exit(2);
            (void)!::write(fds[1], "x", 1);
            (void)started->first.send(db::ExportDatabase { target.string() });
            // The fourth note is the first one after start-up. The child then leaves by _exit,
            // which runs no destructors: a normal return would let its copy of dir delete the
            // folder the parent still uses.
            sink->wait_for(4);
            ::_exit(0);
        }
        ::close(fds[1]);
        // The read end now belongs to the caller, and wait_ready closes it.
        ready = fds[0];
        return pid;
    };
    const auto wait_ready = [](int fd) {
        char c = 0;
        // The parent has closed its own write end, so a child that dies early gives end of file
        // and a failed check here, not an endless wait.
        EXPECT_EQ(::read(fd, &c, 1), 1);
        ::close(fd);
    };
    // One that runs to its end, to learn how long the export takes.
    int ready = -1;
    const pid_t whole = export_in_child(dir.path() / "whole.db", ready);
    wait_ready(ready);
    const auto t0 = std::chrono::steady_clock::now();
    int status = 0;
    ASSERT_EQ(::waitpid(whole, &status, 0), whole);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Measured from the ready byte to the child's exit, so it includes a little more than the
    // export itself.
    const auto export_time = std::chrono::steady_clock::now() - t0;
    {
        SQLite::Database whole_copy((dir.path() / "whole.db").string(), SQLITE_OPEN_READONLY);
        // 2000 workers with 3 events each: the copy is complete, so the missing names below are
        // not due to missing rows.
        ASSERT_EQ(whole_copy.execAndGet("SELECT COUNT(*) FROM events").getInt64(), 6000);
    }
    ASSERT_EQ(read_file(dir.path() / "whole.db").find("Prawdziwe"), std::string::npos);

    // Run i is killed after i/20 of the measured time: at once for i = 0, at 45% for i = 9. With
    // an export of 200 ms the kills come 10 ms apart, from 0 to 90 ms.
    constexpr int runs = 10;
    for (int i = 0; i < runs; ++i) {
        // Each run needs a new name, since an export refuses a path that exists.
        const auto target = dir.path() / fmt::format("copy{}.db", i);
        const pid_t pid = export_in_child(target, ready);
        wait_ready(ready);
        // The names are written early in the export: most kills fall into its first half.
        std::this_thread::sleep_for(export_time * i / (2 * runs));
        ::kill(pid, SIGKILL);
        // Waiting for the child also ensures it is gone before its file is read, so nothing is
        // still being written.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // No file is a good result too: the kill may come before the copy reaches its path.
        if (fs::exists(target)) {
            EXPECT_EQ(read_file(target).find("Prawdziwe"), std::string::npos) << "run " << i;
        }
    }
    // Whatever was left beside it holds no real name either.
    for (const auto &e : fs::directory_iterator(dir.path())) {
        // Names beginning with tlg.db are the source and its journal files, which hold the real
        // names by design; copy3.db or a leftover temporary file is searched.
        if (e.path().filename().string().rfind("tlg.db", 0) != 0) {
            EXPECT_EQ(read_file(e.path()).find("Prawdziwe"), std::string::npos) << e.path();
        }
    }
}

} // namespace
