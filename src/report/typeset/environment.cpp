/*
 * Supplies a compile with what it takes from outside: the main text, files below the root, package
 * files, fonts and the date. Requests for files meet in file_entry(), which answers from a cache
 * under a lock or lets load_entry() resolve the path, fetch an absent package and read the disk.
 * Only successful loads are cached, so a failed file is tried again when next asked for. The main
 * text is held apart from that cache and served by source() without touching the disk. The font
 * list and the time are fixed at construction, which keeps font indexes and dates steady during
 * the compile.
 */
#include "report/typeset/environment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <QFontDatabase>
#include <QFontInfo>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/logging.h"
#include "common/regular_file.h"
#include "report/typeset/value.h"

namespace typeset {
namespace {

// Decodes each sequence and checks its code point. The lead byte gives the number of following
// bytes: for C4 85 that is one, and the bits 4 and 5 join to 0x105, the letter "ą".
bool valid_utf8(const std::string &s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            n = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            n = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            n = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            // A sequence cut off by the end of the text is invalid.
            if (i + k >= s.size())
                return false;
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // The smallest code point that needs 1, 2 or 3 following bytes; index 0 is not used. C0 80
        // decodes to 0, below 0x80, and is refused as overlong. Surrogates and values above
        // 0x10FFFF are refused too.
        static constexpr char32_t min_of[] = { 0, 0x80, 0x800, 0x10000 };
        if (cp < min_of[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// The detail is the path for the kinds with a name of their own and the system's error text for
// the rest, matching how message() prints it. ENOTDIR counts as not found, since a part of the
// path is then a plain file.
FileError io_error(int err, const std::filesystem::path &path)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return { FileError::Kind::not_found, path.string() };
    case EACCES:
    case EPERM:
        return { FileError::Kind::access_denied, path.string() };
    case EISDIR:
        return { FileError::Kind::is_directory, path.string() };
    default:
        return { FileError::Kind::other, std::strerror(err) };
    }
}

// A file the document names (the logo, a package file): opened without blocking, so a named
// pipe cannot hold the compile, taken only when the opened descriptor is a regular file,
// and read up to a bound, so a device or a huge file cannot exhaust memory.
tl::expected<std::string, FileError> read_whole(const std::filesystem::path &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return tl::unexpected(io_error(errno, path));
    // The error is built before this is called, so errno is read before close() can change it.
    const auto fail = [&](FileError error) {
        ::close(fd);
        return tl::unexpected(std::move(error));
    };
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return fail(io_error(errno, path));
    // Opening a directory for reading succeeds, so its error code has to be supplied by hand.
    if (S_ISDIR(st.st_mode))
        return fail(io_error(EISDIR, path));
    if (!S_ISREG(st.st_mode))
        return fail({ FileError::Kind::other, fmt::format("{} is not a regular file", path.string()) });
    const auto too_large = [&] {
        return fail({ FileError::Kind::other,
            fmt::format("{} is larger than {} MiB", path.string(), tlg::logo_size_limit / tlg::mebibyte) });
    };
    // Tested before the reserve below, so a huge file is refused without allocating for it.
    if (static_cast<std::uintmax_t>(st.st_size) > tlg::logo_size_limit)
        return too_large();
    std::string out;
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the read before any data came, so it is simply repeated.
            if (errno == EINTR)
                continue;
            return fail(io_error(errno, path));
        }
        if (n == 0)
            break;
        // The size on disk is a hint only: a file may grow while it is read.
        if (out.size() + static_cast<std::size_t>(n) > tlg::logo_size_limit)
            return too_large();
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

} // namespace

std::string PackageId::text() const
{
    return fmt::format("@{}/{}:{}", name_space, name, version);
}

// The searched place is told only for a missing file; a denied or directory path is left out of
// the text.
std::string FileError::message() const
{
    switch (kind) {
    case Kind::not_found:
        return fmt::format("file not found (searched at {})", detail);
    case Kind::access_denied:
        return "failed to load file (access denied)";
    case Kind::is_directory:
        return "failed to load file (is a directory)";
    case Kind::not_source:
        return "file is not valid utf-8";
    case Kind::package_network:
        return fmt::format("failed to download package ({})", detail);
    case Kind::package_malformed:
        return fmt::format("failed to decompress package ({})", detail);
    default:
        return fmt::format("failed to load file ({})", detail);
    }
}

std::filesystem::path default_package_cache_dir()
{
    // A variable that is set but empty counts as unset.
    if (const char *dir = std::getenv("CACHE_DIRECTORY"); dir && *dir)
        return dir;
    // The overload with an error code does not throw, which lets a missing temp directory fall
    // back to /tmp.
    std::error_code ec;
    auto tmp = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : tmp;
}

TypesettingEnvironment::TypesettingEnvironment(std::string main_text, EnvironmentConfig config)
    : root_(config.root)
    , http_(config.fetch)
{
    const QStringList families = QFontDatabase::families();
    for (const auto &family : families)
        for (const auto &style : QFontDatabase::styles(family))
            book_.push_back({ family, style });
    // Slot i belongs to book_[i], so the list must not change from here on. A plain array is used
    // because a slot holds a once flag, which cannot be moved as a growing vector would require.
    slots_ = std::make_unique<Slot[]>(book_.size());
    main_id_ = FileId { std::nullopt, "/main.typ" };
    main_source_ = std::make_shared<Source>(Source { main_id_, std::move(main_text) });
    // Taken once, so that every date asked for during the compile comes from the same moment.
    created_ = config.clock ? config.clock() : std::chrono::system_clock::now();
    cache_dir_ = std::move(config.package_cache_dir);
}

const Library &TypesettingEnvironment::library() const
{
    return standard_library();
}

// Prefers an upright normal face and otherwise takes the first of the family: with "Bold" and
// "Regular" listed in that order the second is returned, with "Bold" and "Italic" the first. Names
// are compared without regard to case.
std::optional<std::size_t> TypesettingEnvironment::find_family(const QString &family) const
{
    std::optional<std::size_t> any;
    for (std::size_t i = 0; i < book_.size(); ++i) {
        if (book_[i].family.compare(family, Qt::CaseInsensitive) != 0)
            continue;
        if (!any)
            any = i;
        const QString &s = book_[i].style;
        if (s == QLatin1String("Regular") || s == QLatin1String("Book") || s == QLatin1String("Normal"))
            return i;
    }
    return any;
}

std::optional<QFont> TypesettingEnvironment::font(std::size_t index) const
{
    if (index >= book_.size())
        return std::nullopt;
    const Slot &slot = slots_[index];
    // The font is loaded on first request and by one thread only; others asking for the same index
    // wait for it. A failed load is remembered as well and not repeated.
    std::call_once(slot.once, [&] {
        QFont f = QFontDatabase::font(book_[index].family, book_[index].style, 11);
        // Qt quietly substitutes another family when it cannot supply the requested one. Comparing
        // the resolved name leaves the slot empty in that case.
        if (QFontInfo(f).family().compare(book_[index].family, Qt::CaseInsensitive) == 0)
            slot.font = f;
    });
    return slot.font;
}

// Without an offset this is the date in UTC. Created at 23:30 UTC, an offset of 2 hours gives the
// following day. Offsets beyond 25 hours either way and years of more than four digits give no
// date.
std::optional<tlg::Date> TypesettingEnvironment::today(std::optional<std::int64_t> offset_hours) const
{
    auto t = created_;
    if (offset_hours) {
        if (*offset_hours < -25 || *offset_hours > 25)
            return std::nullopt;
        t += std::chrono::hours { *offset_hours };
    }
    const tlg::Date d = tlg::date_of(t);
    if (d.year < -9999 || d.year > 9999)
        return std::nullopt;
    return d;
}

tl::expected<std::shared_ptr<const Source>, FileError> TypesettingEnvironment::source(const FileId &id)
{
    if (id == main_id_)
        return main_source_;
    auto entry = file_entry(id);
    if (!entry)
        return tl::unexpected(entry.error());
    const std::string &bytes = *entry->bytes;
    // Checked here and not when loading, because file() also serves binary data such as images
    // from the same cache.
    if (!valid_utf8(bytes))
        return tl::unexpected(FileError { FileError::Kind::not_source, id.vpath });
    std::size_t skip = 0;
    // Removes each leading byte order mark, three bytes at a time. The position moves only after a
    // full match, so it cannot pass the end of the text.
    while (bytes.compare(skip, 3, "\xEF\xBB\xBF") == 0)
        skip += 3;
    return std::make_shared<const Source>(Source { id, bytes.substr(skip) });
}

tl::expected<std::shared_ptr<const std::string>, FileError> TypesettingEnvironment::file(const FileId &id)
{
    auto entry = file_entry(id);
    if (!entry)
        return tl::unexpected(entry.error());
    return entry->bytes;
}

tl::expected<FileEntry, FileError> TypesettingEnvironment::file_entry(const FileId &id)
{
    // Held during the load too, download included, so a second request for the same file waits and
    // then finds it in the cache.
    std::lock_guard lock(cache_lock_);
    // Once set, even files already cached are denied; only the main source is still served.
    if (poisoned_)
        return tl::unexpected(FileError { FileError::Kind::access_denied, id.vpath });
    if (const auto found = cache_.find(id); found != cache_.end())
        return found->second;
    try {
        auto entry = load_entry(id);
        if (entry)
            cache_.emplace(id, *entry);
        return entry;
    } catch (...) {
        // A failure while holding the lock leaves the cache in doubt for good.
        poisoned_ = true;
        return tl::unexpected(FileError { FileError::Kind::access_denied, id.vpath });
    }
}

tl::expected<FileEntry, FileError> TypesettingEnvironment::load_entry(const FileId &id)
{
    namespace fs = std::filesystem;
    fs::path dir = root_;
    if (id.package) {
        const auto &p = *id.package;
        // Each part has to be exactly one directory name. A slash or ".." would lead out of the
        // package cache, and a zero byte would cut the path short when it is passed to the system.
        for (const auto *part : { &p.name_space, &p.name, &p.version })
            if (part->empty() || *part == "." || *part == ".." || part->find('/') != std::string::npos
                || part->find('\0') != std::string::npos)
                return tl::unexpected(FileError { FileError::Kind::access_denied, id.vpath });
        dir = cache_dir_ / p.name_space / p.name / p.version;
        struct stat st { };
        // An existing directory is taken as the package and not fetched again, whatever it holds.
        if (::stat(dir.c_str(), &st) != 0) {
            tlg::logging::get(tlg::logging::report)->error("downloading {}", p.text());
            auto fetched = http_.fetch(p.name_space, p.name, p.version, dir);
            if (!fetched)
                return tl::unexpected(FileError { fetched.error().kind == PackageError::Kind::network
                        ? FileError::Kind::package_network
                        : FileError::Kind::package_malformed,
                    fetched.error().text });
        }
    }
    // The virtual path is rooted at "/": it may not climb out of its directory.
    const fs::path rel = fs::path(id.vpath).relative_path().lexically_normal();
    // Normalising first lets "/img/../logo.png" pass as "logo.png", while "/../x" still begins
    // with ".." and is denied. A bare "/" leaves nothing and is denied too.
    if (rel.empty() || *rel.begin() == "..")
        return tl::unexpected(FileError { FileError::Kind::access_denied, id.vpath });
    auto bytes = read_whole(dir / rel);
    // Counts attempts, so a read that failed is included.
    ++disk_reads_;
    if (!bytes)
        return tl::unexpected(bytes.error());
    return FileEntry { std::make_shared<const std::string>(std::move(*bytes)), nullptr };
}

} // namespace typeset
