#pragma once
// Compiling a markup document in its environment and exporting it as PDF.

#include <memory>
#include <string>

#include <tl/expected.hpp>

#include "report/report_engine_impl.h"
#include "report/typeset/environment.h"
#include "report/typeset/layout.h"

namespace typeset {

// The environment of one report: `markup` is its main file "main.typ".
std::unique_ptr<TypesettingEnvironment> make_environment(std::string markup, const report::TypesettingOptions &options);

// The paged document, or the diagnostic of the first error; `stopped` gives it up
// between cells.
tl::expected<PagedDocument, std::string> compile(TypesettingEnvironment &env, const Stopped &stopped = {});

// PDF bytes of a compiled document. Needs a live QGuiApplication (any thread).
// `stopped` gives it up between pages.
tl::expected<std::string, std::string> export_pdf(const PagedDocument &doc, const Stopped &stopped = {});

} // namespace typeset
