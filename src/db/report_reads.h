#pragma once
// How a report bounds the events it reads by the text of occurred_at.

#include <chrono>
#include <optional>
#include <string>

namespace db {

// Text bounds of occurred_at that keep every row whose stamp lies in [first, after_last): wide
// enough for a stamp the parser could read in another order than its text's (an offset, a blank
// for the T), so the exact test on the parsed moment decides alone. No bound where the day
// lies outside the years 0000 to 9999, which order as text.
struct ReportTextBounds {
    std::optional<std::string> from, until;
};
ReportTextBounds report_text_bounds(std::chrono::sys_seconds first, std::chrono::sys_seconds after_last);

} // namespace db
