#pragma once
// XML text as it reads once its five predefined entities are replaced, for
// tests that read the parts of a written workbook.

#include <cstring>
#include <string>
#include <utility>

namespace test {

inline std::string unescape_xml(std::string s)
{
    const std::pair<const char *, const char *> entities[]
        = { { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&apos;", "'" }, { "&amp;", "&" } };
    for (const auto &[from, to] : entities)
        for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, std::strlen(from), to);
    return s;
}

} // namespace test
