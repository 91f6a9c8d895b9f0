/*
 * Lets a test find out that a worker has got through what it was sent earlier. A question is an
 * ordinary command with values that no real recorder has; the worker's reaction to it is
 * recognised and counted on the application's thread, behind the results posted before it.
 * RecorderQuestions recognises the reaction by a log line, while UpdateQuestions stands between
 * the update worker and the window, keeps the question's own events to itself and passes the
 * others on.
 */
#include "worker_questions.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <mutex>
#include <string>

#include <fmt/format.h>
#include <spdlog/sinks/base_sink.h>

#include "common/logging.h"

namespace test {
namespace {

// No recorder has this model, and none shows this firmware version.
constexpr std::int32_t no_model = -1;
constexpr std::uint8_t no_version = 0xEE;

// After whatever the worker posted before: posts from one thread land in order.
void post_answer(const std::shared_ptr<int> &answers)
{
    // The queued call runs on the thread of qApp, not on the worker's, and its copy of the pointer
    // keeps the counter alive if the asker is destroyed first.
    QMetaObject::invokeMethod(
        qApp, [answers] { ++*answers; }, Qt::QueuedConnection);
}

} // namespace

// A log sink that turns the worker's line about the dropped image into an answer. base_sink holds
// its mutex around sink_it_, so lines logged by several threads are looked at one at a time.
class AnswerLines final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit AnswerLines(std::shared_ptr<int> answers)
        : answers_(std::move(answers))
    {
    }

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override
    {
        const std::string_view text(msg.payload.data(), msg.payload.size());
        // The prefix looked for is "Dropping firmware image for model -1 ", and its last space
        // keeps a number such as -10 from matching. It has to follow the worker's wording, or no
        // answer is ever counted.
        if (text.starts_with(fmt::format("Dropping firmware image for model {} ", no_model)))
            post_answer(answers_);
    }
    void flush_() override { }

private:
    std::shared_ptr<int> answers_;
};

// lines_ copies the answers_ pointer, so answers_ must be initialised before it.
RecorderQuestions::RecorderQuestions()
    : lines_(std::make_shared<AnswerLines>(answers_))
{
    tlg::logging::install({ lines_ });
}

RecorderQuestions::~RecorderQuestions()
{
    tlg::logging::install({});
}

void RecorderQuestions::ask(tlg::Sender<usb::UsbCommand> &tx)
{
    usb::OtaUpdate question;
    // The model is what the sink looks for in the log line, so a question needs no real image.
    question.model_number = no_model;
    question.connection_id = ++asked_;
    (void)tx.send(std::move(question));
}

UpdateQuestions::UpdateQuestions(std::shared_ptr<update::UpdateEvents> window)
    : window_(std::move(window))
{
}

void UpdateQuestions::ask(tlg::Sender<update::UpdateCommand> &tx)
{
    (void)tx.send(update::CheckFirmware { no_model, no_version, 0 });
}

// Takes the first result after the question's start as its answer, whichever of the four it is,
// and keeps it from the window; outside a question `forward` runs. One flag is enough only as long
// as the worker ends one check before it starts the next.
template <typename Forward> bool UpdateQuestions::check_ended(Forward forward)
{
    if (!in_question_)
        return forward();
    in_question_ = false;
    post_answer(answers_);
    return true;
}

bool UpdateQuestions::show_firmware_checking(std::int32_t installed_version)
{
    // no_version widens to 238 here, so a check of that version opens the question; another
    // version goes to the window and leaves the flag alone.
    if (installed_version == no_version) {
        in_question_ = true;
        return true;
    }
    return window_->show_firmware_checking(installed_version);
}
bool UpdateQuestions::show_firmware_manifest_failed()
{
    return check_ended([&] { return window_->show_firmware_manifest_failed(); });
}
bool UpdateQuestions::show_no_firmware_for_model()
{
    return check_ended([&] { return window_->show_no_firmware_for_model(); });
}
bool UpdateQuestions::show_firmware_up_to_date()
{
    return check_ended([&] { return window_->show_firmware_up_to_date(); });
}
bool UpdateQuestions::show_firmware_available(std::string release_notes, std::int32_t size, std::uint8_t version)
{
    // The notes are moved inside the lambda, so they are given up only when the window really gets
    // them.
    return check_ended([&] { return window_->show_firmware_available(std::move(release_notes), size, version); });
}

// The events from here on are no result of a firmware check, so they go straight to the window
// even during a question, and its return value goes back to the worker unchanged.
bool UpdateQuestions::show_app_update_checking()
{
    return window_->show_app_update_checking();
}
bool UpdateQuestions::show_app_update_check_failed(std::string text)
{
    return window_->show_app_update_check_failed(std::move(text));
}
bool UpdateQuestions::show_app_update_available(std::string version, std::string release_notes, std::uint64_t size)
{
    return window_->show_app_update_available(std::move(version), std::move(release_notes), size);
}
bool UpdateQuestions::show_app_up_to_date()
{
    return window_->show_app_up_to_date();
}
bool UpdateQuestions::show_app_download_started()
{
    return window_->show_app_download_started();
}
bool UpdateQuestions::show_app_download_progress(std::int32_t percent)
{
    return window_->show_app_download_progress(percent);
}
bool UpdateQuestions::show_app_download_done()
{
    return window_->show_app_download_done();
}
bool UpdateQuestions::show_app_download_failed(std::string text)
{
    return window_->show_app_download_failed(std::move(text));
}
bool UpdateQuestions::hide_app_update()
{
    return window_->hide_app_update();
}
bool UpdateQuestions::show_firmware_download_started()
{
    return window_->show_firmware_download_started();
}
bool UpdateQuestions::show_firmware_download_progress(std::int32_t percent)
{
    return window_->show_firmware_download_progress(percent);
}
bool UpdateQuestions::show_firmware_download_done()
{
    return window_->show_firmware_download_done();
}
bool UpdateQuestions::show_firmware_download_failed(std::string text)
{
    return window_->show_firmware_download_failed(std::move(text));
}

} // namespace test
