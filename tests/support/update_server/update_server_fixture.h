#pragma once
// Starts the loopback HTTPS update server (update_server.py) for a test and
// scripts its answers. The server has its own certificate authority, made
// afresh in the work folder; nothing else trusts it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace test {

struct Route {
    int status = 200;
    std::optional<std::string> body;
    std::optional<std::filesystem::path> body_file;
    std::optional<std::uint64_t> content_length; // announced instead of the body's own
    bool chunked = false;
    std::optional<std::uint64_t> close_after; // drop the connection after this many body bytes
    std::optional<std::uint64_t> stall_after; // go silent after this many body bytes ...
    double stall_seconds = 10; // ... for this long, then drop
    std::optional<std::uint64_t> drip_bytes; // body in pieces of this size ...
    double drip_interval = 0; // ... this many seconds apart
    std::optional<std::string> location; // redirect here (302 unless status says otherwise)
};

class UpdateServer {
public:
    static tl::expected<std::unique_ptr<UpdateServer>, std::string> start(const std::filesystem::path &work_dir);
    ~UpdateServer();
    UpdateServer(const UpdateServer &) = delete;
    UpdateServer &operator=(const UpdateServer &) = delete;

    std::string base_url() const; // https://127.0.0.1:<port>
    std::string url(const std::string &path) const { return base_url() + path; }
    // Same server, certificate made out for another host name.
    std::string wrong_host_url(const std::string &path) const;
    // The plain HTTP listener; tests prove it is never asked.
    std::string plain_url(const std::string &path) const;
    const std::string &ca_file() const { return ca_file_; }
    // A certificate authority that did not sign the server's certificate.
    const std::string &other_ca_file() const { return other_ca_file_; }

    void set_route(const std::string &path, const Route &route);
    void remove_route(const std::string &path);
    void clear_routes();

    // "<listener> <path>" per request, in arrival order; listener is "https" or "http".
    std::vector<std::string> requests() const;
    std::size_t count(const std::string &path, const std::string &listener = "https") const;

private:
    UpdateServer() = default;
    void write_routes() const;

    std::filesystem::path work_;
    int pid_ = -1;
    int stdin_fd_ = -1;
    int port_ = 0, wrong_host_port_ = 0, plain_port_ = 0;
    std::string ca_file_, other_ca_file_;
    std::vector<std::pair<std::string, Route>> routes_;
};

} // namespace test
