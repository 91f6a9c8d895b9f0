// Installing a verified download over the program's executable and ending
// through the injected exit.

#include <array>
#include <cstdio>

#include <sys/stat.h>
#include <sys/wait.h>

#include <gmock/gmock.h>

#include "log_capture.h"
#include "update/executable_replacer.h"
#include "update_test_support.h"

namespace test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Runs `program` and returns its exit status and first output line.
std::pair<int, std::string> run(const std::filesystem::path &program)
{
    // Returns { -1, "" } when the pipe can't be opened, so a failed launch differs from a program
    // that ran and printed nothing.
    std::string out;
    FILE *p = ::popen(program.c_str(), "r");
    if (!p)
        return { -1, "" };
    std::array<char, 64> buf {};
    // At most 63 characters are read, up to and including the first newline. A program that prints
    // nothing leaves `out` empty.
    if (std::fgets(buf.data(), buf.size(), p))
        out = buf.data();
    const int status = ::pclose(p);
    // fgets keeps the newline, so "old\n" has to become "old" before callers can compare it.
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    // pclose gives a wait status, not an exit code, so the code is extracted here. A program ended
    // by a signal has none and yields -1.
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, out };
}

// Picks out the messages about a failed installation, so tests can count them apart from other log
// output.
std::vector<std::string> apply_lines(LogCapture &log)
{
    std::vector<std::string> out;
    for (const auto &line : log.messages())
        if (line.find("Failed to apply update: ") != std::string::npos)
            out.push_back(line);
    return out;
}

// Installs PROBE_OLD as the configured executable and offers PROBE_NEW as version 4.0.2. Running
// the installed file then tells which one is in place, because the probes print "old" and "new".
class ApplyTest : public UpdateTest {
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        // copy_file without options throws if the destination exists, so the set-up relies on a
        // folder with no executable in it yet.
        std::filesystem::copy_file(PROBE_OLD, config_.executable);
        // 0750 differs from the mode a newly created file usually gets, so a replacement that
        // forgot to copy the permissions would show up.
        std::filesystem::permissions(config_.executable, std::filesystem::perms(0750));
        new_program_ = read_file(PROBE_NEW);
        const auto url = serve_file("app.bin", new_program_);
        // Checksum and size come from the same bytes that are served, so the download verifies.
        // The file is served first because the manifest needs its address.
        serve_manifest({ { "app", app_entry("4.0.2", url, sha256_hex(new_program_), new_program_.size()) } });
    }

    // Where a verified download waits to be installed: gone after a successful apply, still there
    // after a failed one.
    std::filesystem::path download() const { return config_.temp_dir / "app_update.exe"; }
    std::vector<std::uint8_t> new_program_;
};

TEST_F(ApplyTest, ReplacesTheExecutableAndEndsThroughTheOrderlyExit)
{
    // Proves the starting point, so that "new" further down can only come from the replacement.
    ASSERT_EQ(run(config_.executable), std::make_pair(0, std::string("old")));
    LogCapture log;
    start_worker();
    // Each command builds on the one before: the check keeps the manifest, the download needs it,
    // and applying needs the downloaded file.
    send(update::CheckAppUpdate {});
    send(update::DownloadAppUpdate {});
    send(update::ApplyAppUpdate {});
    // Nothing runs once the program is ending.
    send(update::CheckAppUpdate {});
    finish();

    // Exactly one element means the exit function was called once, with status 0.
    EXPECT_THAT(exits_, ElementsAre(0));
    // Applying reports no status of its own, so the last one is still that of the download.
    EXPECT_EQ(split_progress(sink_->trace()).statuses.back(), "app_dl_done");
    // The first check accounts for the single fetch. A second fetch would mean the check sent
    // after the apply had run.
    EXPECT_EQ(manifest_fetches(), 1u);
    EXPECT_EQ(read_file(config_.executable), new_program_);
    EXPECT_EQ(run(config_.executable), std::make_pair(0, std::string("new")));
    struct stat st { };
    ASSERT_EQ(::stat(config_.executable.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries and keeps the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0750u) << "the installed program keeps the permissions of the one it replaced";
    EXPECT_FALSE(std::filesystem::exists(download()));
    EXPECT_THAT(apply_lines(log), IsEmpty());
    // Only the program itself is left in its folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(config_.executable.parent_path()), {}), 1);
}

// Without a shell to end the program, the worker ends the process itself.
TEST_F(ApplyTest, WithoutAnOrderlyExitTheProcessEndsWithStatusZero)
{
    config_.exit = nullptr;
    // The block runs in a child process. If the worker doesn't end it, the block reaches _Exit(3)
    // and the expected status 0 is missed. Changes to files outlast the child, so the parent can
    // inspect them afterwards, but changes to fixture members such as exits_ would not be visible
    // here.
    EXPECT_EXIT(
        {
            start_worker();
            send(update::CheckAppUpdate {});
            send(update::DownloadAppUpdate {});
            send(update::ApplyAppUpdate {});
            finish();
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(run(config_.executable), std::make_pair(0, std::string("new")));
    EXPECT_FALSE(std::filesystem::exists(download()));
}

TEST_F(ApplyTest, ReplacesTheFileALinkToTheExecutablePointsAt)
{
    const auto link = dir_ / "tlg_desk-link";
    // The link is made while config_.executable still names the real file; after the next
    // assignment that path is the link itself.
    std::filesystem::create_symlink(config_.executable, link);
    config_.executable = link;
    start_worker();
    send(update::CheckAppUpdate {});
    send(update::DownloadAppUpdate {});
    send(update::ApplyAppUpdate {});
    finish();
    EXPECT_THAT(exits_, ElementsAre(0));
    // Renaming the new file over the configured path would turn the link into a regular file. It
    // must survive while running through it reaches the new program.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(run(link).second, "new");
}

TEST_F(ApplyTest, NothingToApplyDoesNothing)
{
    // `statuses` holds bare names; the details in parentheses are cut off before comparing.
    struct Case {
        std::string name;
        std::vector<update::UpdateCommand> commands;
        std::vector<std::string> statuses;
    };
    const std::vector<Case> cases = {
        { "no download", { update::ApplyAppUpdate {} }, {} },
        { "offered but not downloaded", { update::CheckAppUpdate {}, update::ApplyAppUpdate {} },
            { "app_checking", "app_available" } },
        { "dismissed download",
            { update::CheckAppUpdate {}, update::DownloadAppUpdate {}, update::DismissAppUpdate {},
                update::ApplyAppUpdate {} },
            { "app_checking", "app_available", "app_dl_started", "app_dl_done", "app_hidden" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // A fresh sink for each case keeps the statuses of earlier cases out of the comparison.
        sink_ = std::make_shared<RecordingSink>();
        start_worker();
        for (const auto &cmd : c.commands)
            send(cmd);
        finish();
        auto statuses = split_progress(sink_->trace()).statuses;
        // "app_available(4.0.2|...)" becomes "app_available". Without a parenthesis find returns
        // npos and substr keeps the whole text.
        for (auto &s : statuses)
            s = s.substr(0, s.find('('));
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_TRUE(exits_.empty());
        EXPECT_THAT(apply_lines(log), IsEmpty());
        EXPECT_EQ(run(config_.executable).second, "old");
    }
}

// A failed installation is only logged; the download stays ready for the next try.
TEST_F(ApplyTest, FailureIsLoggedAndTheDownloadKept)
{
    LogCapture log;
    const auto real = config_.executable;
    // The folder "gone" is never created, so there is no program to replace and installing fails.
    config_.executable = dir_ / "gone" / "tlg_desk";
    start_worker();
    send(update::CheckAppUpdate {});
    send(update::DownloadAppUpdate {});
    send(update::ApplyAppUpdate {});
    // The second attempt must fail in the same way, which shows that the worker goes on after the
    // first failure.
    send(update::ApplyAppUpdate {});
    finish();
    const auto lines = apply_lines(log);
    ASSERT_EQ(lines.size(), 2u);
    for (const auto &line : lines) {
        EXPECT_THAT(line, HasSubstr("[ERROR]"));
        EXPECT_THAT(line, HasSubstr("Failed to apply update: "));
        EXPECT_THAT(line, HasSubstr("gone"));
    }
    EXPECT_EQ(log.lines().size(), 2u) << "the worker logs nothing else";
    EXPECT_TRUE(exits_.empty());
    EXPECT_EQ(split_progress(sink_->trace()).statuses.back(), "app_dl_done");
    EXPECT_EQ(read_file(download()), new_program_);
    EXPECT_EQ(run(real).second, "old");
}

TEST_F(ApplyTest, FirstVerifiedDownloadIsAppliedAfterASecondOneFailed)
{
    // Once the first download is in place the server starts sending something else.
    sink_->on_status = [&](const std::string &status) {
        // The new content has the same length as the old and the manifest is unchanged, so the
        // second download can fail only on its checksum, not on its size.
        if (status == "app_dl_done")
            serve_file("app.bin", pattern_bytes(new_program_.size()));
    };
    start_worker();
    send(update::CheckAppUpdate {});
    send(update::DownloadAppUpdate {});
    send(update::DownloadAppUpdate {});
    send(update::ApplyAppUpdate {});
    finish();
    EXPECT_THAT(split_progress(sink_->trace()).statuses,
        ElementsAre("app_checking", ::testing::StartsWith("app_available("), "app_dl_started", "app_dl_done",
            "app_dl_started",
            "app_dl_failed(Pobieranie nie powiodlo sie: Weryfikacja sumy kontrolnej nie powiodla sie)"));
    EXPECT_THAT(exits_, ElementsAre(0));
    // The failed second download must not have overwritten or discarded the first one.
    EXPECT_EQ(read_file(config_.executable), new_program_);
}

// Replacement refuses sources that are not the worker's own regular file and
// leaves no half-written file beside the target.
TEST(ReplacerTest, RefusesUnsuitableSourcesAndTargets)
{
    // The process id keeps test programs running at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("tlg-replacer-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "install");
    const auto target = dir / "install" / "prog";
    write_file(target, { 'o', 'l', 'd' });
    write_file(dir / "new", { 'n', 'e', 'w' });
    std::filesystem::create_symlink(dir / "new", dir / "new-link");
    std::filesystem::create_directories(dir / "a-directory");
    struct Case {
        std::string name;
        std::filesystem::path target, source;
    };
    // "new-link" leads to a perfectly good file, so being a link is the only reason to refuse it.
    // The last two cases use a good source and vary the target instead.
    const std::vector<Case> cases = {
        { "source is a link", target, dir / "new-link" },
        { "source missing", target, dir / "missing" },
        { "source is a directory", target, dir / "a-directory" },
        { "target missing", dir / "install" / "nothing", dir / "new" },
        { "target is a directory", dir / "a-directory", dir / "new" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = update::make_file_replacer(c.target)->replace_with(c.source);
        ASSERT_FALSE(r);
        EXPECT_FALSE(r.error().empty());
        // This looks at the installed program even when the case names another target, so a
        // refusal must leave it untouched there too.
        EXPECT_EQ(read_file(target), std::vector<std::uint8_t>({ 'o', 'l', 'd' }));
        // One entry means just "prog": neither a temporary file nor the missing target "nothing"
        // has been created.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "install"), {}), 1);
    }
    // The same target accepts a regular file, so the refusals above come from the unsuitable paths
    // and not from the set-up.
    ASSERT_TRUE(update::make_file_replacer(target)->replace_with(dir / "new"));
    EXPECT_EQ(read_file(target), std::vector<std::uint8_t>({ 'n', 'e', 'w' }));
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace test
