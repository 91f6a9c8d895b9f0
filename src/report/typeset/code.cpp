// Code mode: calls with their arguments, literals, arrays and dictionaries.

#include <cmath>
#include <cstdlib>

#include "report/typeset/parser.h"

namespace typeset::detail {

// Returns an empty string without moving when no identifier character is next, so callers test
// ident_start first.
std::string Parser::ident()
{
    const std::size_t start = i_;
    while (!eof() && ident_char(s_[i_]))
        ++i_;
    return s_.substr(start, i_ - start);
}

// Comments count as blanks. A line comment ends before its newline, which is left to the next
// round of the loop.
void Parser::skip_ws()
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

// Reads a primary value and then everything attached to it: field access, calls and trailing
// content blocks. For `table.header[a][b]` the value goes from the function `table` to the
// function `table.header`, which is then called with two content arguments. No blanks are skipped
// between the parts, so `f (x)` is not read as a call.
Value Parser::postfix(bool embedded)
{
    Value v = primary(embedded);
    while (true) {
        // A dot without a name after it ends the value and stays unread, as a full stop behind an
        // embedded call does.
        if (peek() == '.' && ident_start(peek(1))) {
            const auto *f = std::get_if<Func>(&v);
            if (!f)
                fail(fmt::format("{} has no fields", type_name(v)));
            ++i_;
            const std::string name = fmt::format("{}.{}", f->name, ident());
            // Fields exist only as functions registered under their dotted name, so the lookup
            // uses the whole name and not the last part.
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
            // Bracketed blocks follow the parenthesised arguments as further positional ones:
            // `f(1)[a][b]` passes three.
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

// A function value may carry a name that has no callable entry in the library; such a name gets
// the set rule message. An error thrown by the library function is raised again through fail(),
// like the parser's own errors.
Value Parser::call(Args &args)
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

// Entered just behind the opening parenthesis and left just behind the closing one. An empty list
// and a comma before the closing parenthesis are both accepted, because each round looks for the
// end before it reads a value.
void Parser::arguments(Args &args)
{
    const Nested level(*this);
    while (true) {
        skip_ws();
        if (eof())
            fail("unclosed delimiter: (");
        if (peek() == ')') {
            ++i_;
            return;
        }
        // Without this test the dots would reach primary() and give the less helpful "expected
        // expression".
        if (peek() == '.' && peek(1) == '.')
            fail("argument spreading is not supported");
        // An identifier may be an argument name or the start of a value. Only the colon behind it
        // decides, so for `(red)` the position goes back here and the word is read again as an
        // expression.
        const std::size_t save = i_;
        bool named = false;
        if (ident_start(peek())) {
            const std::string key = ident();
            skip_ws();
            if (peek() == ':') {
                ++i_;
                named = true;
                // Tested before the value is read, so a repeated name is reported ahead of any
                // error inside its second value.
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

// Adds from left to right: `1pt + 2em + 3pt` first becomes 1pt and 2em, then 4pt and 2em. Negation
// is handled below this level, so `-1pt + 3pt` is 2pt.
Value Parser::expression()
{
    skip_ws();
    Value v = postfix(false);
    while (true) {
        const std::size_t save = i_;
        skip_ws();
        // Blanks behind the value are given back when no sum follows, so the caller finds the text
        // right after the value. A doubled plus is not taken as an addition either.
        if (peek() != '+' || peek(1) == '+') {
            i_ = save;
            return v;
        }
        ++i_;
        skip_ws();
        v = add(v, postfix(false));
    }
}

// Both sides must be of one kind; an integer and a float do not add. Lengths keep their point and
// em parts apart, since the font size is not known here.
Value Parser::add(const Value &a, const Value &b)
{
    if (const auto *x = std::get_if<Alignment>(&a)) {
        if (const auto *y = std::get_if<Alignment>(&b)) {
            // Each axis may be given once: `center + horizon` merges into one alignment, while
            // `left + right` fails.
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

// Picks the reader by the next character alone. With `embedded` set, leading blanks are not
// skipped and a minus sign is not taken, so the value has to start right at the current position.
Value Parser::primary(bool embedded)
{
    if (!embedded)
        skip_ws();
    if (eof())
        fail("expected expression");
    const char c = peek();
    // The second test admits `.5`, for which number() finds no digits ahead of the dot.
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
    // The sign applies to the whole postfix value, calls included, and may repeat: `--1` comes
    // back as 1.
    if (c == '-' && !embedded) {
        ++i_;
        const Nested level(*this);
        return negate(postfix(false));
    }
    if (c == '{')
        fail("code blocks are not supported");
    if (ident_start(c)) {
        const std::string word = ident();
        // These words are tested before the globals, so a library entry of the same name could not
        // replace them.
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

// A fraction is not among the accepted kinds, so `-1fr` is an error, whereas `-2em` and `-50%` are
// valid.
Value Parser::negate(const Value &v)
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

// The spelling decides the type: `12` is an integer, `12.0` a float, `50%` the ratio 0.5, and
// `2.5cm` a length of 2.5 * 72 / 2.54, about 70.87 points. Em lengths stay relative until they are
// resolved against a font size.
Value Parser::number()
{
    const std::size_t start = i_;
    bool is_float = false;
    while (!eof() && digit(s_[i_]))
        ++i_;
    // The dot belongs to the number only when a digit follows, so `1.` leaves its dot unread.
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
        // Takes every letter in reach, so `12ptx` fails as one bad suffix instead of being read as
        // 12pt with a stray letter.
        while (!eof() && ((s_[i_] >= 'a' && s_[i_] <= 'z') || (s_[i_] >= 'A' && s_[i_] <= 'Z')))
            unit += s_[i_++];
    }
    if (unit.empty()) {
        if (is_float)
            return value;
        // Up to 18 digits always fit a signed 64-bit integer, so the conversion below cannot
        // overflow. Leading zeros count too.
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

// Starts on the opening quote and ends behind the closing one. Bytes other than a quote or
// backslash are copied as they are, so UTF-8 text and line breaks pass through.
Value Parser::string_literal()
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
        // Guards the read below when the text ends right after a backslash.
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

// One opening parenthesis can mean several things: `()` is an empty array, `(:)` an empty
// dictionary, `(x)` just x, `(x,)` an array of one, and `(a: 1)` a dictionary.
Value Parser::parenthesized()
{
    const Nested level(*this);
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
        // A word or string is a key only when a colon follows. Otherwise the position returns here
        // and the same text is read as an expression, as in `("a")`.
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
            // The first entry settles the kind: once either container holds something, an entry of
            // the other kind is refused.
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
    // Without a comma the parentheses only group, so `(1 + 2)` yields the integer 3 and not an
    // array.
    if (array->items.size() == 1 && !comma)
        return array->items.front();
    return ArrayPtr(array);
}

} // namespace typeset::detail
