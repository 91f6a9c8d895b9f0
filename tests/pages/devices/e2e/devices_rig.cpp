/*
 * Starts the update server, the database worker, the USB worker and the update worker in that
 * order, then registers the shell handlers that feed them. Tests act on the simulated recorder
 * through hid_ and recorder_, while events_ holds the records handed to each recorder plugged in
 * later. Results are read back from the simulator, the tlg.db file and the program file on disk.
 * stop() undoes a full or a partial start.
 */
#include "devices_rig.h"

#include <QDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <fstream>
#include <nlohmann/json.hpp>

#include "db/db_worker.h"
#include "main/db_results.h"
#include "main/device_status.h"
#include "update/sha256.h"
#include "update/update_worker.h"
#include "update_server_fixture.h"

namespace {

const char *const device_path = "/dev/hidraw0";
const std::array<std::uint8_t, 5> card { 0x04, 0xA1, 0xB2, 0xC3, 0xD4 };

// Short limits, so an unplugged recorder is noticed within a test's patience.
usb::Timings quick_timings()
{
    usb::Timings t;
    t.discovery_pause = std::chrono::milliseconds(50);
    t.after_found = std::chrono::milliseconds(1);
    t.hid_wait = std::chrono::milliseconds(100);
    t.read_slice = std::chrono::milliseconds(20);
    t.transaction_limit = std::chrono::milliseconds(600);
    t.serial_open_timeout = std::chrono::milliseconds(300);
    t.serial_timeout = std::chrono::milliseconds(300);
    t.drain_quiet = std::chrono::milliseconds(100);
    return t;
}

// Repeatable filler bytes: the unsigned product wraps, and bits 16 to 23 of each step are kept.
// Seed 1 gives x = 1103527590 first, so its byte is 0xC6. Different seeds keep the firmware, the
// offered program and the installed one apart.
std::vector<std::uint8_t> pattern(std::size_t size, unsigned seed)
{
    std::vector<std::uint8_t> out(size);
    unsigned x = seed;
    for (auto &b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return out;
}

std::string sha256_hex(const std::vector<std::uint8_t> &bytes)
{
    update::Sha256 digest;
    digest.update(bytes);
    return digest.finish_hex();
}

bool write_file(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::vector<std::uint8_t> read_file(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Parts that are missing or not hexadecimal become 0, so "A4:CF" gives A4 CF 00 00 00 00; parts
// past the sixth are ignored.
std::array<std::uint8_t, 6> parse_mac(const QString &mac)
{
    std::array<std::uint8_t, 6> out {};
    const QStringList parts = mac.split(QLatin1Char(':'));
    for (int i = 0; i < 6 && i < parts.size(); ++i)
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(parts[i].toUInt(nullptr, 16));
    return out;
}

} // namespace

DevicesRig::DevicesRig(UiGlobals &globals)
    : shell_(globals)
{
    if (!start()) {
        // start() returns false only before the handlers are registered, so no handler holds a
        // sender that would keep stop() waiting.
        stop();
        test::fail_run("the rig did not start", error_);
    }
}

DevicesRig::~DevicesRig()
{
    stop();
}

bool DevicesRig::start()
{
    work_ = std::filesystem::path(shell_.folder().toStdString());
    std::filesystem::create_directories(work_ / "tmp");
    auto server = test::UpdateServer::start(work_ / "server");
    if (!server) {
        error_ = QString::fromStdString(server.error());
        return false;
    }
    server_ = std::move(*server);
    serve();

    shell_.start_database();

    // The two workers need each other's sender, so the update queue is made before either: the USB
    // worker gets its sender here, and the update worker gets the receiving end and the USB sender
    // below.
    auto [update_tx, update_rx] = tlg::channel<update::UpdateCommand>();
    usb::UsbWorkerConfig usb_config;
    usb_config.trace_path = (work_ / "log.txt").string();
    usb_config.timings = quick_timings();
    usb_config.platform.hid = hid_;
    usb_config.platform.serial_ports = [] { return std::vector<usb::SerialPortEntry> {}; };
    usb_config.platform.volumes = [] { return std::vector<usb::Volume> {}; };
    auto usb = usb::start_usb_worker(
        std::make_shared<shell::UsbSink>(shell_.gate(), shell_.ui_ref()), update_tx, std::move(usb_config));
    if (!usb) {
        error_ = QString::fromStdString(usb.error());
        return false;
    }
    usb_worker_.emplace(std::move(*usb));

    update::UpdateWorkerConfig update_config;
    update_config.base_url = server_->base_url();
    update_config.ca_file = server_->ca_file();
    update_config.temp_dir = work_ / "tmp";
    update_config.executable = work_ / "tlg_desk";
    // Records the status in place of ending the test process; the lock is needed because exits()
    // may read the list from another thread.
    update_config.exit = [this](int status) {
        std::lock_guard lock(exits_mutex_);
        exits_.push_back(status);
    };
    update_config.timeout = std::chrono::seconds(10);
    // The installed program is 4096 bytes of seed 3, so program_replaced() is false until the
    // update has been written over it.
    write_file(update_config.executable, pattern(4096, 3));
    std::filesystem::permissions(update_config.executable, std::filesystem::perms::owner_all);
    update_questions_
        = std::make_shared<test::UpdateQuestions>(std::make_shared<shell::UpdateSink>(shell_.gate(), shell_.ui_ref()));
    auto updater = update::start_update_worker(
        update_questions_, false, update_tx, std::move(update_rx), usb_worker_->tx, std::move(update_config));
    if (!updater) {
        error_ = QString::fromStdString(updater.error());
        return false;
    }
    update_tx_.emplace(std::move(updater->first));
    update_thread_ = std::move(updater->second);

    const shell::HandlerServices services = shell_.services(tlg::Date { 15, 12, 2026 });
    shell::register_update_handlers(shell::ui_of(shell_.globals()), services, *update_tx_);
    shell_.register_handlers(services, usb_worker_->tx);
    return true;
}

// A newer program and a newer MX72A firmware, both sent in small pieces so
// their progress can be watched.
void DevicesRig::serve()
{
    firmware_ = pattern(62 * 100, 1);
    program_ = pattern(1024 * 1024 + 20000, 2);
    write_file(work_ / "fw.bin", firmware_);
    write_file(work_ / "app.bin", program_);
    set_firmware_pace(0.03);
    test::Route app;
    app.body_file = work_ / "app.bin";
    app.drip_bytes = 65536;
    app.drip_interval = 0.08;
    server_->set_route("/files/app.bin", app);
    // Checksum and size come from the same bytes that are served, so a changed pattern keeps
    // manifest and download in step.
    const nlohmann::json entry_app { { "version", "4.1.0" }, { "download_url", server_->url("/files/app.bin") },
        { "checksum_sha256", sha256_hex(program_) }, { "file_size_bytes", program_.size() },
        { "release_notes", "Szybsze pobieranie zdarzeń" } };
    const nlohmann::json entry_fw { { "version", 9 }, { "download_url", server_->url("/files/fw.bin") },
        { "checksum_sha256", sha256_hex(firmware_) }, { "file_size_bytes", firmware_.size() },
        { "release_notes", "Stabilniejsze połączenie" } };
    test::Route manifest;
    manifest.body = nlohmann::json { { "app", entry_app }, { "firmware", { { "mx72a", entry_fw } } } }.dump();
    server_->set_route("/manifest.json", manifest);
}

// Installs the whole route anew; 6200 bytes in pieces of 620 take about 0.3 s at the starting pace
// of 0.03.
void DevicesRig::set_firmware_pace(double seconds)
{
    test::Route fw;
    fw.body_file = work_ / "fw.bin";
    fw.drip_bytes = 620;
    fw.drip_interval = seconds;
    server_->set_route("/files/fw.bin", fw);
}

void DevicesRig::stop()
{
    // The handlers' senders went with the globals, so the queues close once
    // ours are dropped too; the shell then stops the database worker.
    usb_worker_.reset();
    // This must go before the join, since an open queue would keep the update thread running.
    update_tx_.reset();
    // After a failed start there may be no thread, and joining an empty one throws.
    if (update_thread_.joinable())
        update_thread_.join();
    // Kept until the thread has ended, as a download may still be using it.
    server_.reset();
}

void DevicesRig::plug(const QString &mac, int model_byte, int firmware_byte)
{
    auto r = std::make_shared<sim::RecorderSim>(sim::Generation::new_gen);
    r->set_mac(parse_mac(mac));
    r->set_model_byte(static_cast<std::uint8_t>(model_byte));
    r->set_firmware_byte(static_cast<std::uint8_t>(firmware_byte));
    for (const auto &e : events_)
        r->add_record(e);
    recorder_ = r;
    // Attached last, because the worker may find the recorder at once and read its memory.
    hid_->attach({ device_path, 0x303A, 0x4004, r, true });
}

void DevicesRig::add_events(int count)
{
    for (int n = 0; n < count; ++n) {
        // Numbering goes on across calls, one event per minute from day 1. For i = 1500 the minute
        // is 0, the hour 25 % 24 = 1, the day 1 + 1 = 2 and the last field 1. From i = 40320,
        // after 28 days, the records repeat.
        const int i = static_cast<int>(events_.size());
        const auto e = sim::record(0xFE, 0, static_cast<std::uint8_t>(i % 60), static_cast<std::uint8_t>(i / 60 % 24),
            static_cast<std::uint8_t>(1 + i / 1440 % 28), 3, 25, card, static_cast<std::uint8_t>(1 + i % 4));
        events_.push_back(e);
        if (recorder_)
            recorder_->add_record(e);
    }
}

void DevicesRig::clear_events()
{
    // A recorder already plugged in keeps its records; numbering restarts, so later calls generate
    // the same events again.
    events_.clear();
}

void DevicesRig::unplug()
{
    // recorder_ stays set, so frames() and the received image can still be read afterwards.
    hid_->detach(device_path);
    if (recorder_)
        recorder_->unplug();
}

void DevicesRig::unplug_after(int frames)
{
    hid_->detach(device_path);
    if (!recorder_)
        return;
    auto f = recorder_->faults();
    // The limit counts all frames the recorder has had, so those already received are added: 40 so
    // far and 5 more give 45.
    f.unplug_after = static_cast<int>(recorder_->frames().size()) + frames;
    recorder_->set_faults(f);
}

int DevicesRig::frames() const
{
    return recorder_ ? static_cast<int>(recorder_->frames().size()) : 0;
}

void DevicesRig::reject_ota(bool at_start, int data_frame)
{
    if (!recorder_)
        return;
    // Changing a copy of the current faults keeps an unplug_after() limit already set, while both
    // OTA fields are overwritten by each call.
    auto f = recorder_->faults();
    f.reject_ota_start = at_start;
    f.reject_ota_data_at = data_frame;
    recorder_->set_faults(f);
}

bool DevicesRig::received_offered_firmware() const
{
    return recorder_ && recorder_->ota_image() == firmware_;
}

int DevicesRig::received_firmware_size() const
{
    return recorder_ ? static_cast<int>(recorder_->ota_image().size()) : 0;
}

int DevicesRig::stored_events() const
{
    // A read-only connection of its own beside the worker's; it waits up to 5 s for a lock.
    SQLite::Database db((work_ / "tlg.db").string(), SQLite::OPEN_READONLY);
    db.setBusyTimeout(5000);
    return db.execAndGet("SELECT COUNT(*) FROM events WHERE event_source = 'USB'").getInt();
}

int DevicesRig::repeated_events() const
{
    SQLite::Database db((work_ / "tlg.db").string(), SQLite::OPEN_READONLY);
    db.setBusyTimeout(5000);
    // All rows less the distinct ones: A, A, A, B gives 4 - 2 = 2 repeats.
    return db
        .execAndGet("SELECT COUNT(*) - (SELECT COUNT(*) FROM (SELECT DISTINCT card_id, occurred_at, event_type, "
                    "event_marker FROM events WHERE event_source = 'USB')) FROM events WHERE event_source = 'USB'")
        .getInt();
}

QVariantList DevicesRig::exits() const
{
    std::lock_guard lock(exits_mutex_);
    QVariantList out;
    for (int e : exits_)
        out.append(e);
    return out;
}

bool DevicesRig::program_replaced() const
{
    // Compares the whole content; a file that cannot be opened reads as empty and so gives false.
    return read_file(work_ / "tlg_desk") == program_;
}

int DevicesRig::offered_program_size() const
{
    return static_cast<int>(program_.size());
}

void DevicesRig::ask_recorder()
{
    recorder_questions_.ask(usb_worker_->tx);
}

void DevicesRig::ask_updater()
{
    update_questions_->ask(*update_tx_);
}
