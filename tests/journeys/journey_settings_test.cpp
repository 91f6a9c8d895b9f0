// The office sets its break rules and company data, closes the program and
// starts it again: the settings are kept and the next PDF shows them. Then
// a copy of the database is exported, a worker added and the copy restored:
// the register is that of the copy, and the program goes on working.

#include <QQuickItem>
#include <QSignalSpy>

#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "desk.h"
#include "office.h"
#include "ui_globals.h"
#include "workdays.h"
#include "workers_data.h"

namespace journey {
namespace {

using Rows = std::vector<std::vector<std::string>>;

const QString company = QStringLiteral("Zakład Usług Leśnych Bór");
const QString address = QStringLiteral("ul. Polna 7, 26-600 Radom");
const QString tin = QStringLiteral("7961234567");

int rows_of(QQuickItem *table)
{
    return static_cast<int>(Desk::rows(table).size());
}

void add_worker(Desk &desk, const QString &first, const QString &last)
{
    desk.go_to("nav_workers", "workers_page");
    QQuickItem *table = desk.item("workers_table");
    const int before = static_cast<int>(desk.table_rows(table).size());
    desk.click("add_button");
    QObject *dialog = desk.popup("add_worker_dialog");
    desk.type(desk.item("first_name_field", dialog), first);
    desk.type(desk.item("last_name_field", dialog), last);
    desk.type(desk.item("position_field", dialog), "Stażysta");
    desk.click("confirm_button", dialog);
    desk.wait_closed("add_worker_dialog");
    desk.wait("the new worker listed", [&] { return rows_of(table) == before + 1; });
}

TEST(Journey, SettingsRestartRestore)
{
    Office office("settings");
    office.seed_register(
        { { "Anna Nowak", token(card(0)) }, { "Piotr Wiśniewski", token(card(1)) }, { "Ewa Mazur", token(card(2)) } });
    // Anna's first week of March: a 40-minute break and two hours out on business each day.
    std::vector<std::array<std::string, 3>> readings;
    for (int d = 3; d <= 7; ++d)
        for (const auto &[at, marker] : { std::pair { "07:00", "Start" }, { "11:00", "Break" }, { "11:40", "Start" },
                 { "13:00", "Remote" }, { "15:00", "Stop" } })
            readings.push_back({ token(card(0)), fmt::format("2025-03-{:02}T{}:00Z", d, at), marker });
    office.seed_readings("A4:CF:12:0B:3C:7E", 720, readings);

    // First run: the rules and the company data.
    EXPECT_EQ(office.run([&](Desk &desk) {
        desk.go_to("nav_settings", "settings_page");
        desk.shot("settings");
        desk.click("settings_tab_1");
        desk.type(desk.item("break_time_field"), "30");
        desk.choose(desk.item("count_remote_combo"), "Nie");
        desk.shot("break_rules_set");
        desk.click("settings_tab_2");
        desk.type(desk.item("company_name_field"), company);
        desk.type(desk.item("company_addr_field"), address);
        desk.type(desk.item("company_tin_field"), tin);
        desk.shot("company_data_set");
    }),
        0);
    {
        std::ifstream in(office.path("settings.json"));
        const auto saved = nlohmann::json::parse(in);
        EXPECT_EQ(saved.at("break_time"), 30);
        EXPECT_EQ(saved.at("count_break"), true);
        EXPECT_EQ(saved.at("count_remote"), false);
        EXPECT_EQ(saved.at("company_name"), company.toStdString());
        EXPECT_EQ(saved.at("company_addr"), address.toStdString());
        EXPECT_EQ(saved.at("company_tin"), tin.toStdString());
    }

    Rows register_before, register_after;
    const std::string register_sql = "SELECT w.id, w.first_name, w.last_name, w.position, w.department, "
                                     "group_concat(c.token) FROM workers w LEFT JOIN cards c ON c.worker_id = w.id "
                                     "GROUP BY w.id ORDER BY w.id";
    const std::string events_sql
        = "SELECT id, card_id, occurred_at, event_marker, event_source FROM events ORDER BY id";
    const auto events_before = office.rows(events_sql);

    // Second run: the settings are back; a report, a copy, a worker, the copy restored.
    EXPECT_EQ(office.run([&](Desk &desk) {
        UiGlobals &g = desk.globals();
        desk.go_to("nav_settings", "settings_page");
        desk.click("settings_tab_1");
        EXPECT_EQ(Desk::text_of(desk.item("break_time_field")), "30");
        EXPECT_EQ(desk.item("count_break_combo")->property("currentText").toString(), "Tak");
        EXPECT_EQ(desk.item("count_remote_combo")->property("currentText").toString(), "Nie");
        desk.shot("break_rules_kept");
        desk.click("settings_tab_2");
        EXPECT_EQ(Desk::text_of(desk.item("company_name_field")), company);
        EXPECT_EQ(Desk::text_of(desk.item("company_addr_field")), address);
        EXPECT_EQ(Desk::text_of(desk.item("company_tin_field")), tin);
        desk.shot("company_data_kept");

        desk.go_to("nav_reports", "reports_page");
        desk.choose(desk.item("device_combo"), "720");
        desk.choose(desk.item("worker_combo"), "Anna Nowak");
        office.files->answer(office.path("anna.pdf"));
        desk.click("generate_button");
        desk.wait("Anna's report", [&] { return office.opened().size() == 1; });

        register_before = office.rows(register_sql);
        desk.go_to("nav_settings", "settings_page");
        office.files->answer(office.path("kopia.db"));
        desk.click("export_database_button");
        desk.wait("the copy", [&] { return std::filesystem::exists(office.path("kopia.db")); });

        add_worker(desk, "Jan", "Kowalski");
        desk.shot("worker_added");
        EXPECT_EQ(office.count("SELECT COUNT(*) FROM workers"), 4);

        desk.go_to("nav_settings", "settings_page");
        const auto snapshots = Desk::watch(g.workers_data(), "workers");
        office.files->answer(office.path("kopia.db"));
        desk.click("restore_database_button");
        desk.wait("the copy restored",
            [&] { return snapshots->count() > 0 && g.workers_data()->workers()->row_count() == 3; });
        desk.go_to("nav_workers", "workers_page");
        desk.shot("copy_restored");
        register_after = office.rows(register_sql);

        // Still serving: the next worker is added as before.
        add_worker(desk, "Jan", "Kowalski");
        desk.shot("serving_after_restore");
    }),
        0);

    // The PDF with the company header and day totals by the new rules: the
    // break counted up to 30 minutes, the business exits not at all.
    const auto pdf = read_pdf_words(office.path("anna.pdf").string());
    for (const auto &text : { company, address, "NIP " + tin })
        EXPECT_NE(pdf.find(text.toStdString()), std::string::npos) << text.toStdString() << "\n" << pdf;
    for (int d = 3; d <= 7; ++d) {
        const auto line = fmt::format("2025-03-{:02} 07:00:00 15:00:00 05:20:00 00:40:00 02:00:00 05:50:00", d);
        EXPECT_NE(pdf.find(line), std::string::npos) << line << "\n" << pdf;
    }

    // The register of the copy: the same workers, cards and events, the names
    // replaced by the workers' ids as every exported copy has them; the worker
    // added after the copy is gone.
    ASSERT_EQ(register_before.size(), 3u);
    ASSERT_EQ(register_after.size(), 3u);
    for (std::size_t i = 0; i < register_before.size(); ++i) {
        auto expected = register_before[i];
        expected[1] = expected[2] = expected[0];
        EXPECT_EQ(register_after[i], expected);
    }
    EXPECT_EQ(office.rows(events_sql), events_before);
    EXPECT_EQ(office.rows("SELECT first_name, last_name, position FROM workers WHERE id > 3"),
        (Rows { { "Jan", "Kowalski", "Stażysta" } }));
}

} // namespace
} // namespace journey
