/*
 * Runs the thread that takes update commands from a queue, one at a time, and holds helpers its
 * handlers share. start_update_worker fills a WorkerState and moves it into the thread, so the
 * handlers can use it without a lock. run_worker picks the handler by the command's type and goes
 * on until the queue closes or a handler sets `finished`. An application check that finds a newer
 * version also caches the manifest, which the firmware handlers then use.
 */
#include "update/update_worker.h"

#include <system_error>

#include <fmt/format.h>

#include "common/side_threads.h"
#include "update/version.h"
#include "update/worker_state.h"

namespace update {
namespace {

// Joins the call operators of several lambdas in one object, so std::visit picks by command type.
// A command type without a matching lambda fails to compile.
template <typename... F> struct Overloaded : F... {
    using F::operator()...;
};
template <typename... F> Overloaded(F...) -> Overloaded<F...>;

void run_worker(WorkerState state, tlg::Receiver<UpdateCommand> rx)
{
    tlg::name_this_thread("tlg-update");
    // Tested between commands, so once `finished` is set, commands still in the queue are not run.
    while (!state.finished) {
        auto cmd = rx.recv();
        if (!cmd)
            return;
        // A failing command never ends the worker.
        try {
            std::visit(Overloaded {
                           [&](const CheckAppUpdate &) { check_app_update(state); },
                           [&](const DownloadAppUpdate &) { download_app_update(state); },
                           [&](const ApplyAppUpdate &) { apply_app_update(state); },
                           [&](const DismissAppUpdate &) { dismiss_app_update(state); },
                           [&](const CheckFirmware &c) { check_firmware(state, c); },
                           [&](const DownloadFirmware &c) { download_firmware(state, c); },
                       },
                *cmd);
        } catch (const std::exception &) {
        }
    }
}

std::string manifest_url(const std::string &base)
{
    std::string url = base;
    // Trailing slashes are dropped so the joined address has exactly one: a base ending in "//"
    // still gives "/manifest.json".
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url + "/manifest.json";
}

} // namespace

std::filesystem::path running_executable()
{
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("/proc/self/exe") : path;
}

std::filesystem::path user_temp_dir()
{
    std::error_code ec;
    auto path = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : path;
}

std::int32_t progress_percent(std::uint64_t received, std::uint64_t size)
{
    if (size == 0)
        return 0;
    // Rounded down: 8192 of 100000 gives 8, and 100 appears only once everything has been
    // received.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(received * 100 / size));
}

tl::expected<db::UpdateManifest, std::string> fetch_manifest(const WorkerState &state)
{
    auto body = http_get_text(manifest_url(state.config.base_url), state.http());
    if (!body)
        return tl::unexpected(body.error());
    return db::read_manifest(*body);
}

void check_app_update(WorkerState &state)
{
    auto &events = *state.events;
    events.show_app_update_checking();
    // Fetches anew each time, unlike check_firmware, which is content with a cached manifest.
    auto manifest = fetch_manifest(state);
    if (!manifest) {
        events.show_app_update_check_failed(fmt::format("Nie udalo sie sprawdzic aktualizacji: {}", manifest.error()));
        return;
    }
    // An equal or older version ends here and leaves the cached manifest as it was.
    if (!is_newer_version(manifest->app.version, state.config.current_version)) {
        events.show_app_up_to_date();
        return;
    }
    // Copied before the manifest is moved into the cache, because the event below still needs its
    // fields.
    const auto app = manifest->app;
    state.cached_manifest = std::move(*manifest);
    events.show_app_update_available(app.version, app.release_notes, app.file_size_bytes);
}

tl::expected<std::pair<UpdateSender, std::thread>, std::string> start_update_worker(
    std::shared_ptr<UpdateEvents> events, bool auto_update, UpdateSender update_tx, tlg::Receiver<UpdateCommand> rx,
    tlg::Sender<usb::UsbCommand> usb_tx, UpdateWorkerConfig config)
{
    if (!events)
        return tl::unexpected(std::string("the update worker needs a sink for its statuses"));
    // A second sender for the first automatic check, since `update_tx` itself goes back to the
    // caller.
    UpdateSender own_tx = update_tx;
    WorkerState state;
    state.events = std::move(events);
    state.usb_tx = std::move(usb_tx);
    // Must come before `config` is moved into the state on the next line, or the path would be
    // read from a moved-from object.
    state.replacer = make_file_replacer(config.executable);
    state.config = std::move(config);
    std::thread thread;
    try {
        // std::thread throws when the system cannot create a thread; the caller gets that as an
        // error value.
        thread = std::thread(run_worker, std::move(state), std::move(rx));
    } catch (const std::system_error &e) {
        return tl::unexpected(std::string(e.what()));
    }
    if (auto_update)
        (void)own_tx.send(CheckAppUpdate {});
    // The worker ends only when all senders are gone, so this copy is given up and the caller's
    // senders alone keep the queue open.
    own_tx.reset();
    return std::pair<UpdateSender, std::thread>(std::move(update_tx), std::move(thread));
}

} // namespace update
