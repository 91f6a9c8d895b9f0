#pragma once
// The tokens page and the new-card popups wired to the real shell, the real
// database worker on a temporary tlg.db and the real recorder worker talking
// to a simulated recorder in process: what the dialogs send must come back
// in the tables through the database worker's snapshot, and a card swiped at
// the recorder must reach the popup through the register polling. The cases
// reach it as "recorder".

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "common/channel.h"
#include "shell_rig.h"
#include "sim_hid.h"
#include "usb/usb_worker.h"
#include "worker_questions.h"

class TokensRig : public QObject {
    Q_OBJECT

public:
    explicit TokensRig(UiGlobals &globals);

    // A card laid on the recorder: ten hexadecimal digits.
    Q_INVOKABLE void swipe(const QString &hex);
    // How often the host has read the register block so far.
    Q_INVOKABLE int register_reads() const;
    // A question the recorder worker answers after every command sent before it.
    Q_INVOKABLE void ask_recorder();
    Q_INVOKABLE int recorder_answers() const { return questions_.answers(); }

private:
    std::shared_ptr<sim::RecorderSim> sim_;
    ShellRig shell_;
    std::optional<tlg::Receiver<update::UpdateCommand>> update_rx_;
    test::RecorderQuestions questions_;
    // First to go: the recorder worker, then the database worker with the shell.
    std::optional<usb::UsbWorker> usb_;
};
