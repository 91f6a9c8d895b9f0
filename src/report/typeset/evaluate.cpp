#include "report/typeset/evaluate.h"

#include <cmath>

#include <fmt/format.h>

#include "report/typeset/value.h"

namespace typeset {
namespace {

bool ident_start(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool ident_char(char c)
{
    return ident_start(c) || (c >= '0' && c <= '9') || c == '-';
}
bool digit(char c)
{
    return c >= '0' && c <= '9';
}
bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void append_utf8(std::string &out, char32_t cp)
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

class Parser {
public:
    Parser(const std::string &text, EvalContext &ctx)
        : s_(text)
        , ctx_(ctx)
        , lib_(ctx.env.library())
    {
    }

    Content markup(End end)
    {
        Content out;
        std::string text;
        bool line_start = true;
        auto flush = [&] {
            if (!text.empty()) {
                ctx_.content_started = true;
                out.push_back(Text { std::move(text) });
                text.clear();
            }
        };
        auto push = [&](Node n) {
            flush();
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
            if (c == '/' && peek(1) == '/') {
                while (!eof() && s_[i_] != '\n')
                    ++i_;
                continue;
            }
            if (c == '/' && peek(1) == '*') {
                skip_block_comment();
                continue;
            }
            if (line_start)
                refuse_line_markup();
            line_start = false;
            if (c == '\\') {
                ++i_;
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

    std::string take_code_point()
    {
        const std::size_t start = i_++;
        while (!eof() && (static_cast<unsigned char>(s_[i_]) & 0xC0) == 0x80)
            ++i_;
        return s_.substr(start, i_ - start);
    }

    std::string unicode_escape()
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

    void skip_block_comment()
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

    // Headings and lists start a line; the subset has none of them.
    void refuse_line_markup() const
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

    std::string ident()
    {
        const std::size_t start = i_;
        while (!eof() && ident_char(s_[i_]))
            ++i_;
        return s_.substr(start, i_ - start);
    }

    void skip_ws()
    {
        while (!eof()) {
            if (blank(s_[i_]))
                ++i_;
            else if (s_[i_] == '/' && peek(1) == '/')
                while (!eof() && s_[i_] != '\n')
                    ++i_;
            else if (s_[i_] == '/' && peek(1) == '*')
                skip_block_comment();
            else
                break;
        }
    }

    void hash(Content &out)
    {
        if (!ident_start(peek()))
            fail("expected expression after #");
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
        const ContentPtr c = as_content_here(v);
        if (!c->empty())
            ctx_.content_started = true;
        out.insert(out.end(), c->begin(), c->end());
    }

    ContentPtr as_content_here(const Value &v)
    {
        try {
            return as_content(v, "expression");
        } catch (const CompileError &e) {
            fail(e.what());
        }
    }

    Value postfix(bool embedded)
    {
        Value v = primary(embedded);
        while (true) {
            if (peek() == '.' && ident_start(peek(1))) {
                const auto *f = std::get_if<Func>(&v);
                if (!f)
                    fail(fmt::format("{} has no fields", type_name(v)));
                ++i_;
                const std::string name = fmt::format("{}.{}", f->name, ident());
                if (!lib_.functions.count(name))
                    fail(fmt::format("unknown field: {}", name));
                v = Func { name };
            } else if (peek() == '(' || peek() == '[') {
                const auto *f = std::get_if<Func>(&v);
                if (!f)
                    fail(fmt::format("cannot call {}", type_name(v)));
                Args args { f->name, {}, {} };
                if (peek() == '(') {
                    ++i_;
                    arguments(args);
                }
                while (peek() == '[') {
                    ++i_;
                    args.positional.push_back(std::make_shared<Content>(markup(End::bracket)));
                }
                v = call(args);
            } else {
                break;
            }
        }
        return v;
    }

    Value call(Args &args)
    {
        const auto found = lib_.functions.find(args.callee);
        if (found == lib_.functions.end())
            fail(fmt::format("{} can only be used in a set rule", args.callee));
        try {
            return found->second(args, ctx_);
        } catch (const CompileError &e) {
            fail(e.what());
        }
    }

    void arguments(Args &args)
    {
        while (true) {
            skip_ws();
            if (eof())
                fail("unclosed delimiter: (");
            if (peek() == ')') {
                ++i_;
                return;
            }
            if (peek() == '.' && peek(1) == '.')
                fail("argument spreading is not supported");
            const std::size_t save = i_;
            bool named = false;
            if (ident_start(peek())) {
                const std::string key = ident();
                skip_ws();
                if (peek() == ':') {
                    ++i_;
                    named = true;
                    for (const auto &[k, v] : args.named)
                        if (k == key)
                            fail(fmt::format("duplicate argument: {}", key));
                    args.named.emplace_back(key, expression());
                } else {
                    i_ = save;
                }
            }
            if (!named)
                args.positional.push_back(expression());
            skip_ws();
            if (peek() == ',')
                ++i_;
            else if (peek() != ')')
                fail("expected comma");
        }
    }

    Value expression()
    {
        skip_ws();
        Value v = postfix(false);
        while (true) {
            const std::size_t save = i_;
            skip_ws();
            if (peek() != '+' || peek(1) == '+') {
                i_ = save;
                return v;
            }
            ++i_;
            skip_ws();
            v = add(v, postfix(false));
        }
    }

    Value add(const Value &a, const Value &b)
    {
        if (const auto *x = std::get_if<Alignment>(&a)) {
            if (const auto *y = std::get_if<Alignment>(&b)) {
                if ((x->h && y->h) || (x->v && y->v))
                    fail("cannot add two alignments of one axis");
                return Alignment { x->h ? x->h : y->h, x->v ? x->v : y->v };
            }
        }
        if (const auto *x = std::get_if<Length>(&a))
            if (const auto *y = std::get_if<Length>(&b))
                return Length { x->pt + y->pt, x->em + y->em };
        if (const auto *x = std::get_if<std::int64_t>(&a))
            if (const auto *y = std::get_if<std::int64_t>(&b))
                return *x + *y;
        fail(fmt::format("cannot add {} and {}", type_name(a), type_name(b)));
    }

    Value primary(bool embedded)
    {
        if (!embedded)
            skip_ws();
        if (eof())
            fail("expected expression");
        const char c = peek();
        if (digit(c) || (c == '.' && digit(peek(1))))
            return number();
        if (c == '"')
            return string_literal();
        if (c == '[') {
            ++i_;
            return ContentPtr(std::make_shared<Content>(markup(End::bracket)));
        }
        if (c == '(')
            return parenthesized();
        if (c == '-' && !embedded) {
            ++i_;
            return negate(postfix(false));
        }
        if (c == '{')
            fail("code blocks are not supported");
        if (ident_start(c)) {
            const std::string word = ident();
            if (word == "none")
                return None {};
            if (word == "auto")
                return Auto {};
            if (word == "true")
                return true;
            if (word == "false")
                return false;
            const auto found = lib_.globals.find(word);
            if (found == lib_.globals.end())
                fail(fmt::format("unknown variable: {}", word));
            return found->second;
        }
        fail("expected expression");
    }

    Value negate(const Value &v)
    {
        if (const auto *i = std::get_if<std::int64_t>(&v))
            return -*i;
        if (const auto *d = std::get_if<double>(&v))
            return -*d;
        if (const auto *l = std::get_if<Length>(&v))
            return Length { -l->pt, -l->em };
        if (const auto *r = std::get_if<Ratio>(&v))
            return Ratio { -r->value };
        fail(fmt::format("cannot negate {}", type_name(v)));
    }

    Value number()
    {
        const std::size_t start = i_;
        bool is_float = false;
        while (!eof() && digit(s_[i_]))
            ++i_;
        if (peek() == '.' && digit(peek(1))) {
            is_float = true;
            ++i_;
            while (!eof() && digit(s_[i_]))
                ++i_;
        }
        const std::string digits = s_.substr(start, i_ - start);
        const double value = std::strtod(digits.c_str(), nullptr);
        std::string unit;
        if (peek() == '%') {
            ++i_;
            unit = "%";
        } else {
            while (!eof() && ((s_[i_] >= 'a' && s_[i_] <= 'z') || (s_[i_] >= 'A' && s_[i_] <= 'Z')))
                unit += s_[i_++];
        }
        if (unit.empty()) {
            if (is_float)
                return value;
            if (digits.size() > 18)
                fail("number too large");
            return static_cast<std::int64_t>(std::strtoll(digits.c_str(), nullptr, 10));
        }
        if (unit == "pt")
            return Length { value, 0 };
        if (unit == "mm")
            return Length { value * 72.0 / 25.4, 0 };
        if (unit == "cm")
            return Length { value * 72.0 / 2.54, 0 };
        if (unit == "in")
            return Length { value * 72.0, 0 };
        if (unit == "em")
            return Length { 0, value };
        if (unit == "fr")
            return Fraction { value };
        if (unit == "%")
            return Ratio { value / 100.0 };
        fail(fmt::format("invalid number suffix: {}", unit));
    }

    Value string_literal()
    {
        ++i_;
        std::string out;
        while (true) {
            if (eof())
                fail("unclosed string");
            const char c = s_[i_++];
            if (c == '"')
                break;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (eof())
                fail("unclosed string");
            const char e = s_[i_++];
            switch (e) {
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                if (peek() != '{')
                    fail("invalid escape sequence");
                ++i_;
                out += unicode_escape();
                break;
            default:
                fail(fmt::format("invalid escape sequence: \\{}", e));
            }
        }
        return out;
    }

    Value parenthesized()
    {
        ++i_;
        skip_ws();
        if (peek() == ')') {
            ++i_;
            return ArrayPtr(std::make_shared<Array>());
        }
        if (peek() == ':') {
            ++i_;
            skip_ws();
            if (peek() != ')')
                fail("expected closing parenthesis");
            ++i_;
            return DictPtr(std::make_shared<Dict>());
        }
        auto array = std::make_shared<Array>();
        auto dict = std::make_shared<Dict>();
        bool comma = false;
        while (true) {
            skip_ws();
            if (eof())
                fail("unclosed delimiter: (");
            if (peek() == ')') {
                ++i_;
                break;
            }
            const std::size_t save = i_;
            std::optional<std::string> key;
            if (ident_start(peek()))
                key = ident();
            else if (peek() == '"')
                key = std::get<std::string>(string_literal());
            if (key) {
                skip_ws();
                if (peek() == ':') {
                    ++i_;
                } else {
                    key.reset();
                    i_ = save;
                }
            }
            if (key) {
                if (!array->items.empty())
                    fail("cannot mix array items and dictionary pairs");
                if (dict->find(*key))
                    fail(fmt::format("duplicate key: {}", *key));
                dict->items.emplace_back(*key, expression());
            } else {
                if (!dict->items.empty())
                    fail("cannot mix array items and dictionary pairs");
                array->items.push_back(expression());
            }
            skip_ws();
            if (peek() == ',') {
                ++i_;
                comma = true;
            } else if (peek() != ')') {
                fail("expected comma");
            }
        }
        if (!dict->items.empty())
            return DictPtr(dict);
        if (array->items.size() == 1 && !comma)
            return array->items.front();
        return ArrayPtr(array);
    }

    const std::string &s_;
    std::size_t i_ = 0;
    EvalContext &ctx_;
    const Library &lib_;
};

} // namespace

Document evaluate(const Source &source, TypesettingEnvironment &env)
{
    EvalContext ctx { env, source.id, PageSetup {}, false, false };
    Parser parser(source.text, ctx);
    Content body = parser.markup(End::eof);
    return Document { ctx.page, std::move(body) };
}

} // namespace typeset
