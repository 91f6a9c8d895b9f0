#pragma once
// One logger per target (the module path, "tlg_desk", "tlg_desk::db", ...),
// all sharing the sinks installed at start-up.

#include <memory>
#include <string>
#include <vector>

#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>
#include <tl/expected.hpp>

namespace tlg::logging {

inline constexpr const char *shell = "tlg_desk";
inline constexpr const char *db = "tlg_desk::db";
inline constexpr const char *usb = "tlg_desk::usb";
inline constexpr const char *report = "tlg_desk::report";
inline constexpr const char *update = "tlg_desk::update";

// The logger of `target`; records go to whatever sinks are installed (none before install).
std::shared_ptr<spdlog::logger> get(const std::string &target);

// Makes `sinks` the sinks of every logger, present and future, each with the line formatter.
void install(std::vector<spdlog::sink_ptr> sinks);

// The terminal logger (errors to stderr, the rest to stdout) and the file logger on
// `file_path`, truncated. Fails, installing nothing, when the file cannot be created.
tl::expected<void, std::string> install_program_loggers(const std::string &file_path);

// The line layout: "HH:MM:SS [LEVEL] " + "(thread) target: " for Debug/Trace + message.
std::unique_ptr<spdlog::formatter> make_line_formatter();

} // namespace tlg::logging
