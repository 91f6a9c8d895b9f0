// The typesetting environment: the main source, the file cache, fonts, today's
// date and packages downloaded from a loopback HTTPS registry with a test CA.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "log_capture.h"
#include "report/typeset/environment.h"
#include "report_fixture.h"

// Exercises a typesetting environment through its public calls: source and file lookups, today's
// date, fonts, and packages fetched over HTTPS. Tests of local files lay them out in a temporary
// folder with config_for and write, then compare contents, error kinds and read counts. Package
// tests use a fixture whose Registry runs a Python server as a child process and exchanges files
// with it: a port file, a rules file and a request log. Archives and rules must be in place before
// the lookup that triggers the download; the request log then shows how often the server was
// contacted.
extern char **environ;

namespace {

using typeset::FileError;
using typeset::FileId;
using typeset::PackageId;
using Kind = FileError::Kind;

// Parent folders are made first because an ofstream does not create them. The stream is a
// temporary, so the file is flushed and closed before the function returns.
void write(const std::filesystem::path &p, const std::string &bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Root and cache are siblings inside the temporary folder, so "/../x" seen from the root lands in
// the folder itself. Calling this twice with one folder gives the same paths, which lets two
// environments share a package cache on disk.
typeset::EnvironmentConfig config_for(const test::TempFolder &dir)
{
    typeset::EnvironmentConfig c;
    c.root = dir.path() / "root";
    c.package_cache_dir = dir.path() / "cache";
    std::filesystem::create_directories(c.root);
    return c;
}

TEST(Environment, MainSourceComesFromMemoryAndFilesAreReadOnce)
{
    test::TempFolder dir;
    auto config = config_for(dir);
    write(config.root / "logo.png", "PNGBYTES");
    // Two UTF-8 byte order marks in a row: the expected text is plain "Hello", so stripping just
    // the first would fail.
    write(config.root / "two_boms.src", "\xEF\xBB\xBF\xEF\xBB\xBFHello");
    // Not valid UTF-8: 0xB3 is a continuation byte and cannot start a character. The lookup must
    // report not_source and not pass on damaged text.
    write(config.root / "latin2.src", "\xB3\xF3\xBF");
    typeset::TypesettingEnvironment env("main text", config);

    EXPECT_EQ(env.main(), (FileId { std::nullopt, "/main.typ" }));
    auto main1 = env.source(env.main());
    auto main2 = env.source(env.main());
    ASSERT_TRUE(main1 && main2);
    EXPECT_EQ((*main1)->text, "main text");
    // Compares pointers, not texts: the second lookup has to hand back the same object.
    EXPECT_EQ(main1->get(), main2->get());
    EXPECT_EQ(env.disk_reads(), 0u);

    auto a = env.file({ std::nullopt, "/logo.png" });
    // Names the same file by another spelling, through a folder "sub" that does not exist. It
    // costs a second disk read, while the repeated "/logo.png" below costs none, hence the count
    // of 2.
    auto b = env.file({ std::nullopt, "/./sub/../logo.png" });
    ASSERT_TRUE(a);
    EXPECT_EQ(**a, "PNGBYTES");
    auto c = env.file({ std::nullopt, "/logo.png" });
    EXPECT_EQ(a->get(), c->get());
    EXPECT_EQ(env.disk_reads(), 2u); // another id for the same file is another entry

    auto boms = env.source({ std::nullopt, "/two_boms.src" });
    ASSERT_TRUE(boms);
    EXPECT_EQ((*boms)->text, "Hello");
    auto bad = env.source({ std::nullopt, "/latin2.src" });
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind, Kind::not_source);
}

TEST(Environment, FileErrorsAndPathsThatLeaveTheRoot)
{
    test::TempFolder dir;
    auto config = config_for(dir);
    // This file exists just outside the root, so access_denied in the cases below means the path
    // itself was refused; a lookup that went through would have found it.
    write(dir.path() / "secret.txt", "outside");
    std::filesystem::create_directory(config.root / "folder");
    typeset::TypesettingEnvironment env("", config);
    struct Case {
        std::string vpath;
        Kind kind;
    };
    // "/folder/../../secret.txt" starts inside the root and leaves it one step later: folder, back
    // to the root, then out. Checking just the first component would miss it.
    const Case cases[] = {
        { "/missing.png", Kind::not_found },
        { "/folder", Kind::is_directory },
        { "/../secret.txt", Kind::access_denied },
        { "/folder/../../secret.txt", Kind::access_denied },
    };
    for (const auto &c : cases) {
        auto got = env.file({ std::nullopt, c.vpath });
        ASSERT_FALSE(got) << c.vpath;
        EXPECT_EQ(got.error().kind, c.kind) << c.vpath << ": " << got.error().message();
    }
    // A failure is not kept: the file that appears later is read.
    write(config.root / "missing.png", "now here");
    auto later = env.file({ std::nullopt, "/missing.png" });
    ASSERT_TRUE(later);
    EXPECT_EQ(**later, "now here");
}

TEST(Environment, OnlyRegularFilesWithinTheBoundAreRead)
{
    // A named pipe without a writer, a device and a file over 32 MiB are refused at once,
    // without blocking and without reading them; a file of exactly 32 MiB is read.
    test::TempFolder dir;
    auto config = config_for(dir);
    // Opening a pipe for reading normally blocks until a writer appears, so a lookup that opened
    // it plainly would hang the test.
    ASSERT_EQ(::mkfifo((config.root / "pipe.png").c_str(), 0600), 0);
    // /dev/zero has no end, so reading until end of file would not finish.
    std::filesystem::create_symlink("/dev/zero", config.root / "zero.png");
    for (const auto &[name, size] :
        { std::pair { "huge.png", 32 * 1024 * 1024 + 1 }, { "bound.png", 32 * 1024 * 1024 } }) {
        // resize_file needs an existing file, so an empty one is created first. Growing it then
        // sets the size without the test writing 32 MiB of data itself.
        std::ofstream(config.root / name, std::ios::binary).close();
        std::filesystem::resize_file(config.root / name, size);
    }
    typeset::TypesettingEnvironment env("", config);
    struct Case {
        std::string vpath;
        std::string message;
    } cases[] = {
        { "/pipe.png", "pipe.png is not a regular file" },
        { "/zero.png", "zero.png is not a regular file" },
        { "/huge.png", "huge.png is larger than 32 MiB" },
    };
    for (const auto &c : cases) {
        auto got = env.file({ std::nullopt, c.vpath });
        ASSERT_FALSE(got) << c.vpath;
        EXPECT_EQ(got.error().kind, Kind::other) << c.vpath;
        // Looks for a substring, so the message may carry more text, such as a folder, around the
        // file name.
        EXPECT_NE(got.error().message().find(c.message), std::string::npos) << got.error().message();
    }
    auto bound = env.file({ std::nullopt, "/bound.png" });
    ASSERT_TRUE(bound);
    EXPECT_EQ((*bound)->size(), 32u * 1024 * 1024);
}

TEST(Environment, TodayWithAnOffsetAndFonts)
{
    test::TempFolder dir;
    auto config = config_for(dir);
    // A fixed clock half an hour before the new year in UTC, so small shifts change day, month and
    // year together.
    config.clock = [] { return std::chrono::system_clock::time_point(test::at("2025-12-31T23:30:00Z")); };
    typeset::TypesettingEnvironment env("", config);
    struct Case {
        std::optional<std::int64_t> offset;
        std::optional<tlg::Date> date;
    };
    // Offsets are hours added to 23:30 on 31 December: +2 gives 01:30 on 1 January, -25 gives
    // 22:30 on 30 December, +25 gives 00:30 on 2 January. An offset of 26 either way yields no
    // date instead of a shifted one.
    const Case cases[] = {
        { std::nullopt, tlg::Date { 31, 12, 2025 } },
        { 2, tlg::Date { 1, 1, 2026 } },
        { -25, tlg::Date { 30, 12, 2025 } },
        { 25, tlg::Date { 2, 1, 2026 } },
        { 26, std::nullopt },
        { -26, std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(env.today(c.offset), c.date) << (c.offset ? *c.offset : 0);

    ASSERT_FALSE(env.font_book().empty());
    // Valid indexes end at size() - 1, so size() is the first one that must give no font.
    EXPECT_FALSE(env.font(env.font_book().size()));
    // The machine running the test needs this font family installed.
    const auto serif = env.find_family("DejaVu Serif");
    ASSERT_TRUE(serif);
    auto font = env.font(*serif);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->family(), "DejaVu Serif");
    // Loaded once, whichever thread asks first.
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes its own element, nothing reallocates,
    // and no lock is needed.
    std::vector<std::optional<QFont>> seen(4);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { seen[static_cast<std::size_t>(i)] = env.font(*serif); });
    // Joining comes before the comparison; reading the results earlier would race with the
    // writers.
    for (auto &t : threads)
        t.join();
    for (const auto &f : seen)
        EXPECT_EQ(f, font);
}

TEST(Environment, PackageCacheDirectoryFollowsTheVariable)
{
    const char *old = std::getenv("CACHE_DIRECTORY");
    // Copied at once, because the pointer from getenv may stop being valid when the variable is
    // changed below.
    const std::string saved = old ? old : "";
    ::unsetenv("CACHE_DIRECTORY");
    EXPECT_EQ(typeset::default_package_cache_dir(), std::filesystem::temp_directory_path());
    ::setenv("CACHE_DIRECTORY", "/var/cache/tlg-pakiety", 1);
    EXPECT_EQ(typeset::default_package_cache_dir(), std::filesystem::path("/var/cache/tlg-pakiety"));
    // Only the null test of the old pointer is used here. It tells a variable that was unset from
    // one that was set but empty, so either state is restored for later tests in this process.
    if (old)
        ::setenv("CACHE_DIRECTORY", saved.c_str(), 1);
    else
        ::unsetenv("CACHE_DIRECTORY");
}

// A registry on 127.0.0.1 that serves <root>/<namespace>/<name>-<version>.tar.gz.
class Registry {
public:
    // Starts the server and returns once its port is known. The cert argument is the base name of
    // a .pem and .key pair and is ignored when plain is true. Throws if the process cannot be
    // started or no port arrives.
    explicit Registry(const std::filesystem::path &root, const std::string &cert = "server", bool plain = false)
        : root_(root)
    {
        std::filesystem::create_directories(root_);
        // The port is learned from this file, so no fixed number has to be free on the machine.
        const auto port_file = root_ / "_port";
        const std::string certs = TLG_PACKAGE_CERT_DIR;
        std::vector<std::string> args
            = { "python3", TLG_PACKAGE_SERVER_SCRIPT, "--root", root_.string(), "--port-file", port_file.string() };
        if (plain) {
            args.push_back("--plain");
        } else {
            args.insert(args.end(), { "--cert", certs + "/" + cert + ".pem", "--key", certs + "/" + cert + ".key" });
        }
        // The pointers refer to the strings in args, so args must not change until the spawn call
        // is done. The list has to end with a null pointer.
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start the package server");
        // A loaded machine can take seconds to start Python with TLS; give up
        // early only when the server has ended.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool ended = false;
        while (!std::filesystem::exists(port_file) && !ended && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            int status = 0;
            // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has ended.
            // The second case also reaps the child.
            ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
        }
        port_ = test::read_file(port_file.string());
        if (port_.empty()) {
            // A constructor that throws gets no destructor call, so a running child is stopped
            // here. One that has ended was already reaped above, and its pid may by now belong to
            // another process.
            if (!ended) {
                ::kill(pid_, SIGTERM);
                ::waitpid(pid_, nullptr, 0);
            }
            throw std::runtime_error("the package server did not start");
        }
    }
    // Waiting after the signal avoids a zombie and makes sure the server is gone before the folder
    // it serves is removed.
    ~Registry()
    {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // The flag picks just the scheme in the text and does not change how the server runs; a plain
    // registry needs url(false).
    std::string url(bool https = true) const
    {
        return std::string(https ? "https" : "http") + "://127.0.0.1:" + port_ + "/";
    }
    // Each entry is handed to the script as one argument, for example "file:src/lib.txt:hello".
    // The file name is relative to the served folder, and tests reuse a name to replace an
    // archive.
    void archive(const std::string &file, const std::vector<std::string> &entries)
    {
        std::vector<std::string> args = { "python3", TLG_PACKAGE_ARCHIVE_SCRIPT, (root_ / file).string() };
        std::filesystem::create_directories((root_ / file).parent_path());
        args.insert(args.end(), entries.begin(), entries.end());
        test::run(args);
    }
    void rules(const std::string &json) { write(root_ / "_rules.json", json); }
    // One element per log line, in order and cumulative over the server's life, so tests that loop
    // compare differences. Without a log file the result is empty.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        std::ifstream in(root_ / "_requests.log");
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

private:
    std::filesystem::path root_;
    pid_t pid_ = 0;
    std::string port_;
};

class Packages : public ::testing::Test {
protected:
    Packages()
        : registry(dir.path() / "registry")
    {
    }
    // Each call builds a new environment over the same cache folder, so what a second one finds
    // must come from disk, not memory. The ca argument selects the authority to trust, and
    // unpacking is limited to 1 << 20 = 1048576 bytes.
    std::unique_ptr<typeset::TypesettingEnvironment> env(const std::string &url, const std::string &ca = "ca")
    {
        auto config = config_for(dir);
        config.fetch.registry_url = url;
        config.fetch.ca_file = std::string(TLG_PACKAGE_CERT_DIR) + "/" + ca + ".pem";
        config.fetch.max_unpacked_bytes = 1 << 20;
        return std::make_unique<typeset::TypesettingEnvironment>("", config);
    }
    std::filesystem::path package_dir() const { return dir.path() / "cache/firma/demo/1.0.0"; }

    // Must stay declared before registry: the constructor uses its path, and reverse destruction
    // stops the server before the folder goes.
    test::TempFolder dir;
    Registry registry;
    const PackageId demo { "firma", "demo", "1.0.0" };
    // Spelled as the request log records it, with a leading slash; archive() takes the same name
    // without one.
    const std::string archive_path = "/firma/demo-1.0.0.tar.gz";
};

TEST_F(Packages, DownloadsUnpacksAndThenReadsFromTheCache)
{
    registry.archive("firma/demo-1.0.0.tar.gz", { "dir:src", "file:src/lib.txt:hello", "file:package.toml:x" });
    auto e = env(registry.url());
    test::LogCapture log;
    auto got = e->file({ demo, "/src/lib.txt" });
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(**got, "hello");
    EXPECT_TRUE(log.contains("[ERROR] downloading @firma/demo:1.0.0")) << log.text();
    auto other = e->file({ demo, "/package.toml" });
    ASSERT_TRUE(other);
    // The first environment already holds the file, so a new one shows that the unpacked folder on
    // disk is enough. The single logged request below covers all three lookups.
    auto fresh = env(registry.url());
    ASSERT_TRUE(fresh->file({ demo, "/src/lib.txt" }));
    EXPECT_EQ(registry.requests(), std::vector<std::string> { archive_path });
    // Masked to the permission bits, the mode must be 0600: the owner may read and write, others
    // nothing.
    EXPECT_EQ(std::filesystem::status(package_dir() / "src/lib.txt").permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(Packages, AnExistingPackageDirectoryIsUsedAsItIs)
{
    // An empty folder already counts as the package, so a file lacking in it is not_found and no
    // download is tried.
    std::filesystem::create_directories(package_dir());
    auto got = env(registry.url())->file({ demo, "/lib.txt" });
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind, Kind::not_found);
    EXPECT_TRUE(registry.requests().empty());
}

TEST_F(Packages, OneRetryThenTheNetworkFailure)
{
    registry.archive("firma/demo-1.0.0.tar.gz", { "file:lib.txt:ok" });
    struct Case {
        std::string rules;
        std::string error; // empty: downloaded
        std::size_t requests;
    };
    // Listed answers are used up one per request. Two 404s exhaust the first try and the retry;
    // one 500 leaves the retry to get the archive. A redirect also makes two requests, the old
    // address and the new one.
    const Case cases[] = {
        { R"({"/firma/demo-1.0.0.tar.gz": [{"status": 404}, {"status": 404}]})",
            "response returned unsuccessful status code 404", 2 },
        { R"({"/firma/demo-1.0.0.tar.gz": [{"status": 500}]})", "", 2 },
        { R"({"/firma/demo-1.0.0.tar.gz": [{"redirect": "/firma/moved.tar.gz"}]})", "", 2 },
    };
    registry.archive("firma/moved.tar.gz", { "file:lib.txt:ok" });
    std::size_t before = 0;
    for (const auto &c : cases) {
        // Without this, the package unpacked by one successful case would answer the next from the
        // cache with no request.
        std::filesystem::remove_all(package_dir());
        registry.rules(c.rules);
        auto got = env(registry.url())->file({ demo, "/lib.txt" });
        if (c.error.empty()) {
            ASSERT_TRUE(got) << c.rules << ": " << got.error().message();
            EXPECT_EQ(**got, "ok");
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().kind, Kind::package_network);
            EXPECT_EQ(got.error().detail, c.error);
        }
        EXPECT_EQ(registry.requests().size() - before, c.requests) << c.rules;
        before = registry.requests().size();
    }
}

TEST_F(Packages, OnlyVerifiedHttpsIsUsed)
{
    registry.archive("firma/demo-1.0.0.tar.gz", { "file:lib.txt:ok" });
    // Answers over TLS on the same loopback address but with another certificate, so the host
    // check alone should separate it from the fixture's registry.
    Registry wrong_host(dir.path() / "wrong", "wrong_host");
    wrong_host.archive("firma/demo-1.0.0.tar.gz", { "file:lib.txt:ok" });
    Registry plain(dir.path() / "plain", "", true);
    plain.archive("firma/demo-1.0.0.tar.gz", { "file:lib.txt:ok" });
    struct Case {
        const char *what;
        std::string url, ca;
    };
    const Case cases[] = {
        { "an untrusted CA", registry.url(), "other_ca" },
        { "a certificate for another host", wrong_host.url(), "ca" },
        { "plain http", plain.url(false), "ca" },
    };
    for (const auto &c : cases) {
        auto got = env(c.url, c.ca)->file({ demo, "/lib.txt" });
        ASSERT_FALSE(got) << c.what;
        EXPECT_EQ(got.error().kind, Kind::package_network) << c.what;
        EXPECT_FALSE(std::filesystem::exists(package_dir())) << c.what;
    }
    // No request reached the plain server, so the address was turned down before anything was
    // sent.
    EXPECT_TRUE(plain.requests().empty());
    // A redirect may not step down to plain http either.
    registry.rules(R"({"/firma/demo-1.0.0.tar.gz": [{"redirect": ")" + plain.url(false)
        + R"(firma/demo-1.0.0.tar.gz"}, {"redirect": ")" + plain.url(false) + R"(firma/demo-1.0.0.tar.gz"}]})");
    auto redirected = env(registry.url())->file({ demo, "/lib.txt" });
    ASSERT_FALSE(redirected);
    EXPECT_EQ(redirected.error().kind, Kind::package_network);
    EXPECT_TRUE(plain.requests().empty());
}

TEST_F(Packages, ArchivesThatCannotBeUnpackedSafelyLeaveNothing)
{
    struct Case {
        const char *what;
        std::vector<std::string> entries;
    };
    // Where a good entry comes before the bad one, it may already be unpacked when the archive is
    // rejected and has to be discarded too. The last case asks for 2000000 bytes against the limit
    // of 1048576.
    const Case cases[] = {
        { "not gzip", { "--raw", "file:lib.txt:ok" } },
        { "no tar", { "--garbage" } },
        { "a climbing path", { "file:lib.txt:ok", "file:../../../evil.txt:x" } },
        { "an absolute path", { "file:/tmp/tlg-evil.txt:x" } },
        { "a symbolic link", { "symlink:lib.txt:/etc/passwd" } },
        { "a hard link", { "file:a.txt:x", "hardlink:lib.txt:../../../../etc/passwd" } },
        { "more than the size limit", { "zeros:big.bin:2000000" } },
    };
    std::size_t before = 0;
    for (const auto &c : cases) {
        registry.archive("firma/demo-1.0.0.tar.gz", c.entries);
        auto got = env(registry.url())->file({ demo, "/lib.txt" });
        ASSERT_FALSE(got) << c.what;
        EXPECT_EQ(got.error().kind, Kind::package_malformed) << c.what << ": " << got.error().message();
        EXPECT_FALSE(std::filesystem::exists(package_dir())) << c.what;
        // The next request tries again.
        EXPECT_EQ(registry.requests().size(), before + 1) << c.what;
        before = registry.requests().size();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "evil.txt"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/tlg-evil.txt"));
    // The iterator throws if this folder is missing, so the parent may stay but must be empty.
    // Each leftover is reported by name without stopping the test.
    for (const auto &f : std::filesystem::directory_iterator(dir.path() / "cache/firma/demo"))
        ADD_FAILURE() << "left behind: " << f.path();
}

} // namespace
