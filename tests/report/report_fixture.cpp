/*
 * Gives the report tests a throwaway folder, a database to fill row by row, and helpers that read
 * files and PDFs. ReportDb opens its file and creates the schema, after which its insert methods
 * return row ids for later calls: a worker's id goes to a card, card and device ids go to an
 * event. Setup problems throw, whereas a child process that fails is recorded as a test failure
 * and the caller still gets a string back.
 */
#include "report_fixture.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include <SQLiteCpp/Statement.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db/schema.h"
#include "report/report_data.h"

// POSIX leaves it to the program to declare this; run() passes it on so that the child inherits
// the environment.
extern char **environ;

namespace test {

TempFolder::TempFolder()
{
    // mkdtemp replaces the X characters in place, so the template must be a writable string, and
    // it holds the real path afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "tlg-report-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempFolder::~TempFolder()
{
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ReportDb::ReportDb(const std::filesystem::path &file)
{
    auto db = db::open_connection(file.string());
    if (!db)
        throw std::runtime_error(db.error());
    db_ = std::move(*db);
    if (auto s = db::create_schema(*db_); !s)
        throw std::runtime_error(s.error());
}

std::int64_t ReportDb::worker(const std::string &first, const std::string &last)
{
    SQLite::Statement q(
        *db_, "INSERT INTO workers (first_name, last_name, position, department) VALUES (?1, ?2, '', '')");
    q.bind(1, first);
    q.bind(2, last);
    q.exec();
    return db_->getLastInsertRowid();
}

std::int64_t ReportDb::card(const std::string &token, std::optional<std::int64_t> worker)
{
    SQLite::Statement q(*db_, "INSERT INTO cards (token, worker_id) VALUES (?1, ?2)");
    q.bind(1, token);
    if (worker)
        q.bind(2, *worker);
    else
        q.bind(2);
    // A card without an owner has NULL bound in the second place.
    q.exec();
    return db_->getLastInsertRowid();
}

std::int64_t ReportDb::device(const std::string &mac, int model)
{
    SQLite::Statement q(*db_, "INSERT INTO devices (mac, alias, model_number) VALUES (?1, '', ?2)");
    q.bind(1, mac);
    q.bind(2, model);
    q.exec();
    return db_->getLastInsertRowid();
}

// Card 0 stands for no card and is stored as NULL, as are an absent worker and device. Stamp and
// marker are written unchecked, so tests can store malformed ones.
void ReportDb::event(std::int64_t card, const std::string &when, const std::string &marker,
    std::optional<std::int64_t> device, const std::string &source, std::optional<std::int64_t> worker)
{
    SQLite::Statement q(*db_,
        "INSERT INTO events (card_id, worker_id, device_id, occurred_at, event_type, "
        "event_marker, event_source) VALUES (?1, ?2, ?3, ?4, 'RFID', ?5, ?6)");
    if (card)
        q.bind(1, card);
    else
        q.bind(1);
    if (worker)
        q.bind(2, *worker);
    else
        q.bind(2);
    if (device)
        q.bind(3, *device);
    else
        q.bind(3);
    q.bind(4, when);
    q.bind(5, marker);
    q.bind(6, source);
    q.exec();
}

void ReportDb::assign(std::int64_t card, std::int64_t worker)
{
    SQLite::Statement q(*db_, "UPDATE cards SET worker_id = ?1 WHERE id = ?2");
    q.bind(1, worker);
    q.bind(2, card);
    q.exec();
}

// Throws on whatever parse_timestamp refuses.
report::DateTime at(const std::string &stamp)
{
    const auto t = report::parse_timestamp(stamp);
    if (!t)
        throw std::runtime_error("bad stamp " + stamp);
    return *t;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string run(const std::vector<std::string> &argv)
{
    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char *> args;
    // The spawn call wants writable char pointers, so they point into this copy, which must
    // outlive the call.
    std::vector<std::string> copy = argv;
    for (auto &a : copy)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    // The parent's write end is closed next; while it stayed open, the read loop would never see
    // the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        ADD_FAILURE() << "cannot start " << argv[0];
        return {};
    }
    std::string text;
    std::array<char, 65536> buf {};
    ssize_t n = 0;
    // Read everything before waiting: a child blocked on a full pipe would never exit.
    while ((n = ::read(out[0], buf.data(), buf.size())) > 0)
        text.append(buf.data(), static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << argv[0] << " failed";
    return text;
}

std::string pdf_text(const std::string &pdf, bool layout)
{
    if (layout)
        return run({ "pdftotext", "-layout", "-enc", "UTF-8", pdf, "-" });
    return run({ "pdftotext", "-enc", "UTF-8", pdf, "-" });
}

int pdf_pages(const std::string &pdf)
{
    const auto info = run({ "pdfinfo", pdf });
    const auto at = info.find("Pages:");
    // Skips the six characters of the label; stoi passes over the padding. The result is -1 when
    // the label is absent, as when the tool could not start.
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

} // namespace test
