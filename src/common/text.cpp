/*
 * Cuts UTF-8 text into words, checks how many words a name has, and renders text for the window
 * and for log lines. Two readers walk the bytes: decode gives split_words and quoted a code point
 * and moves their index on, while well_formed_at only measures a sequence for is_valid_utf8,
 * shown_text and shown_as. The name checks all rest on split_words, so they agree on where a word
 * ends. Nothing here keeps state between calls.
 */
#include "text.h"

#include <fmt/format.h>

namespace tlg {

// Takes code points, not bytes: U+0085 and U+00A0 are two bytes each in UTF-8, so text must go
// through decode first.
bool is_unicode_space(char32_t cp)
{
    switch (cp) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return cp >= 0x2000 && cp <= 0x200A;
    }
}

namespace {
// Decodes one code point at `i`; invalid bytes count as one non-space unit.
char32_t decode(std::string_view s, std::size_t &i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The six payload bits of the byte `k` places on, or -1 when the text ends before it or it is
    // no continuation byte. Zero can't mark failure, as 0x80 has the payload 0.
    auto cont = [&](std::size_t k) -> int {
        if (i + k >= s.size())
            return -1;
        const auto b = static_cast<unsigned char>(s[i + k]);
        return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
    };
    if (b0 < 0x80) {
        i += 1;
        return b0;
    }
    if ((b0 & 0xE0) == 0xC0) {
        int c1 = cont(1);
        if (c1 >= 0) {
            i += 2;
            return (char32_t(b0 & 0x1F) << 6) | char32_t(c1);
        }
    } else if ((b0 & 0xF0) == 0xE0) {
        int c1 = cont(1), c2 = cont(2);
        if (c1 >= 0 && c2 >= 0) {
            i += 3;
            return (char32_t(b0 & 0x0F) << 12) | (char32_t(c1) << 6) | char32_t(c2);
        }
    } else if ((b0 & 0xF8) == 0xF0) {
        int c1 = cont(1), c2 = cont(2), c3 = cont(3);
        if (c1 >= 0 && c2 >= 0 && c3 >= 0) {
            i += 4;
            return (char32_t(b0 & 0x07) << 18) | (char32_t(c1) << 12) | (char32_t(c2) << 6) | char32_t(c3);
        }
    }
    // Reached when the lead byte is unusable or its sequence is cut short. Only that one byte is
    // passed over, so the loops of the callers move on and a good character right after it is
    // still read. U+FFFD is neither a space nor a control, so a stray byte stays part of its word.
    i += 1;
    return 0xFFFD;
}
} // namespace

// `word_start` is npos while no word is open. In "Jan  Kot" the blank at 3 closes the word begun
// at 0, the blank at 4 finds none open and adds nothing, and K at 5 opens the next.
std::vector<std::string> split_words(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    std::size_t word_start = std::string_view::npos;
    while (i < text.size()) {
        // decode moves `i` past the character, so its first byte is kept here: a word begins at
        // it, or ends just before it.
        const std::size_t at = i;
        const char32_t cp = decode(text, i);
        if (is_unicode_space(cp)) {
            if (word_start != std::string_view::npos) {
                words.emplace_back(text.substr(word_start, at - word_start));
                word_start = std::string_view::npos;
            }
        } else if (word_start == std::string_view::npos) {
            word_start = at;
        }
    }
    // A word that runs to the end of the text has no space after it to close it.
    if (word_start != std::string_view::npos)
        words.emplace_back(text.substr(word_start));
    return words;
}

NameParts split_display_name(std::string_view name)
{
    auto words = split_words(name);
    NameParts parts;
    // The full count is kept although two words at most are returned: "Anna Maria Kot" gives Anna,
    // Maria and 3, which shows that a word was left out.
    parts.words = words.size();
    if (!words.empty())
        parts.first = std::move(words[0]);
    if (words.size() > 1)
        parts.last = std::move(words[1]);
    return parts;
}

namespace {
// The joined words are returned even when their number is wrong: " Anna  Kot " gives "Anna Kot",
// with no fault when two are wanted and with NameFault::words when one is.
CheckedName check_words(std::string_view text, std::size_t wanted)
{
    if (text.empty())
        return { {}, NameFault::empty };
    auto words = split_words(text);
    if (words.empty())
        return { {}, NameFault::blank_only };
    std::string value = words[0];
    for (std::size_t i = 1; i < words.size(); ++i)
        value.append(" ").append(words[i]);
    return { std::move(value), words.size() == wanted ? NameFault::none : NameFault::words };
}
} // namespace

CheckedName check_name_word(std::string_view text)
{
    return check_words(text, 1);
}

CheckedName check_full_name(std::string_view text)
{
    return check_words(text, 2);
}

namespace {
// The length of the well-formed UTF-8 sequence at `i` (no overlong form, no
// surrogate, nothing past U+10FFFF), or 0 when the byte there starts none.
std::size_t well_formed_at(std::string_view s, std::size_t i)
{
    // `n` counts the continuation bytes, and `min` is the smallest code point that needs a
    // sequence of this length. E2 82 AC builds 0x2, 0x82, then 0x20AC, which is not below 0x800,
    // so the length is 3. C0 80 builds 0, below 0x80, and is refused as overlong.
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    char32_t cp = 0, min = 0;
    if (b0 < 0x80)
        return 1;
    if ((b0 & 0xE0) == 0xC0)
        n = 1, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0)
        n = 2, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0)
        n = 3, cp = b0 & 0x07, min = 0x10000;
    else
        return 0;
    for (std::size_t k = 1; k <= n; ++k) {
        if (i + k >= s.size())
            return 0;
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n + 1;
}

constexpr std::string_view replacement = "\xEF\xBF\xBD";
} // namespace

bool is_valid_utf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = well_formed_at(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string shown_text(std::string_view stored)
{
    std::string shown;
    // A lower bound: a replaced byte grows from one byte to three.
    shown.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size();) {
        const std::size_t n = well_formed_at(stored, i);
        if (n == 0) {
            shown.append(replacement);
            // Only one byte is skipped, so a sequence cut short, such as E2 82 at the end, is
            // shown as two replacement characters.
            ++i;
        } else {
            shown.append(stored.substr(i, n));
            i += n;
        }
    }
    return shown;
}

bool shown_as(std::string_view stored, std::string_view shown)
{
    // Well-formed text is shown as it stands; only stray bytes take the long way.
    if (stored == shown)
        return true;
    std::size_t at = 0;
    for (std::size_t i = 0; i < stored.size();) {
        const std::size_t n = well_formed_at(stored, i);
        const std::string_view part = n == 0 ? replacement : stored.substr(i, n);
        // `at` grows only by parts found whole in `shown`, so it never passes its end, where
        // substr would throw. A `shown` that ends early gives a shorter piece and so a mismatch.
        if (shown.substr(at, part.size()) != part)
            return false;
        at += part.size();
        i += n == 0 ? 1 : n;
    }
    // `shown` may still hold more text after the last part of `stored`.
    return at == shown.size();
}

std::string display_name(std::string_view first, std::string_view last)
{
    std::string name;
    assign_display_name(name, first, last);
    return name;
}

void assign_display_name(std::string &name, std::string_view first, std::string_view last)
{
    // The views must not point into `name`: its storage may move here, and assign overwrites it.
    name.reserve(first.size() + last.size() + 1);
    name.assign(first).append(" ").append(last);
}

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t at = i;
        const char32_t cp = decode(text, i);
        switch (cp) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            // C0, DEL and C1 controls; everything else (stray bytes too) as it stands.
            if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
                out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
            else
                out.append(text.substr(at, i - at));
        }
    }
    out += '"';
    return out;
}

std::string debug_optional(const std::optional<std::string> &text)
{
    // The quotes keep a present but empty text, Some(""), apart from None.
    return text ? "Some(" + quoted(*text) + ")" : std::string("None");
}

} // namespace tlg
