#pragma once
// The parser of markup and code mode. It evaluates as it reads: the subset has
// no variables, so every expression is a value as soon as it is read.

#include <string>

#include <fmt/format.h>

#include "report/typeset/value.h"

namespace typeset::detail {

inline bool ident_start(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
inline bool ident_char(char c)
{
    return ident_start(c) || (c >= '0' && c <= '9') || c == '-';
}
inline bool digit(char c)
{
    return c >= '0' && c <= '9';
}
inline bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline void append_utf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

enum class End { eof, bracket, star };

// Delimiters (brackets, parentheses, strong text, argument lists, negations) nest
// at most this deep; deeper markup is refused before it can exhaust the stack.
inline constexpr int max_nesting = 256;

class Parser {
public:
    Parser(const std::string &text, EvalContext &ctx)
        : s_(text)
        , ctx_(ctx)
        , lib_(ctx.env.library())
    {
    }

    Content markup(End end);

private:
    bool eof() const { return i_ >= s_.size(); }
    char peek(std::size_t k = 0) const { return i_ + k < s_.size() ? s_[i_ + k] : '\0'; }

    [[noreturn]] void fail(const std::string &message) const
    {
        int line = 1, col = 1;
        for (std::size_t k = 0; k < i_ && k < s_.size(); ++k) {
            if (s_[k] == '\n') {
                ++line;
                col = 1;
            } else if ((static_cast<unsigned char>(s_[k]) & 0xC0) != 0x80) {
                ++col;
            }
        }
        throw CompileError(fmt::format("{}:{}:{}: {}", ctx_.current.vpath, line, col, message));
    }

    // One level of nesting while it lives.
    class Nested {
    public:
        explicit Nested(Parser &p)
            : p_(p)
        {
            if (p_.depth_ >= max_nesting)
                p_.fail(fmt::format("maximum nesting depth of {} exceeded", max_nesting));
            ++p_.depth_;
        }
        ~Nested() { --p_.depth_; }
        Nested(const Nested &) = delete;
        Nested &operator=(const Nested &) = delete;

    private:
        Parser &p_;
    };

    std::string take_code_point();
    std::string unicode_escape();
    void skip_block_comment();
    // Headings and lists start a line; the subset has none of them.
    void refuse_line_markup() const;
    std::string ident();
    void skip_ws();
    void hash(Content &out);
    ContentPtr as_content_here(const Value &v);
    Value postfix(bool embedded);
    Value call(Args &args);
    void arguments(Args &args);
    Value expression();
    Value add(const Value &a, const Value &b);
    Value primary(bool embedded);
    Value negate(const Value &v);
    Value number();
    Value string_literal();
    Value parenthesized();
    const std::string &s_;
    std::size_t i_ = 0;
    int depth_ = 0;
    EvalContext &ctx_;
    const Library &lib_;
};

} // namespace typeset::detail
