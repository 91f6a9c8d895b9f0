#include "common/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace tlg {
namespace {

std::string errno_text(int error)
{
    return std::strerror(error);
}

FileError fault(FileFault kind, std::string message, std::size_t limit = 0)
{
    return FileError { kind, std::move(message), limit };
}

const char *kind_of(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

} // namespace

std::string polish_reason(const FileError &error)
{
    switch (error.fault) {
    case FileFault::cannot_open:
        return "nie można go otworzyć";
    case FileFault::not_regular:
        return "to nie jest zwykły plik";
    case FileFault::too_large:
        return fmt::format("plik jest większy niż {} MiB", error.limit / mebibyte);
    case FileFault::read_failed:
        return "wystąpił błąd odczytu";
    }
    return "nieznany błąd";
}

RegularFile::RegularFile(int fd, const struct stat &status, std::string path)
    : fd_(fd)
    , status_(status)
    , path_(std::move(path))
{
}

RegularFile::RegularFile(RegularFile &&other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , status_(other.status_)
    , path_(std::move(other.path_))
{
}

RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        status_ = other.status_;
        path_ = std::move(other.path_);
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

tl::expected<RegularFile, FileError> RegularFile::open(const std::string &path)
{
    // Non-blocking so that a named pipe without a writer (or a device) cannot
    // hold the caller in open(); the type is then checked on what was opened.
    int fd = -1;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return tl::unexpected(
            fault(FileFault::cannot_open, fmt::format("cannot open {}: {}", path, errno_text(errno))));
    struct stat status { };
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return tl::unexpected(
            fault(FileFault::cannot_open, fmt::format("cannot inspect {}: {}", path, errno_text(error))));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return tl::unexpected(fault(FileFault::not_regular, fmt::format("{} is {}", path, kind_of(status.st_mode))));
    }
    return RegularFile(fd, status, path);
}

tl::expected<std::string, FileError> RegularFile::read_all(std::size_t limit, const ReadCall &read)
{
    const auto too_large = [&] {
        return tl::unexpected(
            fault(FileFault::too_large, fmt::format("{} is larger than {} bytes", path_, limit), limit));
    };
    if (status_.st_size > 0 && static_cast<std::uintmax_t>(status_.st_size) > limit)
        return too_large();
    std::string out;
    // The size on disk is only a hint (files under /proc say 0, a file may grow):
    // reading stops at the end of the file or one byte past the bound.
    out.resize(std::min<std::size_t>(static_cast<std::size_t>(std::max<off_t>(status_.st_size, 0)), limit) + 1);
    std::size_t used = 0;
    while (true) {
        if (used == out.size()) {
            if (used > limit)
                return too_large();
            out.resize(std::min(limit + 1, std::max<std::size_t>(out.size() * 2, 64 * 1024)));
        }
        const std::size_t want = out.size() - used;
        const ssize_t got = read ? read(fd_, out.data() + used, want) : ::read(fd_, out.data() + used, want);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return tl::unexpected(fault(FileFault::read_failed,
                fmt::format("cannot read {} after {} bytes: {}", path_, used, errno_text(errno))));
        }
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    if (used > limit)
        return too_large();
    out.resize(used);
    return out;
}

tl::expected<std::string, FileError> read_regular_file(const std::string &path, std::size_t limit, const ReadCall &read)
{
    auto file = RegularFile::open(path);
    if (!file)
        return tl::unexpected(std::move(file.error()));
    return file->read_all(limit, read);
}

bool write_all(int fd, const void *data, std::size_t size)
{
    const char *at = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

tl::expected<void, std::string> write_file_replacing(const std::string &path, const std::string &bytes)
{
    const std::filesystem::path target(path);
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string tmpl = (dir / fmt::format(".{}.XXXXXX", target.filename().string())).string();
    const int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return tl::unexpected(std::string(std::strerror(errno)));
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        return tl::unexpected(std::string(std::strerror(err)));
    };
    if (!write_all(fd, bytes.data(), bytes.size()))
        return fail(errno);
    // An ordinary user file: the permissions a plain create would give.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpl.c_str());
        return tl::unexpected(std::string(std::strerror(err)));
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmpl.c_str());
        return tl::unexpected(std::string(std::strerror(err)));
    }
    return {};
}

} // namespace tlg
