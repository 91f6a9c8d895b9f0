// A written report that cannot be opened is told to the user with its path;
// one that opens is not; the files of one batch are told of once. Stand-ins
// for xdg-open on the path play the machine.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "main/report_opener.h"
#include "shell_fixture.h"
#include "test_files.h"

namespace {

class ReportOpenerTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        bin = std::filesystem::path(dir.path().toStdString()) / "bin";
        std::filesystem::create_directory(bin);
        ::setenv("PATH", bin.c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("PATH", old_path_.c_str(), 1);
        gate->close();
        ShellTest::TearDown();
    }
    // A stand-in opener that notes it ran, then ends with `status`.
    void stand_in(int status)
    {
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$1\" > " << ran() << ".tmp && /bin/mv " << ran()
                                        << ".tmp " << ran() << "\nexit " << status << "\n";
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    }
    std::string ran() const { return (bin.parent_path() / "ran").string(); }
    // A stand-in that notes each path it got in ran() and fails for those
    // with "zle" in their name; one with "wolny" in it ends a second later.
    void choosy_stand_in()
    {
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\ncase \"$1\" in *wolny*) /bin/sleep 1;; esac\necho \"$1\" >> "
                                        << ran() << "\ncase \"$1\" in *zle*) exit 3;; esac\nexit 0\n";
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    }
    std::size_t ran_count() const
    {
        const std::string text = test::read_file(ran());
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    // Runs the UI thread's queue until `done` holds or the time is up.
    static bool spin_until(const std::function<bool()> &done, int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    std::shared_ptr<shell::UiGate> gate = std::make_shared<shell::UiGate>();
    std::filesystem::path bin;

private:
    std::string old_path_;
};

TEST_F(ReportOpenerTest, TellsTheUserWhenTheReportCannotBeOpened)
{
    struct Case {
        const char *name;
        int status; // the stand-in's exit status; -1: no opener on the path
    };
    const Case cases[] = {
        { "no viewer for the type", 3 },
        { "another failure", 4 },
        { "no opener at all", -1 },
    };
    const std::string path = dir.filePath("raport Jan Kowalski.pdf").toStdString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        std::filesystem::remove(bin / "xdg-open");
        std::filesystem::remove(ran());
        if (c.status >= 0)
            stand_in(c.status);
        const auto open = shell::with_report_opener({}, gate, services.ui, services.notice).opener;
        ASSERT_TRUE(open);
        open(path);
        ASSERT_TRUE(spin_until([&] { return !notices.empty(); }));
        EXPECT_EQ(notices,
            (std::vector<QString> { QStringLiteral("Raport zapisano w pliku %1, ale nie udało się go otworzyć.")
                                        .arg(QString::fromStdString(path)) }));
        if (c.status >= 0) {
            EXPECT_EQ(test::read_file(ran()), path + "\n") << "the opener got the path";
        }
    }
}

TEST_F(ReportOpenerTest, SaysNothingWhenTheOpenerHandsTheReportOn)
{
    stand_in(0);
    const std::string path = dir.filePath("raport.csv").toStdString();
    shell::report_opener(gate, services.ui, services.notice)(path);
    ASSERT_TRUE(spin_until([&] { return std::filesystem::exists(ran()); }));
    // A failure would be told right after the opener's end; there is none.
    spin_until([] { return false; }, 500);
    EXPECT_EQ(test::read_file(ran()), path + "\n");
    EXPECT_TRUE(notices.empty()) << notices.front().toStdString();
}

TEST_F(ReportOpenerTest, NothingIsToldOnceTheWindowIsGone)
{
    const std::string path = dir.filePath("raport.xlsx").toStdString();
    shell::report_opener(gate, services.ui, services.notice)(path); // no opener: told at once, posted
    alive.reset();
    spin_until([] { return false; }, 200);
    EXPECT_TRUE(notices.empty());
}

TEST_F(ReportOpenerTest, TheFilesOfOneBatchAreToldOfOnce)
{
    struct Case {
        const char *name;
        bool opener_on_path;
        std::vector<std::string> files;
        std::vector<std::string> told; // with the folder and the failed file's path in place of {folder}, {path}
    };
    const auto many = [](int n) {
        return "Raporty zapisano w folderze {folder}, ale nie udało się otworzyć " + std::to_string(n) + " z nich.";
    };
    const std::string one = "Raport zapisano w pliku {path}, ale nie udało się go otworzyć.";
    const Case cases[] = {
        { "every file fails", true, { "a_zle.xlsx", "b_zle.xlsx", "c_zle.xlsx" }, { many(3) } },
        { "some fail", true, { "a_zle.xlsx", "b.xlsx", "c_zle.xlsx", "d.xlsx" }, { many(2) } },
        { "a slow failure is waited for", true, { "a_zle.xlsx", "b_wolny_zle.xlsx" }, { many(2) } },
        { "one file fails", true, { "a_zle.xlsx", "b.xlsx" }, { one } },
        { "a batch of one", true, { "a_zle.xlsx" }, { one } },
        { "none fails", true, { "a.xlsx", "b.xlsx" }, {} },
        { "no opener at all", false, { "a.xlsx", "b.xlsx" }, { many(2) } },
    };
    const QString folder = dir.filePath("raporty");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        std::filesystem::remove(bin / "xdg-open");
        std::filesystem::remove(ran());
        if (c.opener_on_path)
            choosy_stand_in();
        std::string failed_first;
        {
            const auto open = shell::with_report_opener({}, gate, services.ui, services.notice).batch_opener();
            for (const auto &file : c.files) {
                const std::string path = (folder + "/" + QString::fromStdString(file)).toStdString();
                if (failed_first.empty() && (file.find("zle") != std::string::npos || !c.opener_on_path))
                    failed_first = path;
                open(path);
            }
        } // the batch is closed, as at the end of its command
        if (c.opener_on_path) {
            ASSERT_TRUE(spin_until([&] { return ran_count() == c.files.size(); })) << "every file went to the opener";
        }
        // Anything told is told right after the last opener ended; wait a little past it.
        spin_until([&] { return !notices.empty(); }, c.told.empty() ? 500 : 10000);
        spin_until([] { return false; }, 200);
        std::vector<std::string> expected, got;
        for (const auto &t : c.told)
            expected.push_back(QString::fromStdString(t)
                                   .replace("{folder}", folder)
                                   .replace("{path}", QString::fromStdString(failed_first))
                                   .toStdString());
        for (const auto &n : notices)
            got.push_back(n.toStdString());
        EXPECT_EQ(got, expected);
    }
}

TEST_F(ReportOpenerTest, NothingIsToldWhileTheBatchIsOpen)
{
    choosy_stand_in();
    auto open = shell::with_report_opener({}, gate, services.ui, services.notice).batch_opener();
    open(dir.filePath("a_zle.pdf").toStdString());
    open(dir.filePath("b_zle.pdf").toStdString());
    ASSERT_TRUE(spin_until([&] { return ran_count() == 2; }));
    spin_until([] { return false; }, 300);
    EXPECT_TRUE(notices.empty()) << "more files of the batch may follow";
    open = nullptr;
    ASSERT_TRUE(spin_until([&] { return !notices.empty(); }));
    EXPECT_EQ(notices,
        std::vector<QString> {
            QStringLiteral("Raporty zapisano w folderze %1, ale nie udało się otworzyć 2 z nich.").arg(dir.path()) });
}

} // namespace
