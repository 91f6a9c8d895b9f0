#pragma once
// The real window with the shell's sink and the real database worker, on a
// tlg.db of the test's own, and the handlers the window's callbacks run.

#include <memory>
#include <string>
#include <thread>

#include <QTemporaryDir>

#include "common/channel.h"
#include "db/db_worker.h"
#include "main/db_results.h"
#include "main/handlers.h"
#include "main_window.h"
#include "program_fixture.h"
#include "shell_fixture.h"

namespace test {

class WorkerWindowTest : public WindowTest {
protected:
    // Makes the window and starts the worker on the file as the test left it;
    // the window is not shown yet. Fails the test (fatally) when either fails.
    void start_window();
    // The worker stopped and joined, then the window gone.
    void TearDown() override;
    std::string path() const { return dir.filePath("tlg.db").toStdString(); }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    shell::Ui ui;
    std::shared_ptr<shell::UiGate> gate = std::make_shared<shell::UiGate>();
    db::DbSender db_tx;
    std::thread db_thread;
    std::pair<shell::UsbTx, tlg::Receiver<usb::UsbCommand>> usb = tlg::channel<usb::UsbCommand>();
};

} // namespace test
