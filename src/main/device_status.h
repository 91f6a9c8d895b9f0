/*
 * Declares two sinks that carry worker events to the window, and the free functions that apply the
 * recorder's events once a Ui is at hand. Each sink method packs its arguments into a closure,
 * passes it through the private post to the gate, and returns the gate's answer. The free
 * functions change the window directly, so they belong on the UI thread.
 */
#pragma once
// The recorder worker's and the update worker's statuses as they land in the
// window, and the sinks that post them to the UI thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "common/device_event_row.h"
#include "main/ui_gate.h"
#include "main/ui_ref.h"
#include "update/update_events.h"
#include "usb/usb_events.h"

namespace shell {

void set_connected(const Ui &ui, bool connected);
// A recorder was identified: register it and show its model and firmware.
void show_device_identified(const Ui &ui, const QString &mac, std::int32_t model_code, std::uint8_t firmware_version,
    const QString &firmware_text);
// With close_download the download dialog is closed as well.
void show_device_disconnected(const Ui &ui, bool close_download);
// The card number of register bytes 11 to 15, as ten upper-case hex digits.
QString last_card_token(const std::array<std::uint8_t, 16> &registers);
// Opens the new-card popup when the card is neither empty nor known.
void report_new_token(const Ui &ui, const std::array<std::uint8_t, 16> &registers);
// Hands the rows to the model of downloaded events, then tells the window that they have arrived.
void deliver_device_events(const Ui &ui, std::vector<tlg::DeviceEventRow> rows);

// Keeps no device state of its own: every event goes straight to post, so what the window shows
// depends on the order of the calls.
class UsbSink final : public usb::UsbEvents {
public:
    UsbSink(std::shared_ptr<UiGate> gate, UiRef ui);
    bool post_no_device() override;
    bool show_device_found() override;
    bool show_device_connected(
        std::string mac, std::int32_t model_code, std::uint8_t firmware_version, std::string firmware_text) override;
    // For a recorder whose address isn't given; it is shown under the name "Unknown".
    bool show_device_state(std::int32_t model_code, std::uint8_t firmware_version, std::string firmware_text) override;
    bool show_device_present() override;
    bool show_device_disconnected() override;
    // Unlike show_device_disconnected, this also closes the download dialog.
    bool show_device_disconnected_notify() override;
    bool report_new_token(std::array<std::uint8_t, 16> registers) override;
    bool deliver_device_events(std::vector<tlg::DeviceEventRow> rows) override;
    bool show_ota_started() override;
    bool show_ota_unsupported() override;
    bool show_ota_progress(std::int32_t percent) override;
    bool show_ota_finished() override;
    bool show_ota_error(std::string text) override;

private:
    // Runs fn with the window if it still exists when the closure's turn comes.
    bool post(std::function<void(const Ui &)> fn);
    std::shared_ptr<UiGate> gate_;
    UiRef ui_;
};

// Covers the application's own update and the recorder's firmware, each with its own model, so the
// two can be in different stages.
class UpdateSink final : public update::UpdateEvents {
public:
    UpdateSink(std::shared_ptr<UiGate> gate, UiRef ui);
    bool show_app_update_checking() override;
    bool show_app_update_check_failed(std::string text) override;
    // A size too large for an int is shown as the largest int.
    bool show_app_update_available(std::string version, std::string release_notes, std::uint64_t size) override;
    bool show_app_up_to_date() override;
    bool show_app_download_started() override;
    bool show_app_download_progress(std::int32_t percent) override;
    bool show_app_download_done() override;
    bool show_app_download_failed(std::string text) override;
    // Resets the download state but keeps the update on offer.
    bool hide_app_update() override;
    bool show_firmware_checking(std::int32_t installed_version) override;
    bool show_firmware_manifest_failed() override;
    bool show_no_firmware_for_model() override;
    bool show_firmware_up_to_date() override;
    bool show_firmware_available(std::string release_notes, std::int32_t size, std::uint8_t version) override;
    bool show_firmware_download_started() override;
    bool show_firmware_download_progress(std::int32_t percent) override;
    bool show_firmware_download_done() override;
    bool show_firmware_download_failed(std::string text) override;

private:
    bool post(std::function<void(const Ui &)> fn);
    std::shared_ptr<UiGate> gate_;
    UiRef ui_;
};

} // namespace shell
