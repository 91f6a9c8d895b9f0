/*
 * Gives each test a freshly wired shell and turns what it does into text that can be compared.
 * SetUp puts a log sink on a string stream, makes the UI globals and three channels, then
 * registers the handlers with the sending ends. Commands wait in the receiving ends until a test
 * drains them, and describe() writes each as one line. The scripted chooser takes the place of the
 * file dialogs, noting each question before it answers. TearDown replaces the sink before the
 * stream it writes to is destroyed.
 */
#include "shell_fixture.h"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>
#include <spdlog/sinks/ostream_sink.h>

#include "common/logging.h"
#include "common/text.h"

namespace test {

// qobject_cast gives null both when no application exists and when it is only a QCoreApplication,
// so either case ends the whole test program.
void ensure_app()
{
    // The shared test main makes it (APP widgets) and drops it after the tests.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fputs("the shell's tests need the QApplication of their main\n", stderr);
        std::abort();
    }
}

// The question is recorded before the answer is taken, so asked keeps the dialogs in the order
// they were opened. All three methods draw on the same next(), whatever the kind of dialog.
std::optional<QString> ScriptedChooser::open_file(const QList<shell::FileFilter> &f, const QString &p)
{
    asked.push_back({ "open", f, p });
    return next();
}
std::optional<QString> ScriptedChooser::save_file(const QList<shell::FileFilter> &f, const QString &p)
{
    asked.push_back({ "save", f, p });
    return next();
}
std::optional<QString> ScriptedChooser::choose_folder(const QString &start)
{
    asked.push_back({ "folder", {}, start });
    return next();
}

namespace {

// Nothing is padded: day 5, month 2, year 2024 gives "5.2.2024".
std::string date(const tlg::Date &d)
{
    return fmt::format("{}.{}.{}", d.day, d.month, d.year);
}
std::string opt(const std::optional<std::string> &s)
{
    return tlg::debug_optional(s);
}
std::string options(const db::ReportOptions &o)
{
    return fmt::format("{} [{}|{}|{}|{}] break={} remote={} {}", o.path, o.company_name, o.company_addr, o.company_tin,
        o.company_logo, o.count_break, o.count_remote, o.break_time);
}
// Two names give "[A,B]" and an empty list gives "[]".
std::string names(const std::vector<std::string> &v)
{
    return fmt::format("[{}]", fmt::join(v, ","));
}

} // namespace

// The visitor is instantiated for each alternative and if constexpr drops the branches that don't
// fit, so a branch may use fields that only its own command has. RenameDevice takes the last else:
// an alternative added to the variant lands there too, and compiles only if it has mac and alias.
std::string describe(const db::DbCommand &command)
{
    // decay_t strips the const and the reference from the type of c; without it no is_same_v test
    // would match.
    return std::visit(
        [](const auto &c) -> std::string {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, db::AddWorker>)
                return fmt::format("AddWorker {}|{}|{}|{}", c.first_name, c.last_name, c.position, c.department);
            else if constexpr (std::is_same_v<T, db::EditWorker>)
                return fmt::format("EditWorker {}|{}|{}|{}|{}|{}", c.name, c.position, c.department, c.new_name,
                    c.new_position, c.new_department);
            else if constexpr (std::is_same_v<T, db::DeleteWorker>)
                return fmt::format("DeleteWorker {}|{}|{}", c.name, c.position, c.department);
            else if constexpr (std::is_same_v<T, db::AddEvent>)
                return fmt::format("AddEvent {}|{}|{}|{}|{}", opt(c.event_marker), c.worker_name, c.token, c.event_type,
                    c.occurred_at);
            else if constexpr (std::is_same_v<T, db::AddCard>)
                return fmt::format("AddCard {}|{}", c.token, opt(c.worker_name));
            else if constexpr (std::is_same_v<T, db::AssignCard>)
                return fmt::format("AssignCard {}|{}", c.token, opt(c.worker_name));
            else if constexpr (std::is_same_v<T, db::EditEvent>)
                return fmt::format("EditEvent {}|{}|{}|{}|{}|{}", c.event_id, c.worker_name, c.token, c.event_type,
                    c.occurred_at, c.event_marker);
            else if constexpr (std::is_same_v<T, db::DeleteCard>)
                return "DeleteCard " + c.token;
            else if constexpr (std::is_same_v<T, db::SaveDeviceEvents>) {
                // The count comes first and each row brings its own leading space, so two events
                // end in "2 (...) (...)" and none ends in just "0".
                std::string rows;
                for (const auto &r : c.events)
                    rows += fmt::format(" ({} {} {} {})", r.occurred_at, r.action, r.kind, r.token);
                return fmt::format("SaveDeviceEvents {}|{}|{}{}", c.model_number, c.mac, c.events.size(), rows);
            } else if constexpr (std::is_same_v<T, db::LoadWorkerTokens>)
                return fmt::format("LoadWorkerTokens {} #{}", c.worker_name, c.request);
            else if constexpr (std::is_same_v<T, db::DeleteEvent>)
                return fmt::format("DeleteEvent {}", c.event_id);
            else if constexpr (std::is_same_v<T, db::GenerateReportTable>)
                return fmt::format("GenerateReportTable {}|{}|{}|{} #{}", c.worker_name, date(c.date_from),
                    date(c.date_to), c.device_type, c.request);
            else if constexpr (std::is_same_v<T, db::Refresh>)
                return "Refresh";
            else if constexpr (std::is_same_v<T, db::GenerateReport>)
                return fmt::format("GenerateReport {}|{}|{}|{}|{}", c.worker_name, date(c.date_from), date(c.date_to),
                    c.device_type, options(c.options));
            else if constexpr (std::is_same_v<T, db::GenerateJointReport>)
                return fmt::format("GenerateJointReport {}|{}|{}|{}|{}", names(c.worker_names), date(c.date_from),
                    date(c.date_to), c.device_type, options(c.options));
            else if constexpr (std::is_same_v<T, db::GenerateSeparateReports>) {
                // The pairs follow each other without a separator: "(A -> a.pdf)(B -> b.pdf)".
                std::string reports;
                for (const auto &r : c.reports)
                    reports += fmt::format("({} -> {})", r.worker_name, r.path);
                return fmt::format("GenerateSeparateReports {}|{}|{}|{}|{}", reports, date(c.date_from),
                    date(c.date_to), c.device_type, options(c.options));
            } else if constexpr (std::is_same_v<T, db::ExportDatabase>)
                return "ExportDatabase " + c.path;
            else if constexpr (std::is_same_v<T, db::RestoreDatabase>)
                return "RestoreDatabase " + c.path;
            else if constexpr (std::is_same_v<T, db::ExportWorkersCsv>)
                return "ExportWorkersCsv " + c.path;
            else if constexpr (std::is_same_v<T, db::ImportWorkers>)
                return "ImportWorkers " + c.path;
            else if constexpr (std::is_same_v<T, db::AddDevice>)
                return fmt::format("AddDevice {}|{}", c.mac, c.model_number);
            else if constexpr (std::is_same_v<T, db::DeleteDevice>)
                return "DeleteDevice " + c.mac;
            else
                return fmt::format("RenameDevice {}|{}", c.mac, c.alias);
        },
        command);
}

// Only the size of an OTA image is written, so two images of equal length give the same line.
std::string describe(const usb::UsbCommand &command)
{
    return std::visit(
        [](const auto &c) -> std::string {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, usb::ReadRegisters>)
                return "ReadRegisters";
            else if constexpr (std::is_same_v<T, usb::ReadEvents>)
                return "ReadEvents";
            else
                return fmt::format("OtaUpdate {}|{}", c.model_number, c.image.size());
        },
        command);
}

// The cast to int makes the firmware version print as a plain number. DownloadFirmware has no test
// of its own and takes the last else.
std::string describe(const update::UpdateCommand &command)
{
    return std::visit(
        [](const auto &c) -> std::string {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, update::CheckAppUpdate>)
                return "CheckAppUpdate";
            else if constexpr (std::is_same_v<T, update::DownloadAppUpdate>)
                return "DownloadAppUpdate";
            else if constexpr (std::is_same_v<T, update::ApplyAppUpdate>)
                return "ApplyAppUpdate";
            else if constexpr (std::is_same_v<T, update::DismissAppUpdate>)
                return "DismissAppUpdate";
            else if constexpr (std::is_same_v<T, update::CheckFirmware>)
                return fmt::format("CheckFirmware {}|{}", c.model_number, int(c.firmware_version));
            else
                return fmt::format("DownloadFirmware {}", c.model_number);
        },
        command);
}

ShellTest::ShellTest()
{
    ensure_app();
}

void ShellTest::SetUp()
{
    // The sink comes first so that the lines written during registration are caught too. It refers
    // to the stream without owning it, which is why TearDown has to replace it.
    tlg::logging::install({ std::make_shared<spdlog::sinks::ostream_sink_mt>(*log_text) });
    globals = std::make_unique<UiGlobals>();
    ui = shell::ui_of(*globals);
    auto [dtx, drx] = tlg::channel<db::DbCommand>();
    db_tx = std::move(dtx);
    db_rx = std::move(drx);
    auto [utx, urx] = tlg::channel<usb::UsbCommand>();
    usb_tx = std::move(utx);
    usb_rx = std::move(urx);
    auto [ptx, prx] = tlg::channel<update::UpdateCommand>();
    update_tx = std::move(ptx);
    update_rx = std::move(prx);
    // Both lambdas use the fixture's members when called, not now, so a test that changes today
    // after SetUp gives the handlers the new date. They capture this and must not be called once
    // the fixture is gone.
    services = shell::HandlerServices { shell::weak_ui(*globals, alive), files, [this] { return today; },
        [this](const QString &t) { notices.push_back(t); }, dir.path() };
    shell::register_update_handlers(ui, services, update_tx);
    shell::register_other_handlers(ui, services, db_tx, usb_tx);
    // This also empties the stream, so a test's first logged() returns only lines written after
    // SetUp. The channels are not drained here.
    const auto startup = logged();
    EXPECT_EQ(startup,
        (std::vector<std::string> { "[INFO] read registers", "[INFO] get events", "[INFO] Save events in db" }))
        << "written once, while the handlers are registered";
}

void ShellTest::TearDown()
{
    tlg::logging::install({});
}

// Copies the text and then empties the stream, so a line is returned by one call only. The first
// nine characters are cut off: "08:00:00 [INFO] get events" becomes "[INFO] get events". A line of
// nine characters or fewer is kept whole.
std::vector<std::string> ShellTest::logged()
{
    std::vector<std::string> out;
    std::istringstream in(log_text->str());
    for (std::string line; std::getline(in, line);)
        out.push_back(line.size() > 9 ? line.substr(9) : line);
    log_text->str({});
    return out;
}

} // namespace test
