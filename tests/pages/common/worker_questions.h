#pragma once
// Questions to the recorder and the update worker that change nothing and
// are answered in queue order. Once an answer has landed on the UI thread,
// every command sent to that worker before the question has been handled,
// and what it posted to the window has landed too (the answer is posted
// after it). A case shows that something did not happen by asking, and
// looking once the answer is in, rather than by waiting for a time.

#include <cstdint>
#include <memory>

#include "common/channel.h"
#include "common/update_command.h"
#include "common/usb_command.h"
#include "update/update_events.h"

namespace test {

class AnswerLines;

// The recorder worker drops a firmware image for a model no recorder has and
// says so in its log; the log line is the answer.
class RecorderQuestions {
public:
    // Captures the program's log while it lives.
    RecorderQuestions();
    ~RecorderQuestions();
    RecorderQuestions(const RecorderQuestions &) = delete;
    RecorderQuestions &operator=(const RecorderQuestions &) = delete;

    void ask(tlg::Sender<usb::UsbCommand> &tx);
    // Answers landed on the UI thread so far.
    int answers() const { return *answers_; }

private:
    std::shared_ptr<int> answers_ = std::make_shared<int>(0);
    std::shared_ptr<AnswerLines> lines_;
    std::uint64_t asked_ = 0;
};

// Between the update worker and the window: a firmware check for a model that
// has none, with an installed version no recorder shows, is answered to this
// sink instead of the window.
class UpdateQuestions final : public update::UpdateEvents {
public:
    explicit UpdateQuestions(std::shared_ptr<update::UpdateEvents> window);

    void ask(tlg::Sender<update::UpdateCommand> &tx);
    // Answers landed on the UI thread so far.
    int answers() const { return *answers_; }

    bool show_app_update_checking() override;
    bool show_app_update_check_failed(std::string text) override;
    bool show_app_update_available(std::string version, std::string release_notes, std::uint64_t size) override;
    bool show_app_up_to_date() override;
    bool show_app_download_started() override;
    bool show_app_download_progress(std::int32_t percent) override;
    bool show_app_download_done() override;
    bool show_app_download_failed(std::string text) override;
    bool hide_app_update() override;
    bool show_firmware_checking(std::int32_t installed_version) override;
    bool show_firmware_manifest_failed() override;
    bool show_no_firmware_for_model() override;
    bool show_firmware_up_to_date() override;
    bool show_firmware_available(std::string release_notes, std::int32_t size, std::uint8_t version) override;
    bool show_firmware_download_started() override;
    bool show_firmware_download_progress(std::int32_t percent) override;
    bool show_firmware_download_done() override;
    bool show_firmware_download_failed(std::string text) override;

private:
    // The end of a check: the question's is answered here, any other goes on.
    template <typename Forward> bool check_ended(Forward forward);

    std::shared_ptr<update::UpdateEvents> window_;
    std::shared_ptr<int> answers_ = std::make_shared<int>(0);
    bool in_question_ = false; // the update worker's thread only
};

} // namespace test
