// Mounted volumes and the switch of a disk-mode recorder to HID mode.

#include "usb/volumes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStorageInfo>

namespace usb {

// Backs Platform::volumes when complete_platform finds none set. A volume that is invalid or not
// ready is skipped, so the list can be empty.
std::vector<Volume> mounted_volumes()
{
    std::vector<Volume> out;
    for (const auto &info : QStorageInfo::mountedVolumes()) {
        if (!info.isValid() || !info.isReady())
            continue;
        out.push_back({ info.rootPath().toStdString(), info.name().toStdString() });
    }
    return out;
}

// Matches by prefix and by case: "TLG Disk 2" passes, "tlg disk" and an empty label do not.
bool is_disk_mode_label(std::string_view label)
{
    return label.starts_with(disk_mode_label);
}

tl::expected<void, std::string> enter_hid_mode(const std::string &root)
{
    struct stat root_stat { };
    // Taken before the open, so a missing root returns here with no file made, and its device
    // number is ready for the comparison below.
    if (::stat(root.c_str(), &root_stat) != 0)
        return tl::unexpected(std::string(std::strerror(errno)));
    // Adds a slash only where one is lacking: "/mnt/a" and "/mnt/a/" both give
    // "/mnt/a/Readme.txt".
    const std::string path = root + (root.ends_with('/') ? "" : "/") + std::string(switch_file_name);
    // The volume is outside input: never follow a link, never block on a FIFO,
    // and write only into a regular file that lies on that volume.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return tl::unexpected(std::string(std::strerror(errno)));
    struct stat file_stat { };
    std::string error;
    // Asks the open descriptor, not the path, so the file checked is the one written even if the
    // name is changed meanwhile.
    if (::fstat(fd, &file_stat) != 0)
        error = std::strerror(errno);
    else if (!S_ISREG(file_stat.st_mode))
        error = "Readme.txt is not a regular file";
    else if (file_stat.st_dev != root_stat.st_dev)
        error = "Readme.txt is not on the recorder's volume";
    else {
        const auto n = ::pwrite(fd, switch_text.data(), switch_text.size(), 0);
        // Tested before the cast: -1 as size_t would be a huge count and end up as "short write",
        // losing errno.
        if (n < 0)
            error = std::strerror(errno);
        else if (static_cast<std::size_t>(n) != switch_text.size())
            error = "short write";
    }
    // Runs on each path after a successful open. A close error is reported only when nothing
    // failed earlier, so the first cause is kept.
    if (::close(fd) != 0 && error.empty())
        error = std::strerror(errno);
    if (!error.empty())
        return tl::unexpected(std::move(error));
    return {};
}

// Fills only the empty members, so a backend or function the caller has set stays in use.
Platform complete_platform(Platform platform)
{
    if (!platform.hid)
        platform.hid = hidapi_backend();
    if (!platform.serial_ports)
        platform.serial_ports = system_serial_ports;
    if (!platform.open_serial)
        platform.open_serial = open_qt_serial;
    if (!platform.volumes)
        platform.volumes = mounted_volumes;
    return platform;
}

} // namespace usb
