// The engine as the database worker runs it: commands in, files and posts out.

#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include <SQLiteCpp/Database.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "log_capture.h"
#include "report/report_engine_impl.h"
#include "report_fixture.h"

namespace {

using namespace std::chrono_literals;

// Puts the real report engine behind the database worker, with one worker, one device, one card
// and one shift of eight hours in the database. Tests send commands with run and check the notes
// it returns, the files in the folder and the paths given to the opener. The opener is called on
// the worker's thread, so what it records is shared with the test under the mutex.
class EngineOnDbWorker : public test::DbWorkerTest {
protected:
    void SetUp() override
    {
        DbWorkerTest::SetUp();
        // engine_options is virtual, and at this point the derived fixture is fully built, so its
        // override is the one called. From a constructor of this class the call would reach only
        // the version below.
        start(report::make_report_engine(engine_options()));
        raw().exec(
            "INSERT INTO workers (first_name, last_name, position, department) VALUES ('Jan', 'Kowalski', '', '')");
        raw().exec("INSERT INTO devices (mac, alias, model_number) VALUES ('00:11:22:33:44:55', '', 720)");
        // The rows refer to each other by literal ids. The first worker, device and card get id 1,
        // so tests that add more count on from 2.
        raw().exec("INSERT INTO cards (token, worker_id) VALUES ('AABBCCDD', 1)");
        raw().exec("INSERT INTO events (card_id, device_id, occurred_at, event_type, event_marker, event_source) "
                   "VALUES (1, 1, '2025-05-05T08:00:00Z', 'RFID', 'Start', 'USB'), "
                   "(1, 1, '2025-05-05T16:00:00Z', 'RFID', 'Stop', 'USB')");
    }
    virtual report::EngineOptions engine_options()
    {
        report::EngineOptions options;
        options.opener = [this](const std::string &path) {
            std::lock_guard lock(mutex);
            opened.push_back(path);
            opener_thread = std::this_thread::get_id();
        };
        // A fixed time after the reported month keeps the results independent of the day on which
        // the tests run.
        options.clock = [] { return test::at("2025-06-10T14:23:45Z"); };
        options.typesetting.root_dir = dir.path().string();
        return options;
    }
    // The file name's extension picks the format. The name may include a folder, and a folder that
    // does not exist is how a test provokes a failed write.
    db::GenerateReport report_command(const std::string &file)
    {
        db::GenerateReport c;
        c.worker_name = "Jan Kowalski";
        c.date_from = { 1, 5, 2025 };
        c.date_to = { 31, 5, 2025 };
        c.device_type = 720;
        c.options.path = (dir.path() / file).string();
        c.options.company_name = "Firma";
        return c;
    }
    // The joint report of `names` for May 2025, written as CSV.
    db::GenerateJointReport joint_command(std::vector<std::string> names)
    {
        db::GenerateJointReport c;
        c.worker_names = std::move(names);
        c.date_from = { 1, 5, 2025 };
        c.date_to = { 31, 5, 2025 };
        c.device_type = 720;
        c.options.path = (dir.path() / "wspolny.csv").string();
        return c;
    }
    // Returns a copy made under the lock, so the caller can compare it while the worker's thread
    // is free to add more.
    std::vector<std::string> opened_paths()
    {
        std::lock_guard lock(mutex);
        return opened;
    }

    // Guards the paths and the thread id below; a derived fixture uses it for its own notes as
    // well.
    std::mutex mutex;
    std::vector<std::string> opened;
    std::thread::id opener_thread;
};

TEST_F(EngineOnDbWorker, PreviewEntriesArePostedWithTheWorkersNameAndTheRequestsNumber)
{
    // The last value is the request's number. It has no meaning to the engine here beyond coming
    // back unchanged in the note.
    db::GenerateReportTable c { "Jan Kowalski", { 1, 5, 2025 }, { 31, 5, 2025 }, 720, 17 };
    const auto notes = run(c);
    ASSERT_EQ(notes.size(), 1u);
    const auto *table = std::get_if<test::ReportTableNote>(&notes[0]);
    // get_if gives null for a note of another kind, so this must stop the test before the pointer
    // is used.
    ASSERT_TRUE(table);
    EXPECT_EQ(table->worker_name, "Jan Kowalski");
    EXPECT_EQ(table->request, 17u);
    ASSERT_EQ(table->entries.size(), 1u);
    EXPECT_EQ(table->entries[0].duration, 8h);
    // 5 May 2025 is a Monday, hence PN; the second column holds the start of the entry.
    EXPECT_EQ(report::report_table_rows(table->entries)[0][1], "PN 2025-05-05 08:00:00");
}

TEST_F(EngineOnDbWorker, EachFormatIsWrittenAndOpenedOnTheWorkerThread)
{
    for (const char *file : { "r.csv", "r.xlsx", "r.pdf" }) {
        const auto notes = run(report_command(file));
        // Failures reach the test as notes, so an empty list means that none was reported.
        EXPECT_TRUE(notes.empty()) << file;
        EXPECT_TRUE(std::filesystem::file_size(dir.path() / file) > 0) << file;
    }
    EXPECT_EQ(opened_paths().size(), 3u);
    // A thread id that was never set would differ from this one too, so the count of three above
    // is what proves that the opener ran.
    EXPECT_NE(opener_thread, std::this_thread::get_id());
    EXPECT_NE(test::pdf_text((dir.path() / "r.pdf").string()).find("08:00:00"), std::string::npos);
}

TEST_F(EngineOnDbWorker, AFailedReportWritesNothingAndTellsTheUser)
{
    struct Case {
        std::string file;
        std::string worker;
        std::string text;
    };
    // Each case fails at another step: choosing the format, writing the file, reading the worker's
    // name and laying out the page. When the name cannot be used, the message says for whom the
    // report failed; in the other cases it gives only the reason.
    const Case cases[] = {
        { "r.txt", "Jan Kowalski",
            "Nie udało się wygenerować raportu: Unsupported file extension for report generation" },
        { "brak/r.pdf", "Jan Kowalski", "Nie udało się wygenerować raportu: Error writing PDF." },
        { "r.csv", "Jan", "Nie udało się wygenerować raportu dla Jan: Invalid worker name format" },
        // A name so long that the header rows cannot stand on a page.
        { "dlugi.pdf", "Jan " + std::string(900, 'W'), "Nie udało się wygenerować raportu: Failed to compile PDF" },
    };
    // The long name has to be in the register. Otherwise the last case would fail when the worker
    // is looked up and never get as far as the layout.
    raw().exec("INSERT INTO workers (first_name, last_name, position, department) VALUES ('Jan', '"
        + std::string(900, 'W') + "', '', '')");
    for (const auto &c : cases) {
        auto command = report_command(c.file);
        command.worker_name = c.worker;
        const auto notes = run(command);
        ASSERT_EQ(notes.size(), 1u) << c.file;
        const auto *error = std::get_if<test::UserErrorNote>(&notes[0]);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->text, c.text);
        EXPECT_FALSE(std::filesystem::exists(dir.path() / c.file));
    }
    EXPECT_TRUE(opened_paths().empty());
}

TEST_F(EngineOnDbWorker, JointReportSumsTheWorkersThatWereFound)
{
    // Anna becomes worker 2 and her card gets id 2, which the events below rely on. Her shift
    // starts and ends an hour after Jan's.
    raw().exec("INSERT INTO workers (first_name, last_name, position, department) VALUES ('Anna', 'Nowak', '', '')");
    raw().exec("INSERT INTO cards (token, worker_id) VALUES ('11223344', 2)");
    raw().exec("INSERT INTO events (card_id, device_id, occurred_at, event_type, event_marker, event_source) "
               "VALUES (2, 1, '2025-05-05T09:00:00Z', 'RFID', 'Start', 'USB'), "
               "(2, 1, '2025-05-05T17:00:00Z', 'RFID', 'Stop', 'USB')");
    const auto c = joint_command({ "Jan Kowalski", "Brak Ktos", "Anna Nowak" });
    test::LogCapture log;
    // One unknown name does not stop the joint report: the file is written for the others and the
    // user gets a single message naming who was left out. The log keeps the underlying reason.
    EXPECT_EQ(test::user_errors(run(c)),
        std::vector<std::string> { "Raport zbiorczy zapisano bez pracowników, dla których nie udało się obliczyć "
                                   "raportu: Brak Ktos (nie ma go w rejestrze)." });
    EXPECT_TRUE(log.contains("[ERROR] Błąd generowania raportu dla Brak Ktos: Query returned no rows"));
    const auto text = test::read_file(c.options.path);
    EXPECT_NE(text.find("Pracownik:  Okres: 01.05.2025 - 31.05.2025\n"), std::string::npos);
    // The row starts with Jan's 08:00 and ends with Anna's 17:00, while the work is the sum of
    // both shifts, 8 + 8 = 16 hours.
    EXPECT_NE(text.find("2025-05-05 08:00;2025-05-05 17:00;16:00;00:00;00:00;16:00; ;\n"), std::string::npos) << text;
}

// A report of many workers takes their rows from the worker's own lists, read again first: what
// another program stored since the worker last read the register is in it.
TEST_F(EngineOnDbWorker, AJointReportOfManyWorkersHoldsWhatAnotherProgramJustStored)
{
    // Four more workers, with ids 2 to 5, make the request one of many workers rather than a few.
    raw().exec("INSERT INTO workers (first_name, last_name, position, department) VALUES ('Anna', 'Nowak', '', ''), "
               "('Ewa', 'Maj', '', ''), ('Piotr', 'Zięba', '', ''), ('Adam', 'Lis', '', '')");
    raw().exec("INSERT INTO cards (token, worker_id) VALUES ('C2', 2), ('C3', 3), ('C4', 4), ('C5', 5)");
    EXPECT_TRUE(run(db::LoadWorkerTokens { "Anna Nowak" }).size() == 1); // the worker has read them since
    // Stored directly and only after the worker has read the register, so rows it remembers from
    // that reading would lack these events.
    for (int card = 2; card <= 5; ++card)
        raw().exec(fmt::format("INSERT INTO events (card_id, device_id, occurred_at, event_type, event_marker, "
                               "event_source) VALUES ({0}, 1, '2025-05-06T08:00:00Z', 'RFID', 'Start', 'USB'), "
                               "({0}, 1, '2025-05-06T12:00:00Z', 'RFID', 'Stop', 'USB')",
            card));
    // Changes a row that was stored before the reading. Jan's Stop no longer counts, which is why
    // just one event is expected for worker 1 below.
    raw().exec("UPDATE events SET event_source = 'DELETED' WHERE card_id = 1 AND event_marker = 'Stop'");
    const auto c = joint_command({ "Jan Kowalski", "Anna Nowak", "Ewa Maj", "Piotr Zięba", "Adam Lis" });
    test::LogCapture log;
    EXPECT_TRUE(run(c).empty());
    EXPECT_TRUE(log.contains("Generating report for worker ID 1: found 1 events"));
    for (int worker = 2; worker <= 5; ++worker)
        EXPECT_TRUE(log.contains(fmt::format("Generating report for worker ID {}: found 2 events", worker))) << worker;
    const auto text = test::read_file(c.options.path);
    // Four workers with four hours each on 6 May make the 16 hours of this row.
    EXPECT_NE(text.find("2025-05-06 08:00;2025-05-06 12:00;16:00;00:00;00:00;16:00; ;\n"), std::string::npos) << text;
}

TEST_F(EngineOnDbWorker, SeparateReportsNeverOverwriteAFileTheyWrote)
{
    // "Jan Kowalski" and "JanK owalski" both make JanKowalski_250501_250531: the later gets a number.
    raw().exec("INSERT INTO workers (first_name, last_name, position, department) VALUES ('JanK', 'owalski', '', '')");
    raw().exec("INSERT INTO cards (token, worker_id) VALUES ('11223344', 2)");
    raw().exec("INSERT INTO events (card_id, device_id, occurred_at, event_type, event_marker, event_source) "
               "VALUES (2, 1, '2025-05-06T09:00:00Z', 'RFID', 'Start', 'USB'), "
               "(2, 1, '2025-05-06T10:00:00Z', 'RFID', 'Stop', 'USB')");
    const auto path = [&](const std::string &file) { return (dir.path() / file).string(); };
    db::GenerateSeparateReports c;
    // The first report is written, the second fails on an unknown worker, the third asks for the
    // path the first has taken, and the fourth has an extension that no format uses. A failed
    // report does not keep the later ones from being tried.
    c.reports = { { "Jan Kowalski", path("JanKowalski_250501_250531.csv") },
        { "Brak Ktos", path("BrakKtos_250501_250531.csv") }, { "JanK owalski", path("JanKowalski_250501_250531.csv") },
        { "Jan Kowalski", path("r.txt") } };
    c.date_from = { 1, 5, 2025 };
    c.date_to = { 31, 5, 2025 };
    c.device_type = 720;
    const auto notes = run(c);
    std::vector<std::string> told;
    // Notes of other kinds are passed over, so the comparison covers only what the user is told,
    // in the order of the reports.
    for (const auto &n : notes)
        if (const auto *e = std::get_if<test::UserErrorNote>(&n))
            told.push_back(e->text);
    EXPECT_EQ(told,
        (std::vector<std::string> { "Nie udało się wygenerować raportu dla Brak Ktos: Query returned no rows",
            "Nie udało się wygenerować raportu: Unsupported file extension for report generation" }));
    EXPECT_NE(
        test::read_file(path("JanKowalski_250501_250531.csv")).find("Pracownik: Jan Kowalski"), std::string::npos);
    EXPECT_NE(
        test::read_file(path("JanKowalski_250501_250531_2.csv")).find("Pracownik: JanK owalski"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path("BrakKtos_250501_250531.csv")));
    // The opener gets the path actually written, with the added _2, and nothing for the two
    // reports that failed.
    EXPECT_EQ(opened_paths(),
        (std::vector<std::string> { path("JanKowalski_250501_250531.csv"), path("JanKowalski_250501_250531_2.csv") }));
}

// A batch opener as the shell gives one: each batch notes the files it opens
// and when it is dropped, which is when its failures can be told.
class BatchesOnDbWorker : public EngineOnDbWorker {
protected:
    // Calls note when it is destroyed. The function must be set before that, because calling an
    // empty std::function throws, and a destructor that throws ends the program.
    struct Dropped {
        std::function<void()> note;
        ~Dropped() { note(); }
    };
    report::EngineOptions engine_options() override
    {
        auto options = EngineOnDbWorker::engine_options();
        // Each call begins a new batch with its own number. The returned opener holds a share of
        // dropped, and so does every copy of it, so the closing note is written when the last copy
        // goes away and not when one file is done.
        options.batch_opener = [this] {
            // Captured by value below, so a later batch that raises the counter does not change
            // the number in this batch's notes.
            const std::string batch = std::to_string(++batches);
            auto dropped = std::make_shared<Dropped>();
            dropped->note = [this, batch] { note("batch " + batch + " closed"); };
            return report::Opener([this, batch, dropped](const std::string &path) {
                note("batch " + batch + " opens " + std::filesystem::path(path).filename().string());
            });
        };
        return options;
    }
    // Takes the lock itself, so it must not be called with the mutex already held: std::mutex
    // cannot be locked twice by one thread.
    void note(std::string line)
    {
        std::lock_guard lock(mutex);
        notes.push_back(std::move(line));
    }
    std::vector<std::string> batch_notes()
    {
        std::lock_guard lock(mutex);
        return notes;
    }
    int batches = 0;
    std::vector<std::string> notes;
};

TEST_F(BatchesOnDbWorker, SeparateReportsOfOneCommandAreOneBatch)
{
    raw().exec("INSERT INTO workers (first_name, last_name, position, department) VALUES ('Anna', 'Nowak', '', '')");
    const auto path = [&](const std::string &file) { return (dir.path() / file).string(); };
    db::GenerateSeparateReports c;
    // The unknown worker in the middle opens nothing and does not end the batch. Anna has no card
    // and no events, yet her report is still written and opened.
    c.reports = { { "Jan Kowalski", path("jan.csv") }, { "Brak Ktos", path("brak.csv") },
        { "Anna Nowak", path("anna.csv") } };
    c.date_from = { 1, 5, 2025 };
    c.date_to = { 31, 5, 2025 };
    c.device_type = 720;
    run(c);
    EXPECT_EQ(batch_notes(),
        (std::vector<std::string> { "batch 1 opens jan.csv", "batch 1 opens anna.csv", "batch 1 closed" }))
        << "closed once the command has written its last file";

    // A single report is no batch; the next command is a batch of its own.
    EXPECT_TRUE(run(report_command("sam.csv")).empty());
    // A single report goes to the plain opener of the base fixture and leaves no trace among the
    // batch notes.
    EXPECT_EQ(opened_paths(), std::vector<std::string> { path("sam.csv") });
    // Only the list changes and the period stays from before. The notes add up over both commands,
    // so the expected text repeats those of the first batch.
    c.reports = { { "Jan Kowalski", path("jan2.csv") } };
    run(c);
    EXPECT_EQ(batch_notes(),
        (std::vector<std::string> { "batch 1 opens jan.csv", "batch 1 opens anna.csv", "batch 1 closed",
            "batch 2 opens jan2.csv", "batch 2 closed" }));
}

TEST(SafeFileName, OneHarmlessNamePart)
{
    struct Case {
        std::string in, out;
    };
    // Leading dots are dropped, and separators, spaces, control characters and reserved signs each
    // become an underscore, while Polish letters stay. From ../../etc/passwd the first two dots
    // go, the slashes change and the inner dots remain, giving _.._etc_passwd. When nothing is
    // left, as with an empty name or one of dots alone, the fixed word pracownik is used.
    const Case cases[] = {
        { "Jan Kowalski", "Jan_Kowalski" },
        { "Żaneta Wójcik", "Żaneta_Wójcik" },
        { "../../etc/passwd", "_.._etc_passwd" },
        { "..", "pracownik" },
        { "a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i" },
        { "tab\there\nnl", "tab_here_nl" },
        { "", "pracownik" },
        { ".ukryty", "ukryty" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(report::safe_file_name_part(c.in), c.out) << c.in;
}

} // namespace
