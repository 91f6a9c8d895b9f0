// Markup mode: text, strong text, breaks, escapes, dashes and embedded code.

#include <cmath>
#include <cstdlib>
#include <optional>

#include "report/typeset/parser.h"

namespace typeset::detail {

// Reads markup until `end` and returns its nodes; the top level ends with the input, inner levels
// at their * or ]. Plain characters gather in `text` and become one Text node as soon as another
// node follows: "a *b*" gives Text, Space and Strong. A * calls this method again for the strong
// body.
Content Parser::markup(End end)
{
    std::optional<Nested> level;
    if (end != End::eof)
        level.emplace(*this);
    Content out;
    std::string text;
    bool line_start = true;
    // Has to run before anything else is added to `out`, or the pending text would land behind it.
    auto flush = [&] {
        if (!text.empty()) {
            ctx_.content_started = true;
            out.push_back(Text { std::move(text) });
            text.clear();
        }
    };
    auto push = [&](Node n) {
        flush();
        // Spaces and paragraph breaks do not count as content, so a page rule may still follow
        // blank lines.
        if (!std::holds_alternative<Space>(n) && !std::holds_alternative<ParBreak>(n))
            ctx_.content_started = true;
        out.push_back(std::move(n));
    };
    while (true) {
        if (eof()) {
            if (end != End::eof)
                fail(end == End::star ? "unclosed delimiter: *" : "unclosed delimiter: [");
            break;
        }
        const char c = s_[i_];
        if (c == ']') {
            if (end == End::bracket) {
                ++i_;
                break;
            }
            fail(end == End::star ? "unclosed delimiter: *" : "unexpected closing bracket");
        }
        if (c == '*') {
            ++i_;
            if (end == End::star)
                break;
            auto body = std::make_shared<Content>(markup(End::star));
            push(Strong { body });
            line_start = false;
            continue;
        }
        // A run of blanks becomes one node: a paragraph break with two or more newlines, otherwise
        // a space.
        if (blank(c)) {
            int newlines = 0;
            while (!eof() && blank(s_[i_]))
                newlines += s_[i_++] == '\n';
            if (newlines >= 2)
                push(ParBreak {});
            else
                push(Space {});
            line_start = newlines > 0;
            continue;
        }
        // The newline is left in place, so it still counts as a blank and starts a new line.
        if (c == '/' && peek(1) == '/') {
            while (!eof() && s_[i_] != '\n')
                ++i_;
            continue;
        }
        if (c == '/' && peek(1) == '*') {
            skip_block_comment();
            continue;
        }
        // Blanks and comments have gone back to the loop's start by now, so list and heading
        // markers are also caught after indentation.
        if (line_start)
            refuse_line_markup();
        line_start = false;
        if (c == '\\') {
            ++i_;
            // The blank is not consumed and becomes a node of its own after the line break.
            if (eof() || blank(s_[i_])) {
                push(LineBreak {});
            } else if (s_[i_] == 'u' && peek(1) == '{') {
                i_ += 2;
                text += unicode_escape();
            } else {
                text += take_code_point();
            }
            continue;
        }
        if (c == '#') {
            ++i_;
            flush();
            hash(out);
            continue;
        }
        if (c == '-' && peek(1) == '-') {
            // The longest dash is tried first: "----" gives an em dash and a hyphen.
            const bool em = peek(2) == '-';
            i_ += em ? 3 : 2;
            text += em ? "\u2014" : "\u2013";
            continue;
        }
        if (c == '~') {
            ++i_;
            text += "\u00A0";
            continue;
        }
        if (c == '_' || c == '`' || c == '$' || c == '[')
            fail(fmt::format("unsupported markup: {}", c));
        if ((c == '<' || c == '@') && ident_start(peek(1)))
            fail(fmt::format("unsupported markup: {}", c == '<' ? "label" : "reference"));
        text += take_code_point();
    }
    flush();
    return out;
}

// Takes one whole UTF-8 character: the first byte, then the continuation bytes (10xxxxxx). Must
// not be called at the end of input.
std::string Parser::take_code_point()
{
    const std::size_t start = i_++;
    while (!eof() && (static_cast<unsigned char>(s_[i_]) & 0xC0) == 0x80)
        ++i_;
    return s_.substr(start, i_ - start);
}

// Starts after the opening brace and consumes the closing one. Six hex digits at most keep cp from
// overflowing: "41" gives 4 * 16 + 1 = 65, an "A". Surrogates and values above 0x10FFFF are
// refused.
std::string Parser::unicode_escape()
{
    std::uint32_t cp = 0;
    int n = 0;
    while (!eof() && s_[i_] != '}') {
        const char h = s_[i_++];
        const int v = digit(h)       ? h - '0'
            : (h >= 'a' && h <= 'f') ? h - 'a' + 10
            : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                     : -1;
        if (v < 0 || ++n > 6)
            fail("invalid unicode escape");
        cp = cp * 16 + static_cast<std::uint32_t>(v);
    }
    if (eof() || n == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        fail("invalid unicode escape");
    ++i_;
    std::string out;
    append_utf8(out, cp);
    return out;
}

// Comments nest, so each inner opening needs its own close before the outer one can end.
void Parser::skip_block_comment()
{
    i_ += 2;
    int depth = 1;
    while (!eof() && depth > 0) {
        if (s_[i_] == '/' && peek(1) == '*') {
            ++depth;
            i_ += 2;
        } else if (s_[i_] == '*' && peek(1) == '/') {
            --depth;
            i_ += 2;
        } else {
            ++i_;
        }
    }
    if (depth > 0)
        fail("unclosed comment");
}

// Looks ahead without moving i_. A marker counts only before a blank or the end: "1. x" is
// refused, "1.5" and "-5" pass as text.
void Parser::refuse_line_markup() const
{
    const char c = s_[i_];
    std::size_t k = i_;
    if (c == '=') {
        while (k < s_.size() && s_[k] == '=')
            ++k;
        if (k >= s_.size() || blank(s_[k]))
            fail("unsupported markup: heading");
    }
    if ((c == '-' || c == '+' || c == '/') && (i_ + 1 >= s_.size() || blank(s_[i_ + 1])))
        fail("unsupported markup: list");
    if (digit(c)) {
        while (k < s_.size() && digit(s_[k]))
            ++k;
        if (k < s_.size() && s_[k] == '.' && (k + 1 >= s_.size() || blank(s_[k + 1])))
            fail("unsupported markup: list");
    }
}

void Parser::hash(Content &out)
{
    if (!ident_start(peek()))
        fail("expected expression after #");
    // The word is read only to recognise set and the keywords; for an expression the position is
    // put back so that postfix() sees the name again.
    const std::size_t save = i_;
    const std::string word = ident();
    if (word == "set") {
        skip_ws();
        if (!ident_start(peek()))
            fail("expected function after set");
        std::string callee = ident();
        while (peek() == '.' && ident_start(peek(1))) {
            ++i_;
            callee += fmt::format(".{}", ident());
        }
        if (peek() != '(')
            fail("expected arguments");
        ++i_;
        Args args { callee, {}, {} };
        arguments(args);
        try {
            apply_set_rule(callee, args, ctx_);
        } catch (const CompileError &e) {
            fail(e.what());
        }
        return;
    }
    static const char *keywords[] = { "let", "show", "import", "include", "if", "else", "for", "while", "context",
        "return", "break", "continue" };
    for (const char *k : keywords)
        if (word == k)
            fail(fmt::format("{} is not supported", word));
    i_ = save;
    const Value v = postfix(true);
    // The nodes are spliced into the surrounding content. An empty result, as from none, does not
    // count as content.
    const ContentPtr c = as_content_here(v);
    if (!c->empty())
        ctx_.content_started = true;
    out.insert(out.end(), c->begin(), c->end());
}

// Passes conversion errors on through fail(), like other parse errors.
ContentPtr Parser::as_content_here(const Value &v)
{
    try {
        return as_content(v, "expression");
    } catch (const CompileError &e) {
        fail(e.what());
    }
}

} // namespace typeset::detail
