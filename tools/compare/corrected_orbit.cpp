// The corrected orbits as builders of the fit.
#include "tools/compare/corrected_orbit.hpp"

#include <cmath>
#include <memory>
#include <numbers>

#include "pramutik/base/error.hpp"
#include "pramutik/convert/conversion.hpp"
#include "pramutik/convert/orbit_state.hpp"
#include "pramutik/convert/zonal_corrected_orbit.hpp"

namespace pramutik {

namespace {

struct CorrectedOrbit {
    ZonalCorrectedOrbit zonal; // its correction zero without the zonal correction
    extended t0 = 0;
    std::shared_ptr<const TesseralCorrection> correction; // null without the tesseral correction
    bool fastPath = false;
    FastOrbit fast; // the orbit narrowed, for the fast path
};

} // namespace

// Repeats the builder's choice of orbit for the first start, zonally corrected or plain, so the
// tesseral terms are worked out along the same kind of orbit they are later added to.
TesseralCorrection FirstTesseralCorrection(const GravityModel& m, const CorrectionChoice& choice,
                                           const StartState& first) {
    EulerAngles angles;
    EulerOrbit orbit;
    TesseralSettings set = choice.tesseralSettings;
    if (choice.zonal) {
        const ZonalCorrectedOrbit z = BuildZonalCorrectedOrbit(m, choice.degree, first.r, first.v);
        orbit = z.orbit;
        angles = z.angles;
    } else {
        // OrbitOfState returns the orbit and fills `angles` through its last argument; both are
        // needed below.
        orbit = OrbitOfState(m, {first.r, first.v}, angles);
    }
    set.degree = set.order = choice.degree;
    set.startTime = first.t0;
    const extended rad = std::numbers::pi_v<extended> / 180;
    // Carries the Greenwich angle from the first record to this start. With t0 equal to firstTime
    // the second term is zero and 90 deg gives pi/2; a start 60 s later adds 60 earthRate.
    set.greenwich0 = choice.greenwichDeg * rad + set.earthRate * (first.t0 - choice.firstTime);
    return MakeTesseralCorrection(m, orbit, angles, first.r, first.v, set);
}

OrbitBuilder CorrectedOrbitBuilder(const GravityModel& model, const CorrectionChoice& choice) {
    // The builder owns this copy of the model, so it may outlive the caller's.
    auto shared = std::make_shared<const GravityModel>(model);
    // The tesseral correction of the first start, shared by all later ones.
    auto fixed = std::make_shared<std::shared_ptr<const TesseralCorrection>>();
    // The outer pointer of `fixed` lets this const closure fill the slot, and copies of the
    // builder share it, so whichever start comes first settles the tesseral correction for them
    // too.
    return [shared, choice, fixed](const StartState& start) -> PositionFunction {
        if (!std::isfinite(start.t0))
            throw Error(ErrorCode::InvalidArgument, "the start time " + ShowReal(start.t0) + " s is not finite");
        const GravityModel& m = *shared;
        auto c = std::make_shared<CorrectedOrbit>();
        c->t0 = start.t0;
        if (choice.zonal)
            c->zonal = BuildZonalCorrectedOrbit(m, choice.degree, start.r, start.v);
        else
            c->zonal.orbit = OrbitOfState(m, {start.r, start.v}, c->zonal.angles);
        if (choice.tesseral) {
            if (!*fixed)
                *fixed = std::make_shared<const TesseralCorrection>(FirstTesseralCorrection(m, choice, start));
            c->correction = *fixed;
        }
        if (choice.precision == Precision::fast) {
            c->fastPath = true;
            c->fast = NarrowOrbit(c->zonal.orbit);
        }
        // The returned function shares ownership of its orbit and sees it as const, so it stays
        // usable after the builder is gone and later starts cannot change it.
        std::shared_ptr<const CorrectedOrbit> orbit = c;
        return [orbit](extended t) {
            const CorrectedOrbit& o = *orbit;
            Vector3 r, v;
            if (o.fastPath) {
                // The angles are advanced on the full orbit, not on its narrowed copy; the zonal
                // drift then goes onto the finished r and v.
                const EulerAngles a = AdvanceAngles(o.zonal.orbit, o.zonal.angles, t - o.t0);
                FastElementsToState(o.fast, a.l, a.g, a.h, r, v);
                AddZonalDrift(o.zonal.correction, o.zonal.orbit.mu, o.zonal.orbit.nG, t - o.t0, r, v);
            } else {
                ZonalCorrectedState(o.zonal, t - o.t0, r, v);
            }
            if (o.correction) {
                Vector3 dr, dv;
                // Takes the time t itself, not t - t0: the correction carries its own startTime,
                // which can differ from this orbit's t0.
                TesseralCorrectionAt(*o.correction, t, dr, dv);
                for (int k = 0; k < 3; ++k) r[k] += dr[k];
            }
            return r;
        };
    };
}

std::string TesseralCorrectionLabel(int degree) {
    return "zonal and tesseral corrections on: J2..J" + std::to_string(degree) +
           " of the model beyond the two centres and the terms of order 1.." + std::to_string(degree) +
           ", first order";
}

} // namespace pramutik
