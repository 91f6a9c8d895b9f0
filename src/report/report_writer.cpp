#include "report/report_writer.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "common/logging.h"
#include "common/text.h"

namespace report {

std::optional<std::string> file_extension(const std::string &path)
{
    const auto name = std::filesystem::path(path).filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name == "..")
        return std::nullopt;
    return name.substr(dot + 1);
}

tl::expected<void, std::string> write_file_replacing(const std::string &path, const std::string &bytes)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string tmpl = (dir / fmt::format(".{}.XXXXXX", target.filename().string())).string();
    const int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return tl::unexpected(std::string(std::strerror(errno)));
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        return tl::unexpected(std::string(std::strerror(err)));
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    // A report is an ordinary user file: the permissions a plain create would give.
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

tl::expected<void, std::string> write_report_file(const ReportRequest &request, const std::vector<ReportEntry> &entries,
    const Opener &opener, const TypesettingOptions &typesetting)
{
    const auto ext = file_extension(request.path);
    tlg::logging::get(tlg::logging::report)
        ->info("Generating report file: {} with extension: {}", request.path, tlg::debug_optional(ext));
    if (!ext || (*ext != "csv" && *ext != "pdf" && *ext != "xlsx"))
        return tl::unexpected(std::string(unsupported_extension));

    const auto days = day_summaries(entries);
    tl::expected<void, std::string> written;
    if (*ext == "csv")
        written = write_file_replacing(request.path, csv_report(request, days));
    else if (*ext == "xlsx")
        written = write_xlsx_report(request, days);
    else
        written = write_pdf_report(request, days, typesetting);
    if (!written)
        return written;
    if (opener)
        opener(request.path);
    return {};
}

} // namespace report
