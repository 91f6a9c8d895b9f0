#pragma once
// Small text helpers shared by the workers: splitting display names at
// Unicode white space and the debug notations used in log lines.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tlg {

// True for every code point Unicode classes as White_Space.
bool is_unicode_space(char32_t cp);

// Cuts `text` (UTF-8) at runs of Unicode white space; no empty words.
std::vector<std::string> split_words(std::string_view text);

struct NameParts {
    std::string first;
    std::string last;
    std::size_t words = 0;
};
// First and second word of a display name; missing words are empty.
NameParts split_display_name(std::string_view name);

// The register finds a worker again by splitting her shown name at white
// space, so a first and a last name must each be one word (M23, M36). The
// dialogs and the commands check names with these, so that a name one of
// them takes is never split differently by the other.
enum class NameFault {
    none,
    empty,
    blank_only,
    // A first or last name of more than one word; a whole name of other than two.
    words,
};
struct CheckedName {
    // The words joined by one blank: a name taken trimmed, a whole name with one blank inside.
    std::string value;
    NameFault fault = NameFault::none;
};
// One first or last name.
CheckedName check_name_word(std::string_view text);
// A whole name, first and last, as the edit dialog takes it.
CheckedName check_full_name(std::string_view text);

// Whether `text` is well-formed UTF-8 (no overlongs, no surrogates).
bool is_valid_utf8(std::string_view text);

// Stored text as the window shows it, and so as the window sends it back:
// well-formed UTF-8, each byte that starts no well-formed sequence (a name
// written in another encoding) replaced by U+FFFD, all else as it stands (a
// leading U+FEFF included).
std::string shown_text(std::string_view stored);
// Whether `stored` is shown as `shown`: shown_text(stored) == shown, without making it.
bool shown_as(std::string_view stored, std::string_view shown);

// "first last", nothing trimmed.
std::string display_name(std::string_view first, std::string_view last);
// display_name into `name`, which keeps its storage when it is large enough.
void assign_display_name(std::string &name, std::string_view first, std::string_view last);

// The text between double quotes, with '"', '\\' and control characters escaped.
std::string quoted(std::string_view text);

// None, or Some("text") as the debug notation of an optional text.
std::string debug_optional(const std::optional<std::string> &text);

} // namespace tlg
