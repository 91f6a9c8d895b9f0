#include "main/report_opener.h"

#include <filesystem>
#include <mutex>
#include <vector>

namespace shell {

QString report_not_opened_text(const std::string &path)
{
    return QStringLiteral("Raport zapisano w pliku %1, ale nie udało się go otworzyć.")
        .arg(QString::fromStdString(path));
}

QString reports_not_opened_text(const std::string &folder, std::size_t count)
{
    return QStringLiteral("Raporty zapisano w folderze %1, ale nie udało się otworzyć %2 z nich.")
        .arg(QString::fromStdString(folder))
        .arg(count);
}

namespace {

void tell_on_ui(const std::shared_ptr<UiGate> &gate, const UiRef &ui, const ErrorNotice &notice, QString text)
{
    (void)gate->post([ui, notice, text = std::move(text)] {
        if (ui())
            notice(text);
    });
}

// The paths of one batch whose opener failed. The batch's opener and every
// opener still running hold it, so it goes once the batch is closed and the
// last opener has ended, whichever thread that is on: only then is the user
// told, once for the whole batch.
class FailedOpens {
public:
    FailedOpens(std::shared_ptr<UiGate> gate, UiRef ui, ErrorNotice notice)
        : gate_(std::move(gate))
        , ui_(std::move(ui))
        , notice_(std::move(notice))
    {
    }
    FailedOpens(const FailedOpens &) = delete;
    FailedOpens &operator=(const FailedOpens &) = delete;
    ~FailedOpens()
    {
        if (paths_.empty())
            return;
        // The files of one batch share the folder the user chose.
        tell_on_ui(gate_, ui_, notice_,
            paths_.size() == 1
                ? report_not_opened_text(paths_.front())
                : reports_not_opened_text(std::filesystem::path(paths_.front()).parent_path().string(), paths_.size()));
    }
    void add(const std::string &path)
    {
        const std::lock_guard lock(mutex_);
        paths_.push_back(path);
    }

private:
    std::shared_ptr<UiGate> gate_;
    UiRef ui_;
    ErrorNotice notice_;
    std::mutex mutex_;
    std::vector<std::string> paths_;
};

} // namespace

report::Opener report_opener(std::shared_ptr<UiGate> gate, UiRef ui, ErrorNotice notice)
{
    return [gate = std::move(gate), ui = std::move(ui), notice = std::move(notice)](const std::string &path) {
        report::open_with_system_viewer(path, [gate, ui, notice, path](bool opened) {
            if (!opened && notice)
                tell_on_ui(gate, ui, notice, report_not_opened_text(path));
        });
    };
}

report::BatchOpener report_batch_opener(std::shared_ptr<UiGate> gate, UiRef ui, ErrorNotice notice)
{
    return [gate = std::move(gate), ui = std::move(ui), notice = std::move(notice)]() -> report::Opener {
        if (!notice)
            return [](const std::string &path) { report::open_with_system_viewer(path); };
        auto failed = std::make_shared<FailedOpens>(gate, ui, notice);
        return [failed](const std::string &path) {
            report::open_with_system_viewer(path, [failed, path](bool opened) {
                if (!opened)
                    failed->add(path);
            });
        };
    };
}

report::EngineOptions with_report_opener(
    report::EngineOptions options, std::shared_ptr<UiGate> gate, UiRef ui, ErrorNotice notice)
{
    // An opener given already (a test's) opens every file, batches included.
    if (options.opener)
        return options;
    options.opener = report_opener(gate, ui, notice);
    if (!options.batch_opener)
        options.batch_opener = report_batch_opener(std::move(gate), std::move(ui), std::move(notice));
    return options;
}

} // namespace shell
