#pragma once
// settings.json in the working directory: read once at start-up with a
// whole-file fallback to the defaults, rewritten whole on every change.

#include <QString>

#include <tl/expected.hpp>

#include "db/json_forms.h"

namespace shell {

inline constexpr const char *settings_file_name = "settings.json";
inline constexpr const char *logo_base_name = "company_image.";
// The one temporary file a logo copy writes beside the logo, whatever its
// extension; no "company_image.<ext>" can have this name.
inline constexpr const char *logo_temp_name = "company_image.copy.tmp";

// Never fails: a missing, unreadable or defective file gives the defaults, silently,
// and so does anything but a regular file of at most 1 MiB (it is never waited for).
db::Settings load_settings(const QString &path = QString::fromLatin1(settings_file_name));

inline constexpr const char *settings_temp_suffix = ".tmp";

// The one temporary file a save writes beside `path` before renaming it over.
QString settings_temp_path(const QString &path);

// Writes through the temporary file renamed over the old one, so a failure never
// leaves a half-written file behind and keeps the old file. A failed save removes
// its temporary file; one left by a killed save is replaced by the next.
tl::expected<void, QString> save_settings(
    const db::Settings &settings, const QString &path = QString::fromLatin1(settings_file_name));

// The picked file's extension with its case kept: the part after the last full
// stop; none when there is no full stop or the only one is the first character.
QString picked_extension(const QString &file_path);

// Copies the picked image to "company_image.<ext>" in `target_dir`, replacing a
// file of that name; gives the relative name to store in company_logo. Only a
// regular, non-empty file of at most 32 MiB is copied; otherwise nothing changes.
tl::expected<QString, QString> copy_company_logo(const QString &picked, const QString &target_dir);

} // namespace shell
