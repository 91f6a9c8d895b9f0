#pragma once
// A recording sink, a worker harness against the loopback server and
// manifest builders shared by the update tests.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "update/update_worker.h"
#include "update_server_fixture.h"

namespace test {

// Each status as "name" or "name(arg|arg)".
class RecordingSink : public update::UpdateEvents {
public:
    std::vector<std::string> trace() const;
    // Called on the worker's thread right after a status was recorded.
    std::function<void(const std::string &)> on_status;

    bool show_app_update_checking() override { return add("app_checking"); }
    bool show_app_update_check_failed(std::string text) override { return add("app_check_failed(" + text + ")"); }
    bool show_app_update_available(std::string version, std::string notes, std::uint64_t size) override;
    bool show_app_up_to_date() override { return add("app_up_to_date"); }
    bool show_app_download_started() override { return add("app_dl_started"); }
    bool show_app_download_progress(std::int32_t p) override { return add("app_progress(" + std::to_string(p) + ")"); }
    bool show_app_download_done() override { return add("app_dl_done"); }
    bool show_app_download_failed(std::string text) override { return add("app_dl_failed(" + text + ")"); }
    bool hide_app_update() override { return add("app_hidden"); }
    bool show_firmware_checking(std::int32_t v) override { return add("fw_checking(" + std::to_string(v) + ")"); }
    bool show_firmware_manifest_failed() override { return add("fw_manifest_failed"); }
    bool show_no_firmware_for_model() override { return add("fw_no_firmware_for_model"); }
    bool show_firmware_up_to_date() override { return add("fw_up_to_date"); }
    bool show_firmware_available(std::string notes, std::int32_t size, std::uint8_t version) override;
    bool show_firmware_download_started() override { return add("fw_dl_started"); }
    bool show_firmware_download_progress(std::int32_t p) override
    {
        return add("fw_progress(" + std::to_string(p) + ")");
    }
    bool show_firmware_download_done() override { return add("fw_dl_done"); }
    bool show_firmware_download_failed(std::string text) override { return add("fw_dl_failed(" + text + ")"); }

private:
    bool add(std::string status);
    mutable std::mutex mutex_;
    std::vector<std::string> trace_;
};

// The statuses without their progress entries, and the progress values apart.
struct SplitTrace {
    std::vector<std::string> statuses;
    std::vector<int> progress;
};
SplitTrace split_progress(const std::vector<std::string> &trace);

// Progress values each different from the one before, rising, ending at `last`.
void expect_progress_rising_to(const std::vector<int> &progress, int last);

std::vector<std::uint8_t> pattern_bytes(std::size_t size, unsigned seed = 1);
std::string sha256_hex(const std::vector<std::uint8_t> &bytes);
void write_file(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes);
std::vector<std::uint8_t> read_file(const std::filesystem::path &path);

nlohmann::json app_entry(const std::string &version, const std::string &url, const std::string &checksum,
    std::uint64_t size, const std::string &notes = "Poprawki");
nlohmann::json firmware_entry(
    int version, const std::string &url, const std::string &checksum, std::uint64_t size, const std::string &notes);

// One loopback server for a whole test suite, a fresh temporary folder per test.
class UpdateTest : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    // A worker configured for the loopback server; `auto_update` as at start-up.
    void start_worker(bool auto_update = false);
    void send(update::UpdateCommand cmd);
    // Closes the queue and waits until the worker has handled everything.
    void finish();

    void serve_manifest(const nlohmann::json &manifest, int status = 200);
    // Serves `bytes` at /files/<name> and returns its URL.
    std::string serve_file(const std::string &name, const std::vector<std::uint8_t> &bytes, Route route = {});
    // Requests this test made, to one path or to the plain HTTP listener at all.
    std::size_t requests_for(const std::string &path) const;
    std::size_t manifest_fetches() const { return requests_for("/manifest.json"); }
    std::size_t plain_requests() const;

    static UpdateServer &server() { return *server_; }

    std::filesystem::path dir_;
    update::UpdateWorkerConfig config_;
    std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
    tlg::Receiver<usb::UsbCommand> usb_rx_;
    tlg::Sender<usb::UsbCommand> usb_tx_;
    std::vector<int> exits_;
    std::mutex exits_mutex_;

private:
    static inline std::unique_ptr<UpdateServer> server_;
    static inline std::filesystem::path server_dir_;
    update::UpdateSender tx_;
    std::thread thread_;
    std::size_t requests_before_ = 0;
};

} // namespace test
