#pragma once
// A file's bytes read whole and written whole, for tests that set up and
// check the files the program reads and writes.

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test {

inline std::string read_file(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// While it lives, no file of this process may grow past `bytes`, as on a
// full disk: a write past it fails (EFBIG) instead of raising SIGXFSZ. This
// holds for root too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
        : old_handler_(std::signal(SIGXFSZ, SIG_IGN))
    {
        rlimit small {};
        set_ = ::getrlimit(RLIMIT_FSIZE, &old_) == 0;
        small = old_;
        small.rlim_cur = bytes;
        set_ = set_ && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        if (set_)
            ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool set() const { return set_; }

private:
    void (*old_handler_)(int);
    rlimit old_ {};
    bool set_ = false;
};

// While it lives, the umask is 022 and a thread of its own makes and removes
// one file in `folder` again and again, counting the files it made with a
// looser mode than 0644: the program's writes on another thread must never
// change the process's umask under it.
class LooseModeWatch {
public:
    explicit LooseModeWatch(const std::filesystem::path &folder)
        : old_mask_(::umask(022))
        , path_((folder / "made-elsewhere").string())
        , thread_([this] { watch(); })
    {
    }
    ~LooseModeWatch()
    {
        stop();
        ::umask(old_mask_);
    }
    LooseModeWatch(const LooseModeWatch &) = delete;
    LooseModeWatch &operator=(const LooseModeWatch &) = delete;
    void stop()
    {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }
    int made() const { return made_; }
    int loose() const { return loose_; }

private:
    void watch()
    {
        while (running_) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0)
                continue;
            struct stat st { };
            ::fstat(fd, &st);
            if ((st.st_mode & 0777) != 0644)
                ++loose_;
            ++made_;
            ::close(fd);
            ::unlink(path_.c_str());
        }
    }
    mode_t old_mask_;
    std::string path_;
    std::atomic<bool> running_ { true };
    std::atomic<int> made_ { 0 }, loose_ { 0 };
    std::thread thread_;
};

} // namespace test
