/*
 * Downloads a package archive, unpacks it and puts it in place as one directory. fetch() drives
 * the steps: download_package_archive() collects the response in memory, gunzip_limited() expands
 * it to a tar in memory, and unpack_tar() writes that to a staging directory, which is then
 * renamed to its final name. Each step has a byte limit and returns its error as a value.
 */
#include "report/typeset/package_download.h"

#include <cerrno>
#include <cstring>

#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "common/https_options.h"
#include "common/regular_file.h"

namespace typeset {
namespace {

// What on_data() needs during one transfer; limit has to be set before it starts, as its default
// of 0 refuses all data.
struct Body {
    std::string data;
    std::uint64_t limit = 0;
    bool too_big = false;
};

// Called by libcurl for each piece received. Returning fewer bytes than were offered makes libcurl
// stop with a write error; too_big lets the caller report the size limit instead of that general
// message.
std::size_t on_data(char *ptr, std::size_t size, std::size_t n, void *user)
{
    auto *body = static_cast<Body *>(user);
    const std::size_t len = size * n;
    if (body->data.size() + len > body->limit) {
        body->too_big = true;
        return 0; // aborts the transfer
    }
    body->data.append(ptr, len);
    return len;
}

// A path inside the package: relative, no "..", no empty or "." tricks that climb out.
bool inside(const std::string &name)
{
    if (name.empty() || name.front() == '/')
        return false;
    // Normalising resolves inner steps first, so "a/../b" becomes "b" and passes, while
    // "a/../../b" becomes "../b" and is refused.
    const auto p = std::filesystem::path(name).lexically_normal();
    for (const auto &part : p)
        if (part == "..")
            return false;
    return !p.empty() && p.is_relative();
}

void remove_quietly(const std::filesystem::path &dir)
{
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace

// curl_easy_init() may return null; that is reported by the first download, not here. The one
// handle serves all downloads of this object, and libcurl does not allow a handle to be used by
// two threads at once.
PackageFetcher::PackageFetcher(PackageFetchConfig config)
    : config_(std::move(config))
    , curl_(curl_easy_init())
{
}

PackageFetcher::~PackageFetcher()
{
    if (curl_)
        curl_easy_cleanup(static_cast<CURL *>(curl_));
}

tl::expected<std::string, std::string> PackageFetcher::download_package_archive(const std::string &url)
{
    CURL *c = static_cast<CURL *>(curl_);
    if (!c)
        return tl::unexpected(std::string("the HTTP client could not be created"));
    // Clears the options of the previous download, among them pointers to that call's local
    // variables. Open connections survive a reset and can be used again.
    curl_easy_reset(c);
    Body body;
    body.limit = config_.max_archive_bytes;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    tlg::set_secure_https_options(c, config_.ca_file);
    // Ends the transfer early when the server announces too large a size; on_data() counts what
    // really arrives, announced or not.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(config_.max_archive_bytes));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, config_.connect_timeout_s);
    // Gives up when less than one byte per second arrives for the configured time, which ends a
    // stalled transfer but not a long one that keeps moving.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, config_.low_speed_timeout_s);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = curl_easy_perform(c);
    // Checked before rc, because the abort in on_data() also shows up there as an error.
    if (body.too_big)
        return tl::unexpected(fmt::format("the archive exceeds {} bytes", config_.max_archive_bytes));
    if (rc != CURLE_OK)
        return tl::unexpected(std::string(error[0] ? error : curl_easy_strerror(rc)));
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // By default libcurl counts an answer such as 404 as a completed transfer, so the status has
    // to be checked separately.
    if (status < 200 || status > 299)
        return tl::unexpected(fmt::format("response returned unsuccessful status code {}", status));
    return std::move(body.data);
}

// Kind::network is used only when the download fails. Every later failure, disk errors included,
// is reported as malformed.
tl::expected<void, PackageError> PackageFetcher::fetch(const std::string &name_space, const std::string &name,
    const std::string &version, const std::filesystem::path &dir)
{
    std::string base = config_.registry_url;
    if (!base.empty() && base.back() != '/')
        base += '/';
    // With namespace "ns", name "pkg" and version "1.0.0" the path after the base is
    // "ns/pkg-1.0.0.tar.gz".
    const std::string url = base + name_space + "/" + name + "-" + version + ".tar.gz";
    auto body = download_package_archive(url);
    // One second attempt, whatever the reason for the first failure; the error reported is that of
    // the second.
    if (!body)
        body = download_package_archive(url);
    if (!body)
        return tl::unexpected(PackageError { PackageError::Kind::network, body.error() });
    auto tar = gunzip_limited(*body, config_.max_unpacked_bytes);
    if (!tar)
        return tl::unexpected(PackageError { PackageError::Kind::malformed, tar.error() });

    // Unpacked beside its place and renamed in whole, so a half package is never seen.
    std::error_code ec;
    std::filesystem::create_directories(dir.parent_path(), ec);
    if (ec)
        return tl::unexpected(PackageError { PackageError::Kind::malformed, ec.message() });
    // The staging directory shares the parent of `dir` because rename() cannot cross file systems.
    // mkdtemp() replaces the X characters in place, so tmpl holds the real name only afterwards.
    std::string tmpl = (dir.parent_path() / fmt::format(".{}.XXXXXX", dir.filename().string())).string();
    if (!::mkdtemp(tmpl.data()))
        return tl::unexpected(PackageError { PackageError::Kind::malformed, std::strerror(errno) });
    const std::filesystem::path staging(tmpl);
    if (auto unpacked = unpack_tar(*tar, staging, config_.max_unpacked_bytes); !unpacked) {
        remove_quietly(staging);
        remove_quietly(dir);
        return tl::unexpected(PackageError { PackageError::Kind::malformed, unpacked.error() });
    }
    if (::rename(staging.c_str(), dir.c_str()) != 0) {
        // Saved first, since the clean-up may overwrite errno. rename() also fails when `dir`
        // already exists and is not empty.
        const int err = errno;
        remove_quietly(staging);
        return tl::unexpected(PackageError { PackageError::Kind::malformed, std::strerror(err) });
    }
    return {};
}

// Expands gzip data in memory, in pieces of up to 64 KiB. The limit is checked before each piece
// is appended, so the result never grows beyond it.
tl::expected<std::string, std::string> gunzip_limited(const std::string &data, std::uint64_t limit)
{
    z_stream z {};
    // Adding 16 to the window bits tells zlib to expect a gzip header and trailer instead of its
    // own format.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return tl::unexpected(std::string("cannot start the gzip decoder"));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char buf[65536];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef *>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            const std::string text
                = z.msg ? z.msg : (rc == Z_BUF_ERROR ? "unexpected end of file" : "invalid gzip data");
            inflateEnd(&z);
            return tl::unexpected(text);
        }
        const std::size_t got = sizeof buf - z.avail_out;
        if (out.size() + got > limit) {
            inflateEnd(&z);
            return tl::unexpected(fmt::format("the archive unpacks to more than {} bytes", limit));
        }
        out.append(buf, got);
        // All input is used up and nothing more came out, yet the stream has not ended: the data
        // is cut short, and without this exit the loop could go round once more for nothing.
        if (rc == Z_OK && z.avail_in == 0 && got == 0) {
            inflateEnd(&z);
            return tl::unexpected(std::string("unexpected end of file"));
        }
    }
    inflateEnd(&z);
    return out;
}

// Writes the tar's directories and regular files below `dir`; any other kind of entry ends the
// unpacking with an error. `limit` covers the file data of all entries together. After an error
// the files written so far remain, and fetch() removes them.
tl::expected<void, std::string> unpack_tar(
    const std::string &tar, const std::filesystem::path &dir, std::uint64_t limit)
{
    // Frees the archive on every return path.
    struct Reader {
        archive *a = archive_read_new();
        ~Reader() { archive_read_free(a); }
    } r;
    archive_read_support_format_tar(r.a);
    archive_read_support_format_gnutar(r.a);
    if (archive_read_open_memory(r.a, tar.data(), tar.size()) != ARCHIVE_OK)
        return tl::unexpected(std::string(archive_error_string(r.a) ? archive_error_string(r.a) : "not a tar archive"));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return tl::unexpected(ec.message());
    std::uint64_t total = 0;
    archive_entry *entry = nullptr;
    while (true) {
        const int rc = archive_read_next_header(r.a, &entry);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc != ARCHIVE_OK)
            return tl::unexpected(std::string(archive_error_string(r.a) ? archive_error_string(r.a) : "bad tar entry"));
        const char *raw = archive_entry_pathname(entry);
        // A missing path becomes the empty name, which inside() refuses.
        const std::string name = raw ? raw : "";
        if (!inside(name))
            return tl::unexpected(fmt::format("entry leaves the package directory: {}", name));
        const auto type = archive_entry_filetype(entry);
        const auto target = dir / std::filesystem::path(name).lexically_normal();
        if (type == AE_IFDIR) {
            std::filesystem::create_directories(target, ec);
            if (ec)
                return tl::unexpected(ec.message());
            continue;
        }
        // A hard link is recorded apart from the file type, so it needs its own test.
        if (type != AE_IFREG || archive_entry_hardlink(entry))
            return tl::unexpected(fmt::format("entry is not a regular file: {}", name));
        // An archive need not list a directory before the files in it.
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec)
            return tl::unexpected(ec.message());
        // The parents were made here, from checked names: no link can stand among them.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // O_EXCL makes a second entry with the same name fail here instead of overwriting the
        // first.
        if (fd < 0)
            return tl::unexpected(fmt::format("{}: {}", name, std::strerror(errno)));
        const void *block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        la_int64_t written = 0;
        while (true) {
            const int b = archive_read_data_block(r.a, &block, &size, &offset);
            if (b == ARCHIVE_EOF)
                break;
            if (b != ARCHIVE_OK) {
                ::close(fd);
                return tl::unexpected(std::string(archive_error_string(r.a) ? archive_error_string(r.a) : "bad data"));
            }
            // Counted before the write, so the block that would cross the limit never reaches the
            // disk.
            total += size;
            if (total > limit) {
                ::close(fd);
                return tl::unexpected(fmt::format("the package holds more than {} bytes", limit));
            }
            // Sparse files come as blocks with gaps: if 0 bytes are written and the next block
            // starts at 4096, seeking there leaves a hole that reads as zeros.
            if (offset != written && ::lseek(fd, offset, SEEK_SET) < 0) {
                ::close(fd);
                return tl::unexpected(std::string(std::strerror(errno)));
            }
            if (!tlg::write_all(fd, block, size)) {
                const int err = errno;
                ::close(fd);
                return tl::unexpected(std::string(std::strerror(err)));
            }
            written = offset + static_cast<la_int64_t>(size);
        }
        // Some file systems report a failed write only on close, so its result counts as well.
        if (::close(fd) != 0)
            return tl::unexpected(std::string(std::strerror(errno)));
    }
    return {};
}

} // namespace typeset
