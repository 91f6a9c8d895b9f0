/*
 * Gives the update tests a recorder of worker statuses, builders for files and manifests, and a
 * fixture that runs an update worker against a loopback server. The server lives for the whole
 * suite, while SetUp gives each test cleared routes, new folders and fresh settings. A test
 * publishes routes, starts the worker, sends commands and calls finish before it reads the
 * results. Request counts start from the position noted in SetUp, since the server's log spans
 * tests.
 */
#include "update_test_support.h"

#include <fstream>
#include <random>

#include <fmt/format.h>

#include "update/sha256.h"

namespace test {

bool RecordingSink::add(std::string status)
{
    {
        // The lock ends before the callback, so on_status may call trace() without locking mutex_
        // twice.
        std::lock_guard lock(mutex_);
        trace_.push_back(status);
    }
    // Read without the lock, so on_status has to be set before the worker starts.
    if (on_status)
        on_status(status);
    return true;
}

std::vector<std::string> RecordingSink::trace() const
{
    // The caller gets a copy and can walk it while the worker keeps adding.
    std::lock_guard lock(mutex_);
    return trace_;
}

bool RecordingSink::show_app_update_available(std::string version, std::string notes, std::uint64_t size)
{
    return add(fmt::format("app_available({}|{}|{})", version, notes, size));
}

bool RecordingSink::show_firmware_available(std::string notes, std::int32_t size, std::uint8_t version)
{
    return add(fmt::format("fw_available({}|{}|{})", notes, size, version));
}

SplitTrace split_progress(const std::vector<std::string> &trace)
{
    SplitTrace out;
    for (const auto &s : trace) {
        // The marker is ten characters long: in "app_progress(42)" it is found at 3, the text from
        // 13 is "42)", and stoi stops at the bracket.
        const auto open = s.find("_progress(");
        if (open != std::string::npos)
            out.progress.push_back(std::stoi(s.substr(open + 10)));
        else
            out.statuses.push_back(s);
    }
    return out;
}

void expect_progress_rising_to(const std::vector<int> &progress, int last)
{
    // Stops here on an empty list, because front() and back() below need an element.
    ASSERT_FALSE(progress.empty());
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_LT(progress[i - 1], progress[i]) << "at " << i;
    // As the values rise strictly, a positive first value means that none of them is zero.
    EXPECT_GT(progress.front(), 0);
    EXPECT_EQ(progress.back(), last);
}

std::vector<std::uint8_t> pattern_bytes(std::size_t size, unsigned seed)
{
    // The same seed and size give the same bytes on each run, so a checksum can be computed apart
    // from the file.
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> out(size);
    for (auto &b : out)
        b = static_cast<std::uint8_t>(gen());
    return out;
}

std::string sha256_hex(const std::vector<std::uint8_t> &bytes)
{
    update::Sha256 d;
    d.update(bytes);
    return d.finish_hex();
}

void write_file(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> read_file(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators keep whitespace bytes; a file that can't be opened reads as empty.
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

nlohmann::json app_entry(const std::string &version, const std::string &url, const std::string &checksum,
    std::uint64_t size, const std::string &notes)
{
    // Each inner list is a pair that starts with a string, so the JSON library builds an object,
    // not an array.
    return { { "version", version }, { "download_url", url }, { "checksum_sha256", checksum },
        { "file_size_bytes", size }, { "release_notes", notes } };
}

nlohmann::json firmware_entry(
    int version, const std::string &url, const std::string &checksum, std::uint64_t size, const std::string &notes)
{
    // The version is a JSON number here, but a string in app_entry.
    return { { "version", version }, { "download_url", url }, { "checksum_sha256", checksum },
        { "file_size_bytes", size }, { "release_notes", notes } };
}

void UpdateTest::SetUpTestSuite()
{
    // The process id keeps test programs that run at the same time out of each other's folders.
    server_dir_ = std::filesystem::temp_directory_path() / fmt::format("tlg-update-server-{}", ::getpid());
    std::filesystem::remove_all(server_dir_);
    auto started = UpdateServer::start(server_dir_);
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(*started);
}

void UpdateTest::TearDownTestSuite()
{
    server_.reset();
    std::filesystem::remove_all(server_dir_);
}

void UpdateTest::SetUp()
{
    // server() dereferences server_, so the test must end here if the suite's server did not
    // start.
    ASSERT_TRUE(server_);
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = fmt::format("tlg-update-{}-{}-{}", ::getpid(), info->test_suite_name(), info->name());
    // Parameterized and typed tests have such characters in their names; a slash would split the
    // folder name into two levels.
    for (char &c : name)
        if (c == '/' || c == '<' || c == '>' || c == ' ')
            c = '_';
    dir_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir_);
    server().clear_routes();
    std::filesystem::create_directories(dir_ / "tmp");
    std::filesystem::create_directories(dir_ / "install");
    requests_before_ = server().requests().size();

    config_.base_url = server().base_url();
    config_.ca_file = server().ca_file();
    config_.temp_dir = dir_ / "tmp";
    config_.executable = dir_ / "install" / "tlg_desk";
    config_.timeout = std::chrono::milliseconds(3000);
    // Records the status instead of ending the test program. It holds `this`, so the worker must
    // be joined before the fixture is destroyed.
    config_.exit = [this](int status) {
        std::lock_guard lock(exits_mutex_);
        exits_.push_back(status);
    };
    auto [usb_tx, usb_rx] = tlg::channel<usb::UsbCommand>();
    usb_tx_ = std::move(usb_tx);
    usb_rx_ = std::move(usb_rx);
}

void UpdateTest::TearDown()
{
    // The worker may still use the folder, so it is joined before the folder is removed.
    finish();
    std::filesystem::remove_all(dir_);
}

void UpdateTest::start_worker(bool auto_update)
{
    auto [tx, rx] = tlg::channel<update::UpdateCommand>();
    auto started = update::start_update_worker(sink_, auto_update, std::move(tx), std::move(rx), usb_tx_, config_);
    ASSERT_TRUE(started) << started.error();
    tx_ = std::move(started->first);
    thread_ = std::move(started->second);
}

void UpdateTest::send(update::UpdateCommand cmd)
{
    ASSERT_TRUE(tx_.send(std::move(cmd)));
}

void UpdateTest::finish()
{
    // Closing the queue comes first, or the join could wait forever on a worker expecting more
    // commands. A second call does nothing, so TearDown may follow a test's own finish().
    tx_.reset();
    if (thread_.joinable())
        thread_.join();
}

void UpdateTest::serve_manifest(const nlohmann::json &manifest, int status)
{
    Route r;
    r.status = status;
    r.body = manifest.dump();
    server().set_route("/manifest.json", r);
}

std::string UpdateTest::serve_file(const std::string &name, const std::vector<std::uint8_t> &bytes, Route route)
{
    const auto path = dir_ / ("served-" + name);
    write_file(path, bytes);
    // Only the body is replaced; the status and other settings of the caller's route stay.
    route.body_file = path;
    server().set_route("/files/" + name, route);
    return server().url("/files/" + name);
}

std::size_t UpdateTest::requests_for(const std::string &path) const
{
    const auto all = server().requests();
    std::size_t n = 0;
    // Log entries hold the scheme, a space and the path; each exact match adds 1.
    for (std::size_t i = requests_before_; i < all.size(); ++i)
        n += all[i] == "https " + path;
    return n;
}

std::size_t UpdateTest::plain_requests() const
{
    const auto all = server().requests();
    std::size_t n = 0;
    // Tests for a prefix; the space after "http" keeps "https " entries out.
    for (std::size_t i = requests_before_; i < all.size(); ++i)
        n += all[i].rfind("http ", 0) == 0;
    return n;
}

} // namespace test
