// Firmware: the check against the manifest, the verified download and the
// hand-off to the recorder worker for the recorder the check was for.

#include <gmock/gmock.h>

#include "update_test_support.h"

namespace test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The trailing space marks a prefix, as opposed to a complete expected status.
const std::string fw_failed_prefix = "fw_dl_failed(Pobieranie firmware nie powiodlo sie: ";
// For manifest entries whose file is never requested; the tests using it look only at versions and
// statuses.
const std::string unused_url = "https://127.0.0.1:1/fw.bin";

// Plays the part of the recorder worker by holding the receiving end of its queue, and offers
// firmware through the manifest.
class FirmwareTest : public UpdateTest {
protected:
    // Empties the queue: the images are moved out and other commands are dropped. A second call
    // therefore sees only what arrived since the first, so keep the result if it is needed more
    // than once.
    std::vector<usb::OtaUpdate> handed_over()
    {
        std::vector<usb::OtaUpdate> out;
        while (auto cmd = usb_rx_.try_recv())
            if (auto *ota = std::get_if<usb::OtaUpdate>(&*cmd))
                out.push_back(std::move(*ota));
        return out;
    }

    // Serves a manifest whose mx71a entry offers `image` as version 5.
    void offer_firmware(const std::vector<std::uint8_t> &image, Route route = {}, std::string checksum = "")
    {
        // `route` lets a test disturb the transfer, while the manifest goes on describing the
        // intact image.
        const auto url = serve_file("fw.bin", image, route);
        // The application entry is the installed version 4.0.1, so it is never offered and only
        // the firmware matters. Without a given checksum the real one of `image` is used.
        serve_manifest({ { "app", app_entry("4.0.1", unused_url, std::string(64, 'a'), 1) },
            { "firmware",
                { { "mx71a",
                    firmware_entry(
                        5, url, checksum.empty() ? sha256_hex(image) : checksum, image.size(), "Szybciej") } } } });
    }
};

TEST_F(FirmwareTest, CheckComparesTheModelsEntryWithTheRecorder)
{
    const auto entry
        = [](int version) { return firmware_entry(version, unused_url, std::string(64, 'b'), 70000, "Nowy"); };
    using J = nlohmann::json;
    struct Case {
        std::string name;
        // An absent value leaves the key out, while a JSON null writes "firmware": null. These are
        // different manifests, though both are expected to count as up to date.
        std::optional<nlohmann::json> firmware; // none: no "firmware" key at all
        std::int32_t model;
        std::uint8_t installed;
        std::string result;
    };
    // Model 710 looks up "mx71a" and 720 looks up "mx72a"; 730 is unknown even though the manifest
    // has an "mx73a" entry. Firmware is offered only if its version is strictly higher: 5 against
    // 4 is, 5 against 5 is not. An empty firmware object differs from a missing one: it means no
    // firmware for the model.
    const std::vector<Case> cases = {
        { "newer for the recorder", J({ { "mx71a", entry(5) } }), 710, 4, "fw_available(Nowy|70000|5)" },
        { "same version", J({ { "mx71a", entry(5) } }), 710, 5, "fw_up_to_date" },
        { "older than the recorder", J({ { "mx71a", entry(5) } }), 710, 6, "fw_up_to_date" },
        { "unread version is 0", J({ { "mx71a", entry(1) } }), 710, 0, "fw_available(Nowy|70000|1)" },
        { "entry 0 against unread 0", J({ { "mx71a", entry(0) } }), 710, 0, "fw_up_to_date" },
        { "second model", J({ { "mx72a", entry(9) } }), 720, 8, "fw_available(Nowy|70000|9)" },
        { "only the other model", J({ { "mx72a", entry(9) } }), 710, 1, "fw_no_firmware_for_model" },
        { "model entry null", J({ { "mx71a", nullptr } }), 710, 1, "fw_no_firmware_for_model" },
        { "empty firmware object", nlohmann::json::object(), 720, 1, "fw_no_firmware_for_model" },
        { "unknown model code", J({ { "mx71a", entry(5) }, { "mx73a", entry(5) } }), 730, 1,
            "fw_no_firmware_for_model" },
        { "no firmware key", std::nullopt, 710, 1, "fw_up_to_date" },
        { "firmware null", nlohmann::json(nullptr), 710, 1, "fw_up_to_date" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json m = { { "app", app_entry("4.0.1", unused_url, std::string(64, 'a'), 1) } };
        // Assigned only when present, because merely naming the key in an assignment would create
        // it.
        if (c.firmware)
            m["firmware"] = *c.firmware;
        serve_manifest(m);
        sink_ = std::make_shared<RecordingSink>();
        start_worker();
        send(update::CheckFirmware { c.model, c.installed, 3 });
        finish();
        // to_string promotes the 8-bit version to int, so 4 gives "fw_checking(4)" and not a
        // control character.
        EXPECT_THAT(sink_->trace(), ElementsAre("fw_checking(" + std::to_string(c.installed) + ")", c.result));
    }
}

TEST_F(FirmwareTest, ManifestIsFetchedOnceAndReplacedOnlyByANewerApplication)
{
    offer_firmware(pattern_bytes(10));
    start_worker();
    send(update::CheckFirmware { 710, 4, 0 });
    send(update::CheckFirmware { 710, 4, 0 });
    finish();
    // The second check was answered from the manifest the first one had fetched.
    EXPECT_EQ(manifest_fetches(), 1u);

    // An application check that finds nothing new keeps the firmware manifest;
    // one that finds a newer version replaces it.
    const auto newer = [](int fw) {
        return nlohmann::json { { "app", app_entry("4.0.2", unused_url, std::string(64, 'a'), 1) },
            { "firmware", { { "mx71a", firmware_entry(fw, unused_url, std::string(64, 'a'), 1, "n") } } } };
    };
    sink_ = std::make_shared<RecordingSink>();
    // Swaps the served manifest as statuses arrive. After version 5 is cached the server offers 7,
    // but the check for a recorder at 6 still says up to date, so it used the cache. The
    // application check then fetches and keeps 7. The server moves on to 9, yet the last check
    // offers 7, so it did not fetch again.
    sink_->on_status = [&](const std::string &status) {
        if (status == "fw_available(Szybciej|10|5)")
            serve_manifest(newer(7));
        else if (status == "app_available(4.0.2|Poprawki|1)")
            serve_manifest(newer(9));
    };
    start_worker();
    send(update::CheckFirmware { 710, 4, 0 });
    send(update::CheckFirmware { 710, 6, 0 });
    send(update::CheckAppUpdate {});
    send(update::CheckFirmware { 710, 6, 0 });
    finish();
    EXPECT_THAT(sink_->trace(),
        ElementsAre("fw_checking(4)", "fw_available(Szybciej|10|5)", "fw_checking(6)", "fw_up_to_date", "app_checking",
            "app_available(4.0.2|Poprawki|1)", "fw_checking(6)", "fw_available(n|1|7)"));
}

TEST_F(FirmwareTest, CheckWithoutManifestShowsOnlyTheFixedText)
{
    Route broken;
    broken.status = 500;
    // Not JSON, so no manifest can be read from it. Unlike the application check, the firmware
    // check adds no detail to its status.
    broken.body = "oops";
    server().set_route("/manifest.json", broken);
    start_worker();
    send(update::CheckFirmware { 710, 2, 0 });
    // Nothing was cached by the failed check, so this command adds no status.
    send(update::DownloadFirmware { 710 });
    finish();
    EXPECT_THAT(sink_->trace(), ElementsAre("fw_checking(2)", "fw_manifest_failed"));
}

TEST_F(FirmwareTest, VerifiedImageGoesToTheRecorderTheCheckWasFor)
{
    struct Case {
        std::string name;
        std::size_t size;
        std::vector<update::CheckFirmware> checks;
        std::uint64_t connection;
    };
    const std::vector<Case> cases = {
        { "recorder's own check", 70000, { { 710, 4, 42 } }, 42 },
        { "a check from the window keeps the recorder's link", 70000, { { 710, 4, 42 }, { 710, 4, 0 } }, 42 },
        { "the latest recorder of the model", 100, { { 710, 4, 42 }, { 720, 1, 7 }, { 710, 4, 43 } }, 43 },
        { "only checks from the window", 100, { { 710, 4, 0 } }, 0 },
        { "empty image", 0, { { 710, 4, 5 } }, 5 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = pattern_bytes(c.size, 3);
        offer_firmware(image);
        sink_ = std::make_shared<RecordingSink>();
        bool handed_before_done = false;
        // Looks into the queue at the moment "done" is reported. Finding one image there shows
        // that the hand-over comes first; the look also takes the image out.
        sink_->on_status = [&](const std::string &status) {
            if (status == "fw_dl_done")
                handed_before_done = handed_over().size() == 1;
        };
        // Each case gets its own queue, put in place before the worker starts, so that nothing
        // carries over from the case before.
        auto [tx, rx] = tlg::channel<usb::UsbCommand>();
        usb_tx_ = tx;
        usb_rx_ = std::move(rx);
        start_worker();
        for (const auto &check : c.checks)
            send(check);
        send(update::DownloadFirmware { 710 });
        finish();
        auto split = split_progress(sink_->trace());
        // Each check adds two statuses, its start and its result, so three checks account for the
        // first six entries. What remains belongs to the download.
        split.statuses.erase(split.statuses.begin(), split.statuses.begin() + 2 * c.checks.size());
        EXPECT_THAT(split.statuses, ElementsAre("fw_dl_started", "fw_dl_done"));
        EXPECT_TRUE(handed_before_done);
        // With no bytes to receive there is no progress to report, but the empty image is still
        // verified and handed over.
        if (c.size == 0)
            EXPECT_THAT(split.progress, IsEmpty());
        else
            expect_progress_rising_to(split.progress, 100);
        // The image went out before "done", which is why nothing is left in the queue now.
        EXPECT_THAT(handed_over(), IsEmpty());
    }
}

TEST_F(FirmwareTest, HandedOverImageIsExactlyTheVerifiedBytes)
{
    const auto image = pattern_bytes(70000, 4);
    offer_firmware(image);
    start_worker();
    send(update::CheckFirmware { 710, 4, 42 });
    send(update::DownloadFirmware { 710 });
    finish();
    // Kept in a variable because reading the queue empties it.
    const auto sent = handed_over();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].image, image);
    EXPECT_EQ(sent[0].model_number, 710);
    // The number given with the check, 42, comes back with the image, although the download
    // command names only the model.
    EXPECT_EQ(sent[0].connection_id, 42u);
}

TEST_F(FirmwareTest, FailedDownloadHandsNothingOver)
{
    const auto image = pattern_bytes(30000, 5);
    // One byte more than the 30000 the manifest declares.
    const auto longer = pattern_bytes(30001, 5);
    struct Case {
        std::string name;
        std::function<void()> serve;
        std::string failure; // exact, or a prefix ending in ": "
    };
    Route dropped;
    // The connection ends after 10000 of the 30000 bytes.
    dropped.close_after = 10000;
    Route chunked;
    // A chunked reply carries no Content-Length, so the excess byte can't be seen from the headers
    // and has to be noticed while receiving.
    chunked.chunked = true;
    const std::vector<Case> cases = {
        { "checksum differs", [&] { offer_firmware(image, {}, sha256_hex(longer)); },
            fw_failed_prefix + "Weryfikacja sumy kontrolnej firmware nie powiodla sie)" },
        { "connection dropped", [&] { offer_firmware(image, dropped); }, fw_failed_prefix },
        { "longer than declared",
            [&] {
                offer_firmware(image);
                // Has to follow offer_firmware, which serves `image` under the same name. The
                // manifest keeps the size and checksum of the shorter image.
                serve_file("fw.bin", longer, chunked);
            },
            fw_failed_prefix },
        { "plain http address",
            [&] {
                // The manifest itself still comes over HTTPS; only the address of the firmware in
                // it is plain.
                serve_manifest({ { "app", app_entry("4.0.1", unused_url, std::string(64, 'a'), 1) },
                    { "firmware",
                        { { "mx71a",
                            firmware_entry(
                                5, server().plain_url("/files/fw.bin"), sha256_hex(image), image.size(), "n") } } } });
                serve_file("fw.bin", image);
            },
            fw_failed_prefix },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server().clear_routes();
        c.serve();
        sink_ = std::make_shared<RecordingSink>();
        start_worker();
        send(update::CheckFirmware { 710, 4, 1 });
        send(update::DownloadFirmware { 710 });
        finish();
        const auto split = split_progress(sink_->trace());
        // Checking, available, started and failed. The count is asserted because the entries are
        // indexed below.
        ASSERT_EQ(split.statuses.size(), 4u) << ::testing::PrintToString(split.statuses);
        EXPECT_EQ(split.statuses[2], "fw_dl_started");
        if (c.failure.back() == ' ') {
            EXPECT_THAT(split.statuses[3], StartsWith(c.failure));
            // More than the prefix and a closing parenthesis, so the failure has some text.
            EXPECT_GT(split.statuses[3].size(), c.failure.size() + 1);
        } else {
            EXPECT_EQ(split.statuses[3], c.failure);
        }
        EXPECT_THAT(handed_over(), IsEmpty());
    }
    EXPECT_EQ(plain_requests(), 0u);
}

TEST_F(FirmwareTest, NothingToDownloadDoesNothingAtAll)
{
    offer_firmware(pattern_bytes(100));
    start_worker();
    send(update::DownloadFirmware { 710 }); // no manifest yet
    send(update::CheckFirmware { 710, 4, 0 });
    // 720 is a known model without an entry in this manifest; the others are not known models.
    // None of them may cause a status or a request.
    for (std::int32_t model : { 720, 0, -1, 730 })
        send(update::DownloadFirmware { model });
    finish();
    EXPECT_THAT(sink_->trace(), ElementsAre("fw_checking(4)", "fw_available(Szybciej|100|5)"));
    EXPECT_EQ(requests_for("/files/fw.bin"), 0u);
    // The one fetch belongs to the check, so the download sent before it did not fetch a manifest
    // by itself.
    EXPECT_EQ(manifest_fetches(), 1u);
}

TEST_F(FirmwareTest, DoneEvenWhenTheRecorderWorkerIsGone)
{
    offer_firmware(pattern_bytes(100));
    // Destroys the receiving end before the worker starts, so the hand-over has nobody to take the
    // image. The download itself succeeded, and that is what the status reports.
    usb_rx_ = {};
    start_worker();
    send(update::CheckFirmware { 710, 4, 0 });
    send(update::DownloadFirmware { 710 });
    finish();
    EXPECT_EQ(split_progress(sink_->trace()).statuses.back(), "fw_dl_done");
}

} // namespace
} // namespace test
