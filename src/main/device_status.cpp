/*
 * Turns what the recorder worker and the update worker report into property changes on the
 * window's models. A sink method converts its arguments on the caller's thread and hands a closure
 * to the gate; when the closure runs it resolves the window reference and, if there is one, sets
 * the models. The free functions hold the recorder steps that touch several models or need a
 * decision, and take a resolved Ui. Both sinks write the firmware model and share its status text:
 * UsbSink while installing, UpdateSink while checking and downloading.
 */
#include "main/device_status.h"

#include <algorithm>
#include <limits>

#include "app_update_data.h"
#include "common/logging.h"
#include "device_event_model.h"
#include "device_link_data.h"
#include "devices_data.h"
#include "firmware_data.h"
#include "stored_text.h"
#include "table_model.h"
#include "tokens_data.h"
#include "window_data.h"

namespace shell {
namespace {

// Saturates instead of wrapping, since the result goes into an int property: with a 32-bit int,
// 3000000000 becomes 2147483647, not a negative size.
int clamp_size(std::uint64_t size)
{
    return static_cast<int>(std::min<std::uint64_t>(size, std::numeric_limits<int>::max()));
}

} // namespace

// The window keeps a number of devices, not a flag, so the state is written as 1 or 0.
void set_connected(const Ui &ui, bool connected)
{
    ui.window->set_connected_devices(connected ? 1 : 0);
}

void show_device_identified(const Ui &ui, const QString &mac, std::int32_t model_code, std::uint8_t firmware_version,
    const QString &firmware_text)
{
    // The model goes in first: the add_device handler registers the recorder with it.
    ui.devices->set_connected_model(model_code == 710 || model_code == 720 ? model_code : 0);
    ui.devices->add_device(mac);
    ui.devices->set_connected_mac(mac);
    ui.devices->set_connected_via_wifi(false);
    ui.firmware->set_installed_version(firmware_version);
    ui.firmware->set_installed_version_text(firmware_text);
    // The update flags and text may still describe the recorder connected before, so each
    // identification clears them.
    ui.firmware->set_update_available(false);
    ui.firmware->set_update_finished(false);
    ui.firmware->set_status_text(QString());
}

// Only the connection state is reset; the firmware fields keep their values until the next
// identification. close_download tells whether an open download dialog is closed too.
void show_device_disconnected(const Ui &ui, bool close_download)
{
    set_connected(ui, false);
    ui.devices->set_connected_mac(QString());
    if (close_download)
        ui.window->close_download_dialog();
}

QString last_card_token(const std::array<std::uint8_t, 16> &registers)
{
    QString token;
    // Each byte gives two digits, padded with a zero so that the length stays ten: bytes 0A 1B 00
    // FF 05 give "0A1B00FF05".
    for (std::size_t i = 11; i <= 15; ++i)
        token += QStringLiteral("%1").arg(registers[i], 2, 16, QLatin1Char('0')).toUpper();
    return token;
}

void report_new_token(const Ui &ui, const std::array<std::uint8_t, 16> &registers)
{
    const QString token = last_card_token(registers);
    // Five zero bytes mean that no card was read.
    if (token == QLatin1String("0000000000"))
        return;
    const auto *tokens = ui.tokens->tokens();
    // Without a token model no card counts as known, so the popup opens.
    if (tokens) {
        for (const auto &row : tokens->rows()) {
            // The card number is the first cell of a row, compared exactly, so the upper-case form
            // of last_card_token matters. The empty check comes first because first() needs at
            // least one cell.
            if (!row.isEmpty() && row.first() == token)
                return;
        }
    }
    ui.window->show_new_token(token);
}

void deliver_device_events(const Ui &ui, std::vector<tlg::DeviceEventRow> rows)
{
    auto *model = ui.link->downloaded_events();
    model->set_items(std::move(rows));
    // The count is taken from the model because rows has been moved from. The window is told only
    // after the model holds the rows.
    tlg::logging::get(tlg::logging::usb)->debug("Total events in UI: {}", model->count());
    ui.window->events_downloaded();
}

UsbSink::UsbSink(std::shared_ptr<UiGate> gate, UiRef ui)
    : gate_(std::move(gate))
    , ui_(std::move(ui))
{
}

// The closure captures a copy of ui_ and not the sink itself, so it doesn't depend on the sink
// still existing when it runs. The window is looked up at that moment, and fn is dropped if it is
// gone. The result is the gate's answer to the posting, not a sign that fn has run.
bool UsbSink::post(std::function<void(const Ui &)> fn)
{
    return gate_->post([ui = ui_, fn = std::move(fn)] {
        if (const auto u = ui())
            fn(*u);
    });
}

bool UsbSink::post_no_device()
{
    return post([](const Ui &ui) { set_connected(ui, false); });
}
bool UsbSink::show_device_found()
{
    return post([](const Ui &ui) { set_connected(ui, true); });
}
bool UsbSink::show_device_connected(std::string mac, std::int32_t model, std::uint8_t fw, std::string fw_text)
{
    // Both texts are converted in the capture list, so the closure carries finished QStrings.
    return post([mac = stored_text(mac), model, fw, text = stored_text(fw_text)](
                    const Ui &ui) { show_device_identified(ui, mac, model, fw, text); });
}
bool UsbSink::show_device_state(std::int32_t model, std::uint8_t fw, std::string fw_text)
{
    // This report carries no address, so the text "Unknown" takes its place; the rest follows the
    // same path as a full identification.
    return post([model, fw, text = stored_text(fw_text)](
                    const Ui &ui) { show_device_identified(ui, QStringLiteral("Unknown"), model, fw, text); });
}
bool UsbSink::show_device_present()
{
    return post([](const Ui &ui) { set_connected(ui, true); });
}
bool UsbSink::show_device_disconnected()
{
    // The shell:: prefix is needed: inside the class the plain name finds the member, which hides
    // the free function. The same holds for report_new_token and deliver_device_events.
    return post([](const Ui &ui) { shell::show_device_disconnected(ui, false); });
}
bool UsbSink::show_device_disconnected_notify()
{
    return post([](const Ui &ui) { shell::show_device_disconnected(ui, true); });
}
bool UsbSink::report_new_token(std::array<std::uint8_t, 16> registers)
{
    return post([registers](const Ui &ui) { shell::report_new_token(ui, registers); });
}
bool UsbSink::deliver_device_events(std::vector<tlg::DeviceEventRow> rows)
{
    // A std::function may be copied, and shared ownership keeps such copies from duplicating the
    // rows. The closure moves the rows out, so it can deliver them only once.
    auto payload = std::make_shared<std::vector<tlg::DeviceEventRow>>(std::move(rows));
    return post([payload](const Ui &ui) { shell::deliver_device_events(ui, std::move(*payload)); });
}
bool UsbSink::show_ota_started()
{
    // Progress and text left by an earlier attempt are cleared along with the start.
    return post([](const Ui &ui) {
        ui.firmware->set_updating(true);
        ui.firmware->set_update_progress(0);
        ui.firmware->set_status_text(QString());
    });
}
bool UsbSink::show_ota_unsupported()
{
    return post([](const Ui &ui) {
        ui.firmware->set_updating(false);
        ui.firmware->set_status_text(QStringLiteral("Stare urzadzenia nie wspieraja OTA"));
    });
}
bool UsbSink::show_ota_progress(std::int32_t percent)
{
    return post([percent](const Ui &ui) { ui.firmware->set_update_progress(percent); });
}
bool UsbSink::show_ota_finished()
{
    return post([](const Ui &ui) {
        ui.firmware->set_updating(false);
        // Stays set until show_device_identified clears it for the next identification.
        ui.firmware->set_update_finished(true);
        ui.firmware->set_update_progress(100);
    });
}
bool UsbSink::show_ota_error(std::string text)
{
    // The progress is left where the installation stopped.
    return post([text = stored_text(text)](const Ui &ui) {
        ui.firmware->set_updating(false);
        ui.firmware->set_status_text(text);
    });
}

UpdateSink::UpdateSink(std::shared_ptr<UiGate> gate, UiRef ui)
    : gate_(std::move(gate))
    , ui_(std::move(ui))
{
}

// Works as UsbSink::post does: a copied reference, resolved when the closure runs.
bool UpdateSink::post(std::function<void(const Ui &)> fn)
{
    return gate_->post([ui = ui_, fn = std::move(fn)] {
        if (const auto u = ui())
            fn(*u);
    });
}

bool UpdateSink::show_app_update_checking()
{
    // Whether an update is available is left as it was until the check has an answer; a failed
    // check doesn't change it either.
    return post([](const Ui &ui) {
        ui.app_update->set_checking(true);
        ui.app_update->set_status_text(QString());
    });
}
bool UpdateSink::show_app_update_check_failed(std::string text)
{
    return post([text = stored_text(text)](const Ui &ui) {
        ui.app_update->set_checking(false);
        ui.app_update->set_status_text(text);
    });
}
bool UpdateSink::show_app_update_available(std::string version, std::string notes, std::uint64_t size)
{
    // The size is clamped here, before posting, so the closure holds the int that the property
    // takes.
    return post([version = stored_text(version), notes = stored_text(notes), size = clamp_size(size)](const Ui &ui) {
        ui.app_update->set_checking(false);
        ui.app_update->set_update_available(true);
        ui.app_update->set_new_version(version);
        ui.app_update->set_release_notes(notes);
        ui.app_update->set_update_size(size);
        // Offered at once, with every member it shows already set.
        ui.window->show_update_popup();
    });
}
bool UpdateSink::show_app_up_to_date()
{
    return post([](const Ui &ui) {
        ui.app_update->set_checking(false);
        ui.app_update->set_update_available(false);
    });
}
bool UpdateSink::show_app_download_started()
{
    return post([](const Ui &ui) {
        ui.app_update->set_downloading(true);
        ui.app_update->set_download_progress(0);
        // An earlier finished download no longer counts once a new one starts, and a failure later
        // on leaves this false.
        ui.app_update->set_downloaded(false);
        ui.app_update->set_status_text(QString());
    });
}
bool UpdateSink::show_app_download_progress(std::int32_t percent)
{
    return post([percent](const Ui &ui) { ui.app_update->set_download_progress(percent); });
}
bool UpdateSink::show_app_download_done()
{
    return post([](const Ui &ui) {
        ui.app_update->set_downloading(false);
        ui.app_update->set_downloaded(true);
        ui.app_update->set_download_progress(100);
    });
}
bool UpdateSink::show_app_download_failed(std::string text)
{
    return post([text = stored_text(text)](const Ui &ui) {
        ui.app_update->set_downloading(false);
        ui.app_update->set_status_text(text);
    });
}
// Only the download state is taken back; the availability, version and notes stay, so the update
// itself remains known to the window.
bool UpdateSink::hide_app_update()
{
    // The worker has forgotten the download, so the window must not offer to apply it.
    return post([](const Ui &ui) {
        ui.app_update->set_downloading(false);
        ui.app_update->set_download_progress(0);
        ui.app_update->set_downloaded(false);
    });
}
bool UpdateSink::show_firmware_checking(std::int32_t installed_version)
{
    // Sets the installed version as a number only; its text comes from show_device_identified.
    return post([installed_version](const Ui &ui) {
        ui.firmware->set_checking(true);
        ui.firmware->set_status_text(QString());
        ui.firmware->set_installed_version(installed_version);
    });
}
bool UpdateSink::show_firmware_manifest_failed()
{
    return post([](const Ui &ui) {
        ui.firmware->set_checking(false);
        ui.firmware->set_status_text(QStringLiteral("Nie udalo sie pobrac manifestu"));
    });
}
bool UpdateSink::show_no_firmware_for_model()
{
    return post([](const Ui &ui) {
        ui.firmware->set_checking(false);
        ui.firmware->set_status_text(QStringLiteral("Brak firmware dla tego modelu"));
    });
}
bool UpdateSink::show_firmware_up_to_date()
{
    return post([](const Ui &ui) {
        ui.firmware->set_checking(false);
        // Withdraws an offer that an earlier check may have made.
        ui.firmware->set_update_available(false);
    });
}
bool UpdateSink::show_firmware_available(std::string notes, std::int32_t size, std::uint8_t version)
{
    // Unlike an application update, this opens no popup; it only fills the firmware model.
    return post([notes = stored_text(notes), size, version](const Ui &ui) {
        ui.firmware->set_checking(false);
        ui.firmware->set_update_available(true);
        ui.firmware->set_available_version(version);
        // The version is a single byte shown as the last part of the text: 23 gives "1.0.23".
        // number() takes it as an int, so it is written in decimal and not as a character.
        ui.firmware->set_available_version_text(QStringLiteral("1.0.") + QString::number(version));
        ui.firmware->set_available_notes(notes);
        ui.firmware->set_available_size(size);
    });
}
bool UpdateSink::show_firmware_download_started()
{
    return post([](const Ui &ui) {
        ui.firmware->set_downloading(true);
        ui.firmware->set_download_progress(0);
        ui.firmware->set_status_text(QString());
    });
}
bool UpdateSink::show_firmware_download_progress(std::int32_t percent)
{
    return post([percent](const Ui &ui) { ui.firmware->set_download_progress(percent); });
}
bool UpdateSink::show_firmware_download_done()
{
    // The firmware model gets no separate downloaded flag here: the end shows as downloading false
    // with progress at 100.
    return post([](const Ui &ui) {
        ui.firmware->set_downloading(false);
        ui.firmware->set_download_progress(100);
    });
}
bool UpdateSink::show_firmware_download_failed(std::string text)
{
    // The progress keeps its last value, and the text replaces the one cleared at the start.
    return post([text = stored_text(text)](const Ui &ui) {
        ui.firmware->set_downloading(false);
        ui.firmware->set_status_text(text);
    });
}

} // namespace shell
