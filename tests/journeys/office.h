#pragma once
// One office's working folder with the machine around the program: recorders
// plugged in through the recorder worker's platform interface (serial on a
// real pty, HID in process), the loopback update server, scripted file
// dialogs and a report viewer that only records what it was asked to open.
// `run` starts the real program (run_app) in that folder and drives it from
// inside its event loop.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QString>

#include "common/time_text.h"
#include "main/app.h"
#include "main/file_chooser.h"
#include "recorder_sim.h"
#include "sim_hid.h"
#include "sim_pty.h"
#include "update_server_fixture.h"

namespace journey {

class Desk;

// A journey step that did not come about: the journey ends there, the
// window is closed and the test fails with the text.
struct Stop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The recorders attached to the machine.
class Recorders {
public:
    Recorders();
    ~Recorders();

    usb::Platform platform();
    // A recorder on a fresh pty, listed as a serial port with the recorder's USB ids.
    void plug_serial(std::shared_ptr<sim::RecorderSim> recorder);
    // Pulls the cable: the pty hangs up and the port leaves the list.
    void unplug_serial();
    void plug_hid(std::shared_ptr<sim::RecorderSim> recorder, const std::string &path);

private:
    std::shared_ptr<sim::SimHidBackend> hid_ = std::make_shared<sim::SimHidBackend>();
    std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<usb::SerialPortEntry>> ports_ = std::make_shared<std::vector<usb::SerialPortEntry>>();
    std::vector<std::unique_ptr<sim::PtyRecorder>> ptys_;
    std::shared_ptr<sim::RecorderSim> serial_;
};

// Answers the file dialogs from a script, in order; nothing left is a cancel.
class ScriptedFiles : public shell::FileChooser {
public:
    std::optional<QString> open_file(const QList<shell::FileFilter> &, const QString &) override { return next(); }
    std::optional<QString> save_file(const QList<shell::FileFilter> &, const QString &) override { return next(); }
    std::optional<QString> choose_folder(const QString &) override { return next(); }
    void answer(const std::filesystem::path &path) { answers_.push_back(QString::fromStdString(path.string())); }
    int asked() const { return asked_; }
    bool all_used() const { return answers_.empty(); }

private:
    std::optional<QString> next();
    std::deque<QString> answers_;
    int asked_ = 0;
};

// The update server the office's program is configured for.
class UpdateSite {
public:
    explicit UpdateSite(const std::filesystem::path &work);
    test::UpdateServer &server() { return *server_; }
    // The manifest: the application at `app_version` (the program is 4.0.1),
    // firmware for both models at `firmware_version`.
    void publish(const std::string &app_version, int firmware_version, const std::filesystem::path &app_file = {});

private:
    std::filesystem::path work_;
    std::unique_ptr<test::UpdateServer> server_;
};

class Office {
public:
    explicit Office(std::string journey);
    ~Office();
    Office(const Office &) = delete;
    Office &operator=(const Office &) = delete;

    std::filesystem::path path(const std::string &name) const { return dir_ / name; }
    Recorders recorders;
    std::shared_ptr<ScriptedFiles> files = std::make_shared<ScriptedFiles>();
    std::unique_ptr<UpdateSite> site;
    // The program's today (UTC); the recorder's clock and the report engine use the real one.
    tlg::Date today { 10, 3, 2025 };
    // What an applied update replaces (a copy of a probe program in the journeys).
    std::filesystem::path executable;

    // Starts the program, runs `journey` inside its event loop once the
    // window is shown and returns the exit status. The window is closed
    // after the journey unless the journey ends the program itself.
    int run(const std::function<void(Desk &)> &journey, std::chrono::seconds bound = std::chrono::seconds(150));
    // tlg.log of the last run.
    std::string log() const;
    // The reports the program asked the system viewer to open.
    std::vector<std::string> opened() const;

    // Reading tlg.db as it is on disk.
    std::int64_t count(const std::string &sql) const;
    std::vector<std::vector<std::string>> rows(const std::string &sql) const;
    // Workers and their cards (none for an empty token), as a register kept before the journey.
    void seed_register(const std::vector<std::pair<std::string, std::string>> &names_and_tokens);
    // Readings downloaded earlier from a recorder: card token, moment as stored, action.
    void seed_readings(const std::string &mac, int model, const std::vector<std::array<std::string, 3>> &readings);

private:
    std::string journey_;
    std::filesystem::path dir_;
    int shots_ = 0;
    mutable std::mutex opened_mutex_;
    std::vector<std::string> opened_;
};

// Runs a program without a shell; its exit status and standard output.
std::pair<int, std::string> run_program(const std::vector<std::string> &argv);

} // namespace journey
