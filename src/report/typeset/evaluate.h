#pragma once
// Parses a source in markup mode and evaluates its code as it goes: the
// subset has no variables, so every expression is a value as soon as read.

#include "report/typeset/content.h"
#include "report/typeset/environment.h"

namespace typeset {

// Throws CompileError with "line:column: message".
Document evaluate(const Source &source, TypesettingEnvironment &env);

} // namespace typeset
