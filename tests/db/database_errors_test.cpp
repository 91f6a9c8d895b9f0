// The database fails under a command (a full disk, a file that cannot be
// written): the user hears of it once, and the register stays as it was.

#include <optional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db_fixture.h"

namespace {

using namespace test;

const tlg::DeviceEventRow start_row { "2024-03-05T07:58:00Z", "Start", "RFID", "00000000AB" };
const tlg::DeviceEventRow new_row { "2024-03-06T07:58:00Z", "Start", "RFID", "00000000EF" };

bool popup_closed(const std::vector<Note> &notes)
{
    for (const auto &n : notes)
        if (std::holds_alternative<StoredNote>(n))
            return true;
    return false;
}

std::string not_done(const char *action, const char *sqlite_message)
{
    return fmt::format("Nie wykonano polecenia: {}. Błąd bazy danych: {}.", action, sqlite_message);
}

class DatabaseErrors : public DbWorkerTest {
protected:
    void SetUp() override
    {
        DbWorkerTest::SetUp();
        write_file(dir.path() / "register.csv",
            "id,firstName,lastName,position,department,temp_tokens\n1,Jan,Kowalski,,,00000000AB\n2,Ewa,Lis,,,\n");
        write_file(dir.path() / "old.txt", "Imie,Nazwisko,Karta\nAnna,Nowak,00000000A1\n");
    }
    // A register with a worker, a recorder, a card, a downloaded and a hand-entered event.
    void seed()
    {
        run(db::AddWorker { "Jan", "Kowalski", "", "" });
        run(db::AddDevice { "AA:BB", 720 });
        run(db::AddCard { "00000000AB", std::string("Jan Kowalski") });
        run(db::SaveDeviceEvents { 720, { start_row }, "AA:BB" });
        run(db::AddEvent { "Stop", "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T16:00:00Z" });
    }
    std::string path(const char *name) { return (dir.path() / name).string(); }
};

// No file may grow while the command runs, as on a full disk; this holds for root too.
TEST_F(DatabaseErrors, AFullDiskIsToldOnceAndLeavesTheRegisterAsItWas)
{
    start();
    seed();
    struct Case {
        const char *action;
        db::DbCommand command;
    } cases[] = {
        { "dodanie zdarzenia", db::AddEvent { "Start", "Jan Kowalski", "00000000AB", "RFID", "2024-03-06T08:00:00Z" } },
        { "poprawienie zdarzenia",
            db::EditEvent { 1, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T08:00:00Z", "Start" } },
        { "import pracowników", db::ImportWorkers { path("register.csv") } },
        { "import pracowników", db::ImportWorkers { path("old.txt") } },
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.action);
        const auto before = dump();
        std::optional<FileSizeLimit> disk_full(std::in_place, 0);
        ASSERT_TRUE(disk_full->set());
        const auto own = run(c.command);
        disk_full.reset();
        const auto told = user_errors(own);
        ASSERT_EQ(told.size(), 1u);
        // SQLite names a write past the limit a full disk or an I/O error, by where it stops.
        EXPECT_TRUE(told[0] == not_done(c.action, "database or disk is full")
            || told[0] == not_done(c.action, "disk I/O error"))
            << told[0];
        EXPECT_EQ(dump(), before);
    }
    // A download that stored nothing is told as any command, and its popup closes.
    const auto before = dump();
    std::optional<FileSizeLimit> disk_full(std::in_place, 0);
    const auto own = run(db::SaveDeviceEvents { 720, { new_row }, "AA:BB" });
    disk_full.reset();
    const auto told = user_errors(own);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0] == not_done("zapisanie pobranych zdarzeń", "database or disk is full")
        || told[0] == not_done("zapisanie pobranych zdarzeń", "disk I/O error"))
        << told[0];
    EXPECT_TRUE(popup_closed(own));
    EXPECT_EQ(dump(), before);
    // With room again the same commands go through, without a word.
    for (auto &c : cases)
        EXPECT_EQ(user_errors(run(c.command)), std::vector<std::string> {}) << c.action;
}

// Root may write a file whatever its mode, so the worker is given the file read-only
// by name; SQLite then refuses every write as it does for a file it cannot write.
TEST_F(DatabaseErrors, EveryCommandOnAReadOnlyFileIsToldOnceAndChangesNothing)
{
    start();
    seed();
    stop();
    worker_path = fmt::format("file:{}?mode=ro", db_path.string());
    sink = std::make_shared<RecordingSink>();
    start();
    struct Case {
        const char *action;
        db::DbCommand command;
    } cases[] = {
        { "dodanie pracownika", db::AddWorker { "Anna", "Nowak", "", "" } },
        { "zmiana danych pracownika", db::EditWorker { "Jan Kowalski", "", "", "Jan Nowak", "", "" } },
        { "usunięcie pracownika", db::DeleteWorker { "Jan Kowalski", "", "" } },
        { "dodanie zdarzenia", db::AddEvent { "Start", "Jan Kowalski", "", "RFID", "2024-03-06T08:00:00Z" } },
        { "poprawienie zdarzenia",
            db::EditEvent { 2, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T16:05:00Z", "Stop" } },
        { "usunięcie zdarzenia", db::DeleteEvent { 1 } },
        { "dodanie karty", db::AddCard { "00000000CD", std::string("Jan Kowalski") } },
        { "przypisanie karty", db::AssignCard { "00000000AB", std::nullopt } },
        { "usunięcie karty", db::DeleteCard { "00000000AB" } },
        { "import pracowników", db::ImportWorkers { path("register.csv") } },
        { "import pracowników", db::ImportWorkers { path("old.txt") } },
        { "dodanie rejestratora", db::AddDevice { "CC:DD", 710 } },
        { "zmiana nazwy rejestratora", db::RenameDevice { "AA:BB", "Hala" } },
        { "usunięcie rejestratora", db::DeleteDevice { "AA:BB" } },
    };
    const auto before = dump();
    for (auto &c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_EQ(user_errors(run(c.command)),
            std::vector<std::string> { not_done(c.action, "attempt to write a readonly database") });
        EXPECT_EQ(dump(), before);
    }
    const auto own = run(db::SaveDeviceEvents { 720, { new_row }, "AA:BB" });
    EXPECT_EQ(user_errors(own),
        std::vector<std::string> { not_done("zapisanie pobranych zdarzeń", "attempt to write a readonly database") });
    EXPECT_TRUE(popup_closed(own));
    EXPECT_EQ(dump(), before);
}

// What a command handles itself stays as it was: a card number already stored is no
// error, an event already stored gets its own message.
TEST_F(DatabaseErrors, RefusalsACommandMakesItselfAreNotDatabaseErrors)
{
    start();
    seed();
    const auto before = dump();
    EXPECT_EQ(user_errors(run(db::AddCard { "00000000AB", std::string("Jan Kowalski") })), std::vector<std::string> {});
    EXPECT_EQ(user_errors(run(db::AddEvent { "Stop", "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T16:00:00Z" })),
        std::vector<std::string> { "Nie zapisano zdarzenia: takie zdarzenie jest już w bazie." });
    // A legacy line whose card is already stored adds its worker without the card.
    write_file(dir.path() / "known.txt", "Imie,Nazwisko,Karta\nOla,Mała,00000000AB\n");
    EXPECT_EQ(user_errors(run(db::ImportWorkers { path("known.txt") })), std::vector<std::string> {});
    EXPECT_NE(dump(), before);
    EXPECT_EQ(state().names.back(), "Ola Mała");
}

} // namespace
