#pragma once
// The update worker: one thread that checks the update server's manifest,
// downloads and installs a newer application and downloads firmware for the
// connected recorder. It ends when every sender of its queue is gone.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include <tl/expected.hpp>

#include "common/channel.h"
#include "common/update_command.h"
#include "update/update_events.h"
#include "common/usb_command.h"

namespace update {

using UpdateSender = tlg::Sender<UpdateCommand>;

// The program's own executable file, with links resolved ("/proc/self/exe").
std::filesystem::path running_executable();
// The user's temporary folder as the system names it ("/tmp" when it names none that exists).
std::filesystem::path user_temp_dir();

struct UpdateWorkerConfig {
    // Scheme and host of the update server; only https is ever accepted.
    std::string base_url = TLG_UPDATE_SERVER_URL;
    // Certificate authorities to trust; empty means the system's store.
    std::string ca_file;
    // Where app_update.exe.tmp and app_update.exe are written.
    std::filesystem::path temp_dir = user_temp_dir();
    // The file an applied update replaces.
    std::filesystem::path executable = running_executable();
    // Orderly exit of the program, called with status 0 after an update was
    // applied. When empty the process ends at once (logs flushed first).
    std::function<void(int)> exit;
    std::string current_version = "4.0.1";
    // Limit for connecting and for a stretch without any data.
    std::chrono::milliseconds timeout = std::chrono::seconds(30);
};

tl::expected<std::pair<UpdateSender, std::thread>, std::string> start_update_worker(
    std::shared_ptr<UpdateEvents> events, bool auto_update, UpdateSender update_tx, tlg::Receiver<UpdateCommand> rx,
    tlg::Sender<usb::UsbCommand> usb_tx, UpdateWorkerConfig config);

} // namespace update
