// The reader of picked and data-folder files: nothing blocks, nothing floods,
// and no failed read passes for the end of the file.

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/regular_file.h"

namespace {

namespace fs = std::filesystem;

// Two random draws name the folder, so runs side by side do not share one. Removing it takes the
// symbolic link a test made, not the device it points to.
class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("tlg-regular-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string make(const char *name, const std::string &content)
    {
        const auto p = dir / name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // written out before the path reaches the reader.
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    fs::path dir;
};

TEST_F(RegularFileTest, ReadsRegularFilesWhole)
{
    std::string big(300 * 1024, 'x');
    // The one odd byte shows a piece put in the wrong place, which the length alone would not.
    big[123456] = 'y';
    // The explicit length 3 keeps the zero byte and the 'b'; without it the string would end after
    // "a". The limit passed below is the content's own size, so the empty file is read with a
    // limit of 0.
    for (const std::string &content : { std::string(), std::string("a\0b", 3), big }) {
        auto read = tlg::read_regular_file(make("f", content), content.size());
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_EQ(*read, content);
    }
}

TEST_F(RegularFileTest, RefusesWhatIsNotARegularFileWithoutWaiting)
{
    const auto fifo = dir / "pipe.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto link = dir / "zero.png";
    // The name looks like a picture's and the link itself is harmless to open; the expected fault
    // shows that what it leads to is judged.
    fs::create_symlink("/dev/zero", link);
    struct Case {
        std::string path;
        tlg::FileFault fault;
    } cases[] = {
        { fifo.string(), tlg::FileFault::not_regular }, // no writer: a blocking open would wait for ever
        { link.string(), tlg::FileFault::not_regular }, // endless
        { "/dev/null", tlg::FileFault::not_regular },
        { dir.string(), tlg::FileFault::not_regular },
        { (dir / "missing").string(), tlg::FileFault::cannot_open },
    };
    for (const auto &c : cases) {
        const auto t0 = std::chrono::steady_clock::now();
        auto read = tlg::read_regular_file(c.path, tlg::settings_size_limit);
        // This bound catches a slow refusal. A read that blocks for good never gets here and hangs
        // the test instead.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2)) << c.path;
        ASSERT_FALSE(read) << c.path;
        EXPECT_EQ(read.error().fault, c.fault) << c.path;
        EXPECT_NE(read.error().message.find(c.path), std::string::npos) << read.error().message;
    }
}

TEST_F(RegularFileTest, SizeBoundHoldsWhateverTheFileClaims)
{
    // A 1 GiB file (sparse) is refused by its size before a single read.
    const auto huge = make("huge.png", "");
    fs::resize_file(huge, 1024ull * tlg::mebibyte);
    int reads = 0;
    // The reader takes the function it reads with as its third argument; this one counts the calls
    // and passes them on to the real read.
    auto counted = [&](int fd, void *b, std::size_t n) {
        ++reads;
        return ::read(fd, b, n);
    };
    auto read = tlg::read_regular_file(huge, tlg::logo_size_limit, counted);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().fault, tlg::FileFault::too_large);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(tlg::polish_reason(read.error()), "plik jest większy niż 32 MiB");

    // Exactly at the bound passes, one byte over does not.
    EXPECT_TRUE(tlg::read_regular_file(make("at", std::string(1000, 'a')), 1000));
    EXPECT_FALSE(tlg::read_regular_file(make("over", std::string(1001, 'a')), 1000));

    // Files under /proc say they are empty; what the reads deliver counts.
    auto proc = tlg::read_regular_file("/proc/self/maps", 16);
    // The process's memory map is far longer than 16 bytes while its stated size is 0, so this
    // refusal can come only from counting what was read.
    ASSERT_FALSE(proc);
    EXPECT_EQ(proc.error().fault, tlg::FileFault::too_large);
}

TEST_F(RegularFileTest, AFailedReadIsAnErrorNotTheEndOfTheFile)
{
    const std::string content(200 * 1024, 'w');
    const auto path = make("workers.csv", content);
    std::size_t delivered = 0;
    // The disk fails after 64 KiB.
    auto failing = [&](int fd, void *b, std::size_t n) -> ssize_t {
        if (delivered >= 64 * 1024) {
            errno = EIO;
            return -1;
        }
        // Asking for no more than what is left of the 64 KiB makes the total stop at exactly
        // 65536, whatever buffer size the reader uses; the message checked below names that
        // number.
        const ssize_t got = ::read(fd, b, std::min<std::size_t>(n, 64 * 1024 - delivered));
        // A real read returning -1 counts as 0 here; cast as it is, it would wrap to a huge size.
        delivered += static_cast<std::size_t>(std::max<ssize_t>(got, 0));
        return got;
    };
    auto read = tlg::read_regular_file(path, tlg::worker_file_size_limit, failing);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().fault, tlg::FileFault::read_failed);
    EXPECT_NE(read.error().message.find("after 65536 bytes"), std::string::npos) << read.error().message;

    // An interrupted read is simply repeated.
    bool interrupted = false;
    auto once = [&](int fd, void *b, std::size_t n) -> ssize_t {
        if (!interrupted) {
            interrupted = true;
            errno = EINTR;
            return -1;
        }
        // Short reads of at most 1000 bytes: the 204800 bytes take at least 205 of them, so a read
        // that gives less than was asked must not pass for the end of the file.
        return ::read(fd, b, std::min<std::size_t>(n, 1000));
    };
    auto again = tlg::read_regular_file(path, tlg::worker_file_size_limit, once);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, content);
}

} // namespace
