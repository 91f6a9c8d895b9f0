#pragma once
// The report engine the database worker calls: work-time computation, the
// CSV/XLSX/PDF writers and the preview rows of the reports page.

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/toolkit_gate.h"
#include "db/report_engine.h"
#include "db/report_entry.h"

namespace report {

// Opens a finished report for the user; must not wait for the viewer.
using Opener = std::function<void(const std::string &path)>;
// Makes the opener of one request's files (the separate reports of one
// command): it is called for each file as it is written, and dropped with
// every copy once the request has written its last, so how its viewers
// ended can be told once for all of them.
using BatchOpener = std::function<Opener()>;
// The current time in UTC; entries still open when computed end at it.
using Clock = std::function<DateTime()>;

struct TypesettingOptions {
    std::string root_dir = "."; // files the document names are looked up below it
    std::optional<std::string> package_cache_dir; // unset: CACHE_DIRECTORY, else the system temp dir
    std::string registry_url; // package registry base; empty: the deployment's default
    std::string ca_file; // extra trusted CA for package downloads (tests); empty: the system store
};

struct EngineOptions {
    Opener opener; // empty: spawn xdg-open with the path as one argument
    BatchOpener batch_opener; // empty: each file of a request is opened by `opener`
    Clock clock; // empty: the system clock
    TypesettingOptions typesetting;
    // Closed by the shell before it drops the application object: a report
    // still in progress then is abandoned. Null: a gate that stays open.
    std::shared_ptr<tlg::ToolkitGate> toolkit;
};

// Why a report was not made: the program ended while it was in progress.
inline constexpr const char *abandoned_at_exit = "abandoned at exit";

std::shared_ptr<db::ReportEngine> make_report_engine(EngineOptions options = {});

// Told once how the system opener ended: false when it could not start, was
// killed or ended with an error status. A viewer it handed the file to may
// still be running.
using OpenerEnded = std::function<void(bool opened)>;

// Starts the system opener (xdg-open) on `path` without a shell and without
// waiting for it. `ended` runs on the calling thread when the opener cannot
// start, otherwise on a side thread once the opener has ended.
void open_with_system_viewer(const std::string &path, OpenerEnded ended = {});

// One preview row: name, start, end, duration, kind, remarks.
using PreviewRow = std::array<std::string, 6>;
std::vector<PreviewRow> report_table_rows(std::vector<ReportEntry> entries);

// A worker's name made into one safe file-name part (no separators, no "..", no controls).
std::string safe_file_name_part(const std::string &name);

} // namespace report
