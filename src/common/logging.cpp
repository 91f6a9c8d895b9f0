/*
 * Writes log records to the terminal and to a file in one line layout, through loggers looked up
 * by target. install_program_loggers builds the two sinks and passes them to install, which gives
 * each a line formatter and stores them in a registry guarded by one mutex. get then returns a
 * target's logger, made from the stored sinks on first use. A logger keeps the sinks it was made
 * with, so a pointer fetched before install does not pick up the new ones.
 */
#include "logging.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/formatter.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/base_sink.h>

#include "regular_file.h"
#include "time_text.h"

namespace tlg::logging {
namespace {

// Levels above warn share the default, so critical records also read ERROR.
std::string_view level_name(spdlog::level::level_enum level)
{
    switch (level) {
    case spdlog::level::trace:
        return "TRACE";
    case spdlog::level::debug:
        return "DEBUG";
    case spdlog::level::info:
        return "INFO";
    case spdlog::level::warn:
        return "WARN";
    default:
        return "ERROR";
    }
}

class LineFormatter final : public spdlog::formatter {
public:
    void format(const spdlog::details::log_msg &msg, spdlog::memory_buf_t &dest) override
    {
        const auto append = [&](std::string_view s) { dest.append(s.data(), s.data() + s.size()); };
        append(utc_hms(msg.time));
        append(" [");
        // The colour range is given as offsets into dest, so each end is taken just before and
        // just after the level name is appended. After "12:34:56 [" the start is 10, and INFO
        // moves the end to 14: only the name is coloured, not the brackets.
        msg.color_range_start = dest.size();
        append(level_name(msg.level));
        msg.color_range_end = dest.size();
        append("] ");
        // spdlog numbers its levels upwards from trace, so this takes in trace as well as debug.
        if (msg.level <= spdlog::level::debug) {
            append(fmt::format(
                "({}) {}: ", msg.thread_id, std::string_view(msg.logger_name.data(), msg.logger_name.size())));
        }
        if (msg.level == spdlog::level::trace) {
            if (msg.source.filename && msg.source.line > 0)
                append(fmt::format("[{}:{}] ", msg.source.filename, msg.source.line));
            else
                append(fmt::format("[{}:<unknown>] ", msg.source.filename ? msg.source.filename : ""));
        }
        append(std::string_view(msg.payload.data(), msg.payload.size()));
        append("\n");
    }
    // The formatter has no state, so a new one equals a copy.
    std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<LineFormatter>(); }
};

// Errors go to standard error, every other record to standard output.
class TerminalSink final : public spdlog::sinks::sink {
public:
    TerminalSink()
    {
        // The two sinks are different types, so both are cast to their common base to share one
        // loop.
        for (auto *s : { static_cast<spdlog::sinks::ansicolor_sink<spdlog::details::console_mutex> *>(&out_),
                 static_cast<spdlog::sinks::ansicolor_sink<spdlog::details::console_mutex> *>(&err_) }) {
            s->set_color(spdlog::level::err, s->red);
            s->set_color(spdlog::level::critical, s->red);
            s->set_color(spdlog::level::warn, s->yellow);
            s->set_color(spdlog::level::info, s->blue);
            s->set_color(spdlog::level::debug, s->cyan);
            s->set_color(spdlog::level::trace, s->white);
        }
    }
    void log(const spdlog::details::log_msg &msg) override
    {
        if (msg.level >= spdlog::level::err)
            err_.log(msg);
        else
            out_.log(msg);
    }
    void flush() override
    {
        out_.flush();
        err_.flush();
    }
    // Patterns are ignored so that the line layout stays in force.
    void set_pattern(const std::string &) override { }
    void set_formatter(std::unique_ptr<spdlog::formatter> f) override
    {
        // The clone has to come first, because the move leaves f empty.
        out_.set_formatter(f->clone());
        err_.set_formatter(std::move(f));
    }

private:
    spdlog::sinks::ansicolor_stdout_sink_mt out_;
    spdlog::sinks::ansicolor_stderr_sink_mt err_;
};

// The log file, opened close-on-exec so that a program we start (a report viewer)
// never holds it. Each record is written at once, as flushing on every level did.
class LogFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Takes ownership of fd, which must be open for writing; the destructor closes it.
    explicit LogFileSink(int fd)
        : fd_(fd)
    {
    }
    ~LogFileSink() override { ::close(fd_); }
    LogFileSink(const LogFileSink &) = delete;
    LogFileSink &operator=(const LogFileSink &) = delete;

protected:
    // base_sink calls this with its mutex held, so lines from several threads do not interleave.
    void sink_it_(const spdlog::details::log_msg &msg) override
    {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        // A full disk loses log lines, never the program.
        (void)tlg::write_all(fd_, line.data(), line.size());
    }
    // Lines go straight to the descriptor, so there is no buffer to empty.
    void flush_() override { }

private:
    int fd_;
};

// The mutex guards both the sink list and the logger map.
struct Registry {
    std::mutex mutex;
    std::vector<spdlog::sink_ptr> sinks;
    std::map<std::string, std::shared_ptr<spdlog::logger>> loggers;
};

Registry &registry()
{
    static Registry r;
    return r;
}

// Debug is the lowest level let through; a trace record is dropped by the logger before it reaches
// a sink.
std::shared_ptr<spdlog::logger> make_logger(const std::string &target, const std::vector<spdlog::sink_ptr> &sinks)
{
    auto logger = std::make_shared<spdlog::logger>(target, sinks.begin(), sinks.end());
    logger->set_level(spdlog::level::debug);
    logger->flush_on(spdlog::level::debug);
    return logger;
}

} // namespace

std::unique_ptr<spdlog::formatter> make_line_formatter()
{
    return std::make_unique<LineFormatter>();
}

// Lookup and insertion happen under one lock, so two threads asking for a new target at once get
// the same logger.
std::shared_ptr<spdlog::logger> get(const std::string &target)
{
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.loggers.find(target);
    if (it != r.loggers.end())
        return it->second;
    auto logger = make_logger(target, r.sinks);
    r.loggers.emplace(target, logger);
    return logger;
}

void install(std::vector<spdlog::sink_ptr> sinks)
{
    // Formatters are set before the sinks are published, so no logger made here writes through
    // them in another layout.
    for (auto &s : sinks)
        s->set_formatter(make_line_formatter());
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    r.sinks = std::move(sinks);
    // Existing loggers are replaced so that callers holding an old pointer keep working
    // with the old sinks while new lookups see the new ones.
    for (auto &[target, logger] : r.loggers)
        logger = make_logger(target, r.sinks);
}

tl::expected<void, std::string> install_program_loggers(const std::string &file_path)
{
    spdlog::sink_ptr terminal = std::make_shared<TerminalSink>();
    // O_TRUNC empties the log of an earlier run. The open comes before install so that a failure
    // leaves the present sinks in place.
    const int fd = ::open(file_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return tl::unexpected(fmt::format("cannot create {}: {}", file_path, std::strerror(errno)));
    spdlog::sink_ptr file = std::make_shared<LogFileSink>(fd);
    install({ terminal, file });
    return {};
}

} // namespace tlg::logging
