// Download of a newer application into the temporary folder, its
// installation over the running executable, and dropping a download.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "common/logging.h"
#include "common/regular_file.h"
#include "update/sha256.h"
#include "update/version.h"
#include "update/worker_state.h"

namespace update {
namespace {

constexpr const char *download_prefix = "Pobieranie nie powiodlo sie: ";
constexpr const char *checksum_text = "Weryfikacja sumy kontrolnej nie powiodla sie";

std::string os_text(int err)
{
    return std::strerror(err);
}

// The file being downloaded. Created afresh and exclusively, never through a
// link planted under its name, readable by the owner only.
class TempFile {
public:
    explicit TempFile(std::filesystem::path path)
        : path_(std::move(path))
    {
    }
    // Closes the descriptor only; the file itself stays on disk.
    ~TempFile() { close(); }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    tl::expected<void, std::string> create()
    {
        // Clears a leftover of an earlier attempt, which O_EXCL would otherwise refuse; a missing
        // file is the normal case.
        if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
            return tl::unexpected(fmt::format("{}: {}", path_.string(), os_text(errno)));
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return tl::unexpected(fmt::format("{}: {}", path_.string(), os_text(errno)));
        return {};
    }

    bool is_open() const { return fd_ >= 0; }

    tl::expected<void, std::string> write(std::span<const std::uint8_t> bytes)
    {
        if (!tlg::write_all(fd_, bytes.data(), bytes.size()))
            return tl::unexpected(fmt::format("{}: {}", path_.string(), os_text(errno)));
        return {};
    }

    // Makes the content durable before it can be taken as verified.
    tl::expected<void, std::string> finish()
    {
        const bool synced = ::fsync(fd_) == 0;
        // close() may overwrite errno, so the fsync error is kept for the message below.
        const int sync_err = errno;
        const int fd = fd_;
        // Cleared before the close, so that the destructor does not close the same descriptor
        // again, even when close() reports an error.
        fd_ = -1;
        if (::close(fd) != 0)
            return tl::unexpected(fmt::format("{}: {}", path_.string(), os_text(errno)));
        if (!synced)
            return tl::unexpected(fmt::format("{}: {}", path_.string(), os_text(sync_err)));
        return {};
    }

    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// std::_Exit runs no destructors or exit handlers, so log lines still buffered would be lost
// without these flushes.
void end_program_now()
{
    spdlog::apply_all([](const std::shared_ptr<spdlog::logger> &l) { l->flush(); });
    tlg::logging::get(tlg::logging::update)->flush();
    std::_Exit(0);
}

} // namespace

// Streams the body into a temporary file while hashing it, then compares the checksum, syncs and
// renames. downloaded_update is set only after all of that succeeded, and apply_app_update() does
// nothing without it. Failures after the start event are reported through the events object.
void download_app_update(WorkerState &state)
{
    // Only a version newer than ours is ever downloaded, whichever command cached the manifest.
    if (!state.cached_manifest || !is_newer_version(state.cached_manifest->app.version, state.config.current_version))
        return;
    auto &events = *state.events;
    const db::AppUpdateInfo app = state.cached_manifest->app;
    events.show_app_download_started();

    const auto temp_path = state.config.temp_dir / temp_file_name;
    const auto final_path = state.config.temp_dir / download_file_name;
    TempFile file(temp_path);
    Sha256 digest;
    std::uint64_t received = 0;
    std::int32_t last_percent = 0;

    BodyHandler handler;
    handler.on_response = [&](std::optional<std::uint64_t> length) -> tl::expected<void, std::string> {
        // A missing or smaller announced length passes; the bytes that really arrive are limited
        // in on_data.
        if (length && *length > app.file_size_bytes)
            return tl::unexpected(
                fmt::format("serwer zapowiada {} bajtow, a plik ma miec {}", *length, app.file_size_bytes));
        // Created only once a response is accepted, so a request that fails earlier leaves an
        // older temporary file untouched.
        return file.create();
    };
    handler.on_data = [&](std::span<const std::uint8_t> bytes) -> tl::expected<void, std::string> {
        // This check keeps received at or below the expected size, so the subtraction cannot wrap.
        // With 900 of 1000 bytes received, a chunk of 100 is accepted and one of 101 refused. A
        // body that ends too early is left to the checksum.
        if (bytes.size() > app.file_size_bytes - received)
            return tl::unexpected(fmt::format("serwer przysyla wiecej niz {} bajtow", app.file_size_bytes));
        if (auto w = file.write(bytes); !w)
            return w;
        digest.update(bytes);
        received += bytes.size();
        const auto percent = progress_percent(received, app.file_size_bytes);
        // Many small chunks fall within the same percent; only a change is sent to the events
        // object.
        if (percent != last_percent) {
            events.show_app_download_progress(percent);
            last_percent = percent;
        }
        return {};
    };

    // Closes the file before reporting; a partial file stays under its temporary name until the
    // next create() unlinks it.
    auto fail = [&](const std::string &text) {
        file.close();
        events.show_app_download_failed(download_prefix + text);
    };

    if (auto r = http_get(app.download_url, state.http(), handler); !r)
        return fail(r.error());
    // Covers a successful request in which on_response never ran, as finish() needs an open
    // descriptor.
    if (!file.is_open())
        return fail(fmt::format("{}: nie utworzono pliku", temp_path.string()));

    if (!checksum_matches(digest.finish_hex(), app.checksum_sha256)) {
        file.close();
        // A file with a wrong checksum is deleted at once; if that fails, the deletion error is
        // reported in place of the checksum text.
        if (::unlink(temp_path.c_str()) != 0)
            return fail(fmt::format("{}: {}", temp_path.string(), os_text(errno)));
        return fail(checksum_text);
    }
    if (auto f = file.finish(); !f)
        return fail(f.error());
    // Both names are in temp_dir, so the rename replaces an earlier download in one step, and the
    // final name appears only after the check and the sync.
    if (::rename(temp_path.c_str(), final_path.c_str()) != 0)
        return fail(fmt::format("{}: {}", final_path.string(), os_text(errno)));
    state.downloaded_update = final_path;
    events.show_app_download_done();
}

void apply_app_update(WorkerState &state)
{
    if (!state.downloaded_update)
        return;
    const auto path = *state.downloaded_update;
    // On failure downloaded_update stays set, so the installation can be tried again with the same
    // file.
    if (auto r = state.replacer->replace_with(path); !r) {
        tlg::logging::get(tlg::logging::update)->error("Failed to apply update: {}", r.error());
        return;
    }
    // The new program is already installed, so a download that cannot be removed does not matter.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    state.downloaded_update.reset();
    // Set before the exit call, so it already holds if config.exit returns.
    state.finished = true;
    // The shell's orderly exit lets the other workers finish their queues.
    if (state.config.exit)
        state.config.exit(0);
    else
        end_program_now();
}

void dismiss_app_update(WorkerState &state)
{
    // Forgets only the path; the downloaded file stays in the folder, where a later download
    // replaces it.
    state.downloaded_update.reset();
    state.events->hide_app_update();
}

} // namespace update
