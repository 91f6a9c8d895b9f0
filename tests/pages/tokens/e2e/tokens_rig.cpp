/*
 * Builds the whole chain in the constructor, in an order the steps depend on: the database first,
 * then the simulated recorder, then the worker that talks to it, and last the handlers, which need
 * that worker's sender. Afterwards the cases act on the simulated recorder directly and read its
 * recorded frames, while questions go through the worker's own queue.
 */
#include "tokens_rig.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "main/device_status.h"

TokensRig::TokensRig(UiGlobals &globals)
    : shell_(globals)
{
    shell_.start_database();
    auto hid = std::make_shared<sim::SimHidBackend>();
    sim_ = hid->attach_recorder(sim::Generation::new_gen, "/dev/hidraw0");
    sim_->set_model_byte(3);
    usb::UsbWorkerConfig config;
    config.trace_path = QDir(shell_.folder()).filePath(QStringLiteral("log.txt")).toStdString();
    config.platform.hid = hid;
    config.platform.serial_ports = [] { return std::vector<usb::SerialPortEntry> {}; };
    config.platform.volumes = [] { return std::vector<usb::Volume> {}; };
    config.timings.discovery_pause = std::chrono::milliseconds(20);
    config.timings.after_found = std::chrono::milliseconds(1);
    config.timings.hid_wait = std::chrono::milliseconds(50);
    config.timings.read_slice = std::chrono::milliseconds(20);
    auto [update_tx, update_rx] = tlg::channel<update::UpdateCommand>();
    // Kept as a member so the channel's receiving end lives on after the constructor; nothing here
    // reads from it.
    update_rx_.emplace(std::move(update_rx));
    auto started = usb::start_usb_worker(
        std::make_shared<shell::UsbSink>(shell_.gate(), shell_.ui_ref()), update_tx, std::move(config));
    if (!started)
        test::fail_run("recorder worker", QString::fromStdString(started.error()));
    usb_.emplace(std::move(*started));
    shell_.register_handlers(shell_.services(tlg::Date { 15, 12, 2026 }), usb_->tx);
}

void TokensRig::swipe(const QString &hex)
{
    // "04A1B2C30D" becomes 04 A1 B2 C3 0D; a missing or non-hexadecimal pair becomes 0.
    std::array<std::uint8_t, 5> card {};
    for (std::size_t i = 0; i < card.size(); ++i)
        card[i] = static_cast<std::uint8_t>(hex.mid(static_cast<qsizetype>(i) * 2, 2).toUInt(nullptr, 16));
    sim_->swipe_card(card);
}

int TokensRig::register_reads() const
{
    static const std::vector<std::uint8_t> read_block { 0xFC, 0x0B, 0x00, 0x20, 0x00, 0x00, 0x10 };
    const auto frames = sim_->frames();
    return static_cast<int>(std::count_if(frames.begin(), frames.end(), [](const auto &f) {
        // Only the opening bytes are compared, so longer frames count too; the size check keeps
        // std::equal inside short ones.
        return f.size() >= read_block.size() && std::equal(read_block.begin(), read_block.end(), f.begin());
    }));
}

void TokensRig::ask_recorder()
{
    questions_.ask(usb_->tx);
}
