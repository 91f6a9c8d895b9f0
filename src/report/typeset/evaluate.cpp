/*
 * Parses the whole source against one context, then returns that context's page setup together
 * with the parsed body.
 */
#include "report/typeset/evaluate.h"

#include "report/typeset/parser.h"

namespace typeset {

Document evaluate(const Source &source, TypesettingEnvironment &env)
{
    EvalContext ctx { env, source.id, PageSetup {}, false, false };
    detail::Parser parser(source.text, ctx);
    Content body = parser.markup(detail::End::eof);
    return Document { ctx.page, std::move(body) };
}

} // namespace typeset
