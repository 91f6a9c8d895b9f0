/*
 * Abstract sink through which the update worker's command handlers report their status, so that
 * they need to know nothing of the window. In the checks and the firmware download, a started or
 * checking event comes first and an outcome event follows.
 */
#pragma once
// How the update worker reaches the window. Results are ignored by the worker
// except where a method says otherwise.

#include <cstdint>
#include <string>

namespace update {

// The handlers call this on the worker's thread, so an implementation has to pass the data to the
// window's thread itself.
class UpdateEvents {
public:
    virtual ~UpdateEvents() = default;
    virtual bool show_app_update_checking() = 0;
    virtual bool show_app_update_check_failed(std::string text) = 0;
    virtual bool show_app_update_available(std::string version, std::string release_notes, std::uint64_t size) = 0;
    virtual bool show_app_up_to_date() = 0;
    virtual bool show_app_download_started() = 0;
    virtual bool show_app_download_progress(std::int32_t percent) = 0;
    virtual bool show_app_download_done() = 0;
    virtual bool show_app_download_failed(std::string text) = 0;
    virtual bool hide_app_update() = 0;
    virtual bool show_firmware_checking(std::int32_t installed_version) = 0;
    virtual bool show_firmware_manifest_failed() = 0;
    virtual bool show_no_firmware_for_model() = 0;
    // Also sent when the manifest has no firmware section at all.
    virtual bool show_firmware_up_to_date() = 0;
    virtual bool show_firmware_available(std::string release_notes, std::int32_t size, std::uint8_t version) = 0;
    virtual bool show_firmware_download_started() = 0;
    // Sent only when the whole percent changes, so 0 is not reported.
    virtual bool show_firmware_download_progress(std::int32_t percent) = 0;
    virtual bool show_firmware_download_done() = 0;
    virtual bool show_firmware_download_failed(std::string text) = 0;
};

} // namespace update
