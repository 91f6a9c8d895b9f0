// Downloading a newer application: progress, verification, the files left
// behind after each outcome, and the transport rules.

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "update_test_support.h"

namespace test {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// Runs the update worker against a test server and compares its statuses and the files it leaves
// in the temporary folder. A test publishes a manifest with offer(), usually next to a served
// file, then check_and_download() starts a worker, sends the commands, finishes it and returns the
// trace, which split_progress() parts into statuses and progress values. Runs within one test
// share config_.temp_dir, so a file left by one is seen by the next; some tests depend on that and
// others remove the files first.
const std::string failed_prefix = "app_dl_failed(Pobieranie nie powiodlo sie: ";
// This is the whole status with its closing bracket and is compared for equality, while
// failed_prefix stops before the reason and is matched with StartsWith.
const std::string checksum_failed
    = "app_dl_failed(Pobieranie nie powiodlo sie: Weryfikacja sumy kontrolnej nie powiodla sie)";

// std::toupper() is undefined for negative values other than EOF, so each char goes through
// unsigned char first.
std::string upper(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class AppDownloadTest : public UpdateTest {
protected:
    // A download is written under this name first. After a success only download() is left; after
    // a failure this file may remain, but no new download() appears.
    std::filesystem::path temp_file() const { return config_.temp_dir / "app_update.exe.tmp"; }
    std::filesystem::path download() const { return config_.temp_dir / "app_update.exe"; }

    // Checksum and size are declared independently of the bytes the server sends, which lets a
    // case announce something untrue about either.
    void offer(const std::string &url, const std::string &checksum, std::uint64_t size)
    {
        serve_manifest({ { "app", app_entry("4.0.2", url, checksum, size) } });
    }

    // Checks, downloads and returns the statuses of the download alone.
    std::vector<std::string> check_and_download(int downloads = 1)
    {
        // A new sink for each call keeps the trace to this run when a test downloads several
        // times.
        sink_ = std::make_shared<RecordingSink>();
        start_worker();
        send(update::CheckAppUpdate {});
        for (int i = 0; i < downloads; ++i)
            send(update::DownloadAppUpdate {});
        finish();
        auto trace = sink_->trace();
        EXPECT_GE(trace.size(), 2u);
        EXPECT_THAT(trace[1], StartsWith("app_available(4.0.2|"));
        // Drops the two statuses of the check, app_checking and app_available(...), so that
        // callers find app_dl_started first.
        trace.erase(trace.begin(), trace.begin() + std::min<std::size_t>(2, trace.size()));
        return trace;
    }
};

TEST_F(AppDownloadTest, VerifiedFileReplacesTheTemporaryOne)
{
    struct Case {
        std::string name;
        std::size_t body;
        std::uint64_t declared;
        bool upper_case_checksum;
        Route route;
        int last_progress; // 0: no progress at all
    };
    Route chunked;
    chunked.chunked = true;
    Route small_pieces;
    small_pieces.drip_bytes = 1000;
    const std::vector<Case> cases = {
        { "exact size", 100000, 100000, false, {}, 100 },
        { "checksum in upper case", 100000, 100000, true, {}, 100 },
        { "empty file of size 0", 0, 0, false, {}, 0 },
        { "shorter than announced", 50000, 100000, false, {}, 50 },
        { "chunked body", 30000, 30000, false, chunked, 100 },
        { "small pieces", 5000, 5000, false, small_pieces, 100 },
    };
    // Progress is counted against the declared size: 50000 bytes of a declared 100000 end at 50.
    // That run still succeeds, because the checksum decides and a shorter body alone is no
    // failure.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = pattern_bytes(c.body, static_cast<unsigned>(c.body + 7));
        const auto sum = sha256_hex(bytes);
        offer(serve_file("app.bin", bytes, c.route), c.upper_case_checksum ? upper(sum) : sum, c.declared);
        const auto split = split_progress(check_and_download());
        EXPECT_THAT(split.statuses, ElementsAre("app_dl_started", "app_dl_done"));
        if (c.last_progress == 0)
            EXPECT_TRUE(split.progress.empty());
        else
            expect_progress_rising_to(split.progress, c.last_progress);
        // The number of reports stays bounded however many pieces the body arrives in.
        EXPECT_LE(split.progress.size(), 100u);
        EXPECT_EQ(read_file(download()), bytes);
        EXPECT_FALSE(std::filesystem::exists(temp_file()));
        // Owner only and not executable until it is installed.
        struct stat st { };
        ASSERT_EQ(::stat(download().c_str(), &st), 0);
        // st_mode also holds the file type, so the mask leaves just the permission bits.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

// A slow transfer is fine as long as data keeps coming; only a silence longer
// than the limit ends it.
TEST_F(AppDownloadTest, LimitAppliesToSilenceNotToTheWholeTransfer)
{
    const auto bytes = pattern_bytes(6000);
    Route slow;
    // 6000 bytes make 20 pieces of 300, and the 0.3 s between two of them is far below the limit,
    // although their sum exceeds it.
    slow.drip_bytes = 300;
    slow.drip_interval = 0.3; // about 6 s in all, twice the limit
    offer(serve_file("app.bin", bytes, slow), sha256_hex(bytes), bytes.size());
    auto split = split_progress(check_and_download());
    EXPECT_THAT(split.statuses, ElementsAre("app_dl_started", "app_dl_done"));
    expect_progress_rising_to(split.progress, 100);

    Route stall;
    // Half of the 6000 bytes arrive and then nothing for 8 s, which is why the last progress is 50
    // and the partial file holds 3000 bytes.
    stall.stall_after = 3000;
    stall.stall_seconds = 8;
    offer(serve_file("app.bin", bytes, stall), sha256_hex(bytes), bytes.size());
    // The first transfer left a verified file that a failed one does not remove, so without this
    // the check that download() is absent would fail.
    std::filesystem::remove(download());
    split = split_progress(check_and_download());
    ASSERT_EQ(split.statuses.size(), 2u);
    EXPECT_THAT(split.statuses[1], StartsWith(failed_prefix));
    EXPECT_EQ(split.progress.back(), 50);
    EXPECT_FALSE(std::filesystem::exists(download()));
    EXPECT_EQ(std::filesystem::file_size(temp_file()), 3000u) << "the partial file stays under its temporary name";
}

TEST_F(AppDownloadTest, FailuresReportAndLeaveOnlyUnverifiedTemporaryFiles)
{
    const auto bytes = pattern_bytes(100000);
    const auto sum = sha256_hex(bytes);
    struct Case {
        std::string name;
        std::function<void()> serve;
        std::string failure; // exact, or a prefix ending in ": "
        bool temp_left;
    };
    // The connection closes after 30000 of 100000 bytes, when part of the file is already written,
    // so the temporary file is expected to stay.
    Route dropped;
    dropped.close_after = 30000;
    Route error_page;
    error_page.status = 404;
    error_page.body = "<html>404</html>";
    Route longer_announced; // announces more than the manifest declared
    Route longer_chunked; // says nothing and sends more than declared
    longer_chunked.chunked = true;
    // One byte over the declared 100000 is enough to fail. If the length is announced, the
    // download ends with no temporary file; a chunked body shows its excess only while it arrives,
    // so there the temporary file is left.
    const auto longer = pattern_bytes(100001);
    Route to_plain;
    to_plain.location = server().plain_url("/files/app.bin");
    // temp_left is true just for the two transfers that break off midway. A body received in full
    // but with the wrong checksum has its temporary file removed.
    const std::vector<Case> cases = {
        { "checksum with a leading blank", [&] { offer(serve_file("app.bin", bytes), " " + sum, bytes.size()); },
            checksum_failed, false },
        { "checksum with a prefix", [&] { offer(serve_file("app.bin", bytes), "sha256:" + sum, bytes.size()); },
            checksum_failed, false },
        { "error page instead of the file",
            [&] {
                // The 404 is not reported as such: its short body is taken as the file and fails
                // the checksum.
                server().set_route("/files/app.bin", error_page);
                offer(server().url("/files/app.bin"), sum, bytes.size());
            },
            checksum_failed, false },
        { "connection dropped", [&] { offer(serve_file("app.bin", bytes, dropped), sum, bytes.size()); }, failed_prefix,
            true },
        { "announced longer than declared",
            [&] { offer(serve_file("app.bin", longer, longer_announced), sha256_hex(longer), bytes.size()); },
            failed_prefix, false },
        { "sent longer than declared",
            [&] { offer(serve_file("app.bin", longer, longer_chunked), sha256_hex(longer), bytes.size()); },
            failed_prefix, true },
        { "plain http address",
            [&] {
                // The file itself is served, so the failure comes from the plain address and not
                // from a missing route.
                serve_file("app.bin", bytes);
                offer(server().plain_url("/files/app.bin"), sum, bytes.size());
            },
            failed_prefix, false },
        { "redirect to plain http",
            [&] {
                // The offered address is https; only the place it redirects to is plain http.
                server().set_route("/files/moved", to_plain);
                offer(server().url("/files/moved"), sum, bytes.size());
            },
            failed_prefix, false },
        { "certificate for another host",
            [&] {
                serve_file("app.bin", bytes);
                offer(server().wrong_host_url("/files/app.bin"), sum, bytes.size());
            },
            failed_prefix, false },
        { "nothing listening", [&] { offer("https://127.0.0.1:1/app.bin", sum, bytes.size()); }, failed_prefix, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no routes and no temporary file, so temp_left speaks of this run
        // alone. The cases set their routes inside serve() for this reason: routes set while the
        // table was built would be gone here.
        server().clear_routes();
        std::filesystem::remove(temp_file());
        c.serve();
        const auto split = split_progress(check_and_download());
        ASSERT_EQ(split.statuses.size(), 2u) << ::testing::PrintToString(split.statuses);
        EXPECT_EQ(split.statuses[0], "app_dl_started");
        // failed_prefix ends in a blank and checksum_failed in a bracket, so the last character
        // tells a prefix from a full text.
        if (c.failure.back() == ' ') {
            EXPECT_THAT(split.statuses[1], StartsWith(c.failure));
            // The closing bracket accounts for one character beyond the prefix; anything more
            // means that a reason was given.
            EXPECT_GT(split.statuses[1].size(), c.failure.size() + 1);
        } else {
            EXPECT_EQ(split.statuses[1], c.failure);
        }
        EXPECT_EQ(std::filesystem::exists(temp_file()), c.temp_left);
        EXPECT_FALSE(std::filesystem::exists(download())) << "nothing unverified is ever taken as the download";
        for (int p : split.progress)
            EXPECT_LE(p, 100);
    }
    // For the plain http cases failing is not enough: no request may have gone out over http at
    // all.
    EXPECT_EQ(plain_requests(), 0u);
}

// The file is taken from the answer the redirects lead to, never from a redirect itself.
TEST_F(AppDownloadTest, RedirectOverHttpsIsFollowed)
{
    const auto bytes = pattern_bytes(20000);
    const auto target = serve_file("app.bin", bytes);
    Route hop;
    hop.location = server().url("/files/hop2");
    hop.status = 301;
    // The chain is hop1, hop2, app.bin, and only the last one carries the bytes.
    server().set_route("/files/hop1", hop);
    Route hop2;
    hop2.location = target;
    server().set_route("/files/hop2", hop2);
    offer(server().url("/files/hop1"), sha256_hex(bytes), bytes.size());
    const auto split = split_progress(check_and_download());
    EXPECT_THAT(split.statuses, ElementsAre("app_dl_started", "app_dl_done"));
    expect_progress_rising_to(split.progress, 100);
    EXPECT_EQ(read_file(download()), bytes);
    // The body cannot arrive unless all three addresses are asked, so a sum of 3 means one request
    // for each and no repeats.
    EXPECT_EQ(requests_for("/files/hop1") + requests_for("/files/hop2") + requests_for("/files/app.bin"), 3u);
}

TEST_F(AppDownloadTest, EarlierVerifiedDownloadSurvivesAFailedOne)
{
    const auto first = pattern_bytes(20000, 1);
    offer(serve_file("app.bin", first), sha256_hex(first), first.size());
    check_and_download();
    ASSERT_EQ(read_file(download()), first);

    const auto second = pattern_bytes(20000, 2);
    // The second file is offered with the first one's checksum. Both have the same length, so only
    // the checksum can tell them apart.
    offer(serve_file("app.bin", second), sha256_hex(first), second.size());
    EXPECT_EQ(split_progress(check_and_download()).statuses.back(), checksum_failed);
    EXPECT_EQ(read_file(download()), first);

    offer(serve_file("app.bin", second), sha256_hex(second), second.size());
    EXPECT_EQ(split_progress(check_and_download()).statuses.back(), "app_dl_done");
    EXPECT_EQ(read_file(download()), second);
}

// A file or link planted under the temporary name is neither written through
// nor kept.
TEST_F(AppDownloadTest, PlantedTemporaryFileIsReplacedNotFollowed)
{
    const auto bytes = pattern_bytes(10000);
    const auto victim = dir_ / "victim";
    write_file(victim, { 'k', 'e', 'e', 'p' });
    for (bool as_link : { true, false }) {
        SCOPED_TRACE(as_link ? "symbolic link" : "stale file");
        // remove() deletes a link itself and not the file it points to, so the victim survives
        // this clean-up.
        std::filesystem::remove(temp_file());
        std::filesystem::remove(download());
        // The stale file has 50000 bytes against 10000 new ones, so old content left behind the
        // new would show up when the file is compared.
        if (as_link)
            std::filesystem::create_symlink(victim, temp_file());
        else
            write_file(temp_file(), pattern_bytes(50000, 9));
        offer(serve_file("app.bin", bytes), sha256_hex(bytes), bytes.size());
        EXPECT_EQ(split_progress(check_and_download()).statuses.back(), "app_dl_done");
        EXPECT_EQ(read_file(download()), bytes);
        // Had the planted link been kept and renamed, download() would now be a link to the
        // victim.
        EXPECT_FALSE(std::filesystem::is_symlink(download()));
        EXPECT_EQ(read_file(victim), std::vector<std::uint8_t>({ 'k', 'e', 'e', 'p' }));
    }
}

TEST_F(AppDownloadTest, TemporaryFileThatCannotBeCreatedFailsBeforeAnyProgress)
{
    const auto bytes = pattern_bytes(1000);
    offer(serve_file("app.bin", bytes), sha256_hex(bytes), bytes.size());
    // Changed before check_and_download() starts the worker: the manifest is still served as
    // usual, and only creating the temporary file fails.
    config_.temp_dir = dir_ / "missing";
    const auto trace = check_and_download();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0], "app_dl_started");
    EXPECT_THAT(trace[1], StartsWith(failed_prefix));
    EXPECT_FALSE(std::filesystem::exists(config_.temp_dir));
}

// Commands wait for a running download: a dismissal sent meanwhile forgets
// the file only afterwards, and nothing is applied then.
TEST_F(AppDownloadTest, DismissDuringDownloadTakesEffectAfterIt)
{
    const auto bytes = pattern_bytes(4000);
    Route slow;
    slow.drip_bytes = 1000;
    slow.drip_interval = 0.2;
    offer(serve_file("app.bin", bytes, slow), sha256_hex(bytes), bytes.size());
    start_worker();
    // All four commands are sent without waiting for a status. The body takes 4 pieces at 0.2 s
    // intervals, so the dismissal is sent while the download is still to finish, and app_hidden
    // after app_dl_done shows that it waited its turn.
    send(update::CheckAppUpdate {});
    send(update::DownloadAppUpdate {});
    send(update::DismissAppUpdate {});
    send(update::ApplyAppUpdate {});
    finish();
    const auto split = split_progress(sink_->trace());
    EXPECT_THAT(split.statuses,
        ElementsAre("app_checking", StartsWith("app_available("), "app_dl_started", "app_dl_done", "app_hidden"));
    expect_progress_rising_to(split.progress, 100);
    EXPECT_TRUE(exits_.empty());
    EXPECT_EQ(read_file(download()), bytes) << "the dismissed file stays where it was";
}

TEST_F(AppDownloadTest, DownloadWithoutOfferDoesNothing)
{
    start_worker();
    // No check came before, so there is no offer to download: the command leaves no status,
    // fetches no manifest and creates no file. The dismissal reports app_hidden even so.
    send(update::DownloadAppUpdate {});
    send(update::DismissAppUpdate {});
    finish();
    EXPECT_THAT(sink_->trace(), ElementsAre("app_hidden"));
    EXPECT_EQ(manifest_fetches(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(config_.temp_dir));
}

} // namespace
} // namespace test
