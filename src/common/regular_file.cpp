/*
 * Reads regular files up to a size bound and replaces files whole, reporting each failure as a
 * value with a log text and a kind that polish_reason turns into words for the user. For reading,
 * RegularFile::open checks the type of the opened descriptor and read_all collects the content.
 * For writing, FileReplacement::begin resolves links and creates a temporary file beside the final
 * target, write fills it, and commit syncs it and renames it into place. The calls must come in
 * that order, and both classes own their descriptor and close it on destruction.
 */
#include "common/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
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

// Only called once S_ISREG has failed, so the last line covers types without a name of their own
// here.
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
        // Whole-number division: a limit of 33554432 bytes shows as 32 MiB.
        return fmt::format("plik jest większy niż {} MiB", error.limit / mebibyte);
    case FileFault::read_failed:
        return "wystąpił błąd odczytu";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new kind is not handled.
    return "nieznany błąd";
}

RegularFile::RegularFile(int fd, const struct stat &status, std::string path)
    : fd_(fd)
    , status_(status)
    , path_(std::move(path))
{
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
RegularFile::RegularFile(RegularFile &&other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , status_(other.status_)
    , path_(std::move(other.path_))
{
}

RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    // Without this check a self-move would close the descriptor it is about to keep.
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
    // A signal can interrupt open() before it finishes; that is no failure, so the call is
    // repeated.
    do
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return tl::unexpected(
            fault(FileFault::cannot_open, fmt::format("cannot open {}: {}", path, errno_text(errno))));
    struct stat status { };
    // The descriptor is inspected, not the path, because the path could name another file by now.
    if (::fstat(fd, &status) != 0) {
        // close() may overwrite errno, so the reason is saved first.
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

// The buffer may grow to limit + 1 bytes, and that extra byte tells a file of exactly limit bytes
// from a longer one. With a limit of 100, a file of 100 bytes leaves one place free and the next
// read returns 0; a file that grew to 101 fills the buffer and is refused.
tl::expected<std::string, FileError> RegularFile::read_all(std::size_t limit, const ReadCall &read)
{
    const auto too_large = [&] {
        return tl::unexpected(
            fault(FileFault::too_large, fmt::format("{} is larger than {} bytes", path_, limit), limit));
    };
    // A file already known to be too large is refused before anything is allocated or read. The
    // test for a positive size comes first, so a negative one is never cast to a huge unsigned
    // number.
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
            // Here used is at most limit, so the buffer gains at least one byte and want is never
            // 0; a read of 0 therefore means the end of the file. A file that reports size 0
            // starts with a 1-byte buffer, which goes to 64 KiB at once if the limit allows.
            out.resize(std::min(limit + 1, std::max<std::size_t>(out.size() * 2, 64 * 1024)));
        }
        const std::size_t want = out.size() - used;
        // An empty function selects the system's read. A replacement must set errno when it
        // returns a negative count, since the code below decides by it.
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
    // Cuts off the unused tail of the buffer.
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

// Each write may take only part of the data: if 4 of 10 bytes go out, at moves on by 4 and 6
// remain. When this returns false, some of the data may already have been written.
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
        // A write of 0 bytes makes no progress and sets no errno, so it is turned into an error;
        // otherwise the loop could run forever and the caller would report a stale reason.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

constexpr int link_limit = 40; // as the kernel's own

// A bare name such as "a.txt" has no parent path, and "." stands in for it so that the folder can
// be opened and joined to other names.
std::string folder_of(const std::filesystem::path &file)
{
    return file.has_parent_path() ? file.parent_path().string() : std::string(".");
}

// The folder as the user knows it: links and ".." resolved as far as it exists.
std::string folder_shown(const std::string &folder)
{
    // If the folder cannot be resolved, its text is only tidied, without asking the file system;
    // this is for display, so it must not fail.
    std::error_code error;
    auto shown = std::filesystem::weakly_canonical(folder, error);
    return error ? std::filesystem::path(folder).lexically_normal().string() : shown.string();
}

// The error number is passed by value, so the file system calls in folder_shown cannot change the
// reason reported.
WriteError write_fault(WriteFault kind, int error, const std::string &folder = {})
{
    return WriteError { kind, errno_text(error), folder.empty() ? std::string() : folder_shown(folder) };
}

// A name no other file has, made with O_EXCL so that nothing planted there is
// followed; the mode is the one a plain create gives, umask included.
int create_fresh(const std::string &path)
{
    int fd = -1;
    do
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

std::string unique_suffix()
{
    // Each thread has its own generator, so no lock is needed.
    static thread_local std::mt19937_64 random { std::random_device {}() };
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out(6, 'x');
    for (auto &c : out)
        c = letters[random() % (sizeof letters - 1)];
    return out;
}

} // namespace

std::string polish_reason(const WriteError &error)
{
    switch (error.fault) {
    case WriteFault::cannot_resolve:
        return "nie można ustalić, dokąd prowadzi dowiązanie symboliczne";
    case WriteFault::cannot_create:
        return fmt::format("nie można utworzyć pliku w folderze {}", error.folder);
    case WriteFault::write_failed:
        return "wystąpił błąd zapisu";
    case WriteFault::cannot_replace:
        return "nie można zastąpić istniejącego pliku";
    }
    return "nieznany błąd";
}

// Follows one link per round, so a chain of 40 links still resolves in the 41st round, while a
// longer chain or a loop ends in ELOOP.
tl::expected<std::string, WriteError> final_target(const std::string &path)
{
    std::filesystem::path at(path);
    for (int hops = 0; hops <= link_limit; ++hops) {
        struct stat status { };
        // Anything but a link (a missing file included) is where the write goes;
        // a folder that is not there is reported when the file is made.
        if (::lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return at.string();
        // Some links, such as those under /proc, report size 0, so 256 spare bytes are added to
        // the reported length.
        std::string link(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)) + 256, '\0');
        const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n < 0)
            return tl::unexpected(write_fault(WriteFault::cannot_resolve, errno));
        // readlink cuts a long target without saying so; a completely full buffer may be such a
        // cut and is refused.
        if (static_cast<std::size_t>(n) == link.size())
            return tl::unexpected(write_fault(WriteFault::cannot_resolve, ENAMETOOLONG));
        link.resize(static_cast<std::size_t>(n));
        const std::filesystem::path next(link);
        // A relative link counts from the folder that holds it: "/a/b" pointing to "c" leads to
        // "/a/c".
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return tl::unexpected(write_fault(WriteFault::cannot_resolve, ELOOP));
}

FileReplacement::FileReplacement(int fd, std::string temp, std::string target)
    : fd_(fd)
    , temp_(std::move(temp))
    , target_(std::move(target))
{
}

FileReplacement::FileReplacement(FileReplacement &&other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , temp_(std::move(other.temp_))
    , target_(std::move(other.target_))
{
    // A moved-from string may still hold text, and the source's destructor would then delete the
    // temporary file now owned here.
    other.temp_.clear();
}

// A name still in temp_ means the file was not committed, so it is deleted; commit clears it after
// the rename.
FileReplacement::~FileReplacement()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.empty())
        ::unlink(temp_.c_str());
}

tl::expected<FileReplacement, WriteError> FileReplacement::begin(const std::string &path, const std::string &temp_name)
{
    auto target = final_target(path);
    if (!target)
        return tl::unexpected(std::move(target.error()));
    const std::filesystem::path final_path(*target);
    // The temporary file goes into the target's own folder because rename() cannot cross file
    // systems.
    const std::string folder = folder_of(final_path);
    const std::filesystem::path dir(folder);
    if (!temp_name.empty()) {
        // One fixed name: whatever a cut-off write left there is replaced, never piled up.
        const std::string temp = (dir / temp_name).string();
        // A missing file is the usual case and no error. temp_name must differ from the target's
        // own name, or this would delete the earlier file.
        if (::unlink(temp.c_str()) != 0 && errno != ENOENT)
            return tl::unexpected(write_fault(WriteFault::cannot_create, errno, folder));
        const int fd = create_fresh(temp);
        if (fd < 0)
            return tl::unexpected(write_fault(WriteFault::cannot_create, errno, folder));
        return FileReplacement(fd, temp, *target);
    }
    // For "report.pdf" this gives names like ".report.pdf.aB3xYz", hidden by the leading dot.
    const std::string stem = fmt::format(".{}.", final_path.filename().string());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = (dir / (stem + unique_suffix())).string();
        const int fd = create_fresh(temp);
        if (fd >= 0)
            return FileReplacement(fd, temp, *target);
        // Only a name already taken is worth another try; other errors, such as a missing folder,
        // would come back each time.
        if (errno != EEXIST)
            return tl::unexpected(write_fault(WriteFault::cannot_create, errno, folder));
    }
    return tl::unexpected(write_fault(WriteFault::cannot_create, EEXIST, folder));
}

tl::expected<void, WriteError> FileReplacement::write(const std::string &bytes)
{
    if (!write_all(fd_, bytes.data(), bytes.size()))
        return tl::unexpected(write_fault(WriteFault::write_failed, errno));
    return {};
}

tl::expected<void, WriteError> FileReplacement::commit()
{
    if (::fsync(fd_) != 0)
        return tl::unexpected(write_fault(WriteFault::write_failed, errno));
    // fd_ becomes -1 before the result is known, so the destructor does not close the same number
    // again after an error. Errors are checked because some file systems report a failed write
    // only on close.
    const int closed = ::close(std::exchange(fd_, -1));
    if (closed != 0)
        return tl::unexpected(write_fault(WriteFault::write_failed, errno));
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        return tl::unexpected(write_fault(WriteFault::cannot_replace, errno));
    // From here on the temporary name no longer exists, and the destructor has nothing to delete.
    temp_.clear();
    // The new file is in place either way; a folder that cannot be synced does
    // not make the write a failure.
    const std::string folder = folder_of(std::filesystem::path(target_));
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return {};
}

tl::expected<void, WriteError> write_file_replacing(
    const std::string &path, const std::string &bytes, const std::string &temp_name)
{
    auto file = FileReplacement::begin(path, temp_name);
    if (!file)
        return tl::unexpected(std::move(file.error()));
    // On an early return the destructor removes the temporary file, and the earlier file at the
    // target stays as it was.
    if (auto written = file->write(bytes); !written)
        return written;
    return file->commit();
}

} // namespace tlg
