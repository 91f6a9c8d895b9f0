#pragma once
// The program's shell around a page under test, for the end-to-end runners:
// a private folder, the real database worker on tlg.db in it, and the real
// handlers registered on a set of UI globals. A page's context object owns
// one and adds what its cases script and inspect.
//
// The handlers hold senders of the workers' queues, so the globals must go
// before the rig: only then does the database worker's queue close, and the
// destructor waits for it.

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <thread>

#include "common/channel.h"
#include "common/time_text.h"
#include "main/db_results.h"
#include "main/handlers.h"
#include "main/ui_gate.h"
#include "main/ui_ref.h"

class UiGlobals;
namespace db {
class ReportEngine;
}
namespace shell {
class FileChooser;
}

class ShellRig {
public:
    explicit ShellRig(UiGlobals &globals);
    ~ShellRig();
    ShellRig(const ShellRig &) = delete;
    ShellRig &operator=(const ShellRig &) = delete;

    QString folder() const { return dir_.path(); }
    QString db_path() const;
    UiGlobals &globals() const { return globals_; }
    // The globals as the workers' sinks reach them: gone once the rig is.
    shell::UiRef ui_ref() const;
    std::shared_ptr<shell::UiGate> gate() const { return gate_; }

    // Starts the database worker on db_path(); on failure the run ends
    // with the worker's message.
    void start_database(shell::ErrorNotice notice = nullptr, std::shared_ptr<db::ReportEngine> reports = nullptr);
    shell::DbTx &db_tx() { return *db_tx_; }

    // What the handlers are given; today is a fixed UTC date.
    shell::HandlerServices services(tlg::Date today, shell::ErrorNotice notice = nullptr,
        std::shared_ptr<shell::FileChooser> files = nullptr) const;
    // Every other handler as start-up registers them; recorder commands go
    // to `usb_tx`, or into a queue nobody reads when there is none.
    void register_handlers(const shell::HandlerServices &services, std::optional<shell::UsbTx> usb_tx = std::nullopt);

private:
    UiGlobals &globals_;
    QTemporaryDir dir_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::shared_ptr<shell::UiGate> gate_ = std::make_shared<shell::UiGate>();
    std::optional<shell::DbTx> db_tx_;
    std::thread db_thread_;
    std::optional<tlg::Receiver<usb::UsbCommand>> usb_rx_;
};

namespace test {
// Ends the run at once: a rig that cannot start leaves nothing to test.
[[noreturn]] void fail_run(const char *what, const QString &error);
} // namespace test
