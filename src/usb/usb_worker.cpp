/*
 * Runs the recorder thread, which switches between looking for a recorder while no link is open
 * and serving queued commands while one is. WorkerState is moved into the thread and holds the
 * link, the event sink and the settings, so the handlers share it without locks. A failed register
 * or event read drops the link, which sends the main loop back to discovery. A post to the window
 * that fails stops further reports and ends the loop. start_usb_worker() prepares the state and
 * the queue, and hands back the sending end with the thread.
 */
#include "usb/usb_worker.h"

#include <cstdio>
#include <system_error>
#include <type_traits>

#include "common/logging.h"
#include "common/side_threads.h"
#include "usb/firmware.h"
#include "usb/registers.h"
#include "usb/worker_state.h"

namespace usb {
namespace {

using std::chrono::milliseconds;

std::shared_ptr<spdlog::logger> logger()
{
    return tlg::logging::get(tlg::logging::usb);
}

std::string optional_version(const std::optional<std::uint8_t> &v)
{
    return v ? fmt::format("Some({})", *v) : std::string("None");
}

// Sleeps up to `total`, waking early for a stop request.
void pause_for(milliseconds total, const Io &io)
{
    // The deadline is fixed once and sleeps are cut to read_slice, so a stop request is seen
    // within about one slice. The added millisecond makes up for truncation: with 0.4 ms left the
    // cast gives 0, and the loop would spin without sleeping.
    const auto until = Clock::now() + total;
    while (!io.stop.stop_requested() && Clock::now() < until)
        std::this_thread::sleep_for(std::min(
            io.timings.read_slice, std::chrono::duration_cast<milliseconds>(until - Clock::now()) + milliseconds(1)));
}

// Assigning a fresh Link destroys the device or port and also resets the model, connection id and
// clock offset, so nothing learned about one recorder carries over to the next.
void drop_link(WorkerState &w)
{
    w.link = Link {};
}

// Reports a newly opened recorder in a fixed order: found, identified, firmware check, present.
// Each failed post ends the sequence, since no window is left to tell.
void connected_sequence(WorkerState &w, const Io &io)
{
    if (!w.posted(w.events->show_device_found()))
        return;
    pause_for(w.timings.after_found, io);
    logger()->debug("Trying to read mac");
    const auto id = identify(w.link, io);
    if (io.stop.stop_requested())
        return; // the reads were cut short; nothing true to report
    // Kept in the link because firmware images are later matched against it; 0 means unknown and
    // blocks every image.
    w.link.model = id.model.value_or(0);
    const auto text = firmware_text(id.version);
    // Without an identity only the model and firmware are shown. Missing values are passed as 0,
    // while the text is built from the optional version and can still tell "absent" from a real 0.
    if (id.identity) {
        logger()->debug("GOT MAC {}", *id.identity);
        if (!w.posted(w.events->show_device_connected(*id.identity, id.model.value_or(0), id.version.value_or(0), text),
                "cant upgrade"))
            return;
    } else if (!w.posted(
                   w.events->show_device_state(id.model.value_or(0), id.version.value_or(0), text), "cant upgrade")) {
        return;
    }
    // Only after the window was told of the recorder: identifying it clears
    // the firmware offer there, which must not wipe out the check's answer.
    if (id.model) {
        // The connection id goes along with the request so that an image can be tied to the
        // connection that asked for it. An unknown version is sent as 0.
        logger()->debug(
            "Triggering firmware check for model {} with version {}", *id.model, optional_version(id.version));
        // A closed update queue is no concern of ours.
        (void)w.update_tx.send(update::CheckFirmware { *id.model, id.version.value_or(0), w.link.connection_id });
    }
    w.posted(w.events->show_device_present());
}

void handle_read_registers(WorkerState &w, const Io &io)
{
    // A recorder left connected across a change between winter and summer time
    // would otherwise stamp every reading an hour off until it reconnects; one
    // whose clock write failed is tried again, once per read.
    if (w.link.clock_offset != polish_civil_offset(w.utc_now())) {
        logger()->debug(w.link.clock_offset ? "Polish civil time changed its offset: setting the recorder clock again"
                                            : "The recorder clock is not set yet: setting it again");
        // The register read goes ahead whatever comes of this.
        set_recorder_clock(w, io);
    }
    auto block = read_registers(w.link, io);
    if (!block) {
        logger()->debug("GetRegisters failed (device disconnected?): {}", block.error());
        // One failed read is enough to give up the link; there is no retry on the old handle.
        drop_link(w);
        w.posted(w.events->show_device_disconnected());
        return;
    }
    if (w.posted(w.events->report_new_token(*block)))
        w.posted(w.events->show_device_present());
}

// Shared by a failed read and by a request made with no recorder attached; in the second case
// dropping the link changes nothing. It posts the notify variant of the disconnect event, unlike
// the register read.
void fail_read_events(WorkerState &w, const std::string &error)
{
    logger()->debug("ReadEvents failed (device disconnected?): {}", error);
    drop_link(w);
    w.posted(w.events->show_device_disconnected_notify());
}

void handle_read_events(WorkerState &w, const Io &io)
{
    auto rows = read_events(w.link, io, w.trace.get());
    if (!rows) {
        fail_read_events(w, rows.error());
        return;
    }
    logger()->debug("Got {} events", rows->size());
    // An empty list is delivered as well, so the window gets an answer to each successful read.
    if (w.posted(w.events->deliver_device_events(std::move(*rows))))
        w.posted(w.events->show_device_present());
}

// An image is written only into the recorder it was downloaded for.
bool image_is_for_this_link(const WorkerState &w, const OtaUpdate &ota)
{
    // Stays null when the image is accepted. The unknown-model test comes before the comparison,
    // so an image marked with model 0 cannot match an unidentified recorder. A connection id of 0
    // skips the last test; otherwise an image for connection 3 is refused on connection 4, even if
    // the model is the same.
    const char *why = nullptr;
    if (!w.link.is_open())
        why = "no recorder is connected";
    else if (w.link.model == 0)
        why = "the connected recorder's model is unknown";
    else if (ota.model_number != w.link.model)
        why = "it is for another model";
    else if (ota.connection_id != 0 && ota.connection_id != w.link.connection_id)
        why = "it was asked for by an earlier connection";
    if (!why)
        return true;
    logger()->debug("Dropping firmware image for model {} (connection {}): {} (connected model {}, connection {})",
        ota.model_number, ota.connection_id, why, w.link.model, w.link.connection_id);
    return false;
}

void handle_ota(WorkerState &w, const Io &io, const OtaUpdate &ota)
{
    // A refused image is only logged; the window gets no event for it.
    if (!image_is_for_this_link(w, ota))
        return;
    if (!w.posted(w.events->show_ota_started()))
        return;
    // Old HID recorders get the started event first and then the unsupported one, and no transfer
    // is attempted.
    if (w.link.kind == LinkKind::hid_old) {
        if (w.posted(w.events->show_ota_unsupported()))
            w.posted(w.events->show_device_present());
        return;
    }
    // The callback's result tells the transfer whether the window still exists. The call blocks
    // this thread, so queued commands wait until it returns.
    const auto outcome = transfer_firmware(
        w.link, io, ota.image, [&](std::int32_t percent) { return w.posted(w.events->show_ota_progress(percent)); });
    if (outcome.ui_gone || w.ui_gone)
        return;
    // A failed transfer is reported but the link stays open, and the recorder is then shown as
    // present again.
    const bool ok = outcome.ok ? w.posted(w.events->show_ota_finished())
                               : w.posted(w.events->show_ota_error("Blad podczas aktualizacji: " + outcome.text));
    if (ok)
        w.posted(w.events->show_device_present());
}

// The final branch takes every command that is not one of the two reads, so a new command type
// needs its own branch before it.
void handle_connected(WorkerState &w, const Io &io, UsbCommand &command)
{
    std::visit(
        [&](auto &c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, ReadRegisters>)
                handle_read_registers(w, io);
            else if constexpr (std::is_same_v<T, ReadEvents>)
                handle_read_events(w, io);
            else
                handle_ota(w, io, c);
        },
        command);
}

// With no recorder there is nothing to read: a download is answered as
// failed (which closes its popup), register reads are dropped, no backlog.
void handle_disconnected(WorkerState &w, UsbCommand &command)
{
    // For an image the check is called only for its log line: with the link closed it always
    // refuses.
    std::visit(
        [&](auto &c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, ReadEvents>)
                fail_read_events(w, "no recorder connected");
            else if constexpr (std::is_same_v<T, OtaUpdate>)
                (void)image_is_for_this_link(w, c);
        },
        command);
}

// Waits out the pause between discovery passes while answering the queue.
void idle_disconnected(WorkerState &w, const Io &io, tlg::Receiver<UsbCommand> &rx)
{
    // Fixed once, so a steady flow of commands cannot put off the next discovery pass.
    const auto until = Clock::now() + w.timings.discovery_pause;
    while (!io.stop.stop_requested() && !w.ui_gone) {
        const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
        if (left <= milliseconds(0))
            return;
        auto got = rx.recv_for(std::min(left, w.timings.read_slice));
        // An error here means the queue is closed, while a time-out gives an empty value inside a
        // successful result.
        if (!got) {
            pause_for(left, io); // every sender is gone; keep looking for recorders
            return;
        }
        if (*got)
            handle_disconnected(w, **got);
    }
}

void usb_worker(std::stop_token stop, tlg::Receiver<UsbCommand> rx, WorkerState w, std::string trace_path)
{
    tlg::name_this_thread("tlg-usb");
    if (!w.platform.hid->init()) {
        std::fprintf(stderr, "Failed to create HID API instance\n");
        return;
    }
    // A failed listing is not fatal: the list stays as it was and the thread carries on.
    if (auto list = w.platform.hid->enumerate())
        w.hid_list = std::move(*list);
    auto trace = TraceFile::create(trace_path);
    if (!trace) {
        std::fprintf(stderr, "Failed to create log file\n");
        return;
    }
    w.trace = std::move(*trace);
    // Must be created on this thread before a port is opened. As a local it is destroyed before
    // the parameter w, so a link still open at return would outlive it; that is why the link is
    // dropped explicitly at the end.
    const auto serial_thread = prepare_serial_thread();
    // Holds a reference to w.timings, so w must stay in place while this is in use.
    const Io io { w.timings, stop };

    while (!stop.stop_requested() && !w.ui_gone) {
        if (!w.link.is_open()) {
            if (run_discovery_pass(w, io) == PassResult::opened)
                connected_sequence(w, io);
            else
                idle_disconnected(w, io, rx);
            // Goes back to the loop condition, so a stop or a closed window during connecting is
            // seen before a command is taken.
            continue;
        }
        auto got = rx.recv_for(w.timings.read_slice);
        if (!got) {
            // The pause keeps a closed queue from turning this into a busy loop. The link stays
            // open until a stop is requested.
            pause_for(w.timings.read_slice, io); // every sender is gone
            continue;
        }
        if (*got)
            handle_connected(w, io, **got);
    }
    drop_link(w); // the port goes before the thread's event dispatcher
}

} // namespace

tl::expected<UsbWorker, std::string> start_usb_worker(
    std::shared_ptr<UsbEvents> events, tlg::Sender<update::UpdateCommand> update_tx, UsbWorkerConfig config)
{
    if (!events)
        return tl::unexpected(std::string("the recorder worker needs an event sink"));
    WorkerState w;
    w.events = std::move(events);
    w.update_tx = std::move(update_tx);
    w.platform = complete_platform(std::move(config.platform));
    w.timings = config.timings;
    // Resolved here so that the handlers can call utc_now without testing it.
    w.utc_now = config.utc_now ? std::move(config.utc_now) : [] { return std::chrono::system_clock::now(); };
    auto [tx, rx] = tlg::channel<UsbCommand>();
    UsbWorker worker;
    worker.tx = std::move(tx);
    try {
        // jthread passes its own stop token as the first argument, ahead of the ones listed. The
        // state and receiver are moved in and must not be used here afterwards. A thread that
        // cannot be created comes back as an error value, not as an exception.
        worker.thread = std::jthread(usb_worker, std::move(rx), std::move(w), std::move(config.trace_path));
    } catch (const std::system_error &e) {
        return tl::unexpected(std::string("Failed to start the recorder thread: ") + e.what());
    }
    return worker;
}

} // namespace usb
