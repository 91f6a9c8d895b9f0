#pragma once
// The flow of blocks onto pages: spacing, page breaks, rows kept whole and
// header rows repeated at the top of every page a table continues on.

#include <vector>

#include "report/typeset/boxes.h"

namespace typeset::detail {

struct FlowBlock {
    enum class Kind { box, grid, space } kind = Kind::box;
    const Placed *box = nullptr;
    const GridRows *grid = nullptr;
    double space = 0;
    double x = 0; // from the left edge of the content box
};

double content_width(const PageSetup &setup, double em);
std::vector<Page> paginate(const PageSetup &setup, double em, const std::vector<FlowBlock> &blocks);

} // namespace typeset::detail
