// The span the corrected orbit is evaluated over from its start.
#include "pramutik/corrections/propagation_span.hpp"

#include <cmath>
#include <cstdio>

namespace pramutik {

std::string OutsidePropagationSpan(extended tau) {
    if (std::fabs(tau) <= MaxPropagationDays * 86400.0L) return {};
    char text[200];
    std::snprintf(text, sizeof text,
                  "a time %.6Lg days from the start is beyond the %.0Lf days, either way, that the orbit and its "
                  "corrections are tested over",
                  tau / 86400.0L, MaxPropagationDays);
    return text;
}

} // namespace pramutik
