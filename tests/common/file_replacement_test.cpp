// Files written whole: on disk before they replace anything, through a user's
// links, with the mode a plain create gives, and nothing left on a failure.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "common/regular_file.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// What each fsync of this process saw, while a test watches a target path.
struct SyncSeen {
    bool folder = false;
    ino_t inode = 0;
    off_t size = 0;
    ino_t target_inode = 0; // of the watched path at that moment; 0 when absent
};

std::mutex sync_mutex;
std::string watched_target;
std::vector<SyncSeen> syncs_seen;

ino_t inode_of(const std::string &path)
{
    struct stat s { };
    return ::stat(path.c_str(), &s) == 0 ? s.st_ino : 0;
}

} // namespace

// Stands in for the C library's fsync in this test program, to see the order
// of syncs and renames; the sync itself still happens.
extern "C" int fsync(int fd)
{
    {
        std::lock_guard lock(sync_mutex);
        if (!watched_target.empty()) {
            struct stat s { };
            ::fstat(fd, &s);
            syncs_seen.push_back({ S_ISDIR(s.st_mode), s.st_ino, s.st_size, inode_of(watched_target) });
        }
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

class FileReplacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("tlg-replace-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        std::lock_guard lock(sync_mutex);
        watched_target.clear();
        syncs_seen.clear();
        fs::remove_all(dir);
    }
    std::string at(const std::string &name) const { return (dir / name).string(); }
    std::string shown(const std::string &name) const { return fs::weakly_canonical(dir / name).string(); }
    std::vector<std::string> names_in(const fs::path &folder) const
    {
        std::vector<std::string> out;
        for (const auto &e : fs::directory_iterator(folder))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir;
};

// A umask for the scope of a test; the test program is single-threaded around it.
class Umask {
public:
    explicit Umask(mode_t mask)
        : old_(::umask(mask))
    {
    }
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

// A folder no file can be made in, for root too where the file system allows
// it (root ignores the permission bits, not the immutable flag).
class LockedFolder {
public:
    explicit LockedFolder(const fs::path &folder)
        : folder_(folder)
    {
        ::chmod(folder.c_str(), 0555);
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
        const auto probe = (folder / "probe").string();
        const int made = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        locked_ = made < 0;
        if (made >= 0) {
            ::close(made);
            ::unlink(probe.c_str());
        }
    }
    ~LockedFolder()
    {
        if (immutable_) {
            const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                ::close(fd);
        }
        ::chmod(folder_.c_str(), 0755);
    }
    bool locked() const { return locked_; }

private:
    fs::path folder_;
    bool immutable_ = false;
    bool locked_ = false;
};

mode_t mode_of(const std::string &path)
{
    struct stat s { };
    return ::stat(path.c_str(), &s) == 0 ? s.st_mode & 07777 : 07777;
}

TEST_F(FileReplacementTest, TheFileIsOnDiskBeforeItReplacesTheOldOneAndTheRenameAfter)
{
    const auto target = at("export.csv");
    test::write_file(target, "old content");
    const ino_t old_inode = inode_of(target);
    {
        std::lock_guard lock(sync_mutex);
        watched_target = target;
    }
    ASSERT_TRUE(tlg::write_file_replacing(target, "new content, longer"));
    std::vector<SyncSeen> seen;
    {
        std::lock_guard lock(sync_mutex);
        seen = syncs_seen;
        watched_target.clear();
    }
    const ino_t new_inode = inode_of(target);
    ASSERT_NE(new_inode, old_inode);
    const auto file_sync
        = std::find_if(seen.begin(), seen.end(), [&](const SyncSeen &s) { return !s.folder && s.inode == new_inode; });
    ASSERT_NE(file_sync, seen.end()) << "the new file is synced";
    EXPECT_EQ(file_sync->size, static_cast<off_t>(std::string("new content, longer").size())) << "once complete";
    EXPECT_EQ(file_sync->target_inode, old_inode) << "before it replaces the old file";
    const auto folder_sync = std::find_if(file_sync, seen.end(), [](const SyncSeen &s) { return s.folder; });
    ASSERT_NE(folder_sync, seen.end()) << "the folder is synced after the file";
    EXPECT_EQ(folder_sync->target_inode, new_inode) << "after the rename";
    EXPECT_EQ(test::read_file(target), "new content, longer");
}

TEST_F(FileReplacementTest, ALinkAtThePathKeepsPointingAtTheNewContent)
{
    fs::create_directories(dir / "real");
    fs::create_directories(dir / "links");
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> links; // link -> what it points at
        std::string written; // the path written to
        std::string lands; // the file that gets the content
        bool earlier; // a file is there before
    } cases[] = {
        { "to a file beside it", { { "links/a.csv", "b.csv" } }, "links/a.csv", "links/b.csv", true },
        { "relative, into another folder", { { "links/c.csv", "../real/c.csv" } }, "links/c.csv", "real/c.csv", true },
        { "absolute", { { "links/d.csv", at("real/d.csv") } }, "links/d.csv", "real/d.csv", true },
        { "a chain", { { "links/e.csv", "e2.csv" }, { "links/e2.csv", "../real/e.csv" } }, "links/e.csv", "real/e.csv",
            true },
        { "dangling: the file is made where it points", { { "links/f.csv", "../real/f.csv" } }, "links/f.csv",
            "real/f.csv", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &[link, to] : c.links)
            fs::create_symlink(to, at(link));
        if (c.earlier)
            test::write_file(at(c.lands), "earlier");
        const auto real_before = names_in(dir / "real");
        ASSERT_TRUE(tlg::write_file_replacing(at(c.written), "workers"));
        for (const auto &[link, to] : c.links) {
            EXPECT_TRUE(fs::is_symlink(at(link))) << link;
            EXPECT_EQ(fs::read_symlink(at(link)), fs::path(to)) << link;
        }
        EXPECT_EQ(test::read_file(at(c.written)), "workers");
        EXPECT_EQ(test::read_file(at(c.lands)), "workers");
        EXPECT_FALSE(fs::is_symlink(at(c.lands)));
        auto real_after = real_before;
        if (!c.earlier && c.lands.rfind("real/", 0) == 0)
            real_after.push_back(fs::path(c.lands).filename().string());
        std::sort(real_after.begin(), real_after.end());
        EXPECT_EQ(names_in(dir / "real"), real_after) << "no temporary file is left";
    }
}

TEST_F(FileReplacementTest, AFolderThatCannotBeWrittenIsNamedAndTheEarlierFileStays)
{
    // These fail for root too: a folder that is not there, one that is a file,
    // and a chain of links that never ends.
    test::write_file(at("plain"), "a file");
    test::write_file(at("kept.csv"), "earlier");
    fs::create_symlink("missing/out.csv", at("into-missing.csv"));
    fs::create_symlink("plain/out.csv", at("into-file.csv"));
    fs::create_symlink("loop2.csv", at("loop1.csv"));
    fs::create_symlink("loop1.csv", at("loop2.csv"));
    struct Case {
        std::string path;
        tlg::WriteFault fault;
        std::string reason;
    } cases[] = {
        { at("into-missing.csv"), tlg::WriteFault::cannot_create,
            "nie można utworzyć pliku w folderze " + shown("missing") },
        { at("into-file.csv"), tlg::WriteFault::cannot_create,
            "nie można utworzyć pliku w folderze " + shown("plain") },
        { at("nowhere/out.csv"), tlg::WriteFault::cannot_create,
            "nie można utworzyć pliku w folderze " + shown("nowhere") },
        { at("loop1.csv"), tlg::WriteFault::cannot_resolve,
            "nie można ustalić, dokąd prowadzi dowiązanie symboliczne" },
        // The target is a folder: nothing may replace it.
        { dir.string(), tlg::WriteFault::cannot_replace, "nie można zastąpić istniejącego pliku" },
    };
    const auto before = names_in(dir);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const auto written = tlg::write_file_replacing(c.path, "workers");
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().fault, c.fault);
        EXPECT_EQ(tlg::polish_reason(written.error()), c.reason);
        EXPECT_FALSE(written.error().message.empty());
        EXPECT_EQ(names_in(dir), before) << "the links stay and nothing is left";
    }
    EXPECT_EQ(test::read_file(at("kept.csv")), "earlier");
    EXPECT_EQ(test::read_file(at("plain")), "a file");

    // A link into a folder that exists but cannot be written, with the earlier file there.
    fs::create_directories(dir / "locked");
    test::write_file(at("locked/out.csv"), "earlier export");
    fs::create_symlink("locked/out.csv", at("into-locked.csv"));
    {
        LockedFolder lock(dir / "locked");
        // Root without the right to set the immutable flag (a container) cannot
        // lock a folder; the cases above hold for it.
        if (!lock.locked()) {
            std::printf("[   NOTE   ] no folder can be made unwritable here; that case is left out\n");
        } else {
            const auto written = tlg::write_file_replacing(at("into-locked.csv"), "workers");
            ASSERT_FALSE(written);
            EXPECT_EQ(tlg::polish_reason(written.error()), "nie można utworzyć pliku w folderze " + shown("locked"));
        }
    }
    EXPECT_EQ(test::read_file(at("locked/out.csv")), "earlier export");
    EXPECT_EQ(names_in(dir / "locked"), std::vector<std::string> { "out.csv" });
    EXPECT_TRUE(fs::is_symlink(at("into-locked.csv")));
    fs::remove(at("into-locked.csv"));
    fs::remove_all(dir / "locked");

    // A failed write (a full disk) keeps the earlier file and leaves nothing.
    fs::create_symlink("kept.csv", at("to-kept.csv"));
    {
        test::FileSizeLimit disk_full(4);
        ASSERT_TRUE(disk_full.set());
        const auto written = tlg::write_file_replacing(at("to-kept.csv"), "longer than four bytes");
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().fault, tlg::WriteFault::write_failed);
        EXPECT_EQ(tlg::polish_reason(written.error()), "wystąpił błąd zapisu");
    }
    EXPECT_EQ(test::read_file(at("kept.csv")), "earlier");
    EXPECT_TRUE(fs::is_symlink(at("to-kept.csv")));
    auto with_link = before;
    with_link.push_back("to-kept.csv");
    std::sort(with_link.begin(), with_link.end());
    EXPECT_EQ(names_in(dir), with_link);
}

TEST_F(FileReplacementTest, AFixedTemporaryNameReplacesWhatACutOffWriteLeft)
{
    const auto target = at("company_image.png");
    test::write_file(target, "old logo");
    const auto outside = at("outside");
    test::write_file(outside, "untouched");
    // Left by a copy killed before its rename: a partial file, or a link planted under the name.
    for (const bool as_link : { false, true }) {
        SCOPED_TRACE(as_link ? "a link" : "a partial file");
        if (as_link)
            fs::create_symlink(outside, at("logo.tmp"));
        else
            test::write_file(at("logo.tmp"), "partial");
        const std::string content = as_link ? "after a link" : "after a kill";
        ASSERT_TRUE(tlg::write_file_replacing(target, content, "logo.tmp"));
        EXPECT_EQ(test::read_file(target), content);
        EXPECT_EQ(names_in(dir), (std::vector<std::string> { "company_image.png", "outside" }));
    }
    EXPECT_EQ(test::read_file(outside), "untouched");

    // A failed write under the fixed name removes it again and keeps the old file.
    test::FileSizeLimit disk_full(4);
    ASSERT_TRUE(disk_full.set());
    EXPECT_FALSE(tlg::write_file_replacing(target, "more than four", "logo.tmp"));
    EXPECT_EQ(test::read_file(target), "after a link");
    EXPECT_EQ(names_in(dir), (std::vector<std::string> { "company_image.png", "outside" }));
}

TEST_F(FileReplacementTest, TheFileGetsTheModeAPlainCreateGives)
{
    for (const mode_t mask : { 022, 077, 002, 027 }) {
        SCOPED_TRACE(mask);
        Umask umask(mask);
        const auto fresh = at("fresh-" + std::to_string(mask));
        ASSERT_TRUE(tlg::write_file_replacing(fresh, "x"));
        EXPECT_EQ(mode_of(fresh), 0666 & ~mask);
        ASSERT_TRUE(tlg::write_file_replacing(fresh, "y", "fixed.tmp"));
        EXPECT_EQ(mode_of(fresh), 0666 & ~mask);
    }
}

// The umask belongs to the whole process: a file made on another thread while
// exports are written never gets a looser mode than the umask allows.
TEST_F(FileReplacementTest, FilesMadeOnAnotherThreadKeepTheUmask)
{
    // On a memory file system when there is one: the syncs cost nothing there.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : dir;
    const fs::path work = base / ("tlg-umask-" + std::to_string(::getpid()));
    fs::create_directories(work);
    test::LooseModeWatch watch(work);
    const auto target = (work / "export.csv").string();
    bool all_written = true;
    for (int i = 0; i < 10000 && watch.loose() == 0 && all_written; ++i)
        all_written = tlg::write_file_replacing(target, "id,firstName\n").has_value();
    watch.stop();
    fs::remove_all(work);
    EXPECT_TRUE(all_written);
    EXPECT_GT(watch.made(), 0);
    EXPECT_EQ(watch.loose(), 0) << "a file made beside the exports was world-writable";
}

} // namespace
