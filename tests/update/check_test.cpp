// Checking the manifest for a newer application: statuses, what is kept,
// and that only a verified HTTPS server is ever asked.

#include <gmock/gmock.h>

#include "update_test_support.h"

namespace test {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// Ends in a space on purpose: the loops below take an expected result ending in a space as a
// prefix and compare others in full.
const std::string check_failed_prefix = "app_check_failed(Nie udalo sie sprawdzic aktualizacji: ";

// The download address and checksum are placeholders, since tests using this manifest never fetch
// the file. Version, notes and size reappear in the status, as in
// "app_available(4.0.2|Nowe|1234)".
nlohmann::json manifest_with_app(const std::string &version)
{
    return { { "app", app_entry(version, "https://127.0.0.1:1/files/app.bin", std::string(64, 'a'), 1234, "Nowe") } };
}

class CheckTest : public UpdateTest { };

TEST_F(CheckTest, OutcomeOfOneCheckFollowsTheManifest)
{
    struct Case {
        std::string name;
        // Called inside the loop after the routes are cleared, so each case sets up the server
        // from nothing.
        std::function<void()> serve;
        std::string result; // exact, or a prefix ending in ": "
    };
    const std::string html = "<html><body>Not Found</body></html>";
    // The program counts as version 4.0.1: that version and 3.9.9 are up to date, while 4.0.2 and
    // the shorter 4.1 are newer.
    const std::vector<Case> cases = {
        { "newer", [&] { serve_manifest(manifest_with_app("4.0.2")); }, "app_available(4.0.2|Nowe|1234)" },
        { "same", [&] { serve_manifest(manifest_with_app("4.0.1")); }, "app_up_to_date" },
        { "older", [&] { serve_manifest(manifest_with_app("3.9.9")); }, "app_up_to_date" },
        { "status is not examined", [&] { serve_manifest(manifest_with_app("4.1"), 404); },
            "app_available(4.1|Nowe|1234)" },
        { "html error page",
            [&] {
                Route r;
                r.status = 404;
                // The body is what makes this check fail. The case above shows that a 404 with a
                // valid manifest is accepted.
                r.body = html;
                server().set_route("/manifest.json", r);
            },
            check_failed_prefix },
        { "no route at all", [] {}, check_failed_prefix },
        { "server error with bad json",
            [&] {
                Route r;
                r.status = 500;
                r.body = "{\"app\":";
                server().set_route("/manifest.json", r);
            },
            check_failed_prefix },
        { "app entry lacks release notes",
            [&] {
                auto m = manifest_with_app("4.0.2");
                // The version alone would be enough to compare, yet an incomplete application
                // entry makes the whole check fail.
                m["app"].erase("release_notes");
                serve_manifest(m);
            },
            check_failed_prefix },
        { "firmware version out of range",
            [&] {
                auto m = manifest_with_app("4.0.2");
                // 256 is one more than an 8-bit version can hold. The application entry is valid,
                // so this shows that one bad firmware entry rejects the entire manifest.
                m["firmware"]["mx71a"] = firmware_entry(256, "https://x/f", std::string(64, 'a'), 1, "n");
                serve_manifest(m);
            },
            check_failed_prefix },
        { "redirect to another https address",
            [&] {
                Route moved;
                moved.body = manifest_with_app("4.0.2").dump();
                server().set_route("/moved/manifest.json", moved);
                Route r;
                // Only the redirect target holds the manifest, so "app_available" proves that the
                // worker followed the redirect.
                r.location = server().url("/moved/manifest.json");
                server().set_route("/manifest.json", r);
            },
            "app_available(4.0.2|Nowe|1234)" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, "no route at all" would still find the manifest of an earlier case.
        server().clear_routes();
        c.serve();
        auto sink = std::make_shared<RecordingSink>();
        sink_ = sink;
        start_worker();
        send(update::CheckAppUpdate {});
        finish();
        const auto trace = sink->trace();
        // Has to stop the test on a wrong count, because the lines below index both entries.
        ASSERT_EQ(trace.size(), 2u) << ::testing::PrintToString(trace);
        EXPECT_EQ(trace[0], "app_checking");
        if (c.result.back() == ' ') {
            EXPECT_THAT(trace[1], StartsWith(c.result));
            // The prefix plus the closing parenthesis is size() + 1 characters long, so anything
            // longer contains at least one character of failure text.
            EXPECT_GT(trace[1].size(), c.result.size() + 1) << "the failure has a text of its own";
        } else {
            EXPECT_EQ(trace[1], c.result);
        }
    }
}

// A manifest is only ever taken from a server whose certificate verifies for
// its host, over HTTPS, redirects included.
TEST_F(CheckTest, UnverifiedOrPlainServersAreNeverUsed)
{
    // The manifest offers a newer version, so a connection accepted by mistake would show up as
    // "app_available" instead of a failure.
    serve_manifest(manifest_with_app("4.0.2"));
    Route to_plain;
    // The first request goes over HTTPS and succeeds; only the address it redirects to is plain.
    to_plain.location = server().plain_url("/manifest.json");
    server().set_route("/to-plain/manifest.json", to_plain);
    struct Case {
        std::string name;
        std::string base_url;
        std::string ca_file;
    };
    const std::vector<Case> cases = {
        { "certificate of another authority", server().base_url(), server().other_ca_file() },
        { "system store does not know the test authority", server().base_url(), "" },
        { "certificate for another host", server().wrong_host_url(""), server().ca_file() },
        { "plain http base", server().plain_url(""), server().ca_file() },
        { "redirect to plain http", server().url("/to-plain"), server().ca_file() },
        { "nothing listening", "https://127.0.0.1:1", server().ca_file() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sink_ = std::make_shared<RecordingSink>();
        config_.base_url = c.base_url;
        config_.ca_file = c.ca_file;
        start_worker();
        send(update::CheckAppUpdate {});
        // After a failed check there is nothing to download, so this command must add no status
        // and the trace stays at two entries.
        send(update::DownloadAppUpdate {});
        finish();
        const auto trace = sink_->trace();
        ASSERT_EQ(trace.size(), 2u) << ::testing::PrintToString(trace);
        EXPECT_THAT(trace[1], StartsWith(check_failed_prefix));
    }
    // Counted after all cases: the plain server answers nothing, so zero requests means the worker
    // refused the address before asking, for the redirect as well.
    EXPECT_EQ(plain_requests(), 0u);
}

TEST_F(CheckTest, OnlyANewerManifestIsKeptForDownload)
{
    serve_manifest(manifest_with_app("4.0.1"));
    start_worker();
    send(update::CheckAppUpdate {});
    // The check found the same version and kept nothing, so the download passes without a status
    // or a request.
    send(update::DownloadAppUpdate {});
    finish();
    EXPECT_THAT(sink_->trace(), ElementsAre("app_checking", "app_up_to_date"));
    EXPECT_EQ(requests_for("/files/app.bin"), 0u);
}

// A firmware check caches whatever manifest it finds; its application entry
// is still not downloaded unless it is newer than ours.
TEST_F(CheckTest, ManifestCachedByFirmwareCheckDownloadsNoOlderApplication)
{
    // The file is really served and its checksum and size match, so only the version comparison
    // can prevent the download.
    const auto bytes = pattern_bytes(100);
    const auto url = serve_file("app.bin", bytes);
    nlohmann::json m = { { "app", app_entry("4.0.1", url, sha256_hex(bytes), bytes.size()) } };
    serve_manifest(m);
    start_worker();
    // The manifest has no firmware part, which counts as up to date, but it is cached all the
    // same.
    send(update::CheckFirmware { 710, 1, 0 });
    send(update::DownloadAppUpdate {});
    finish();
    EXPECT_THAT(sink_->trace(), ElementsAre("fw_checking(1)", "fw_up_to_date"));
    EXPECT_EQ(requests_for("/files/app.bin"), 0u);
    // Not even the temporary file may be created, so the version has to be compared before the
    // download begins.
    EXPECT_FALSE(std::filesystem::exists(config_.temp_dir / "app_update.exe.tmp"));
}

TEST_F(CheckTest, EveryCheckFetchesAndReportsOnItsOwn)
{
    serve_manifest(manifest_with_app("4.0.2"));
    start_worker();
    send(update::CheckAppUpdate {});
    finish();
    // The first worker has already seen 4.0.2. Both checks of the next worker must report 4.0.1,
    // so neither may reuse an earlier answer.
    serve_manifest(manifest_with_app("4.0.1"));
    sink_ = std::make_shared<RecordingSink>();
    start_worker();
    send(update::CheckAppUpdate {});
    send(update::CheckAppUpdate {});
    finish();
    EXPECT_THAT(sink_->trace(), ElementsAre("app_checking", "app_up_to_date", "app_checking", "app_up_to_date"));
    // One fetch by the first worker and two by the second.
    EXPECT_EQ(manifest_fetches(), 3u);
}

TEST_F(CheckTest, StartChecksOnlyWhenAutomaticUpdateIsOn)
{
    serve_manifest(manifest_with_app("4.0.2"));
    start_worker(false);
    finish();
    EXPECT_TRUE(sink_->trace().empty());
    EXPECT_EQ(manifest_fetches(), 0u);

    start_worker(true);
    // The manifest offers no firmware, so this command leaves the trace at the two statuses of the
    // automatic check.
    send(update::DownloadFirmware { 710 });
    finish();
    EXPECT_THAT(sink_->trace(), ElementsAre("app_checking", "app_available(4.0.2|Nowe|1234)"));
    EXPECT_EQ(manifest_fetches(), 1u);
}

TEST_F(CheckTest, SlowServerFailsAfterTheTimeOutWithoutData)
{
    Route r;
    // The body is a valid, newer manifest. A worker that waited out the 8 seconds would report
    // "app_available", so the failure can only come from giving up earlier.
    r.body = manifest_with_app("4.0.2").dump();
    r.stall_after = 0;
    r.stall_seconds = 8;
    server().set_route("/manifest.json", r);
    start_worker();
    send(update::CheckAppUpdate {});
    finish();
    const auto trace = sink_->trace();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_THAT(trace[1], StartsWith(check_failed_prefix));
}

} // namespace
} // namespace test
