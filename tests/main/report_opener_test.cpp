// A written report that cannot be opened is told to the user with its path;
// one that opens is not. Stand-ins for xdg-open on the path play the machine.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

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

} // namespace
