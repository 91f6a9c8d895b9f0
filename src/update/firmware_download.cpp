// Firmware check against the manifest and the verified download that is
// handed to the recorder worker.

#include <algorithm>
#include <new>

#include <fmt/format.h>

#include "update/sha256.h"
#include "update/version.h"
#include "update/worker_state.h"

namespace update {
namespace {

constexpr const char *firmware_prefix = "Pobieranie firmware nie powiodlo sie: ";
constexpr const char *firmware_checksum_text = "Weryfikacja sumy kontrolnej firmware nie powiodla sie";
// Reserved up front at most; a larger image grows as it arrives.
constexpr std::uint64_t reserve_limit = 16u * 1024 * 1024;

// Two kinds of "nothing" come back: nullptr for a model number without a slot in the manifest, and
// a pointer to an empty optional for a known model the manifest lists nothing for. Callers test
// both. The pointer leads into `firmware`, so it is good only while that manifest stays in place.
const std::optional<db::FirmwareInfo> *entry_for_model(const db::FirmwareManifest &firmware, std::int32_t model)
{
    switch (model) {
    case 710:
        return &firmware.mx71a;
    case 720:
        return &firmware.mx72a;
    default:
        return nullptr;
    }
}

} // namespace

void check_firmware(WorkerState &state, const CheckFirmware &cmd)
{
    auto &events = *state.events;
    events.show_firmware_checking(cmd.firmware_version);
    // A check from the UI carries no link and keeps the one the recorder worker named.
    if (cmd.connection_id != 0)
        state.firmware_links[cmd.model_number] = cmd.connection_id;
    // A manifest that is already cached is reused, so repeated firmware checks need no new
    // request. A failed fetch leaves the cache empty and the next check tries again.
    if (!state.cached_manifest) {
        if (auto fetched = fetch_manifest(state))
            state.cached_manifest = std::move(*fetched);
    }
    if (!state.cached_manifest) {
        events.show_firmware_manifest_failed();
        return;
    }
    if (!state.cached_manifest->firmware) {
        events.show_firmware_up_to_date();
        return;
    }
    const auto *entry = entry_for_model(*state.cached_manifest->firmware, cmd.model_number);
    if (!entry || !entry->has_value()) {
        events.show_no_firmware_for_model();
        return;
    }
    const db::FirmwareInfo &info = **entry;
    if (is_newer_firmware(info.version, cmd.firmware_version))
        events.show_firmware_available(info.release_notes,
            static_cast<std::int32_t>(static_cast<std::uint32_t>(info.file_size_bytes)), info.version);
    else
        events.show_firmware_up_to_date();
}

// Works from the cached manifest alone, so a check must have filled it first; without an entry for
// the model it returns with no event. Each return after the started event is preceded by a failed
// or a done event.
void download_firmware(WorkerState &state, const DownloadFirmware &cmd)
{
    if (!state.cached_manifest || !state.cached_manifest->firmware)
        return;
    const auto *entry = entry_for_model(*state.cached_manifest->firmware, cmd.model_number);
    if (!entry || !entry->has_value())
        return;
    // A copy, so address, size and checksum stay the same whatever happens to the cached manifest.
    const db::FirmwareInfo info = **entry;
    auto &events = *state.events;
    events.show_firmware_download_started();

    std::vector<std::uint8_t> image;
    Sha256 digest;
    std::uint64_t received = 0;
    std::int32_t last_percent = 0;
    BodyHandler handler;
    handler.on_response = [&](std::optional<std::uint64_t> length) -> tl::expected<void, std::string> {
        // Refuses before the first body byte: with 1000 bytes in the manifest, an announced 1200
        // ends the transfer. A missing or smaller length passes and is left to the checksum.
        if (length && *length > info.file_size_bytes)
            return tl::unexpected(
                fmt::format("serwer zapowiada {} bajtow, a firmware ma miec {}", *length, info.file_size_bytes));
        return {};
    };
    handler.on_data = [&](std::span<const std::uint8_t> bytes) -> tl::expected<void, std::string> {
        // This check keeps `received` at or below the manifest size, so the subtraction cannot
        // wrap. With a size of 10000 and 8192 received, 1808 bytes remain and a piece of 1809 is
        // refused.
        if (bytes.size() > info.file_size_bytes - received)
            return tl::unexpected(fmt::format("serwer przysyla wiecej niz {} bajtow", info.file_size_bytes));
        try {
            if (image.empty())
                image.reserve(static_cast<std::size_t>(std::min(info.file_size_bytes, reserve_limit)));
            image.insert(image.end(), bytes.begin(), bytes.end());
        } catch (const std::bad_alloc &) {
            // Caught here to give the user a readable text; on_body would otherwise report the
            // exception's own what().
            return tl::unexpected(std::string("za malo pamieci na obraz firmware"));
        }
        digest.update(bytes);
        received += bytes.size();
        const auto percent = progress_percent(received, info.file_size_bytes);
        // One event per whole percent, not per piece. For 1000000 bytes the first 8192 give 0 and
        // stay silent, and 16384 give 1 and are shown.
        if (percent != last_percent) {
            events.show_firmware_download_progress(percent);
            last_percent = percent;
        }
        return {};
    };

    if (auto r = http_get(info.download_url, state.http(), handler); !r) {
        events.show_firmware_download_failed(firmware_prefix + r.error());
        return;
    }
    // http_get does not look at the status code, so an error page or a short body can arrive as
    // the image. This comparison keeps it from being handed on.
    if (!checksum_matches(digest.finish_hex(), info.checksum_sha256)) {
        events.show_firmware_download_failed(std::string(firmware_prefix) + firmware_checksum_text);
        return;
    }
    usb::OtaUpdate ota;
    ota.image = std::move(image);
    ota.model_number = cmd.model_number;
    if (auto link = state.firmware_links.find(cmd.model_number); link != state.firmware_links.end())
        ota.connection_id = link->second;
    (void)state.usb_tx.send(std::move(ota));
    // Reports the end of the download only; the recorder worker deals with the queued image on its
    // own.
    events.show_firmware_download_done();
}

} // namespace update
