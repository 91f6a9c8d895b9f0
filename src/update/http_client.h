#pragma once
// Blocking HTTPS GET over libcurl: https only (redirects too), certificate and
// host always verified, a limit for connecting and for a stretch without data.
// The status code is not examined; the body is what the caller gets.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include <tl/expected.hpp>

namespace update {

struct HttpSettings {
    std::string ca_file; // empty: the system's store
    std::chrono::milliseconds timeout = std::chrono::seconds(30);
};

struct BodyHandler {
    // Once, when the final response has answered (after any redirect), with its
    // announced length if it has one; an error aborts the transfer.
    std::function<tl::expected<void, std::string>(std::optional<std::uint64_t> content_length)> on_response;
    // Each piece of the body, at most 8192 bytes; an error aborts the transfer.
    std::function<tl::expected<void, std::string>(std::span<const std::uint8_t>)> on_data;
};

inline constexpr std::size_t body_piece_size = 8192;

// The error is the client's own text, or the handler's when a handler aborted.
tl::expected<void, std::string> http_get(const std::string &url, const HttpSettings &settings, BodyHandler &handler);

tl::expected<std::string, std::string> http_get_text(const std::string &url, const HttpSettings &settings);

} // namespace update
