#pragma once
// Reading a file the user picked, or one the program keeps in its data folder,
// without ever blocking or flooding the reader: the file is opened without
// blocking, refused unless the opened descriptor is a regular file (a named
// pipe, a device or a directory never is), and read up to a size bound.

#include <cstddef>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include <tl/expected.hpp>

namespace tlg {

inline constexpr std::size_t mebibyte = 1024 * 1024;
inline constexpr std::size_t settings_size_limit = 1 * mebibyte;
inline constexpr std::size_t logo_size_limit = 32 * mebibyte;
inline constexpr std::size_t worker_file_size_limit = 256 * mebibyte;

enum class FileFault { cannot_open, not_regular, too_large, read_failed };

struct FileError {
    FileFault fault = FileFault::cannot_open;
    std::string message; // for the log: the path and the reason
    std::size_t limit = 0; // the bound that was passed, for too_large
};

// The reason in Polish, to follow "Nie udało się wczytać pliku …: ".
std::string polish_reason(const FileError &error);

// One read(2); tests replace it to make a read fail part-way through a file.
using ReadCall = std::function<ssize_t(int fd, void *buffer, std::size_t size)>;

class RegularFile {
public:
    // Read-only, non-blocking, close-on-exec, never a controlling terminal;
    // anything but a regular file is refused once it is open.
    static tl::expected<RegularFile, FileError> open(const std::string &path);

    RegularFile(RegularFile &&other) noexcept;
    RegularFile &operator=(RegularFile &&other) noexcept;
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;
    ~RegularFile();

    int descriptor() const { return fd_; }
    // As fstat gave it when the file was opened.
    const struct stat &status() const { return status_; }
    const std::string &path() const { return path_; }

    // The content from the current offset (the start, for a new file) to its end. More than `limit` bytes (by the size
    // on disk or by what the reads deliver) or any failed read is an error, never a short text.
    tl::expected<std::string, FileError> read_all(std::size_t limit, const ReadCall &read = {});

private:
    RegularFile(int fd, const struct stat &status, std::string path);
    int fd_ = -1;
    struct stat status_ { };
    std::string path_;
};

// open() and read_all() in one.
tl::expected<std::string, FileError> read_regular_file(
    const std::string &path, std::size_t limit, const ReadCall &read = {});

// Writes all `size` bytes, through short writes and interruptions. False with
// errno set when the system refuses one.
bool write_all(int fd, const void *data, std::size_t size);

// Writes `bytes` to a private temporary file beside `path` and renames it over
// `path`, so a failed write never destroys an earlier file there. The error is the system's text.
tl::expected<void, std::string> write_file_replacing(const std::string &path, const std::string &bytes);

} // namespace tlg
