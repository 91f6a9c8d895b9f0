#pragma once
// The whole program in process: fixtures that fail on any Qt or QML warning,
// run it in a fresh working folder, and click its window as the user does.

#include <functional>
#include <memory>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "usb/platform.h"

class QQuickItem;
class QTimer;
class UiGlobals;

namespace shell {
class FileChooser;
}

namespace test {

// The program's recorder worker on a machine without USB recorders.
class NoHidDevices final : public usb::HidBackend {
public:
    tl::expected<std::vector<usb::HidDeviceInfo>, std::string> enumerate() override
    {
        return std::vector<usb::HidDeviceInfo> {};
    }
    tl::expected<std::unique_ptr<usb::HidDevice>, std::string> open(const std::string &path) override
    {
        return tl::unexpected("no device " + path);
    }
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs the event loop until `done` holds or the time is up.
    static bool spin_until(const std::function<bool()> &done, int ms = 20000);

private:
    QtMessageHandler previous_ = nullptr;
};

class ProgramTest : public WindowTest {
protected:
    void SetUp() override;
    void TearDown() override;
    QByteArray read(const QString &name);
    // Puts a stand-in for the system opener first on PATH that ends with an
    // error for every file, as on a machine with no viewer for the type;
    // the old PATH comes back at TearDown.
    void fail_every_opener();
    // True once `count` of those stand-ins have been started and every one
    // of them has ended and been reaped by the program.
    bool openers_reaped(int count);
    // Runs the whole program with `files` as its file dialogs until its window
    // closes; should the test never close it, every window is closed after
    // `rescue_ms`, so the test fails instead of hanging. The program's status.
    static int run_program(std::shared_ptr<shell::FileChooser> files, int rescue_ms);

    QTemporaryDir dir_;
    QString old_dir_;

private:
    QByteArray old_path_;
    bool path_changed_ = false;
};

// Calls `step` every 20 ms while the program runs, once its UI globals
// exist; `poll` is the caller's, so that a step can stop it.
void poll_program(QTimer &poll, std::function<void(UiGlobals &)> step);

// A left click at the centre of `item`, in its window, as the user makes it.
void click(QQuickItem *item);

} // namespace test
