#pragma once
// Values of the markup's code mode and the built-in functions that take them.

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "report/typeset/content.h"
#include "report/typeset/environment.h"

namespace typeset {

// Raised inside one compile only; compile() turns it into its failure.
struct CompileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Func {
    std::string name; // "table", "table.cell", ...
};
struct Array;
struct Dict;
using ArrayPtr = std::shared_ptr<const Array>;
using DictPtr = std::shared_ptr<const Dict>;

struct Value : std::variant<None, Auto, bool, std::int64_t, double, Length, Ratio, Fraction, std::string, Color,
                   Alignment, ContentPtr, ArrayPtr, DictPtr, Func> {
    using variant::variant;
};
struct Array {
    std::vector<Value> items;
};
struct Dict {
    std::vector<std::pair<std::string, Value>> items;
    const Value *find(const std::string &key) const;
};

std::string type_name(const Value &v);

struct Args {
    std::string callee;
    std::vector<Value> positional;
    std::vector<std::pair<std::string, Value>> named;
};

struct EvalContext {
    TypesettingEnvironment &env;
    FileId current;
    PageSetup page;
    bool page_set = false;
    bool content_started = false;
};

using Builtin = std::function<Value(Args &, EvalContext &)>;
struct Library {
    std::map<std::string, Builtin> functions; // by full name
    std::map<std::string, Value> globals; // alignments and functions by identifier
};
const Library &standard_library();
// The `set` rule of `callee` with its arguments.
void apply_set_rule(const std::string &callee, Args &args, EvalContext &ctx);

// The content a value displays as (strings and numbers as text).
ContentPtr as_content(const Value &v, const std::string &what);

} // namespace typeset
