#pragma once
// A file's bytes read whole and written whole, for tests that set up and
// check the files the program reads and writes.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>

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

} // namespace test
