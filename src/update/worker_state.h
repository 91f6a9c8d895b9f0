#pragma once
// What the update worker keeps between commands, and the handlers of its commands.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "db/json_forms.h"
#include "update/executable_replacer.h"
#include "update/http_client.h"
#include "update/update_worker.h"

namespace update {

inline constexpr const char *temp_file_name = "app_update.exe.tmp";
inline constexpr const char *download_file_name = "app_update.exe";

struct WorkerState {
    std::shared_ptr<UpdateEvents> events;
    tlg::Sender<usb::UsbCommand> usb_tx;
    UpdateWorkerConfig config;
    std::unique_ptr<ExecutableReplacer> replacer;

    std::optional<db::UpdateManifest> cached_manifest;
    std::optional<std::filesystem::path> downloaded_update;
    // Recorder link of the last firmware check per model, for the image handed over.
    std::map<std::int32_t, std::uint64_t> firmware_links;
    // Set once an update was applied: the program is ending.
    bool finished = false;

    HttpSettings http() const { return { config.ca_file, config.timeout }; }
};

tl::expected<db::UpdateManifest, std::string> fetch_manifest(const WorkerState &state);

// Whole percent of `received` of `size` (0 while the size is unknown), as the UI shows it.
std::int32_t progress_percent(std::uint64_t received, std::uint64_t size);

void check_app_update(WorkerState &state);
void download_app_update(WorkerState &state);
void apply_app_update(WorkerState &state);
void dismiss_app_update(WorkerState &state);
void check_firmware(WorkerState &state, const CheckFirmware &cmd);
void download_firmware(WorkerState &state, const DownloadFirmware &cmd);

} // namespace update
