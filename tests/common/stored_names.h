#pragma once
// Workers' names as other programs, older versions and the worker data file
// store them: not one word each, with blanks of every kind, with combining
// marks, a byte-order mark or bytes in another encoding. The window shows
// each one and sends that text back; the register must find her by it.

#include <string>
#include <vector>

#include <fmt/format.h>

namespace test {

struct StoredName {
    const char *what;
    std::string first, last; // as stored, byte for byte
};

inline const std::vector<StoredName> &stored_names()
{
    static const std::vector<StoredName> names = {
        { "two words, one each", "Piotr", "Nowak" },
        { "several words in the first name", "Anna Maria", "Kowalska" },
        { "several words in the last name", "Jan", "Nowak Kowalski" },
        { "a leading blank", " Ewa", "Lis" },
        { "a trailing blank", "Jan ", "Nowak" },
        { "a double blank inside", "Ewa  Maria", "Bąk" },
        { "a no-break space", "Anna\u00a0Maria", "Zięba" },
        { "a next-line character", "Anna\u0085Maria", "Wróbel" },
        { "decomposed letters", "Z\u0307aneta", "Wo\u0301jcik" },
        { "an empty first name", "", "Zielonka" },
        { "an empty last name", "Kasia", "" },
        { "a blank for a last name", "Bogdan", " " },
        { "a leading byte-order mark", "\ufeffAnna", "Kot" },
        { "a Latin-2 letter", "Zo\xb6ka", "Mazur" },
        { "a stray continuation byte and a cut sequence", "\x80Jan", "Kr\xc3" },
    };
    return names;
}

// `bytes` as an SQL text literal, byte for byte.
inline std::string sql_text(const std::string &bytes)
{
    std::string hex;
    for (unsigned char c : bytes)
        hex += fmt::format("{:02X}", c);
    return fmt::format("CAST(X'{}' AS TEXT)", hex);
}

} // namespace test
