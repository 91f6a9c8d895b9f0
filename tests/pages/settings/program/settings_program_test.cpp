// The settings page in the whole program: what the user sets there is found
// again after a restart; the worker list and the database go out and come
// back through the panel's buttons; an application update is found,
// downloaded and applied against the loopback update server.

#include <QApplication>
#include <QFile>
#include <QQuickItem>
#include <QRegularExpression>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <SQLiteCpp/Database.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app_update_data.h"
#include "main/settings_file.h"
#include "program_driver.h"
#include "settings_data.h"
#include "test_files.h"
#include "ui_globals.h"
#include "update_server_fixture.h"

namespace settings_test {
namespace {

// These two names hide the read and write that unistd.h declares globally, so a bare call in this
// namespace goes to the test helpers and not to the system calls.
constexpr auto read = &test::read_file;
constexpr auto write = &test::write_file;

// The digest is written as lower-case hex, two digits to a byte, so SHA-256's 32 bytes become 64
// characters. offer() puts this text into the manifest as the checksum of the served file.
std::string sha256_hex(const std::string &bytes)
{
    // EVP_MAX_MD_SIZE has room for the longest digest the library makes; EVP_Digest sets n to the
    // length in use, and the loop must stop there because the rest of the array is never filled.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < n; ++i)
        hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

// Each test works in a folder of its own, which is the program's working folder too, so a second
// Program started on dir_ finds what the first one left there.
class SettingsProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test processes running at the same time apart, and the test name
        // keeps the tests of one process apart. The folder is emptied first, as a run that was
        // broken off never reached TearDown and the system may hand out its process id again.
        dir_ = std::filesystem::temp_directory_path() / fmt::format("tlg-settings-{}-{}", ::getpid(), info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // A settings.json as an earlier run would have left it, without the update check at start.
    void settings_without_update_check()
    {
        // A failed ASSERT leaves only this helper, not the test that called it: the test is marked
        // as failed but goes on.
        ASSERT_TRUE(shell::save_settings(db::Settings { false, "", "", "", "", true, true, 15 },
            QString::fromStdString((dir_ / "settings.json").string())));
    }

    std::filesystem::path dir_;
};

// The item is looked up afresh on each call, so a wait that polls figure() sees the present text
// and keeps no pointer to an item the page may have replaced. item() itself waits until the item
// is visible.
QString figure(Desk &d, const char *name)
{
    return Desk::text_of(d.item(QString::fromLatin1(name)));
}

TEST_F(SettingsProgram, WhatTheUserSetIsThereAfterARestart)
{
    settings_without_update_check();
    {
        // The inner block ends the first Program before the file is read and before a second one
        // starts in the same folder.
        Program program(dir_);
        const int status = program.run([](Desk &d) {
            d.open_settings(1);
            // Entry 1 of these combo boxes is "Nie", as the second run reads back, and is stored
            // as false.
            d.choose(QStringLiteral("count_break_combo"), 1);
            d.type_into(QStringLiteral("break_time_field"), QStringLiteral("-20"));
            d.choose(QStringLiteral("count_remote_combo"), 1);
            d.click(QStringLiteral("settings_tab_2"));
            // The quotation marks must be escaped in the JSON and the Polish letters must come
            // through as UTF-8, so this one name tests typing, writing and reading back together.
            d.type_into(QStringLiteral("company_name_field"), QStringLiteral("Zakład Ślusarski \"Żuraw\""));
            d.type_into(QStringLiteral("company_addr_field"), QStringLiteral("ul. Łąkowa 3, 90-001 Łódź"));
            d.type_into(QStringLiteral("company_tin_field"), QStringLiteral("PL 725-000-00-00"));
            d.click(QStringLiteral("settings_tab_0"));
            d.choose(QStringLiteral("auto_update_combo"), 1);
        });
        EXPECT_EQ(status, 0);
    }
    // Written whole, the break signed.
    EXPECT_EQ(read(dir_ / "settings.json"),
        "{\"auto_update\":false,\"company_name\":\"Zakład Ślusarski \\\"Żuraw\\\"\",\"company_addr\":\"ul. Łąkowa 3, "
        "90-001 Łódź\",\"company_tin\":\"PL 725-000-00-00\",\"company_logo\":\"\",\"count_break\":false,"
        "\"count_remote\":false,\"break_time\":-20}");

    // Nothing is seeded for the second run: what it shows can come only from the file that the
    // first run wrote.
    Program again(dir_);
    QString shown_break, shown_remote, shown_minutes, shown_name, shown_addr, shown_tin, shown_auto;
    // The script only collects the texts; they are compared after the program has ended, so a
    // mismatch does not cut the script short.
    const int status = again.run([&](Desk &d) {
        d.open_settings(1);
        shown_break = d.item(QStringLiteral("count_break_combo"))->property("currentText").toString();
        shown_remote = d.item(QStringLiteral("count_remote_combo"))->property("currentText").toString();
        shown_minutes = Desk::text_of(d.item(QStringLiteral("break_time_field")));
        d.click(QStringLiteral("settings_tab_2"));
        shown_name = Desk::text_of(d.item(QStringLiteral("company_name_field")));
        shown_addr = Desk::text_of(d.item(QStringLiteral("company_addr_field")));
        shown_tin = Desk::text_of(d.item(QStringLiteral("company_tin_field")));
        d.click(QStringLiteral("settings_tab_0"));
        shown_auto = d.item(QStringLiteral("auto_update_combo"))->property("currentText").toString();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shown_break, "Nie");
    EXPECT_EQ(shown_remote, "Nie");
    EXPECT_EQ(shown_minutes, "-20");
    EXPECT_EQ(shown_name, "Zakład Ślusarski \"Żuraw\"");
    EXPECT_EQ(shown_addr, "ul. Łąkowa 3, 90-001 Łódź");
    EXPECT_EQ(shown_tin, "PL 725-000-00-00");
    EXPECT_EQ(shown_auto, "Nie");
}

TEST_F(SettingsProgram, ABreakThatIsNoNumberIsStoredAsZeroAndReadBack)
{
    // The seeded break is 15, so a stored 0 shows that "15 min" neither left the old value in
    // place nor was read by its leading digits.
    settings_without_update_check();
    {
        Program program(dir_);
        program.run([](Desk &d) {
            d.open_settings(1);
            d.type_into(QStringLiteral("break_time_field"), QStringLiteral("15 min"));
        });
    }
    // The closing brace is part of the search: break_time is the last member, and so the whole
    // value must be 0, not merely begin with it.
    EXPECT_NE(read(dir_ / "settings.json").find("\"break_time\":0}"), std::string::npos)
        << read(dir_ / "settings.json");
    Program again(dir_);
    QString shown;
    again.run([&](Desk &d) {
        d.open_settings(1);
        shown = Desk::text_of(d.item(QStringLiteral("break_time_field")));
    });
    EXPECT_EQ(shown, "0");
}

// The worker count is the thread through this test: 0 at first, 2 after the import, 3 after the
// bigger one, 2 after the restore, still 2 after the cancelled dialog, and 3 with the legacy
// worker.
TEST_F(SettingsProgram, WorkersAndTheDatabaseGoOutAndComeBackThroughThePanel)
{
    settings_without_update_check();
    const auto csv = dir_ / "kadry.csv";
    // Anna's row stops after the department with no sixth field at all, and still counts as a
    // worker: two workers, one token.
    write(csv,
        "id,firstName,lastName,position,department,temp_tokens\n"
        "1,Jan,Kowalski,Kierowca,Transport,00000000A1\n"
        "2,Anna,Nowak,Księgowa,Biuro\n");
    const auto bigger = dir_ / "kadry-nowe.csv";
    // Ids 1 and 2 come again here beside the new id 3, whose token field is present but empty. The
    // expected count is 3 and not 5, so known ids must not be added a second time.
    write(bigger,
        "id,firstName,lastName,position,department,temp_tokens\n"
        "1,Jan,Kowalski,Kierowca,Transport,00000000A1\n"
        "2,Anna,Nowak,Księgowa,Biuro\n"
        "3,Piotr,Zieliński,Magazynier,Magazyn,\n");
    const auto legacy = dir_ / "pracownicy.txt";
    // The legacy list has another header, no ids and just three columns, and goes in through its
    // own button.
    write(legacy, "Imie,Nazwisko,Karta\nEwa,Lis,00000000B7\n");
    const auto exported = dir_ / "eksport.csv";
    const auto copy = dir_ / "kopia.db";

    Program program(dir_);
    const auto q = [](const std::filesystem::path &p) { return std::optional<QString>(QString::fromStdString(p)); };
    // One answer for each dialog, in the order of the clicks below; a click added or moved there
    // needs its answer added or moved here. The copy stands twice, first as the target of the
    // export and then as the source of the restore, and nullopt is the cancelled dialog.
    program.files->answers = { q(csv), q(exported), q(copy), q(bigger), q(copy), std::nullopt, q(legacy) };
    QString after_import, tokens_after_import, after_bigger, after_restore, after_cancel, after_legacy;
    const int status = program.run([&](Desk &d) {
        d.open_settings(0);
        EXPECT_EQ(figure(d, "worker_count_text"), "Ilość pracowników: 0");
        EXPECT_EQ(figure(d, "last_event_text"), "Ostatnie zdarzenie: —");

        d.click(QStringLiteral("import_workers_button"));
        // Polled, because a read straight after the click could still find the old 0.
        d.wait("the imported register", [&] { return figure(d, "worker_count_text") == "Ilość pracowników: 2"; });
        after_import = figure(d, "worker_count_text");
        tokens_after_import = figure(d, "token_count_text");

        d.click(QStringLiteral("export_workers_button"));
        // This waits only for the file to appear. Its content is read after the program has ended.
        d.wait("the exported file", [&] { return std::filesystem::exists(exported); });

        d.click(QStringLiteral("export_database_button"));
        d.wait("the database copy", [&] { return std::filesystem::exists(copy); });

        d.click(QStringLiteral("import_workers_button"));
        d.wait("the bigger register", [&] { return figure(d, "worker_count_text") == "Ilość pracowników: 3"; });
        after_bigger = figure(d, "worker_count_text");

        // the copy made before brings the two workers back
        d.click(QStringLiteral("restore_database_button"));
        // The count has to fall from 3 to 2, so the text shown before the restore cannot satisfy
        // this wait.
        d.wait("the restored copy", [&] { return figure(d, "worker_count_text") == "Ilość pracowników: 2"; });
        after_restore = figure(d, "worker_count_text");

        // a cancelled dialog changes nothing
        d.click(QStringLiteral("import_workers_button"));
        // There is no change to wait for when nothing should happen, so pending events get up to
        // 300 ms in which a wrong import could show itself.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
        after_cancel = figure(d, "worker_count_text");

        d.click(QStringLiteral("import_legacy_workers_button"));
        // The two restored workers and Ewa Lis make 3.
        d.wait("the legacy worker", [&] { return figure(d, "worker_count_text") == "Ilość pracowników: 3"; });
        after_legacy = figure(d, "worker_count_text");
    });
    EXPECT_EQ(status, 0);
    // The cancelled dialog is in the list too, as it was asked for like the others. The legacy
    // import proposes no file name, so its entry ends after "open ".
    EXPECT_EQ(program.files->asked,
        (std::vector<std::string> { "open employees.csv", "save employees.csv", "save TLG.db", "open employees.csv",
            "open TLG.db", "open employees.csv", "open " }));
    EXPECT_EQ(after_import, "Ilość pracowników: 2");
    EXPECT_EQ(tokens_after_import, "Ilość tokenów: 1");
    EXPECT_EQ(after_bigger, "Ilość pracowników: 3");
    EXPECT_EQ(after_restore, "Ilość pracowników: 2");
    EXPECT_EQ(after_cancel, "Ilość pracowników: 2");
    EXPECT_EQ(after_legacy, "Ilość pracowników: 3");

    const std::string out = read(exported);
    // Searching backwards from position 0 can match only at the very start, so this says that the
    // file begins with the header.
    EXPECT_EQ(out.rfind("id,firstName,lastName,position,department,temp_tokens\n", 0), 0u) << out;
    // The rows are searched without their ids, and Anna's without what follows the department, so
    // neither is pinned here.
    EXPECT_NE(out.find("Jan,Kowalski,Kierowca,Transport,00000000A1"), std::string::npos) << out;
    EXPECT_NE(out.find("Anna,Nowak,Księgowa,Biuro"), std::string::npos) << out;
    // The copy is anonymised, and what came back from it is what it holds.
    EXPECT_EQ(read(copy).find("Kowalski"), std::string::npos);
    SQLite::Database db((dir_ / "tlg.db").string(), SQLite::OPEN_READONLY);
    // Lis came in after the restore and keeps the name. Kowalski was in the register before it, so
    // a count of 0 shows that the restore replaced the rows and did not add to them.
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM workers WHERE last_name = 'Lis'").getInt(), 1);
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM workers WHERE last_name = 'Kowalski'").getInt(), 0);
}

// One server is shared by all tests of this suite, while the routes, the folder and the executable
// are set up anew for each.
class UpdateProgram : public SettingsProgram {
protected:
    static void SetUpTestSuite()
    {
        server_dir_ = std::filesystem::temp_directory_path() / fmt::format("tlg-settings-update-{}", ::getpid());
        std::filesystem::remove_all(server_dir_);
        auto started = test::UpdateServer::start(server_dir_);
        // If the server does not start, server_ stays null and the check in SetUp() stops each
        // test before it uses the pointer.
        ASSERT_TRUE(started) << started.error();
        server_ = std::move(*started);
    }
    static void TearDownTestSuite()
    {
        // The server goes before the folder it was started on.
        server_.reset();
        std::filesystem::remove_all(server_dir_);
    }
    void SetUp() override
    {
        // The base must come first: it empties dir_, and would take the folders and files made
        // below with it.
        SettingsProgram::SetUp();
        ASSERT_TRUE(server_);
        // Without this a test would still be offered the files and the manifest of the test before
        // it.
        server_->clear_routes();
        std::filesystem::create_directories(dir_ / "tmp");
        std::filesystem::create_directories(dir_ / "install");
        // A plain text takes the place of the program's binary, so a test can tell from the
        // content alone whether an update was applied.
        write(executable(), "the running program");
        ::chmod(executable().c_str(), 0755);
        // With the check at start, as the user left it.
        ASSERT_TRUE(shell::save_settings(db::Settings { true, "Firma", "", "", "", true, true, 15 },
            QString::fromStdString((dir_ / "settings.json").string())));
    }
    std::filesystem::path executable() const { return dir_ / "install" / "tlg_desk"; }

    // Offers version 4.1.0 with these bytes.
    void offer(const std::string &bytes, test::Route file_route = {}, const std::string &checksum = {})
    {
        write(dir_ / "served.bin", bytes);
        // The route is the caller's own copy, so its drip settings stay and only the body is
        // filled in here.
        file_route.body_file = dir_ / "served.bin";
        server_->set_route("/files/app", file_route);
        // With no checksum given the manifest carries the true one of the bytes; a given one
        // replaces it, which is how a test brings about a failed verification.
        const nlohmann::json manifest { { "app",
                                            { { "version", "4.1.0" }, { "download_url", server_->url("/files/app") },
                                                { "checksum_sha256", checksum.empty() ? sha256_hex(bytes) : checksum },
                                                { "file_size_bytes", bytes.size() },
                                                { "release_notes", "Poprawki" } } },
            { "firmware", nlohmann::json::object() } };
        test::Route m;
        m.body = manifest.dump();
        server_->set_route("/manifest.json", m);
    }

    // The offer pops up over the window at start; the user answers "Pozniej"
    // and goes to the settings page.
    static void later_then_settings(Desk &d)
    {
        d.click(QStringLiteral("update_dismiss_button"));
        // The popup lies over the window, so the navigation is clicked only after it has gone.
        d.wait("the update popup to close", [&] { return d.find(QStringLiteral("update_dialog")) == nullptr; });
        d.open_settings(0);
    }

    Program program()
    {
        Program p(dir_);
        p.options.update.base_url = server_->base_url();
        p.options.update.ca_file = server_->ca_file();
        p.options.update.temp_dir = dir_ / "tmp";
        // The update replaces the file named here, which keeps it inside the test's folder and
        // away from the test binary itself.
        p.options.update.executable = executable();
        p.options.update.timeout = std::chrono::milliseconds(5000);
        return p;
    }

    static inline std::unique_ptr<test::UpdateServer> server_;
    static inline std::filesystem::path server_dir_;
};

TEST_F(UpdateProgram, FoundAtStartDownloadedAndApplied)
{
    // The pattern runs 3, 10, 17 and so on, wrapping at 256. As 7 is odd it passes through all
    // byte values, zero included, so a copy that ends at a zero byte or treats the data as text
    // would differ.
    std::string bytes(300 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    test::Route slow;
    // 300 KiB in pieces of 32 KiB makes ten pieces, which keeps the download going long enough for
    // its progress row to be seen.
    slow.drip_bytes = 32 * 1024;
    slow.drip_interval = 0.05;
    offer(bytes, slow);
    Program p = program();
    QString notice, progress_seen;
    bool download_gone = false;
    const int status = p.run(
        [&](Desk &d) {
            later_then_settings(d);
            notice = Desk::text_of(d.item(QStringLiteral("new_version_text")));
            d.click(QStringLiteral("download_button"));
            // Either outcome ends the wait, so a failed download is reported at once with its own
            // text and not as a wait that ran out.
            d.wait("the download to start", [&] {
                return d.find(QStringLiteral("download_progress_row")) || d.find(QStringLiteral("status_line"));
            });
            if (QQuickItem *failed = d.find(QStringLiteral("status_line")))
                throw Stop("the download failed: " + Desk::text_of(failed).toStdString());
            // find() and not item(), which would wait for a button that is expected to be gone.
            download_gone = d.find(QStringLiteral("download_button")) == nullptr;
            progress_seen = Desk::text_of(d.item(QStringLiteral("download_progress_text")));
            // item() waits for the button to appear, and this covers the rest of the download.
            d.click(d.item(QStringLiteral("restart_button")));
        },
        true);
    EXPECT_EQ(status, 0) << "the applied update ends the program in order";
    EXPECT_EQ(notice, "(dostępna nowa wersja 4.1.0)");
    EXPECT_TRUE(download_gone) << "the download button goes while downloading";
    // The moment of reading is not fixed, so any whole percentage will do.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Pobieranie: \\d+%$")).match(progress_seen).hasMatch())
        << progress_seen.toStdString();
    // Compared inside EXPECT_TRUE so that a mismatch does not print 300 KiB of binary data.
    EXPECT_TRUE(read(executable()) == bytes) << "the executable holds the new version";
    struct stat st { };
    ASSERT_EQ(::stat(executable().c_str(), &st), 0);
    // The new file must be as executable as the one that SetUp() put there.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // The one request is the check at start; neither opening the settings page nor downloading
    // asks for the manifest again.
    EXPECT_EQ(server_->count("/manifest.json"), 1u);
}

TEST_F(UpdateProgram, ADismissedDownloadCannotBeApplied)
{
    std::string bytes(256 * 1024, 'x');
    test::Route slow;
    slow.drip_bytes = 16 * 1024;
    slow.drip_interval = 0.05;
    offer(bytes, slow);
    Program p = program();
    // Starts as true, so the test also fails if the script stops before it has looked.
    bool restart_after_dismiss = true;
    QString status_line;
    const int status = p.run([&](Desk &d) {
        later_then_settings(d);
        d.item(QStringLiteral("new_version_text"));
        d.click(QStringLiteral("download_button"));
        d.click(QStringLiteral("dismiss_button"));
        // the dismissal is handled once the running download has ended; then
        // the offer stands again and nothing is left to apply
        d.wait("the download offered again", [&] {
            return d.find(QStringLiteral("download_button")) != nullptr
                && !UiGlobals::instance().app_update_data()->downloading();
        });
        // A late result of the dismissed download gets up to 200 ms more in which it could bring
        // up the restart button.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
        restart_after_dismiss = d.find(QStringLiteral("restart_button")) != nullptr;
        if (QQuickItem *s = d.find(QStringLiteral("status_line")))
            status_line = Desk::text_of(s);
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(restart_after_dismiss);
    // Also holds when there is no status line at all, as the string then stays empty.
    EXPECT_EQ(status_line, "");
    EXPECT_EQ(read(executable()), "the running program");
}

TEST_F(UpdateProgram, AFailedDownloadSaysWhyAndOffersItAgain)
{
    // The checksum has the right length of 64 digits but does not belong to these bytes, so the
    // download itself succeeds and only the verification fails.
    offer(std::string(4096, 'y'), {}, std::string(64, '0'));
    Program p = program();
    QString status_line;
    bool offered_again = false;
    const int status = p.run([&](Desk &d) {
        later_then_settings(d);
        d.item(QStringLiteral("new_version_text"));
        d.click(QStringLiteral("download_button"));
        // item() waits for the line, so the text is read once the failure is shown.
        status_line = Desk::text_of(d.item(QStringLiteral("status_line")));
        offered_again = d.item(QStringLiteral("download_button")) != nullptr;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(status_line, "Pobieranie nie powiodlo sie: Weryfikacja sumy kontrolnej nie powiodla sie");
    EXPECT_TRUE(offered_again);
    EXPECT_EQ(read(executable()), "the running program");
}

} // namespace
} // namespace settings_test
