#pragma once
// What the typesetting engine reads, it reads through this environment: its
// library, the system fonts, the main file, further files below the root or in
// downloaded packages, and today's date.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QFont>
#include <QString>
#include <tl/expected.hpp>

#include "common/time_text.h"
#include "report/typeset/package_download.h"

namespace typeset {

struct Library;

struct PackageId {
    std::string name_space, name, version;
    std::string text() const;
    auto operator<=>(const PackageId &) const = default;
};

// A file of the root (no package) or of a package, by its virtual path rooted at "/".
struct FileId {
    std::optional<PackageId> package;
    std::string vpath;
    auto operator<=>(const FileId &) const = default;
};

struct FileError {
    enum class Kind {
        not_found,
        access_denied,
        is_directory,
        not_source,
        other,
        package_network,
        package_malformed
    } kind;
    std::string detail; // the path, or the failure's text
    std::string message() const;
};

struct Source {
    FileId id;
    std::string text;
};

struct FileEntry {
    std::shared_ptr<const std::string> bytes;
    std::shared_ptr<const Source> source; // never filled by this program
};

struct FontInfo {
    QString family;
    QString style;
};

struct EnvironmentConfig {
    std::filesystem::path root = ".";
    std::filesystem::path package_cache_dir;
    PackageFetchConfig fetch;
    std::function<std::chrono::system_clock::time_point()> clock; // empty: the system clock
};

// CACHE_DIRECTORY when set, else the system's temporary directory.
std::filesystem::path default_package_cache_dir();

class TypesettingEnvironment {
public:
    TypesettingEnvironment(std::string main_text, EnvironmentConfig config);
    TypesettingEnvironment(const TypesettingEnvironment &) = delete;
    TypesettingEnvironment &operator=(const TypesettingEnvironment &) = delete;

    const Library &library() const;
    const std::vector<FontInfo> &font_book() const { return book_; }
    FileId main() const { return main_id_; }
    tl::expected<std::shared_ptr<const Source>, FileError> source(const FileId &id);
    tl::expected<std::shared_ptr<const std::string>, FileError> file(const FileId &id);
    std::optional<QFont> font(std::size_t index) const;
    std::optional<tlg::Date> today(std::optional<std::int64_t> offset_hours) const;

    // Index of the first face of `family` with a regular style, if the book has it.
    std::optional<std::size_t> find_family(const QString &family) const;

    std::size_t disk_reads() const { return disk_reads_; } // files read from disk so far
    std::chrono::system_clock::time_point creation_time() const { return created_; }

private:
    tl::expected<FileEntry, FileError> file_entry(const FileId &id);
    tl::expected<FileEntry, FileError> load_entry(const FileId &id);

    std::filesystem::path root_;
    std::vector<FontInfo> book_;
    struct Slot {
        mutable std::once_flag once;
        mutable std::optional<QFont> font;
    };
    std::unique_ptr<Slot[]> slots_;
    FileId main_id_;
    std::shared_ptr<const Source> main_source_;
    std::chrono::system_clock::time_point created_;
    std::filesystem::path cache_dir_;
    PackageFetcher http_;
    std::mutex cache_lock_;
    bool poisoned_ = false;
    std::map<FileId, FileEntry> cache_;
    std::size_t disk_reads_ = 0;
};

} // namespace typeset
