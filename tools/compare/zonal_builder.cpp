/*
 * Turns a gravity model into a builder, and the builder turns a start state into a function of
 * time that returns positions. The corrected orbit is built once per start; each position call
 * then works from the elapsed time t - t0 alone. Shared pointers to const data keep that orbit
 * alive as long as a copy of the position function exists.
 */
#include "tools/compare/zonal_builder.hpp"

#include <cmath>
#include <memory>

#include "pramutik/base/error.hpp"
#include "pramutik/convert/conversion.hpp"
#include "pramutik/convert/zonal_corrected_orbit.hpp"

namespace pramutik {

OrbitBuilder ZonalCorrectedOrbitBuilder(const GravityModel& model, int degree, Precision precision) {
    // The builder holds its own copy of the model, so it may outlive the caller's reference.
    auto shared = std::make_shared<const GravityModel>(model);
    return [shared, degree, precision](const StartState& start) -> PositionFunction {
        if (!std::isfinite(start.t0)) throw Error(ErrorCode::InvalidArgument, "the start time is not finite");
        auto z = std::make_shared<const ZonalCorrectedOrbit>(BuildZonalCorrectedOrbit(*shared, degree, start.r, start.v));
        const extended t0 = start.t0;
        if (precision == Precision::fast) {
            auto fast = std::make_shared<const FastOrbit>(NarrowOrbit(z->orbit));
            return [z, fast, t0](extended t) {
                // The angles and the drift come from the unnarrowed orbit; only the conversion to
                // a state uses the narrowed one.
                const EulerAngles a = AdvanceAngles(z->orbit, z->angles, t - t0);
                Vector3 r, v;
                FastElementsToState(*fast, a.l, a.g, a.h, r, v);
                AddZonalDrift(z->correction, z->orbit.mu, z->orbit.nG, t - t0, r, v);
                return r;
            };
        }
        return [z, t0](extended t) {
            Vector3 r, v;
            ZonalCorrectedState(*z, t - t0, r, v);
            return r;
        };
    };
}

std::string ZonalCorrectionLabel(int degree) {
    return "zonal correction on: J2..J" + std::to_string(degree) +
           " of the model beyond the two centres, first order";
}

} // namespace pramutik
