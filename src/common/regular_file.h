#pragma once
// Reading a file the user picked, or one the program keeps in its data folder,
// without ever blocking or flooding the reader: the file is opened without
// blocking, refused unless the opened descriptor is a regular file (a named
// pipe, a device or a directory never is), and read up to a size bound.
// Files written whole (exports, reports, the logo copy) replace an earlier
// file only once they are complete and on disk.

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

enum class WriteFault { cannot_resolve, cannot_create, write_failed, cannot_replace };

struct WriteError {
    WriteFault fault = WriteFault::write_failed;
    std::string message; // the system's text
    std::string folder; // where the file was to be made, for cannot_create
};

// The reason in Polish, to follow "Nie udało się zapisać pliku …: ".
std::string polish_reason(const WriteError &error);

// Where a write to `path` lands: a symbolic link (or a chain of them) is
// followed to its final target, which need not exist yet.
tl::expected<std::string, WriteError> final_target(const std::string &path);

// A file written beside its final target and renamed over it only when complete,
// so a failed or cut-off write never destroys an earlier file there and a link
// at the path keeps pointing at the new content. Unless committed, the
// temporary file is removed again.
class FileReplacement {
public:
    // `temp_name` is a fixed file name for the temporary file, replaced if an
    // earlier cut-off write left it; empty gives a fresh unique name. The
    // temporary file gets the mode a plain create gives (0666 less the umask).
    static tl::expected<FileReplacement, WriteError> begin(const std::string &path, const std::string &temp_name = {});

    FileReplacement(FileReplacement &&other) noexcept;
    FileReplacement &operator=(FileReplacement &&) = delete;
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;
    ~FileReplacement();

    int descriptor() const { return fd_; }
    const std::string &temp_path() const { return temp_; }
    const std::string &target_path() const { return target_; }

    tl::expected<void, WriteError> write(const std::string &bytes);
    // On disk before the rename, and the rename on disk after it, so a power
    // cut leaves either the earlier file or the whole new one.
    tl::expected<void, WriteError> commit();

private:
    FileReplacement(int fd, std::string temp, std::string target);
    int fd_ = -1;
    std::string temp_;
    std::string target_;
};

// begin(), write() and commit() in one.
tl::expected<void, WriteError> write_file_replacing(
    const std::string &path, const std::string &bytes, const std::string &temp_name = {});

} // namespace tlg
