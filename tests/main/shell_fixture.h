#pragma once
// A set of UI globals without a window, the shell's handlers registered on
// it, recording channels for the three workers and a scripted file chooser.

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/channel.h"
#include "main/handlers.h"
#include "main/ui_ref.h"
#include "queued_answers.h"
#include "ui_globals.h"

namespace test {

void ensure_app();

// Answers the dialogs from a script and remembers what they were asked.
class ScriptedChooser : public shell::FileChooser, public test::QueuedAnswers {
public:
    struct Ask {
        std::string kind; // "open", "save", "folder"
        QList<shell::FileFilter> filters;
        QString proposed;
    };
    std::optional<QString> open_file(const QList<shell::FileFilter> &f, const QString &p) override;
    std::optional<QString> save_file(const QList<shell::FileFilter> &f, const QString &p) override;
    std::optional<QString> choose_folder(const QString &start) override;

    std::vector<Ask> asked;
};

// One line per command, every field shown, so a table of cases can state what was sent.
std::string describe(const db::DbCommand &c);
std::string describe(const usb::UsbCommand &c);
std::string describe(const update::UpdateCommand &c);

template <typename T> std::vector<std::string> drain(tlg::Receiver<T> &rx)
{
    std::vector<std::string> out;
    while (auto v = rx.try_recv())
        out.push_back(describe(*v));
    return out;
}

class ShellTest : public ::testing::Test {
protected:
    ShellTest();
    void SetUp() override;

    std::vector<std::string> db_sent() { return drain(db_rx); }
    // The log lines written since the last call, without their time stamp.
    std::vector<std::string> logged();
    std::vector<std::string> usb_sent() { return drain(usb_rx); }
    std::vector<std::string> update_sent() { return drain(update_rx); }

    void TearDown() override;

    QTemporaryDir dir;
    std::shared_ptr<std::ostringstream> log_text = std::make_shared<std::ostringstream>();
    std::unique_ptr<UiGlobals> globals;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    shell::Ui ui;
    std::shared_ptr<ScriptedChooser> files = std::make_shared<ScriptedChooser>();
    std::vector<QString> notices;
    tlg::Date today { 10, 2, 2024 };
    shell::HandlerServices services;
    shell::DbTx db_tx;
    tlg::Receiver<db::DbCommand> db_rx;
    shell::UsbTx usb_tx;
    tlg::Receiver<usb::UsbCommand> usb_rx;
    shell::UpdateTx update_tx;
    tlg::Receiver<update::UpdateCommand> update_rx;
};

} // namespace test
