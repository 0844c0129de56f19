// The corrected orbit: the two-centre orbit through the start (OrbitOfState),
// with the zonal correction its frequencies and start energy corrected and its
// long-period drift added (BuildZonalCorrectedOrbit, AddZonalDrift), and the
// tesseral correction's periodic displacement of the state added last
// (TesseralCorrectionAt). The state at t is
//     x(t) = X(l0 + nL tau, g0 + nG tau, h0 + nH tau) + drift(tau) + dx_tess(t),
// tau = t - t0, X the two-centre state at the angles (ElementsToState, or
// FastElementsToState on the fast path). Without the zonal correction the
// drift is zero and the angles advance with the plain frequencies, so the
// positions are those of the plain orbit bit for bit.
#include "pramutik/corrections/corrected_orbit.hpp"

#include <cmath>
#include <numbers>

#include "pramutik/base/error.hpp"
#include "pramutik/convert/conversion.hpp"

namespace pramutik {

namespace {

void CheckSettings(const CorrectionSettings& s) {
    if (s.corrections != Corrections::none && (s.degree < 2 || s.degree > MaxDegree))
        throw Error(ErrorCode::InvalidArgument, "the degree of the corrections " + std::to_string(s.degree) +
                                                    " is outside 2.." + std::to_string(MaxDegree));
}

// The tesseral correction set up from the model needs its tesseral table and
// a finite Earth orientation.
void CheckTesseralSetUp(const GravityModel& model, const CorrectionSettings& s) {
    if (s.corrections != Corrections::zonalTesseral) return;
    if (!(std::isfinite(s.greenwichDeg) && std::isfinite(s.greenwichTime)))
        throw Error(ErrorCode::InvalidArgument, "the Greenwich angle " + ShowReal(s.greenwichDeg) + " deg at t = " +
                                                    ShowReal(s.greenwichTime) + " s of the tesseral correction is not finite");
    if (!model.tesseralLoaded && model.tesseral.empty())
        throw Error(ErrorCode::InvalidArgument,
                    "the tesseral correction needs the model's tesseral table, which this model was read without "
                    "(ReadTwoCentreModel reads none: read the model with ReadGravityModel, or add the table with "
                    "ReadTesseralHarmonics)");
}

std::shared_ptr<const TesseralCorrection> SetUpTesseral(const GravityModel& model, const CorrectedOrbit& orbit,
                                                       const StartState& start, const CorrectionSettings& s) {
    TesseralSettings set;
    set.degree = set.order = s.degree;
    set.tolerance = s.tesseralTolerance;
    set.threads = s.threads;
    set.startTime = start.t0;
    const extended rad = std::numbers::pi_v<extended> / 180;
    set.greenwich0 = s.greenwichDeg * rad + set.earthRate * (start.t0 - s.greenwichTime);
    return std::make_shared<const TesseralCorrection>(
        MakeTesseralCorrection(model, orbit.zonal.orbit, orbit.zonal.angles, start.r, start.v, set));
}

StateVector TwoCentreStateAt(const CorrectedOrbit& o, extended t);
void AddDriftAndRates(const CorrectedOrbit& o, extended t, StateVector& x);

} // namespace

const char* CorrectionsName(Corrections c) {
    switch (c) {
    case Corrections::zonal: return "zonal";
    case Corrections::zonalTesseral: return "zonal+tesseral";
    case Corrections::none: break;
    }
    return "none";
}

bool ParseCorrections(std::string_view text, Corrections& c) {
    for (Corrections k : {Corrections::none, Corrections::zonal, Corrections::zonalTesseral})
        if (text == CorrectionsName(k)) {
            c = k;
            return true;
        }
    return false;
}

CorrectedOrbit MakeCorrectedOrbit(const GravityModel& model, const StartState& start, const CorrectionSettings& s,
                                  std::shared_ptr<const TesseralCorrection> kept,
                                  std::shared_ptr<const TesseralDenseOutput> keptDense) {
    if (!std::isfinite(start.t0))
        throw Error(ErrorCode::InvalidArgument, "the start time " + ShowReal(start.t0) + " s is not finite");
    CorrectedOrbit o;
    o.corrections = s.corrections;
    o.precision = s.precision;
    o.t0 = start.t0;
    if (s.corrections == Corrections::none)
        o.zonal.orbit = OrbitOfState(model, {start.r, start.v}, o.zonal.angles);
    else
        o.zonal = BuildZonalCorrectedOrbit(model, s.degree, start.r, start.v);
    if (s.precision == Precision::fast) o.fast = NarrowOrbit(o.zonal.orbit);
    if (s.corrections == Corrections::zonalTesseral) {
        if (!kept) CheckTesseralSetUp(model, s);
        o.tesseral = kept ? std::move(kept) : SetUpTesseral(model, o, start, s);
    }
    if (o.tesseral && s.dense != DenseOutput::none) {
        o.denseKind = s.dense;
        o.dense = keptDense ? std::move(keptDense)
                            : std::make_shared<const TesseralDenseOutput>(
                                  MakeTesseralDenseOutput(*o.tesseral, s.denseBegin, s.denseEnd, s.denseSettings));
    }
    if (o.tesseral && s.dense == DenseOutput::corrections) {
        // the drifted state minus the two-centre state, at the nodes
        const auto drift = [&o](extended t, double f[6]) {
            const StateVector plain = TwoCentreStateAt(o, t);
            StateVector full = plain;
            AddDriftAndRates(o, t, full);
            for (int k = 0; k < 3; ++k) {
                f[k] = static_cast<double>(full.position[k] - plain.position[k]);
                f[3 + k] = static_cast<double>(full.velocity[k] - plain.velocity[k]);
            }
        };
        o.denseWhole = std::make_shared<const TesseralDenseOutput>(SumOfDenseOutputs(
            *o.dense, MakeDenseOutput(*o.tesseral, drift, false, s.denseBegin, s.denseEnd, s.denseSettings)));
    }
    return o;
}

CorrectedOrbit MakeCorrectedOrbit(const GravityModel& model, const StartState& start, const CorrectionSettings& s,
                                  std::shared_ptr<const TesseralCorrection> kept) {
    return MakeCorrectedOrbit(model, start, s, std::move(kept), nullptr);
}

CorrectedOrbit MakeCorrectedOrbit(const GravityModel& model, const StartState& start, const CorrectionSettings& s) {
    return MakeCorrectedOrbit(model, start, s, nullptr, nullptr);
}

namespace {

// The two-centre state at t, at the corrected frequencies.
StateVector TwoCentreStateAt(const CorrectedOrbit& o, extended t) {
    const extended tau = t - o.t0;
    const EulerAngles a = AdvanceAngles(o.zonal.orbit, o.zonal.angles, tau);
    StateVector x;
    if (o.precision == Precision::fast)
        FastElementsToState(o.fast, a.l, a.g, a.h, x.position, x.velocity);
    else
        ElementsToState(o.zonal.orbit, a.l, a.g, a.h, x.position, x.velocity);
    return x;
}

// The zonal drift added to the two-centre state x at t, and to its velocity
// the rate the corrected frequencies give the position.
void AddDriftAndRates(const CorrectedOrbit& o, extended t, StateVector& x) {
    const Vector3 dv = ZonalRatesVelocity(o.zonal.correction.rates, o.zonal.orbit, x.position, x.velocity);
    AddZonalDrift(o.zonal.correction, o.zonal.orbit.mu, o.zonal.orbit.nG, t - o.t0, x.position, x.velocity);
    for (int k = 0; k < 3; ++k) x.velocity[k] += dv[k];
}

// The two-centre state at t with the zonal drift added: the corrected state
// before the tesseral correction.
StateVector ZonalStateAt(const CorrectedOrbit& o, extended t) {
    StateVector x = TwoCentreStateAt(o, t);
    if (o.corrections != Corrections::none) AddDriftAndRates(o, t, x);
    return x;
}

// The state from the dense output of the whole corrections: false outside its
// span or in a piece left to the direct sums (x untouched).
bool WholeDenseStateAt(const CorrectedOrbit& o, extended t, StateVector& x) {
    Vector3 dr, dv;
    if (!o.denseWhole || !TesseralDenseAt(*o.denseWhole, t, dr, dv)) return false;
    x = TwoCentreStateAt(o, t);
    for (int k = 0; k < 3; ++k) {
        x.position[k] += dr[k];
        x.velocity[k] += dv[k];
    }
    return true;
}

// The direct tesseral displacement at t, or the dense output's.
void TesseralAt(const CorrectedOrbit& o, extended t, Vector3& dr, Vector3& dv) {
    if (!o.dense || !TesseralDenseAt(*o.dense, t, dr, dv)) TesseralCorrectionAt(*o.tesseral, t, dr, dv);
}
void TesseralPositionAt(const CorrectedOrbit& o, extended t, Vector3& dr) {
    if (!o.dense || !TesseralDensePositionAt(*o.dense, t, dr)) TesseralPositionCorrectionAt(*o.tesseral, t, dr);
}

} // namespace

StateVector StateAt(const CorrectedOrbit& o, extended t) {
    StateVector x;
    if (WholeDenseStateAt(o, t, x)) return x;
    x = ZonalStateAt(o, t);
    if (o.tesseral) {
        Vector3 dr, dv;
        TesseralAt(o, t, dr, dv);
        for (int k = 0; k < 3; ++k) {
            x.position[k] += dr[k];
            x.velocity[k] += dv[k];
        }
    }
    return x;
}

// The tesseral position correction alone (no forward-mode velocity): the same
// position as StateAt's bit for bit, as the position sums are the same.
Vector3 PositionAt(const CorrectedOrbit& o, extended t) {
    StateVector x;
    if (WholeDenseStateAt(o, t, x)) return x.position;
    Vector3 r = ZonalStateAt(o, t).position;
    if (o.tesseral) {
        Vector3 dr;
        TesseralPositionAt(o, t, dr);
        for (int k = 0; k < 3; ++k) r[k] += dr[k];
    }
    return r;
}

void StatesAt(const CorrectedOrbit& o, std::span<const extended> t, std::span<StateVector> states) {
    if (t.size() != states.size())
        throw Error(ErrorCode::InvalidArgument, std::to_string(t.size()) + " times and " +
                                                    std::to_string(states.size()) + " states given");
    for (std::size_t k = 0; k < t.size(); ++k)
        if (!std::isfinite(t[k]))
            throw Error(ErrorCode::InvalidArgument, "time " + std::to_string(k) + " is not finite");
    for (std::size_t k = 0; k < t.size(); ++k) states[k] = StateAt(o, t[k]);
}

OrbitBuilder CorrectedOrbitBuilder(const GravityModel& model, const CorrectionSettings& s,
                                   std::shared_ptr<const TesseralCorrection> kept) {
    CheckSettings(s);
    if (!kept) CheckTesseralSetUp(model, s);
    auto shared = std::make_shared<const GravityModel>(model);
    // The tesseral correction of the first start, shared by all later ones.
    auto fixed = std::make_shared<std::shared_ptr<const TesseralCorrection>>(std::move(kept));
    // Its dense output, made with the first orbit that has it.
    auto fixedDense = std::make_shared<std::shared_ptr<const TesseralDenseOutput>>();
    CorrectionSettings shareable = s;
    if (shareable.dense == DenseOutput::corrections) shareable.dense = DenseOutput::tesseral;
    return [shared, s = shareable, fixed, fixedDense](const StartState& start) -> PositionFunction {
        auto orbit =
            std::make_shared<const CorrectedOrbit>(MakeCorrectedOrbit(*shared, start, s, *fixed, *fixedDense));
        if (orbit->tesseral && !*fixed) *fixed = orbit->tesseral;
        if (orbit->dense && !*fixedDense) *fixedDense = orbit->dense;
        return [orbit](extended t) { return PositionAt(*orbit, t); };
    };
}

std::string CorrectionLabel(Corrections c, int degree) {
    const std::string n = std::to_string(degree);
    switch (c) {
    case Corrections::zonal:
        return "zonal correction on: J2..J" + n + " of the model beyond the two centres, first order";
    case Corrections::zonalTesseral:
        return "zonal and tesseral corrections on: J2..J" + n +
               " of the model beyond the two centres and the terms of order 1.." + n + ", first order";
    case Corrections::none: break;
    }
    return "";
}

} // namespace pramutik
