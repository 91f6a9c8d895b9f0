// Another program takes tlg.db between any two statements of a command that
// changes more than one row: the command is carried out whole or not at all, and
// the user is told "not carried out" exactly when nothing changed.

#include <algorithm>
#include <functional>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "db_fixture.h"
#include "lock_injector.h"

namespace {

using namespace test;

const tlg::DeviceEventRow start_row { "2024-03-05T07:58:00Z", "Start", "RFID", "00000000AB" };
const tlg::DeviceEventRow stop_row { "2024-03-05T16:02:10Z", "Stop", "RFID", "00000000AB" };

struct Outcome {
    std::string rows;
    std::vector<std::string> told;
    bool struck = false;
};

class LockBetweenStatements : public DbWorkerTest {
protected:
    using Arrange = std::function<void(LockBetweenStatements &)>;

    void SetUp() override
    {
        DbWorkerTest::SetUp();
        busy_timeout = std::chrono::milliseconds(50);
    }

    // A fresh register, arranged, then `command` with the other program striking
    // before statement `strike` of it (none: a plain run, whose statements are kept).
    Outcome attempt(const Arrange &arrange, const db::DbCommand &command, std::optional<std::size_t> strike,
        std::string *before = nullptr, std::vector<TracedStatement> *trace = nullptr)
    {
        stop();
        std::filesystem::remove(db_path);
        sink = std::make_shared<RecordingSink>();
        LockInjector injector(db_path.string());
        start();
        EXPECT_TRUE(injector.watching());
        arrange(*this);
        if (before)
            *before = dump();
        const auto from = sink->size();
        injector.arm(strike);
        EXPECT_TRUE(tx.send(command).has_value());
        EXPECT_TRUE(tx.send(db::LoadWorkerTokens { "__probe__" }).has_value());
        // While the other program holds the file the worker waits; it is let go once the
        // worker has said something about it.
        for (int i = 0; i < 400; ++i) {
            sink->wait_for(sink->size() + 1, std::chrono::milliseconds(25));
            const auto notes = sink->notes();
            bool answered = false, spoke = false;
            for (std::size_t n = from; n < notes.size(); ++n) {
                answered |= std::holds_alternative<TokensNote>(notes[n]);
                spoke |= std::holds_alternative<UserErrorNote>(notes[n]);
            }
            if (answered || (spoke && injector.holds_lock()))
                break;
        }
        Outcome out;
        out.struck = injector.holds_lock();
        if (trace)
            *trace = injector.statements();
        injector.release();
        run(db::Refresh {});
        const auto notes = sink->notes();
        for (std::size_t n = from; n < notes.size(); ++n)
            if (auto e = std::get_if<UserErrorNote>(&notes[n]))
                out.told.push_back(e->text);
        out.rows = dump();
        stop();
        return out;
    }

    // Strikes before every statement of the command up to the first one after its last
    // write, so between every two of them and right after the commit.
    void check(const char *what, const Arrange &arrange, const db::DbCommand &command, const char *action)
    {
        SCOPED_TRACE(what);
        std::string before;
        std::vector<TracedStatement> trace;
        const auto plain = attempt(arrange, command, std::nullopt, &before, &trace);
        ASSERT_TRUE(plain.told.empty()) << plain.told.front();
        ASSERT_NE(plain.rows, before) << "the command changes nothing";
        std::size_t last_write = 0;
        for (std::size_t i = 0; i < trace.size(); ++i)
            if (trace[i].writes)
                last_write = i;
        const auto not_done = fmt::format(
            "Nie wykonano polecenia: {}. Baza danych jest zablokowana przez inny program. Spróbuj ponownie za chwilę.",
            action);
        bool struck_before = false, struck_after = false;
        for (std::size_t k = 0; k <= last_write + 1 && k < trace.size(); ++k) {
            SCOPED_TRACE(fmt::format("lock taken before statement {}: {}", k, trace[k].sql));
            const auto out = attempt(arrange, command, k);
            const bool said_not_done = std::find(out.told.begin(), out.told.end(), not_done) != out.told.end();
            if (!out.struck) {
                EXPECT_EQ(out.rows, plain.rows);
                EXPECT_TRUE(out.told.empty());
            } else if (out.rows == before) {
                struck_before = true;
                EXPECT_TRUE(said_not_done) << fmt::format("{}", fmt::join(out.told, " | "));
            } else if (out.rows == plain.rows) {
                struck_after = true;
                EXPECT_FALSE(said_not_done);
            } else {
                ADD_FAILURE() << "the command was left half done";
            }
        }
        // The lock met the command at its start and after its commit at least.
        EXPECT_TRUE(struck_before);
        EXPECT_TRUE(struck_after);
    }

    static void recorder_only(LockBetweenStatements &t) { t.run(db::AddDevice { "AA:BB", 720 }); }
    static void register_with_download(LockBetweenStatements &t)
    {
        t.run(db::AddWorker { "Jan", "Kowalski", "", "" });
        t.run(db::AddDevice { "AA:BB", 720 });
        t.run(db::AddCard { "00000000AB", std::string("Jan Kowalski") });
        t.run(db::SaveDeviceEvents { 720, { start_row, stop_row }, "AA:BB" });
    }
    static void with_correction(LockBetweenStatements &t)
    {
        register_with_download(t);
        // Rows: 1 the recorder's start (now "DELETED"), 2 the recorder's stop, 3 the correction.
        t.run(db::EditEvent { 1, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T08:00:00Z", "Start" });
    }
    static void with_twin(LockBetweenStatements &t)
    {
        with_correction(t);
        // Row 4: the corrected reading stored again by a download of an older version.
        t.raw().exec(
            "INSERT INTO events (card_id, device_id, occurred_at, event_type, event_marker, event_source) "
            "SELECT card_id, device_id, occurred_at, event_type, event_marker, 'USB' FROM events WHERE id = 1");
    }
};

TEST_F(LockBetweenStatements, EventCommands)
{
    check("deleting a correction", with_correction, db::DeleteEvent { 3 }, "usunięcie zdarzenia");
    check("restoring a corrected event", with_correction, db::DeleteEvent { 1 }, "usunięcie zdarzenia");
    check("correcting a recorder event", register_with_download,
        db::EditEvent { 2, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T16:00:00Z", "Stop" },
        "poprawienie zdarzenia");
    check("correcting a correction", with_correction,
        db::EditEvent { 3, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T08:05:00Z", "Start" },
        "poprawienie zdarzenia");
    check("correcting the recorder row of a twin pair", with_twin,
        db::EditEvent { 4, "Jan Kowalski", "00000000AB", "RFID", "2024-03-05T08:05:00Z", "Start" },
        "poprawienie zdarzenia");
    check("restoring the deleted row of a twin pair", with_twin, db::DeleteEvent { 1 }, "usunięcie zdarzenia");
    check("deleting the correction of a twin pair", with_twin, db::DeleteEvent { 3 }, "usunięcie zdarzenia");
    check("storing a download", register_with_download,
        db::SaveDeviceEvents { 720,
            { { "2024-03-06T07:00:00Z", "Start", "RFID", "00000000AB" },
                { "2024-03-06T15:00:00Z", "Stop", "RFID", "00000000CD" } },
            "AA:BB" },
        "zapisanie pobranych zdarzeń");
}

TEST_F(LockBetweenStatements, RegisterCommands)
{
    write_file(dir.path() / "register.csv",
        "id,firstName,lastName,position,department,temp_tokens\n"
        "1,Jan,Kowalski,,,00000000AB\n5,Ewa,Lis,,,00000000EF\n");
    write_file(dir.path() / "old.txt", "Imie,Nazwisko,Karta\nAnna,Nowak,00000000A1\nOla,Mała,00000000AB\n");
    check("importing the register", register_with_download,
        db::ImportWorkers { (dir.path() / "register.csv").string() }, "import pracowników");
    check("importing a legacy worker file", register_with_download,
        db::ImportWorkers { (dir.path() / "old.txt").string() }, "import pracowników");
    check("deleting a worker with a card and events", register_with_download,
        db::DeleteWorker { "Jan Kowalski", "", "" }, "usunięcie pracownika");
    check("deleting a card with events", register_with_download, db::DeleteCard { "00000000AB" }, "usunięcie karty");
    check("deleting a recorder with events", register_with_download, db::DeleteDevice { "AA:BB" },
        "usunięcie rejestratora");
}

// A download stopped by the lock after its first chunk keeps that chunk, and says so.
TEST_F(LockBetweenStatements, ADownloadStoppedAfterAChunkSaysWhatWasStored)
{
    std::vector<tlg::DeviceEventRow> rows;
    for (int i = 0; i < 2500; ++i)
        rows.push_back({ fmt::format("2024-03-01T{:02}:{:02}:{:02}Z", i / 3600, i / 60 % 60, i % 60), "Start", "RFID",
            "00000000AB" });
    const db::SaveDeviceEvents download { 720, rows, "AA:BB" };
    const Arrange arrange = recorder_only;
    std::vector<TracedStatement> trace;
    attempt(arrange, download, std::nullopt, nullptr, &trace);
    // The second chunk begins with the second BEGIN.
    std::size_t second_begin = 0;
    for (std::size_t i = 0, begins = 0; i < trace.size(); ++i)
        if (trace[i].sql.rfind("BEGIN", 0) == 0 && ++begins == 2)
            second_begin = i;
    ASSERT_NE(second_begin, 0u);
    const auto out = attempt(arrange, download, second_begin);
    ASSERT_TRUE(out.struck);
    ASSERT_FALSE(out.told.empty());
    EXPECT_EQ(out.told.front(),
        "Zapisano 2000 z 2500 pobranych zdarzeń. Pozostałych nie zapisano, bo baza danych jest zablokowana przez "
        "inny program; pobierz zdarzenia ponownie za chwilę, a brakujące zostaną dopisane.");
    for (const auto &text : out.told)
        EXPECT_EQ(text.find("Nie wykonano"), std::string::npos) << text;
    // The same download again stores the rest, each record once.
    stop();
    start();
    run(download);
    EXPECT_EQ(state().events.size(), 2500u);
}

} // namespace
