#pragma once
// JSON forms of the settings file and of the update server's manifest.
// Reading is strict: every key once, each of its type and range; unknown keys are skipped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace db {

struct Settings {
    bool auto_update = true;
    std::string company_name;
    std::string company_addr;
    std::string company_tin;
    std::string company_logo;
    bool count_break = true;
    bool count_remote = true;
    std::int32_t break_time = 15;
    friend bool operator==(const Settings &, const Settings &) = default;
};

struct AppUpdateInfo {
    std::string version;
    std::string download_url;
    std::string checksum_sha256;
    std::uint64_t file_size_bytes = 0;
    std::string release_notes;
    friend bool operator==(const AppUpdateInfo &, const AppUpdateInfo &) = default;
};

struct FirmwareInfo {
    std::uint8_t version = 0;
    std::string download_url;
    std::string checksum_sha256;
    std::uint64_t file_size_bytes = 0;
    std::string release_notes;
    friend bool operator==(const FirmwareInfo &, const FirmwareInfo &) = default;
};

struct FirmwareManifest {
    std::optional<FirmwareInfo> mx71a;
    std::optional<FirmwareInfo> mx72a;
    friend bool operator==(const FirmwareManifest &, const FirmwareManifest &) = default;
};

struct UpdateManifest {
    AppUpdateInfo app;
    std::optional<FirmwareManifest> firmware;
    friend bool operator==(const UpdateManifest &, const UpdateManifest &) = default;
};

tl::expected<Settings, std::string> read_settings(std::string_view text);
// The compact form: eight members in declaration order, no blanks, no line end.
std::string write_settings(const Settings &settings);
tl::expected<UpdateManifest, std::string> read_manifest(std::string_view body);

} // namespace db
