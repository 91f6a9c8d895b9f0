// An office's month: a recorder with 2,000 readings is plugged in and read,
// the events are looked at and corrected by hand, and one worker's month is
// previewed and written as PDF, XLSX and CSV.

#include <QQuickItem>
#include <QSignalSpy>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "desk.h"
#include "device_entry_model.h"
#include "devices_data.h"
#include "events_data.h"
#include "office.h"
#include "reports_data.h"
#include "table_model.h"
#include "ui_globals.h"
#include "window_data.h"
#include "workdays.h"
#include "workers_data.h"

namespace journey {
namespace {

// The index is the worker's number: register_of() pairs it with card(w), and `worker` picks one
// entry. Reordering the list changes whose name goes with which card.
const std::vector<std::string> names
    = { "Anna Nowak", "Piotr Wiśniewski", "Katarzyna Wójcik", "Tomasz Kowalczyk", "Magdalena Kamińska",
          "Paweł Lewandowski", "Agnieszka Zielińska", "Michał Szymański", "Joanna Woźniak", "Krzysztof Dąbrowski",
          "Monika Kozłowska", "Marcin Jankowski", "Ewa Mazur", "Łukasz Kwiatkowski", "Barbara Krawczyk",
          "Grzegorz Piotrowski", "Aleksandra Grabowska", "Jakub Nowakowski", "Zofia Pawłowska", "Adam Michalski" };

// Pairs the first `count` names with their card tokens. The index is not checked, so `count` must
// not exceed the 20 names.
std::vector<std::pair<std::string, std::string>> register_of(int count)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (int w = 0; w < count; ++w)
        out.emplace_back(names[static_cast<std::size_t>(w)], token(card(w)));
    return out;
}

constexpr int worker = 2; // Katarzyna Wójcik, card 045A100002

// Takes the time as minutes since midnight, in 2025 and on the chosen worker's card: 16 * 60 + 44
// = 1004 gives hour 16, minute 44.
Swipe at(int month, int day, int minutes)
{
    return { 2025, month, day, minutes / 60, minutes % 60, card(worker), 0 };
}

// Counts what the model holds now, without settling, which suits the condition of a wait.
int rows_of(QQuickItem *table)
{
    return static_cast<int>(Desk::rows(table).size());
}

// An events-table row: worker, card, moment (after the weekday), kind, origin.
std::function<bool(const QStringList &)> event_row(const Swipe &s, const QString &kind, const QString &origin)
{
    const QString moment = QString::fromStdString(shown_moment(s));
    const QString name = QString::fromStdString(names[worker]);
    const QString card_no = QString::fromStdString(token(s.card));
    // Captures by value, so the matcher can outlive the swipe it was made from. The size check
    // comes first and keeps the cell indexes in range.
    return [=](const QStringList &c) {
        return c.size() >= 5 && c[0] == name && c[1] == card_no && c[2].endsWith(moment) && c[3] == kind
            && c[4] == origin;
    };
}

// Looks once at the present rows and does not wait. An empty table gives false, so callers put it
// inside a wait.
bool shows(QQuickItem *table, const std::function<bool(const QStringList &)> &match)
{
    for (const auto &r : Desk::rows(table))
        if (match(r))
            return true;
    return false;
}

// The window is driven inside office.run(). The checks after it read tlg.db and the three report
// files, so they see what was stored rather than what was shown.
TEST(Journey, DownloadCorrectReport)
{
    Office office("download");
    office.seed_register(register_of(20));
    const auto swipes = working_month(2025, 2, 20);
    // 20 workers with five readings on each of 20 working days make 2,000. The later row counts
    // rest on this, so the test stops here if it fails.
    ASSERT_EQ(swipes.size(), 2000u);
    auto recorder = std::make_shared<sim::RecorderSim>(sim::Generation::new_gen);
    recorder->set_model_byte(4); // MX72A
    recorder->set_event_memory(event_memory(swipes));

    // Declared outside the callback because the rows are compared only after the run has ended.
    std::vector<std::vector<std::string>> preview_rows;
    const int status = office.run([&](Desk &desk) {
        UiGlobals &g = desk.globals();
        desk.item("workers_page");
        desk.wait("the register", [&] { return g.workers_data()->workers()->row_count() == 20; });
        desk.shot("start");

        office.recorders.plug_serial(recorder);
        desk.go_to("nav_devices", "devices_page");
        // The recorder's row is made again whenever the recorder list changes.
        const auto in_row = [&](const char *name) { return desk.text_in("device_row", name); };
        // text_in() gives an empty text while the row is not shown, so the wait simply goes on
        // until the row is there.
        desk.wait("the recorder shown as connected", [&] { return in_row("connection_text") == "Podłączone (USB)"; });
        EXPECT_EQ(in_row("header_text"), "Rejestrator MX72A (MAC A4:CF:12:0B:3C:7E)");
        desk.wait("the firmware check", [&] { return in_row("installed_version_text") == "Wersja firmware: 1.0.8"; });
        desk.shot("recorder_connected");

        // The button is looked up through its row at the moment of the click, because a pointer
        // kept from earlier could belong to a row since replaced.
        desk.click_in("device_row", "download_events_button");
        desk.popup("download_events_dialog");
        desk.shot("downloading");
        desk.wait_closed("download_events_dialog");
        // The closed dialog alone is not taken as proof of storage; the database itself is asked.
        desk.wait("2,000 events in tlg.db", [&] { return office.count("SELECT COUNT(*) FROM events") == 2000; });
        EXPECT_TRUE(g.window_data()->register_polling());
        desk.shot("downloaded");

        desk.go_to("nav_events", "events_page");
        QQuickItem *table = desk.item("events_table");
        // One step back has to land on February, so the page must open on March.
        desk.click("previous_month_button");
        desk.wait("February's events", [&] { return rows_of(table) == 2000; });
        desk.shot("events_of_february");
        // Katarzyna Wójcik's arrival on 12 February is deleted ...
        const auto arrival = at(2, 12, day_of(worker, 12).in);
        // The origin is part of the match because a deleted event stays in the table with the same
        // worker, moment and kind.
        desk.click_row(table, event_row(arrival, "Wejście", "Rejestrator - USB"));
        // One button serves both actions. The pointer is kept and used again for the restore
        // below.
        QQuickItem *delete_button = desk.item("delete_restore_button");
        desk.click(delete_button);
        desk.wait(
            "the arrival shown as deleted", [&] { return shows(table, event_row(arrival, "Wejście", "Usunięte")); });
        desk.shot("arrival_deleted");

        // ... her leaving on 19 February is corrected from 15:14 to 16:44 ...
        const auto leaving = at(2, 19, day_of(worker, 19).out);
        desk.click_row(table, event_row(leaving, "Wyjście", "Rejestrator - USB"));
        desk.click("edit_button");
        QObject *edit = desk.popup("edit_event_dialog");
        desk.shot("correcting");
        // The frame is only the holder; its `field` property gives the item that takes the
        // keyboard. type() replaces the old hour instead of adding to it.
        desk.type(desk.item("hour_frame", edit)->property("field").value<QQuickItem *>(), "16");
        desk.type(desk.item("minute_frame", edit)->property("field").value<QQuickItem *>(), "44");
        desk.shot("corrected_time_typed");
        desk.click("confirm_button", edit);
        desk.wait_closed("edit_event_dialog");
        const auto corrected = at(2, 19, 16 * 60 + 44);
        // A correction leaves two rows: a new one added by hand at 16:44 and the reading of 15:14
        // marked as deleted. Both must be there, or the wait could end on half the change.
        desk.wait("the correction shown", [&] {
            return shows(table, event_row(corrected, "Wyjście", "Dodane ręcznie"))
                && shows(table, event_row(leaving, "Wyjście", "Usunięte"));
        });
        // Brings the new row into view so that the screenshot shows it.
        desk.scroll_to_row(table, event_row(corrected, "Wyjście", "Dodane ręcznie"));
        desk.shot("leaving_corrected");

        // ... and the arrival is restored.
        desk.click_row(table, event_row(arrival, "Wejście", "Usunięte"));
        // The label follows the chosen row, so waiting for it makes sure the click restores the
        // deleted arrival and does not delete something.
        desk.wait("the restore action", [&] { return Desk::text_of(delete_button) == "Przywróć"; });
        desk.click(delete_button);
        // The second condition rules out a restore that adds a row and leaves the deleted one
        // behind.
        desk.wait("the arrival restored", [&] {
            return shows(table, event_row(arrival, "Wejście", "Rejestrator - USB"))
                && !shows(table, event_row(arrival, "Wejście", "Usunięte"));
        });
        desk.scroll_to_row(table, event_row(arrival, "Wejście", "Rejestrator - USB"));
        desk.shot("arrival_restored");

        desk.go_to("nav_reports", "reports_page");
        // The month is stepped back here as well; the choice made on the events page is not relied
        // on.
        desk.click("previous_month_button");
        // Entering the page leaves no device type chosen, for which nothing is reported.
        desk.choose(desk.item("device_combo"), "720");
        desk.choose(desk.item("worker_combo"), QString::fromStdString(names[worker]));
        QQuickItem *preview = desk.item("preview_table");
        // Work, break, work, remote on each of February's 20 working days.
        desk.wait("the preview of her February", [&] {
            const auto shown = Desk::rows(preview);
            // Four rows on each of 20 days make 80. The size is tested first because all_of() also
            // holds for an empty list, and the name check keeps out rows of another worker.
            // value(0) gives an empty text for a row without cells.
            return shown.size() == 80 && std::all_of(shown.begin(), shown.end(), [](const QStringList &r) {
                return r.value(0) == names[worker].c_str();
            });
        });
        desk.shot("preview");
        // table_rows() settles before reading, so the copy is not taken between two snapshots.
        for (const auto &r : desk.table_rows(preview)) {
            std::vector<std::string> row;
            for (const auto &c : r)
                row.push_back(c.toStdString());
            preview_rows.push_back(std::move(row));
        }

        for (const char *format : { "pdf", "xlsx", "csv" }) {
            const auto file = office.path(std::string("luty.") + format);
            // The path is set before the click, so it is ready when the program asks where to
            // save.
            office.files->answer(file);
            // Counting from the number opened so far keeps the file of an earlier format from
            // ending the wait for this one.
            const auto before = office.opened().size();
            desk.click("generate_button");
            desk.wait(std::string("the ") + format + " report", [&] { return office.opened().size() == before + 1; });
            EXPECT_EQ(office.opened().back(), file.string());
        }
    });
    EXPECT_EQ(status, 0);

    // What tlg.db keeps: every reading once; the correction stored by hand and
    // linked to the reading it replaced, which stays as deleted; the arrival back.
    EXPECT_EQ(office.count("SELECT COUNT(*) FROM events WHERE event_source = 'USB'"), 1999);
    EXPECT_EQ(office.count("SELECT COUNT(*) FROM events WHERE event_source = 'DELETED' AND occurred_at = "
                           "'2025-02-19T15:14:00Z'"),
        1);
    // The join checks the link as well as the new time: a correction stored without its
    // `based_on_event_id` would count 0.
    EXPECT_EQ(office.count("SELECT COUNT(*) FROM events a JOIN events o ON a.based_on_event_id = o.id WHERE "
                           "a.event_source = 'APP' AND a.occurred_at = '2025-02-19T16:44:00Z' AND a.event_marker = "
                           "'Stop' AND o.occurred_at = '2025-02-19T15:14:00Z'"),
        1);
    EXPECT_EQ(office.count("SELECT COUNT(*) FROM events e JOIN cards c ON e.card_id = c.id WHERE c.token = "
                           "'045A100002' AND e.occurred_at = '2025-02-12T07:02:00Z' AND e.event_source = 'USB'"),
        1);
    // The sum counts the USB rows in a group, so a deleted or hand-made row beside a reading is
    // allowed, but two live copies of one reading are not.
    EXPECT_EQ(office.count("SELECT COUNT(*) FROM (SELECT 1 FROM events GROUP BY card_id, occurred_at, event_marker "
                           "HAVING COUNT(*) > 1 AND SUM(event_source = 'USB') > 1)"),
        0);

    // Her month as worked, the correction included, summed independently of the program.
    DaySums expected;
    for (int d = 1; d <= 28; ++d) {
        const Day p = day_of(worker, d);
        const std::chrono::weekday w { std::chrono::sys_days(std::chrono::year(2025) / 2 / d) };
        // Weekends have no readings. Skipping them leaves 20 of the 28 days, which the assertion
        // below confirms.
        if (w == std::chrono::Saturday || w == std::chrono::Sunday)
            continue;
        // Only the 19th differs from the recorder's data: 16:44 instead of 15:14 is 90 minutes,
        // which adds 5400 seconds to that day's remote time and nothing to work or break.
        const int out = d == 19 ? 16 * 60 + 44 : p.out;
        // Day times are minutes and the sums are seconds, hence the factor 60. Work is the stretch
        // before the break plus the one from the return to the remote start.
        expected[fmt::format("2025-02-{:02}", d)] = { 60 * ((p.break_start - p.in) + (p.remote_start - p.back)),
            60 * (p.back - p.break_start), 60 * (out - p.remote_start) };
    }
    ASSERT_EQ(expected.size(), 20u);
    EXPECT_EQ(sum_preview(preview_rows), expected) << "the preview";
    Sums month;
    for (const auto &[day, s] : expected) {
        month.work += s.work;
        month.breaks += s.breaks;
        month.remote += s.remote;
    }

    const auto csv = read_csv_report(office.path("luty.csv").string());
    EXPECT_EQ(csv.title, "Pracownik: Katarzyna Wójcik Okres: 01.02.2025 - 28.02.2025");
    // Checked as an assertion so that the loop compares equal sets in size; at() throws if a day
    // is absent.
    ASSERT_EQ(csv.days.size(), expected.size());
    for (const auto &[day, s] : expected)
        EXPECT_EQ(csv.days.at(day),
            (std::array { hhmm(s.work), hhmm(s.breaks), hhmm(s.remote), hhmm(s.work + s.breaks + s.remote) }))
            << "CSV, " << day;

    const auto xlsx = read_xlsx_cells(office.path("luty.xlsx").string());
    // The day rows start at sheet row 4, in the order in which `expected` gives them. The 20 days
    // take rows 4 to 23, which leaves `line` at 24 for the SUMA row.
    int line = 4;
    for (const auto &[day, s] : expected) {
        const auto n = std::to_string(line++);
        EXPECT_EQ(xlsx.at("A" + n), day);
        // The total in column G counts the whole break, unlike the day total in the PDF.
        EXPECT_EQ((std::array { xlsx.at("D" + n), xlsx.at("E" + n), xlsx.at("F" + n), xlsx.at("G" + n) }),
            (std::array { hhmm(s.work), hhmm(s.breaks), hhmm(s.remote), hhmm(s.work + s.breaks + s.remote) }))
            << "XLSX, " << day;
    }
    const auto sum_line = std::to_string(line);
    EXPECT_EQ(xlsx.at("A" + sum_line), "SUMA");
    EXPECT_EQ((std::array {
                  xlsx.at("D" + sum_line), xlsx.at("E" + sum_line), xlsx.at("F" + sum_line), xlsx.at("G" + sum_line) }),
        (std::array { hhmm(month.work), hhmm(month.breaks), hhmm(month.remote),
            hhmm(month.work + month.breaks + month.remote) }));

    // The PDF's day total counts at most 15 minutes of break (the rules as installed).
    const auto pdf = read_pdf_words(office.path("luty.pdf").string());
    EXPECT_NE(pdf.find("Katarzyna Wójcik"), std::string::npos) << pdf;
    for (const auto &[day, s] : expected) {
        // The day number is cut from the key: "2025-02-19" gives "19".
        const Day p = day_of(worker, std::stoi(day.substr(8)));
        const int out = day == "2025-02-19" ? 16 * 60 + 44 : p.out;
        // The break column still shows the full break; only the total is capped. A break of 1800
        // seconds would be printed whole but add 900 to the total.
        const auto line_text
            = fmt::format("{} {}:00 {}:00 {} {} {} {}", day, hhmm(p.in * 60), hhmm(out * 60), hhmmss(s.work),
                hhmmss(s.breaks), hhmmss(s.remote), hhmmss(s.work + std::min<std::int64_t>(s.breaks, 900) + s.remote));
        EXPECT_NE(pdf.find(line_text), std::string::npos) << "PDF lacks: " << line_text << "\n" << pdf;
    }
    // The month's total adds the breaks in full, without the cap of the day lines, so it is not
    // the sum of the printed day totals when a break exceeds 15 minutes.
    const auto pdf_sum = fmt::format("SUMA {} {} {} {}", hhmmss(month.work), hhmmss(month.breaks), hhmmss(month.remote),
        hhmmss(month.work + month.breaks + month.remote));
    EXPECT_NE(pdf.find(pdf_sum), std::string::npos) << "PDF lacks: " << pdf_sum << "\n" << pdf;
}

} // namespace
} // namespace journey
