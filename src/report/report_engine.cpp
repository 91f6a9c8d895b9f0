#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

#include "common/logging.h"
#include "common/side_threads.h"
#include "report/report_data.h"
#include "report/report_engine_impl.h"
#include "report/report_writer.h"

extern char **environ;

namespace report {
namespace {

class Engine final : public db::ReportEngine {
public:
    explicit Engine(EngineOptions options)
        : options_(std::move(options))
    {
        if (!options_.opener)
            options_.opener = [](const std::string &path) { open_with_system_viewer(path); };
        if (!options_.clock)
            options_.clock = [] { return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()); };
        if (!options_.toolkit)
            options_.toolkit = std::make_shared<tlg::ToolkitGate>();
        stopped_ = [gate = options_.toolkit] { return !gate->is_open(); };
    }

    tl::expected<std::vector<ReportEntry>, std::string> worker_report_data(SQLite::Database &connection,
        const std::string &worker_name, std::int32_t device_type, tlg::Date from, tlg::Date to) override
    {
        return report::worker_report_data(connection, worker_name, device_type, from, to, options_.clock(), stopped_);
    }

    void workers_report_data(SQLite::Database &connection, const std::vector<std::string> &names,
        std::int32_t device_type, tlg::Date from, tlg::Date to,
        const std::function<void(const std::string &, WorkerReport)> &each, const db::EventList *listed) override
    {
        report::workers_report_data(connection, names, device_type, from, to, options_.clock(), each, listed, stopped_);
    }

    tl::expected<void, std::string> report_file_writer(const std::string &worker_name,
        const std::vector<ReportEntry> &entries, const db::ReportOptions &options, tlg::Date from,
        tlg::Date to) override
    {
        return write(worker_name, entries, options, from, to, options_.opener);
    }

    std::unique_ptr<db::ReportFileBatch> report_file_batch() override;

    tl::expected<void, std::string> write(const std::string &worker_name, const std::vector<ReportEntry> &entries,
        const db::ReportOptions &options, tlg::Date from, tlg::Date to, const Opener &opener) const
    {
        ReportRequest r;
        r.worker_name = worker_name;
        r.path = options.path;
        r.company = { options.company_name, options.company_addr, options.company_tin, options.company_logo };
        r.count_break = options.count_break;
        r.count_remote = options.count_remote;
        r.from = from;
        r.to = to;
        // The setting is unsigned minutes; a negative one counts no break at all.
        r.break_time = options.break_time < 0 ? 0u : static_cast<std::uint32_t>(options.break_time);
        return write_report_file(r, entries, opener, options_.typesetting, options_.toolkit.get());
    }

private:
    EngineOptions options_;
    std::function<bool()> stopped_; // the gather of rows gives up once the program ends
};

// Lives no longer than the command that made it, so the engine outlives it.
class FileBatch final : public db::ReportFileBatch {
public:
    FileBatch(const Engine &engine, Opener opener)
        : engine_(engine)
        , opener_(std::move(opener))
    {
    }
    tl::expected<void, std::string> write(const std::string &worker_name, const std::vector<ReportEntry> &entries,
        const db::ReportOptions &options, tlg::Date from, tlg::Date to) override
    {
        return engine_.write(worker_name, entries, options, from, to, opener_);
    }

private:
    const Engine &engine_;
    Opener opener_;
};

std::unique_ptr<db::ReportFileBatch> Engine::report_file_batch()
{
    return std::make_unique<FileBatch>(*this, options_.batch_opener ? options_.batch_opener() : options_.opener);
}

} // namespace

std::shared_ptr<db::ReportEngine> make_report_engine(EngineOptions options)
{
    return std::make_shared<Engine>(std::move(options));
}

void open_with_system_viewer(const std::string &path, OpenerEnded ended)
{
    const auto tell = [&ended](bool opened) {
        if (ended)
            ended(opened);
    };
    // The path is one argument of the opener; no shell ever sees it.
    std::string program = "xdg-open";
    std::string arg = path;
    char *argv[] = { program.data(), arg.data(), nullptr };
    // The viewer gets the standard streams only: no descriptor of ours (a log, the
    // database, one a library left open) reaches it.
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        tell(false);
        return;
    }
    pid_t pid = 0;
    const bool started = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0
        && posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) {
        tell(false); // not the report's failure: the file stays written
        return;
    }
    // Reaped on a side thread so no zombie stays behind; the report does not
    // wait, the program's end does. The opener returns once it has handed the
    // file to a viewer, so its status says whether the file could be opened.
    auto reap = [pid, ended = std::move(ended)] {
        int status = 0;
        pid_t got = 0;
        while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) { }
        if (ended)
            ended(got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    };
    if (!tlg::start_side_thread("tlg-reaper", reap))
        reap(); // no thread to spare: wait here rather than leave a zombie
}

std::string safe_file_name_part(const std::string &name)
{
    std::string out;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<'
            || c == '>' || c == '|' || c == ' ')
            out += '_';
        else
            out += c;
    }
    // No hidden name, and no "." or "..".
    std::size_t lead = 0;
    while (lead < out.size() && out[lead] == '.')
        ++lead;
    out.erase(0, lead);
    return out.empty() ? std::string("pracownik") : out;
}

} // namespace report
