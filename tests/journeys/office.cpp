#include "office.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/schema.h"
#include "desk.h"
#include "update/sha256.h"

// POSIX leaves this declaration to the program; run_program passes it on so the child gets the
// test's own environment.
extern char **environ;

namespace journey {
namespace {

constexpr std::uint16_t recorder_vendor = 0x303A;
constexpr std::uint16_t recorder_product = 0x4004;

// Binary mode keeps the bytes exact, which the checksum needs. A missing file gives an empty
// string and no error.
std::string read_text(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string file_sha256(const std::filesystem::path &path)
{
    const std::string bytes = read_text(path);
    update::Sha256 digest;
    digest.update(std::span(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
    return digest.finish_hex();
}

// By Qt's default the event loop ends when the last window closes, which lets run() return. The
// window list is a copy, so closing does not disturb the loop.
void close_all_windows()
{
    for (QWindow *w : QGuiApplication::topLevelWindows())
        w->close();
}

} // namespace

Recorders::Recorders() = default;
Recorders::~Recorders() = default;

usb::Platform Recorders::platform()
{
    usb::Platform p;
    p.hid = hid_;
    // The callback holds copies of the pointers and not the port list itself, so ports plugged or
    // unplugged during the run show up in the next listing. The list is copied out under the lock.
    p.serial_ports = [mutex = mutex_, ports = ports_] {
        std::lock_guard lock(*mutex);
        return *ports;
    };
    // No recorder shows up as a disk here.
    p.volumes = [] { return std::vector<usb::Volume> {}; };
    // open_serial stays the real QSerialPort code, which opens the pty.
    return p;
}

// The pty is kept in ptys_ even after unplugging and lives as long as this object. Only the
// recorder plugged last is remembered in serial_.
void Recorders::plug_serial(std::shared_ptr<sim::RecorderSim> recorder)
{
    auto pty = std::make_unique<sim::PtyRecorder>(recorder);
    if (!pty->ok())
        throw Stop("no pty for the simulated recorder");
    std::lock_guard lock(*mutex_);
    ports_->push_back({ pty->path(), true, recorder_vendor, recorder_product });
    serial_ = std::move(recorder);
    ptys_.push_back(std::move(pty));
}

// Empties the whole port list and also tells the recorder, so that a transfer already under way
// breaks off and not just the next search for ports.
void Recorders::unplug_serial()
{
    std::lock_guard lock(*mutex_);
    ports_->clear();
    if (serial_)
        serial_->unplug();
}

void Recorders::plug_hid(std::shared_ptr<sim::RecorderSim> recorder, const std::string &path)
{
    // Read before the pointer is moved into the device entry below. An old_hid recorder gets its
    // own pair of ids; any other generation shares the pair used on the serial port.
    const bool old = recorder->generation() == sim::Generation::old_hid;
    hid_->attach({ path, std::uint16_t(old ? 0x1FC9 : recorder_vendor), std::uint16_t(old ? 0x0004 : recorder_product),
        std::move(recorder), true });
}

// Answers are used up in the order they were queued. Every request is counted, including those
// that find the queue empty and get nullopt.
std::optional<QString> ScriptedFiles::next()
{
    ++asked_;
    if (answers_.empty())
        return std::nullopt;
    QString a = answers_.front();
    answers_.pop_front();
    return a;
}

UpdateSite::UpdateSite(const std::filesystem::path &work)
    : work_(work)
{
    auto started = test::UpdateServer::start(work);
    if (!started)
        throw Stop("the loopback update server did not start: " + started.error());
    server_ = std::move(*started);
}

// May be called again to replace an earlier release: the constructor of Office publishes 4.0.1 and
// a journey can then publish 4.0.2. Without an app file the one-byte placeholder is served.
void UpdateSite::publish(const std::string &app_version, int firmware_version, const std::filesystem::path &app_file)
{
    const auto placeholder = work_ / "nothing.bin";
    // The temporary stream closes at the end of this statement, so the byte is on disk before its
    // checksum and size are taken.
    std::ofstream(placeholder, std::ios::binary) << "x";
    const auto file = app_file.empty() ? placeholder : app_file;
    test::Route app_route;
    app_route.body_file = file;
    server_->set_route("/files/app.bin", app_route);
    // Checksum and size come from the file itself, so the app's entry agrees with the bytes
    // served. The version keeps its type in the JSON: text for the app, a number for the firmware.
    const auto entry = [](auto version, const std::string &url, const std::filesystem::path &f) {
        return nlohmann::json { { "version", version }, { "download_url", url }, { "checksum_sha256", file_sha256(f) },
            { "file_size_bytes", std::filesystem::file_size(f) }, { "release_notes", "Poprawki raportów" } };
    };
    const auto firmware = entry(firmware_version, server_->url("/files/fw.bin"), placeholder);
    const nlohmann::json manifest { { "app", entry(app_version, server_->url("/files/app.bin"), file) },
        { "firmware", { { "mx71a", firmware }, { "mx72a", firmware } } } };
    test::Route route;
    route.body = manifest.dump();
    server_->set_route("/manifest.json", route);
}

Office::Office(std::string journey)
    : journey_(std::move(journey))
{
    // The process id keeps test processes running side by side apart; whatever an earlier process
    // with the same id left behind is removed first.
    dir_ = std::filesystem::temp_directory_path() / fmt::format("tlg-journey-{}-{}", journey_, ::getpid());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "tmp");
    std::filesystem::create_directories(dir_ / "install");
    site = std::make_unique<UpdateSite>(dir_ / "update-server");
    site->publish("4.0.1", 7);
    // Never the test program itself: an applied update replaces this copy.
    executable = dir_ / "install" / "tlg_desk";
    std::filesystem::copy_file(PROBE_OLD, executable);
    std::filesystem::permissions(executable, std::filesystem::perms(0755));
}

Office::~Office()
{
    // The server goes before the directory it works in. The error code overload keeps a failed
    // removal from throwing out of the destructor.
    site.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// Blocks until the program ends and returns its exit status. It can be called again on the same
// Office: the next run finds the database and settings left by the one before, as after a restart.
int Office::run(const std::function<void(Desk &)> &journey, std::chrono::seconds bound)
{
    // The program keeps its database, log and settings in the current directory, so this switch is
    // what separates one journey's files from another's.
    const QString previous_dir = QDir::currentPath();
    if (!QDir::setCurrent(QString::fromStdString(dir_.string())))
        throw Stop("cannot enter " + dir_.string());

    shell::AppOptions options;
    options.files = files;
    options.today = [d = today] { return d; };
    options.usb.platform = recorders.platform();
    options.usb.trace_path = (dir_ / "log.txt").string();
    options.update.base_url = site->server().base_url();
    options.update.ca_file = site->server().ca_file();
    options.update.temp_dir = dir_ / "tmp";
    options.update.executable = executable;
    options.update.timeout = std::chrono::seconds(10);
    // Notes the path where a viewer would otherwise be opened. The list is not cleared between
    // runs, so counts of opened reports add up over them.
    options.report.opener = [this](const std::string &path) {
        std::lock_guard lock(opened_mutex_);
        opened_.push_back(path);
    };

    bool journey_done = false;
    // A zero timeout fires only once the event loop inside run_app is turning, so the journey
    // starts with the program already up.
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, [&] {
        Desk desk(journey_, shots_);
        // An exception must not travel through Qt's event loop. It becomes a test failure here,
        // and the windows are still closed below so that the run ends.
        try {
            journey(desk);
        } catch (const Stop &e) {
            ADD_FAILURE() << journey_ << ": " << e.what();
        } catch (const std::exception &e) {
            ADD_FAILURE() << journey_ << ": " << e.what();
        }
        journey_done = true;
        // A journey that expects an exit leaves the ending to the program; closing the windows
        // here would hide whether its own exit works.
        if (!desk.expects_exit())
            close_all_windows();
    });
    start.start(0);
    // Bounds a run that would otherwise hang the whole test program.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        ADD_FAILURE() << journey_ << ": the program was still running after " << bound.count() << " s"
                      << (journey_done ? " (the journey had ended)" : "");
        close_all_windows();
    });
    watchdog.start(std::chrono::duration_cast<std::chrono::milliseconds>(bound));

    const int status = shell::run_app(options);
    QDir::setCurrent(previous_dir);
    EXPECT_TRUE(journey_done) << "the program ended before the journey did";

    // Qt and QML warnings reach tlg.log; a journey shows none, and no error
    // but the database worker's note of its queue closing at the end.
    std::istringstream lines(log());
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("[WARN]"), std::string::npos) << line;
        if (line.find("[ERROR]") != std::string::npos) {
            EXPECT_NE(line.find("DB worker error: receiving on a closed channel"), std::string::npos) << line;
        }
    }
    return status;
}

std::string Office::log() const
{
    return read_text(dir_ / "tlg.log");
}

std::vector<std::string> Office::opened() const
{
    std::lock_guard lock(opened_mutex_);
    return opened_;
}

// Each call opens a fresh read-only connection, so it can be polled during a run and sees what is
// committed by then. Only the first column of the first row is used; a query without rows throws.
std::int64_t Office::count(const std::string &sql) const
{
    SQLite::Database db((dir_ / "tlg.db").string(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, sql);
    if (!q.executeStep())
        throw Stop("no result: " + sql);
    return q.getColumn(0).getInt64();
}

// Every value comes back as text, and SQL NULL as the word "NULL", as for the token of a worker
// without a card in a LEFT JOIN.
std::vector<std::vector<std::string>> Office::rows(const std::string &sql) const
{
    SQLite::Database db((dir_ / "tlg.db").string(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, sql);
    std::vector<std::vector<std::string>> out;
    while (q.executeStep()) {
        std::vector<std::string> row;
        for (int c = 0; c < q.getColumnCount(); ++c)
            row.push_back(q.getColumn(c).isNull() ? std::string("NULL") : q.getColumn(c).getString());
        out.push_back(std::move(row));
    }
    return out;
}

// Creates the schema too, so it belongs before the first run and before seed_readings.
void Office::seed_register(const std::vector<std::pair<std::string, std::string>> &names_and_tokens)
{
    auto opened = db::open_connection((dir_ / "tlg.db").string());
    if (!opened)
        throw Stop(opened.error());
    SQLite::Database &db = **opened;
    if (auto made = db::create_schema(db); !made)
        throw Stop(made.error());
    SQLite::Transaction t(db);
    for (const auto &[name, token] : names_and_tokens) {
        // Splits at the first blank: in "Anna Nowak" it is at 4, giving "Anna" and, from 5 on,
        // "Nowak". A name without a blank ends up whole in both columns, because npos + 1 wraps to
        // 0.
        const auto blank = name.find(' ');
        SQLite::Statement w(db,
            "INSERT INTO workers (first_name, last_name, position, department) VALUES (?1, ?2, "
            "'Magazynier', 'Logistyka')");
        w.bind(1, name.substr(0, blank));
        w.bind(2, name.substr(blank + 1));
        w.exec();
        if (token.empty())
            continue;
        SQLite::Statement c(db, "INSERT INTO cards (token, worker_id) VALUES (?1, ?2)");
        c.bind(1, token);
        // Still the worker's row id at this point, as the card is inserted only afterwards.
        c.bind(2, static_cast<std::int64_t>(db.getLastInsertRowid()));
        c.exec();
    }
    t.commit();
}

// Needs the cards of seed_register. All readings go to one new device, in a single transaction: a
// throw part-way leaves neither the device nor any reading behind.
void Office::seed_readings(const std::string &mac, int model, const std::vector<std::array<std::string, 3>> &readings)
{
    auto opened = db::open_connection((dir_ / "tlg.db").string());
    if (!opened)
        throw Stop(opened.error());
    SQLite::Database &db = **opened;
    SQLite::Transaction t(db);
    SQLite::Statement d(db, "INSERT INTO devices (mac, alias, model_number) VALUES (?1, '', ?2)");
    d.bind(1, mac);
    d.bind(2, model);
    d.exec();
    const std::int64_t device = db.getLastInsertRowid();
    for (const auto &[card_token, moment, marker] : readings) {
        SQLite::Statement e(db,
            "INSERT INTO events (card_id, device_id, occurred_at, event_type, event_marker, "
            "event_source) SELECT id, ?1, ?2, 'RFID', ?3, 'USB' FROM cards WHERE token = ?4");
        e.bind(1, device);
        e.bind(2, moment);
        e.bind(3, marker);
        e.bind(4, card_token);
        // An unknown token makes the SELECT empty, which SQL treats as success with no rows
        // inserted, so the row count is what reveals it.
        if (e.exec() != 1)
            throw Stop("no card " + card_token);
    }
    t.commit();
}

// Returns the exit code and standard output, for example { 0, "old\n" }, or -1 as the code when
// the child did not exit normally, such as when a signal ended it.
std::pair<int, std::string> run_program(const std::vector<std::string> &argv)
{
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy made on descriptor 1 does not
    // inherit the flag and stays open.
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw Stop("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // Reports failure through its return value, not errno. The argument pointers refer to the
    // strings in argv, which outlive the call.
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        throw Stop("cannot run " + argv[0]);
    }
    std::string text;
    char buf[4096];
    // Reads until end of file, which comes only because the parent closed its own write end above.
    // Draining the pipe before waiting also matters: a child with more output than the pipe holds
    // would block and never exit.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, text };
}

} // namespace journey
