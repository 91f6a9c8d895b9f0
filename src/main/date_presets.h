#pragma once
// The period presets of the events and reports pages.

#include <functional>
#include <utility>

#include "common/time_text.h"

namespace shell {

using Period = std::pair<tlg::Date, tlg::Date>;
// Today's date; injected so the presets can be checked on any day.
using TodayFn = std::function<tlg::Date()>;

Period current_month(tlg::Date today);
Period previous_month(tlg::Date today);
Period whole_range();

} // namespace shell
