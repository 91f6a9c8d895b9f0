/*
 * Runs a Python update server as a child process and scripts its answers through files in a work
 * folder. start() spawns the child, reads one JSON line with its ports and CA files from its
 * stdout, and writes the first routes.json. Later route changes rewrite that file whole from
 * routes_, and requests() reads the log in the same folder. The pipe to the child's stdin stays
 * open as long as the object lives; closing it is the signal to end.
 */
#include "update_server_fixture.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

extern char **environ;

namespace test {
namespace {

// The product honours the system's proxy settings; a loopback test must not.
void clear_proxy_environment()
{
    for (const char *name :
        { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY" })
        ::unsetenv(name);
}

// One line from `fd`, waiting at most `limit` overall.
tl::expected<std::string, std::string> read_line(int fd, std::chrono::seconds limit)
{
    // One deadline for the whole line, so output that trickles in cannot stretch the wait beyond
    // the limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string line;
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return tl::unexpected(std::string("the update server did not start in time"));
        pollfd p { fd, POLLIN, 0 };
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        // A timeout goes back to the deadline check at the top, which ends the loop with the
        // error.
        if (r <= 0)
            continue;
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        // Zero bytes means that the other end of the pipe was closed before the newline came.
        if (n <= 0)
            return tl::unexpected(std::string("the update server ended before it was ready"));
        if (c == '\n')
            return line;
        line += c;
    }
}

} // namespace

tl::expected<std::unique_ptr<UpdateServer>, std::string> UpdateServer::start(const std::filesystem::path &work_dir)
{
    // Has to run before the spawn, because the child is given this process's environment.
    clear_proxy_environment();
    std::filesystem::create_directories(work_dir);
    int in_pipe[2], out_pipe[2];
    // Close-on-exec keeps the parent's pipe ends out of the child. If the child inherited the
    // write end of its own stdin, it would never see that stdin close.
    if (::pipe2(in_pipe, O_CLOEXEC) != 0)
        return tl::unexpected(std::string(std::strerror(errno)));
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
        ::close(in_pipe[0]);
        ::close(in_pipe[1]);
        return tl::unexpected(std::string(std::strerror(errno)));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry the close-on-exec flag, so descriptors 0 and 1 survive
    // the exec while the originals do not.
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    const std::string work = work_dir.string();
    char *argv[] = { const_cast<char *>(TLG_PYTHON3), const_cast<char *>(TLG_UPDATE_SERVER_SCRIPT),
        const_cast<char *>(work.c_str()), nullptr };
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, TLG_PYTHON3, &actions, nullptr, argv, environ);
    // The parent then drops the child's two pipe ends. If it kept the write end of the stdout
    // pipe, read_line would not notice a child that died early and would wait for the full limit.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    // posix_spawn returns the error number itself instead of setting errno.
    if (spawned != 0) {
        ::close(in_pipe[1]);
        ::close(out_pipe[0]);
        return tl::unexpected(fmt::format("cannot start {}: {}", TLG_PYTHON3, std::strerror(spawned)));
    }
    // From here on the object owns the child and the stdin pipe, so each early return below also
    // stops the server through the destructor.
    std::unique_ptr<UpdateServer> server(new UpdateServer());
    server->work_ = work_dir;
    server->pid_ = pid;
    server->stdin_fd_ = in_pipe[1];
    auto line = read_line(out_pipe[0], std::chrono::seconds(60));
    ::close(out_pipe[0]);
    if (!line)
        return tl::unexpected(line.error());
    try {
        // A line that is not JSON, a missing key and a value of the wrong type all throw, and the
        // handler below turns them into the error result.
        const auto info = nlohmann::json::parse(*line);
        server->port_ = info.at("port").get<int>();
        server->wrong_host_port_ = info.at("wrong_host_port").get<int>();
        server->plain_port_ = info.at("plain_port").get<int>();
        server->ca_file_ = info.at("ca_file").get<std::string>();
        server->other_ca_file_ = info.at("other_ca_file").get<std::string>();
    } catch (const std::exception &e) {
        return tl::unexpected(fmt::format("unreadable start line of the update server: {}", e.what()));
    }
    // No routes are set yet, so this puts an empty object in place before the caller gets the
    // server.
    server->write_routes();
    return server;
}

UpdateServer::~UpdateServer()
{
    if (stdin_fd_ >= 0)
        ::close(stdin_fd_); // the server ends when its stdin closes
    if (pid_ <= 0)
        return;
    // 100 tries 20 ms apart give the child about two seconds to end by itself before it is killed.
    // Either way waitpid collects it, so no zombie stays behind.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

std::string UpdateServer::base_url() const
{
    return fmt::format("https://127.0.0.1:{}", port_);
}

std::string UpdateServer::wrong_host_url(const std::string &path) const
{
    return fmt::format("https://127.0.0.1:{}{}", wrong_host_port_, path);
}

std::string UpdateServer::plain_url(const std::string &path) const
{
    return fmt::format("http://127.0.0.1:{}{}", plain_port_, path);
}

void UpdateServer::set_route(const std::string &path, const Route &route)
{
    // Removing first keeps each path unique in routes_, so the new route replaces the old one.
    remove_route(path);
    routes_.emplace_back(path, route);
    write_routes();
}

void UpdateServer::remove_route(const std::string &path)
{
    std::erase_if(routes_, [&](const auto &r) { return r.first == path; });
    write_routes();
}

void UpdateServer::clear_routes()
{
    routes_.clear();
    write_routes();
}

void UpdateServer::write_routes() const
{
    // Starts as an object because a default-made json value would be written as null when there
    // are no routes.
    nlohmann::json all = nlohmann::json::object();
    for (const auto &[path, r] : routes_) {
        nlohmann::json j;
        j["status"] = r.status;
        if (r.body)
            j["body"] = *r.body;
        if (r.body_file)
            j["body_file"] = r.body_file->string();
        if (r.content_length)
            j["content_length"] = *r.content_length;
        if (r.chunked)
            j["chunked"] = true;
        if (r.close_after)
            j["close_after"] = *r.close_after;
        if (r.stall_after) {
            j["stall_after"] = *r.stall_after;
            j["stall_seconds"] = r.stall_seconds;
        }
        if (r.drip_bytes) {
            j["drip_bytes"] = *r.drip_bytes;
            j["drip_interval"] = r.drip_interval;
        }
        if (r.location) {
            j["location"] = *r.location;
            // A 200 cannot be told from the default, so with a location it becomes 302; a status
            // such as 307 is kept.
            if (r.status == 200)
                j["status"] = 302;
        }
        all[path] = j;
    }
    // Written whole, then renamed, so the server never reads half a file.
    const auto temp = work_ / "routes.json.new";
    {
        // The block ends the stream's life before the rename, so the buffered text is in the file
        // by then.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << all.dump();
    }
    std::filesystem::rename(temp, work_ / "routes.json");
}

std::vector<std::string> UpdateServer::requests() const
{
    std::vector<std::string> out;
    // If there is no log yet, the stream does not open and the result is empty.
    std::ifstream in(work_ / "requests.log");
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::size_t UpdateServer::count(const std::string &path, const std::string &listener) const
{
    // The whole line has to match: a request for /a/b does not count towards /a, nor does an
    // "http" line towards "https".
    const std::string wanted = listener + " " + path;
    std::size_t n = 0;
    for (const auto &line : requests())
        n += line == wanted;
    return n;
}

} // namespace test
