// Worker files and database copies: exact CSV form, refused inputs, anonymised copies.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/workers_csv.h"
#include "db_fixture.h"
#include "log_capture.h"

namespace {

using namespace test;

// The alias works only while read_file has a single overload, since auto cannot choose one from a
// set.
constexpr auto slurp = &read_file;
constexpr auto write = &write_file;

class FileCommands : public DbWorkerTest {
protected:
    void SetUp() override
    {
        DbWorkerTest::SetUp();
        start();
    }
    std::string file(const char *name) { return (dir.path() / name).string(); }
    // Returns the first column of the first row as an integer, so it also fetches a single id. A
    // NULL there reads as 0, and a query without rows makes SQLiteCpp throw.
    std::int64_t count(const char *sql) { return raw().execAndGet(sql).getInt64(); }
    bool told(const std::vector<Note> &own)
    {
        for (const auto &n : own)
            if (std::holds_alternative<UserErrorNote>(n))
                return true;
        return false;
    }
    // Workers come before cards because a card names its owner by display name, and the event
    // comes last because it refers to a card by token. The comma in Jan's position and the quotes
    // in Anna's first name force quoting in an export; Anna also has no card and no position.
    void seed()
    {
        run(db::AddWorker { "Jan", "Kowalski", "Magazynier, starszy", "Logistyka" });
        run(db::AddWorker { "Anna\"Ania\"", "Nowak", "", "Biuro" });
        run(db::AddCard { "0000000001", std::string("Jan Kowalski") });
        run(db::AddCard { "0000000002", std::string("Jan Kowalski") });
        run(db::SaveDeviceEvents { 720, { { "2024-03-05T07:58:00Z", "Start", "RFID", "0000000001" } }, "AA" });
    }
};

TEST_F(FileCommands, ExportWritesTheExactCsvForm)
{
    // With no workers the export still creates the file, but leaves it without even the header
    // line.
    run(db::ExportWorkersCsv { file("empty.csv") });
    EXPECT_TRUE(std::filesystem::exists(file("empty.csv")));
    EXPECT_EQ(slurp(file("empty.csv")), "");
    seed();
    // The header names six columns, yet a row is as long as its cards require. Jan's two tokens
    // give seven fields, while Anna, who has none, ends after her department with five and no
    // trailing comma. Her first name is wrapped in quotes and each inner quote is doubled.
    run(db::ExportWorkersCsv { file("employees.csv") });
    EXPECT_EQ(slurp(file("employees.csv")),
        "id,firstName,lastName,position,department,temp_tokens\n"
        "1,Jan,Kowalski,\"Magazynier, starszy\",Logistyka,0000000001,0000000002\n"
        "2,\"Anna\"\"Ania\"\"\",Nowak,,Biuro\n");
}

TEST_F(FileCommands, AFailedExportKeepsTheEarlierExportAtThatPath)
{
    seed();
    run(db::ExportWorkersCsv { file("employees.csv") });
    const auto earlier = slurp(file("employees.csv"));
    // The extra worker makes the next export differ from the first; without her an overwritten
    // file could not be told from a kept one.
    run(db::AddWorker { "Ewa", "Lis", "", "" });
    // A disk that fills up: no file may grow past 16 bytes while the export is written.
    std::optional<test::FileSizeLimit> disk_full(std::in_place, 16);
    ASSERT_TRUE(disk_full->set());
    const auto own = run(db::ExportWorkersCsv { file("employees.csv") });
    disk_full.reset();
    EXPECT_TRUE(told(own));
    EXPECT_EQ(slurp(file("employees.csv")), earlier);
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives entries in no set order, so the names are sorted before they are
    // compared. The exact list also shows that a failed export leaves no half-written or temporary
    // file beside the old one.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "employees.csv", "tlg.db" }));
    // Written again with room, the file holds the new register.
    EXPECT_FALSE(told(run(db::ExportWorkersCsv { file("employees.csv") })));
    EXPECT_NE(slurp(file("employees.csv")).find("Ewa,Lis"), std::string::npos);
}

TEST_F(FileCommands, ExportImportExportGivesTheSameBytesInAFreshDatabase)
{
    seed();
    run(db::ExportWorkersCsv { file("a.csv") });
    // The worker is stopped before its database file is removed, and the new sink keeps notes from
    // the first run out of the second. After start() the only source of workers and cards is
    // a.csv.
    stop();
    std::filesystem::remove(db_path);
    sink = std::make_shared<RecordingSink>();
    start();
    run(db::ImportWorkers { file("a.csv") });
    run(db::ExportWorkersCsv { file("b.csv") });
    EXPECT_EQ(slurp(file("a.csv")), slurp(file("b.csv")));
    EXPECT_EQ(state().cards.size(), 2u);
    EXPECT_EQ(state().cards[0].worker_name, std::optional<std::string>("Jan Kowalski"));
}

TEST_F(FileCommands, ImportReplacesTheRegisterButKeepsCardsAndEvents)
{
    seed();
    // Token 0000000001 is given first to Piotr and then to Ewa, 0000000009 is new, and 0000000002
    // is missing from the file. After the import the first two belong to Ewa and the last stays in
    // the table with no worker. Ola's line ends in an empty token field.
    write(file("new.csv"),
        "id,firstName,lastName,position,department,temp_tokens\r\n"
        "7,Piotr,Zieliński,Kierowca,Logistyka,0000000001\r\n"
        "8,Ewa,Wiśniewska,,,0000000009,0000000001\r\n"
        "9,Ola,Mała,,,\r\n");
    run(db::ImportWorkers { file("new.csv") });
    const auto st = state();
    ASSERT_EQ(st.names, (std::vector<std::string> { "Piotr Zieliński", "Ewa Wiśniewska", "Ola Mała" }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM events"), 1); // history survives the replacement
    EXPECT_EQ(count("SELECT COUNT(*) FROM cards WHERE token = '0000000002' AND worker_id IS NULL"), 1);
    // A token listed twice ends with the later worker; an empty trailing field is no card.
    EXPECT_EQ(raw()
                  .execAndGet("SELECT w.first_name FROM cards c JOIN workers w ON c.worker_id = w.id WHERE "
                              "c.token = '0000000001'")
                  .getString(),
        "Ewa");
    EXPECT_EQ(count("SELECT COUNT(*) FROM cards WHERE token = ''"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM cards c JOIN workers w ON c.worker_id = w.id WHERE w.first_name = 'Ola'"), 0);
    // Foreign keys are enforced again afterwards: deleting a worker takes its cards.
    run(db::DeleteWorker { "Ewa Wiśniewska", "", "" });
    EXPECT_EQ(count("SELECT COUNT(*) FROM cards WHERE token IN ('0000000001', '0000000009')"), 0);
}

TEST_F(FileCommands, RefusedWorkerFilesChangeNothing)
{
    seed();
    // In quotes.csv the quote before Jan is never closed, short.csv stops before the position
    // field, and in utf8.csv the lead byte C3 is followed by a comma instead of a continuation
    // byte. In legacy.txt Anna's record has two fields where the header has three.
    struct Case {
        const char *name;
        std::string text;
    } cases[] = {
        { "empty.csv", "" },
        { "header.csv", "id,firstName,lastName,position,department,temp_tokens\n" },
        { "quotes.csv", "id,firstName,lastName,position,department,temp_tokens\n1,\"Jan,Kowalski,,,\n" },
        { "column.csv", "id,firstName,lastName,position,temp_tokens\n1,Jan,Kowalski,,\n" },
        { "twice.csv", "id,firstName,firstName,lastName,position,department,temp_tokens\n1,J,J,K,,\n" },
        { "short.csv", "id,firstName,lastName,position,department,temp_tokens\n1,Jan,Kowalski\n" },
        { "id.csv", "id,firstName,lastName,position,department,temp_tokens\nx1,Jan,Kowalski,,,\n" },
        { "utf8.csv", "id,firstName,lastName,position,department,temp_tokens\n1,Jan\xC3,Kowalski,,,\n" },
        { "legacy.txt", "imie,nazwisko,karta\nJan,Kowalski,01\nAnna,Nowak\n" },
        { "legacy-header.txt", "imie,nazwisko,karta\n" },
        { "legacy-empty.txt", "" },
    };
    const auto before = state();
    const auto rows = dump();
    for (const auto &c : cases) {
        write(file(c.name), c.text);
        LogCapture log;
        EXPECT_TRUE(told(run(db::ImportWorkers { file(c.name) }))) << c.name;
        EXPECT_TRUE(log.contains("[ERROR] Import workers error")) << c.name;
        EXPECT_EQ(state(), before) << c.name;
        EXPECT_EQ(dump(), rows) << c.name;
    }
    EXPECT_TRUE(told(run(db::ImportWorkers { file("missing.csv") })));
    write(file("workers.CSV"), "id,firstName,lastName,position,department,temp_tokens\n1,X,Y,,,\n");
    EXPECT_FALSE(told(run(db::ImportWorkers { file("workers.CSV") })));
    EXPECT_EQ(state(), before);
}

// Each is refused at once, with a message, whatever its extension.
TEST_F(FileCommands, WorkerFilesThatAreNotSmallRegularFilesAreRefusedWithoutWaiting)
{
    seed();
    // Opening a pipe for reading blocks until someone opens it for writing, and nobody does here,
    // so a plain open would hang the worker.
    ASSERT_EQ(::mkfifo(file("pipe.csv").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(file("pipe.txt").c_str(), 0600), 0);
    // The link leads to a device that delivers zero bytes without end; reading until the end of
    // the file would never finish.
    std::filesystem::create_symlink("/dev/zero", file("zero.csv"));
    std::filesystem::create_directory(file("folder.csv"));
    std::filesystem::create_directory(file("folder.txt"));
    write(file("huge.csv"), "id,firstName,lastName,position,department,temp_tokens\n");
    // 257 << 20 is 269,484,032 bytes, one MiB more than the bound. The size is reached by
    // extending the file, so no data of that length is written.
    std::filesystem::resize_file(file("huge.csv"), 257ull << 20); // sparse, past the 256 MiB bound
    const auto rows = dump();
    for (const char *name : { "pipe.csv", "pipe.txt", "zero.csv", "folder.csv", "folder.txt", "huge.csv" }) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto own = run(db::ImportWorkers { file(name) });
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << name;
        EXPECT_TRUE(told(own)) << name;
        EXPECT_EQ(dump(), rows) << name;
    }
}

TEST_F(FileCommands, AReadErrorInsideAWorkersFileRefusesTheImport)
{
    seed();
    std::string text = "id,firstName,lastName,position,department,temp_tokens\n";
    for (int i = 0; i < 20000; ++i)
        text += fmt::format("{},Imię{},Nazwisko{},Magazynier,Logistyka,{:010}\n", i + 1, i, i, 500000 + i);
    write(file("many.csv"), text);
    // The disk fails after 64 KiB, which hold about a thousand complete records.
    stop();
    // The counter is shared because file_read keeps its own copy of the lambda; a plain captured
    // value would leave the test unable to see how much was read.
    auto delivered = std::make_shared<std::size_t>(0);
    file_read = [delivered](int fd, void *buffer, std::size_t size) -> ssize_t {
        // After 65,536 bytes the call fails with EIO instead of returning 0. A 0 would mean the
        // end of the file, and the records read so far would look like a complete, shorter
        // register.
        if (*delivered >= 64 * 1024) {
            errno = EIO;
            return -1;
        }
        // The request is cut to what is left, so the total meets the limit exactly: with 60,000
        // bytes delivered and 10,000 asked for, 5,536 are read. A negative result counts as 0,
        // since -1 converted to size_t is a huge number.
        const ssize_t got = ::read(fd, buffer, std::min<std::size_t>(size, 64 * 1024 - *delivered));
        *delivered += static_cast<std::size_t>(std::max<ssize_t>(got, 0));
        return got;
    };
    sink = std::make_shared<RecordingSink>();
    start();
    const auto rows = dump();
    LogCapture log;
    const auto own = run(db::ImportWorkers { file("many.csv") });
    EXPECT_TRUE(told(own));
    // The text ties the refusal to the failed read; the record cut off at the limit could
    // otherwise have been refused as bad CSV.
    EXPECT_TRUE(log.contains("cannot read")) << log.text();
    EXPECT_EQ(*delivered, 64u * 1024);
    EXPECT_EQ(dump(), rows);
    EXPECT_EQ(state().workers.size(), 2u);
}

TEST_F(FileCommands, ASpreadsheetsCsvUtf8WithAByteOrderMarkIsImported)
{
    write(file("excel.csv"),
        "\xEF\xBB\xBFid,firstName,lastName,position,department,temp_tokens\r\n1,Zofia,Żak,,Biuro,0000000007\r\n");
    EXPECT_FALSE(told(run(db::ImportWorkers { file("excel.csv") })));
    ASSERT_EQ(state().names, std::vector<std::string> { "Zofia Żak" });
    EXPECT_EQ(state().workers[0].temp_tokens, std::vector<std::string> { "0000000007" });
    // Only at the very start: inside a field it is text like any other.
    write(file("legacy.txt"),
        "\xEF\xBB\xBFimie,nazwisko,karta\n\xEF\xBB\xBF"
        "Ala,Kot,0000000008\n");
    // This form adds to the register, so Zofia stays and the new worker is the last name. In the
    // literal above, the mark stands apart from Ala because A is a hex digit and would be read as
    // part of the escape.
    EXPECT_FALSE(told(run(db::ImportWorkers { file("legacy.txt") })));
    EXPECT_EQ(state().names.back(),
        "\xEF\xBB\xBF"
        "Ala Kot");
}

TEST_F(FileCommands, HandEnteredEventsKeepTheirWorkerAcrossExportAndImport)
{
    seed();
    run(db::AddWorker { "Ewa", "Lis", "", "" });
    // Entered by hand: no card, only the worker.
    run(db::AddEvent { "Start", "Ewa Lis", "", "RFID", "2024-03-06T08:00:00Z" });
    run(db::AddEvent { "Stop", "Jan Kowalski", "", "RFID", "2024-03-06T16:00:00Z" });
    // Looks the event up by its time and reads the lists anew on each call, so one lambda serves
    // before and after an import. An event that has vanished gives "(missing)", which differs from
    // the empty name of an event without a worker.
    const auto worker_of = [&](const char *at) {
        for (const auto &e : state().events)
            if (e.occurred_at == at)
                return e.worker_name;
        return std::string("(missing)");
    };
    ASSERT_EQ(worker_of("2024-03-06T08:00:00Z"), "Ewa Lis");
    run(db::ExportWorkersCsv { file("register.csv") });
    EXPECT_FALSE(told(run(db::ImportWorkers { file("register.csv") })));
    EXPECT_EQ(worker_of("2024-03-06T08:00:00Z"), "Ewa Lis");
    EXPECT_EQ(worker_of("2024-03-06T16:00:00Z"), "Jan Kowalski");
    EXPECT_EQ(worker_of("2024-03-05T07:58:00Z"), "Jan Kowalski"); // through its card
    // A register without Ewa detaches her event rather than giving it to someone else.
    write(file("without-ewa.csv"), "id,firstName,lastName,position,department,temp_tokens\n4,Jan,Kowalski,,,\n");
    // The file gives Jan the id 4 where he had 1, and his hand-entered event still shows his name
    // below, so the link does not rest on the id staying the same.
    run(db::ImportWorkers { file("without-ewa.csv") });
    EXPECT_EQ(worker_of("2024-03-06T08:00:00Z"), "");
    EXPECT_EQ(worker_of("2024-03-06T16:00:00Z"), "Jan Kowalski");
    EXPECT_EQ(count("SELECT COUNT(*) FROM events WHERE worker_id IS NOT NULL AND worker_id NOT IN (SELECT id FROM "
                    "workers)"),
        0);
}

TEST_F(FileCommands, LegacyWorkerFileAddsWorkersWithOneCardEach)
{
    write(file("old.txt"), "Imie,Nazwisko,Karta,Dzial\nJan,Kowalski,00000000A1,x\nAnna,Nowak,00000000A2,y\n");
    const auto own = snapshots(run(db::ImportWorkers { file("old.txt") }));
    ASSERT_EQ(own.size(), 1u); // one for the whole file, with the names as they stood before
    EXPECT_TRUE(own[0].names.empty());
    EXPECT_EQ(own[0].workers.size(), 2u);
    auto st = state();
    ASSERT_EQ(st.workers.size(), 2u);
    EXPECT_EQ(st.workers[0].temp_tokens, std::vector<std::string> { "00000000A1" });
    EXPECT_EQ(st.workers[1].temp_tokens, std::vector<std::string> { "00000000A2" });
    // The legacy form adds instead of replacing, so a second import creates a namesake for each
    // worker. Both tokens are already taken, which leaves the new pair without cards and the
    // number of cards at two.
    run(db::ImportWorkers { file("old.txt") });
    st = state();
    ASSERT_EQ(st.workers.size(), 4u);
    EXPECT_TRUE(st.workers[2].temp_tokens.empty());
    EXPECT_EQ(st.cards.size(), 2u);
    // A new token of a name registered three times goes to the first of them.
    write(file("more.txt"), "Imie,Nazwisko,Karta\nJan,Kowalski,00000000A3\n");
    run(db::ImportWorkers { file("more.txt") });
    // st was read before this third import, so workers[0] is still the first Jan; the import adds
    // a third Jan as the fifth worker, yet the card goes to the first.
    EXPECT_EQ(count("SELECT worker_id FROM cards WHERE token = '00000000A3'"), st.workers[0].id);
    EXPECT_EQ(state().workers.size(), 5u);
}

// A name that is not one word makes a worker no command can find again by its
// display name, so one such name refuses the whole file.
TEST_F(FileCommands, ImportRefusesNamesThatAreNotOneWordNamingTheFilesLine)
{
    seed();
    const std::string header = "id,firstName,lastName,position,department,temp_tokens\n";
    // A valid record before the faulty one is not kept: last.csv starts with a good Jan and still
    // leaves the register alone. The no-break space U+00A0 in quoted.csv counts as a space just
    // like the ordinary one in inner.csv.
    struct Case {
        const char *name;
        std::string text;
        std::string fault;
    } cases[] = {
        { "inner.csv", header + "1,Anna Maria,Nowak,,,0000000001\n",
            "w wierszu 2 pliku imię \"Anna Maria\" zawiera spację" },
        { "last.csv", header + "1,Jan,Kowalski,,,\n2,Ewa,Lis Nowak,,,\n",
            "w wierszu 3 pliku nazwisko \"Lis Nowak\" zawiera spację" },
        { "blank.csv", header + "1,Jan,Kowalski,,,\r\n2,\t ,Lis,,,\r\n",
            "w wierszu 3 pliku imię jest puste lub składa się z samych spacji" },
        { "empty-name.csv", header + "1,Jan,,,,\n",
            "w wierszu 2 pliku nazwisko jest puste lub składa się z samych spacji" },
        // A quoted line break inside a record: the file's line, not the record's number, is named.
        { "quoted.csv", header + "1,Jan,Kowalski,\"Magazynier\nstarszy\",,\n2,Ewa,\"Lis\u00a0Nowak\",,,\n",
            "w wierszu 4 pliku nazwisko \"Lis\u00a0Nowak\" zawiera spację" },
        { "legacy.txt", "Imie,Nazwisko,Karta\nJan,Kowalski,00000000A1\nAnna Maria,Nowak,00000000A2\n",
            "w wierszu 3 pliku imię \"Anna Maria\" zawiera spację" },
        { "legacy-blank.txt", "Imie,Nazwisko,Karta\nJan,  ,00000000A1\n",
            "w wierszu 2 pliku nazwisko jest puste lub składa się z samych spacji" },
    };
    const auto before = state();
    const auto rows = dump();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(file(c.name), c.text);
        LogCapture log;
        const auto own = run(db::ImportWorkers { file(c.name) });
        // All error texts are collected, not just the first, so the comparison also proves that
        // one file brings a single message.
        std::vector<std::string> texts;
        for (const auto &n : own)
            if (auto e = std::get_if<UserErrorNote>(&n))
                texts.push_back(e->text);
        EXPECT_EQ(texts,
            std::vector<std::string> { "Nie zaimportowano pracowników: " + c.fault
                + ". Imię i nazwisko muszą być pojedynczymi słowami; rejestr pracowników nie został zmieniony." });
        EXPECT_TRUE(log.contains("[ERROR] Import workers error")) << log.text();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(dump(), rows);
    }
}

TEST_F(FileCommands, ImportTrimsTheNamesSoEveryCommandFindsTheWorker)
{
    write(file("padded.csv"),
        "id,firstName,lastName,position,department,temp_tokens\n1, Jan ,\tKowalski\u3000, Magazynier ,,0000000001\n");
    write(file("padded.txt"), "Imie,Nazwisko,Karta\n Ewa , Lis ,0000000002\n");
    // The order matters: a .csv file replaces the register and a .txt file adds to it, so the
    // other way round Ewa would be lost.
    EXPECT_FALSE(told(run(db::ImportWorkers { file("padded.csv") })));
    EXPECT_FALSE(told(run(db::ImportWorkers { file("padded.txt") })));
    EXPECT_EQ(state().names, (std::vector<std::string> { "Jan Kowalski", "Ewa Lis" }));
    // Only the names are the register's keys; the other fields stay as the file has them.
    EXPECT_EQ(state().workers.at(0).position, " Magazynier ");
    // The card of the legacy line reached its worker, and commands by display name find both.
    EXPECT_EQ(state().workers.at(1).temp_tokens, std::vector<std::string> { "0000000002" });
    run(db::AssignCard { "0000000001", std::string("Ewa Lis") });
    EXPECT_EQ(count("SELECT COUNT(*) FROM cards c JOIN workers w ON c.worker_id = w.id WHERE w.first_name = 'Ewa'"), 2);
    // The position is part of what identifies the worker, so its blanks have to be given exactly
    // as stored.
    run(db::DeleteWorker { "Jan Kowalski", " Magazynier ", "" });
    EXPECT_EQ(state().names, std::vector<std::string> { "Ewa Lis" });
}

TEST_F(FileCommands, ExportedCopyHoldsNoRealNameAnywhereInTheFile)
{
    seed();
    run(db::ExportDatabase { file("TLG.db") });
    // The raw bytes are searched instead of the tables, because SQLite can leave old values in
    // pages or parts of pages that no query shows.
    const auto bytes = slurp(file("TLG.db"));
    ASSERT_FALSE(bytes.empty());
    for (const char *name : { "Kowalski", "Nowak", "Ania" })
        EXPECT_EQ(bytes.find(name), std::string::npos) << name;
    auto copy = db::open_read_only(file("TLG.db"));
    ASSERT_TRUE(copy);
    // Both names are replaced by the worker's id, so worker 2 becomes 2/2.
    EXPECT_EQ(
        (*copy)->execAndGet("SELECT first_name || '/' || last_name FROM workers WHERE id = 2").getString(), "2/2");
    EXPECT_EQ((*copy)->execAndGet("SELECT COUNT(*) FROM cards").getInt64(), 2);
    EXPECT_EQ((*copy)->execAndGet("SELECT COUNT(*) FROM events").getInt64(), 1);
    EXPECT_EQ(state().names[0], "Jan Kowalski"); // the open database is unchanged
}

TEST_F(FileCommands, CopyOntoAnExistingFileIsRefusedAndTheFileKept)
{
    seed();
    write(file("busy.db"), "keep me");
    EXPECT_TRUE(told(run(db::ExportDatabase { file("busy.db") })));
    EXPECT_EQ(slurp(file("busy.db")), "keep me");
}

TEST_F(FileCommands, RestoreFromACopyShowsItAndTheWorkerGoesOn)
{
    seed();
    // The copy is made before Ktoś is added, so the absence of that worker afterwards shows that
    // the copy's content took over. The restored names are ids because the copy is anonymised.
    run(db::ExportDatabase { file("TLG.db") });
    run(db::AddWorker { "Ktoś", "Nowy", "", "" });
    const auto own = run(db::RestoreDatabase { file("TLG.db") });
    for (const auto &n : own)
        EXPECT_FALSE(std::holds_alternative<DevicesNote>(n));
    EXPECT_EQ(state().names, (std::vector<std::string> { "1 1", "2 2" }));
    EXPECT_EQ(state().events.size(), 1u);
    run(db::AddWorker { "Po", "Przywróceniu", "", "" });
    EXPECT_EQ(state().names.back(), "Po Przywróceniu");
}

TEST_F(FileCommands, RestoreRefusesFilesThatAreNotCopiesOfThisDatabase)
{
    seed();
    write(file("text.db"), std::string(4096, 'x'));
    {
        auto other = db::open_connection(file("other.db"));
        ASSERT_TRUE(other);
        (*other)->exec("CREATE TABLE something (a)");
    }
    {
        // The schema is the right one, so only the NULL position can be the reason for refusing
        // this file.
        auto nulls = db::open_connection(file("nulls.db"));
        ASSERT_TRUE(nulls && db::create_schema(**nulls));
        (*nulls)->exec("INSERT INTO workers (first_name, last_name, position, department) VALUES ('A','B',NULL,'')");
    }
    const auto before = state();
    for (const char *name : { "text.db", "other.db", "nulls.db", "absent.db" }) {
        LogCapture log;
        EXPECT_TRUE(told(run(db::RestoreDatabase { file(name) }))) << name;
        EXPECT_TRUE(log.contains("[ERROR] Restore database refused")) << name;
        EXPECT_EQ(state(), before) << name;
    }
    // SQLite can create a file that is missing when it opens a database; a refusal must not leave
    // one behind.
    EXPECT_FALSE(std::filesystem::exists(file("absent.db")));
}

TEST(WorkersCsv, FieldsAreQuotedOnlyWhenNeeded)
{
    struct Case {
        const char *in, *out;
    } cases[] = { { "plain", "plain" }, { "a,b", "\"a,b\"" }, { "say \"hi\"", "\"say \"\"hi\"\"\"" },
        { "two\nlines", "\"two\nlines\"" }, { "cr\r", "\"cr\r\"" }, { " blank ", " blank " }, { "", "" } };
    for (const auto &c : cases)
        EXPECT_EQ(db::csv_field(c.in), c.out) << c.in;
    // CRLF and LF both end a record, the empty line yields none, and the last record counts
    // without a line end. Blanks around b stay, and inside quotes a doubled quote stands for one,
    // so the third field is c,"d".
    const auto records = db::parse_csv("a, b ,\"c,\"\"d\"\"\"\r\nx\n\ny,z");
    ASSERT_TRUE(records);
    EXPECT_EQ(*records, (std::vector<std::vector<std::string>> { { "a", " b ", "c,\"d\"" }, { "x" }, { "y", "z" } }));
}

} // namespace
