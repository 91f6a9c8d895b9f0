#pragma once
// Small conversions the handlers make from what the UI passes.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "common/time_text.h"

namespace shell {

// A decimal 64-bit integer with an optional sign and nothing else; -1 otherwise.
std::int64_t parse_event_id(const QString &text);

// The edit dialog's initial values read back from an event row's date cell
// ("PN 2024-03-04 07:05"), by character positions.
struct EditMoment {
    int day = 0, month_index = 0, year_index = 0;
    QString hour, minute;
};
std::optional<EditMoment> read_edit_moment(const QString &date_cell);

// The token the add-token handler stores (full upper-casing), or nothing for a
// null token (empty or only zeros).
std::optional<QString> card_token(const QString &typed);

// YYMMDD of a date.
QString period_text(const tlg::Date &d);
// The worker's name as one safe file-name part: blanks removed, no separators,
// no control characters, no "..", not starting with a dot, bounded in length.
QString clean_name_part(const QString &name);
// "<name without blanks>_<from>_<to>", cleaned.
QString worker_file_name(const QString &worker_name, const tlg::Date &from, const tlg::Date &to);
QString joint_file_name(const tlg::Date &from, const tlg::Date &to);
// folder/<file name>.<ext>, or nothing when it would not lie directly in `folder`.
std::optional<QString> path_in_folder(const QString &folder, const QString &file_name, const QString &extension);

} // namespace shell
