#pragma once
// Fetching a package archive of the typesetting registry: HTTPS only (redirects
// too), certificate and host checks on, bounded sizes, and unpacking that never
// writes outside the package directory.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <tl/expected.hpp>

namespace typeset {

struct PackageFetchConfig {
    std::string registry_url; // base; namespace/name-version.tar.gz is appended
    std::string ca_file; // empty: the system's certificate store
    std::uint64_t max_archive_bytes = 256ull << 20;
    std::uint64_t max_unpacked_bytes = 1ull << 30; // the decompressed archive
    long connect_timeout_s = 30;
    long low_speed_timeout_s = 30; // aborts after this long without data
};

struct PackageError {
    enum class Kind { network, malformed } kind;
    std::string text;
};

// One HTTP agent, used by one thread at a time.
class PackageFetcher {
public:
    explicit PackageFetcher(PackageFetchConfig config);
    ~PackageFetcher();
    PackageFetcher(const PackageFetcher &) = delete;
    PackageFetcher &operator=(const PackageFetcher &) = delete;

    // One GET; the body on a 2xx status.
    tl::expected<std::string, std::string> download_package_archive(const std::string &url);
    // Two attempts, gunzip, unpack into `dir` (created; removed again on a failed unpack).
    tl::expected<void, PackageError> fetch(const std::string &name_space, const std::string &name,
        const std::string &version, const std::filesystem::path &dir);
    const PackageFetchConfig &config() const { return config_; }

private:
    PackageFetchConfig config_;
    void *curl_ = nullptr;
};

tl::expected<std::string, std::string> gunzip_limited(const std::string &data, std::uint64_t limit);
// Only regular files and directories, every path relative and inside `dir`.
tl::expected<void, std::string> unpack_tar(
    const std::string &tar, const std::filesystem::path &dir, std::uint64_t limit);

} // namespace typeset
