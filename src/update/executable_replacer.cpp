/*
 * Installs a new program file over an existing one by copy and rename. FileReplacer copies the
 * source into a temporary file beside the target, sets its permission bits, syncs it and renames
 * it over the target. The target stays untouched until the rename, so an earlier failure leaves
 * the old program in place and removes the temporary file.
 */
#include "update/executable_replacer.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "common/regular_file.h"

namespace update {
namespace {

std::string os_error(const std::string &what, int err)
{
    return fmt::format("{}: {}", what, std::strerror(err));
}

// Sole owner of a descriptor; -1 means none, which makes reset() harmless to repeat.
class Fd {
public:
    explicit Fd(int fd = -1)
        : fd_(fd)
    {
    }
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

tl::expected<void, std::string> write_all(int fd, const char *data, std::size_t size)
{
    if (!tlg::write_all(fd, data, size))
        return tl::unexpected(std::string(std::strerror(errno)));
    return {};
}

class FileReplacer : public ExecutableReplacer {
public:
    explicit FileReplacer(std::filesystem::path target)
        : target_(std::move(target))
    {
    }

    tl::expected<void, std::string> replace_with(const std::filesystem::path &new_program) override
    {
        std::error_code ec;
        // Resolves links, so the rename replaces the real program and not a link to it; a missing
        // target fails here.
        const auto target = std::filesystem::canonical(target_, ec);
        if (ec)
            return tl::unexpected(fmt::format("{}: {}", target_.string(), ec.message()));
        struct stat target_st { };
        if (::stat(target.c_str(), &target_st) != 0)
            return tl::unexpected(os_error(target.string(), errno));
        if (!S_ISREG(target_st.st_mode))
            return tl::unexpected(fmt::format("{}: not a regular file", target.string()));

        // Only our own regular file, never one reached through a link.
        Fd source(::open(new_program.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (source.get() < 0)
            return tl::unexpected(os_error(new_program.string(), errno));
        struct stat source_st { };
        // Asks the open descriptor, not the path, so the checks apply to the very file that is
        // read below.
        if (::fstat(source.get(), &source_st) != 0)
            return tl::unexpected(os_error(new_program.string(), errno));
        if (!S_ISREG(source_st.st_mode) || source_st.st_uid != ::geteuid())
            return tl::unexpected(fmt::format("{}: not a regular file of this user", new_program.string()));

        // Beside the target, so the rename stays on one file system.
        std::string temp = (target.parent_path() / fmt::format(".{}.new-XXXXXX", target.filename().string())).string();
        // mkostemp() overwrites the X characters in place and needs a writable, null-terminated
        // buffer; the real name is copied back into temp afterwards.
        std::vector<char> name(temp.begin(), temp.end());
        name.push_back('\0');
        // The file starts with mode 0600 and is not executable until the fchmod below.
        Fd out(::mkostemp(name.data(), O_CLOEXEC));
        if (out.get() < 0)
            return tl::unexpected(os_error(temp, errno));
        temp.assign(name.data());

        // Callers build the text first, so errno is read before the close and unlink here can
        // change it.
        auto fail = [&](const std::string &text) -> tl::expected<void, std::string> {
            out.reset();
            ::unlink(temp.c_str());
            return tl::unexpected(text);
        };

        char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(source.get(), buffer, sizeof buffer);
            if (n < 0) {
                // A read interrupted by a signal is repeated, not treated as a failure.
                if (errno == EINTR)
                    continue;
                return fail(os_error(new_program.string(), errno));
            }
            if (n == 0)
                break;
            if (auto w = write_all(out.get(), buffer, static_cast<std::size_t>(n)); !w)
                return fail(fmt::format("{}: {}", temp, w.error()));
        }
        // The permission bits of the program it replaces; never set-id bits from here.
        if (::fchmod(out.get(), target_st.st_mode & 0777) != 0)
            return fail(os_error(temp, errno));
        // Content and mode must reach the disk before the rename, or a crash could leave an
        // incomplete program under the target's name.
        if (::fsync(out.get()) != 0)
            return fail(os_error(temp, errno));
        // Released first, so that the result of close() can be checked and neither fail() nor the
        // destructor closes it again.
        if (::close(out.release()) != 0)
            return fail(os_error(temp, errno));
        // The swap is atomic; a process already running the old program keeps its old file.
        if (::rename(temp.c_str(), target.c_str()) != 0)
            return fail(os_error(target.string(), errno));
        // Syncing the directory makes the rename itself durable. Its failure is ignored because
        // the new program is already in place.
        Fd dir(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() >= 0)
            ::fsync(dir.get());
        return {};
    }

private:
    std::filesystem::path target_;
};

} // namespace

std::unique_ptr<ExecutableReplacer> make_file_replacer(std::filesystem::path target)
{
    return std::make_unique<FileReplacer>(std::move(target));
}

} // namespace update
