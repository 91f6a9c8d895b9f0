#pragma once
// The whole recorder and update road of the program in process: the real
// shell handlers, the database worker on a temporary tlg.db, the recorder
// worker talking to a simulated recorder behind its HID interface, and the
// update worker fetching from the loopback HTTPS server. The QML side plugs
// and unplugs the recorder and reads back what was stored.

#include <QObject>
#include <QString>
#include <QVariantList>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/channel.h"
#include "main/handlers.h"
#include "recorder_sim.h"
#include "shell_rig.h"
#include "sim_hid.h"
#include "usb/usb_worker.h"
#include "worker_questions.h"

class UiGlobals;
namespace test {
class UpdateServer;
}

class DevicesRig : public QObject {
    Q_OBJECT

public:
    // A rig that cannot start ends the run with what failed.
    explicit DevicesRig(UiGlobals &globals);
    ~DevicesRig() override;

    // Attaches a newer-generation recorder with this MAC, model byte (3 is
    // MX71A, 4 MX72A) and firmware byte; its event memory holds the events
    // added so far.
    Q_INVOKABLE void plug(const QString &mac, int model_byte, int firmware_byte);
    // Adds `count` card events to the memory of this and every later recorder.
    Q_INVOKABLE void add_events(int count);
    Q_INVOKABLE void clear_events();
    // Gone at once, or after answering `frames` more frames; either way it
    // no longer shows up when the worker looks for recorders.
    Q_INVOKABLE void unplug();
    Q_INVOKABLE void unplug_after(int frames);
    // Frames the current recorder has been sent.
    Q_INVOKABLE int frames() const;
    Q_INVOKABLE void reject_ota(bool at_start, int data_frame);
    // Seconds between the ten pieces of the firmware download.
    Q_INVOKABLE void set_firmware_pace(double seconds);
    // The image the recorder received equals the one the server offers.
    Q_INVOKABLE bool received_offered_firmware() const;
    Q_INVOKABLE int received_firmware_size() const;

    // Events stored from recorders, and how many of them are repeats of another.
    Q_INVOKABLE int stored_events() const;
    Q_INVOKABLE int repeated_events() const;

    // Exit codes the update worker asked for.
    Q_INVOKABLE QVariantList exits() const;
    // The program file now holds the offered version.
    Q_INVOKABLE bool program_replaced() const;
    // Size of the offered program file in bytes.
    Q_INVOKABLE int offered_program_size() const;

    // Questions the recorder worker and the update worker answer after every
    // command sent to them before.
    Q_INVOKABLE void ask_recorder();
    Q_INVOKABLE int recorder_answers() const { return recorder_questions_.answers(); }
    Q_INVOKABLE void ask_updater();
    Q_INVOKABLE int updater_answers() const { return update_questions_ ? update_questions_->answers() : 0; }

private:
    bool start();
    void serve();
    void stop();

    QString error_; // what did not start
    // The database worker goes last, with the shell.
    ShellRig shell_;
    std::filesystem::path work_;
    std::unique_ptr<test::UpdateServer> server_;
    std::shared_ptr<sim::SimHidBackend> hid_ = std::make_shared<sim::SimHidBackend>();
    std::shared_ptr<sim::RecorderSim> recorder_;
    std::vector<sim::Record> events_;

    test::RecorderQuestions recorder_questions_;
    std::shared_ptr<test::UpdateQuestions> update_questions_;
    std::optional<usb::UsbWorker> usb_worker_;
    std::optional<shell::UpdateTx> update_tx_;
    std::thread update_thread_;

    std::vector<std::uint8_t> firmware_;
    std::vector<std::uint8_t> program_;
    mutable std::mutex exits_mutex_;
    std::vector<int> exits_;
};
