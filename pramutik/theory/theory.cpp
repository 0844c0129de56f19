// The theory's one recipe for the fit and the comparison (theory.hpp): the
// orbit without the tesseral correction is the builder the fit moves, the
// first record's tesseral correction a fixed term, the Jacobian from the fast
// path without the tesseral correction.
#include "pramutik/theory/theory.hpp"

#include <optional>
#include <vector>

#include "pramutik/base/error.hpp"
#include "pramutik/model/two_centre_model.hpp"

namespace pramutik {

namespace {

// The fit's settings with their Jacobian builder: the orbit of the same
// corrections on the fast path, without the tesseral correction (a fixed term,
// the same for every start, that cancels in the differences).
FitSettings WithFastJacobian(FitSettings fit, const GravityModel& model, CorrectionSettings corrections) {
    if (corrections.corrections == Corrections::zonalTesseral) corrections.corrections = Corrections::zonal;
    corrections.precision = Precision::fast;
    fit.jacobianBuild = CorrectedOrbitBuilder(model, corrections);
    fit.jacobianPrecision = Precision::fast;
    return fit;
}

// The orbit the fit moves: without the tesseral correction, which is the fixed term.
CorrectionSettings OrbitPart(CorrectionSettings corrections) {
    if (corrections.corrections == Corrections::zonalTesseral) corrections.corrections = Corrections::zonal;
    return corrections;
}

void CheckForces(const ForceParameters& forces) {
    if (forces.estimateCrAm || forces.estimateCdAm)
        throw Error(ErrorCode::InvalidArgument,
                    "the theory has no radiation-pressure or drag correction yet: Cr A/m and Cd A/m cannot be fitted");
}

FitSettings FitSettingsOf(const GravityModel& model, const TheorySettings& s,
                          const std::function<void(const FitIteration&)>& onIteration) {
    CheckForces(s.forces);
    FitSettings fit;
    fit.threads = s.threads;
    fit.onIteration = onIteration;
    fit.precision = s.precision;
    return WithFastJacobian(fit, model, CorrectionSettingsOf(s));
}

std::shared_ptr<const TesseralCorrection> KeptOrMade(const GravityModel& model, const TheorySettings& s,
                                                     const StartState& first,
                                                     std::shared_ptr<const TesseralCorrection> kept) {
    if (s.corrections != Corrections::zonalTesseral) return nullptr;
    return kept ? kept : FirstTesseralCorrection(model, s, first);
}

} // namespace

CorrectionSettings CorrectionSettingsOf(const TheorySettings& s) {
    CorrectionSettings c;
    c.corrections = s.corrections;
    c.degree = s.degree;
    c.greenwichDeg = s.greenwichDeg;
    c.greenwichTime = s.greenwichTime;
    c.tesseralTolerance = s.tesseralTolerance;
    c.threads = static_cast<int>(s.threads);
    c.precision = s.precision;
    c.dense = s.dense;
    c.denseBegin = s.denseBegin;
    c.denseEnd = s.denseEnd;
    return c;
}

TheorySettings TheorySettingsOf(const CorrectionSettings& c) {
    TheorySettings s;
    s.corrections = c.corrections;
    s.degree = c.degree;
    s.greenwichDeg = c.greenwichDeg;
    s.greenwichTime = c.greenwichTime;
    s.tesseralTolerance = c.tesseralTolerance;
    s.threads = static_cast<unsigned>(c.threads);
    s.precision = c.precision;
    s.dense = c.dense;
    s.denseBegin = c.denseBegin;
    s.denseEnd = c.denseEnd;
    return s;
}

TheorySettings WithCorrections(TheorySettings s, Corrections corrections) {
    s.corrections = corrections;
    return s;
}

void CheckTheorySettings(const GravityModel& model, const TheorySettings& s) {
    CheckForces(s.forces);
    CorrectedOrbitBuilder(model, CorrectionSettingsOf(s)); // throws for a degree outside 2..70
}

GravityModel ReadTheoryModel(const std::string& file, const TheorySettings& s) {
    GravityModel model = ReadTwoCentreModel(file);
    if (s.corrections == Corrections::zonalTesseral) ReadTesseralHarmonics(file, model);
    return model;
}

EarthOrientation OrientToTrajectory(const Trajectory& tr, TheorySettings& s) {
    if (s.corrections != Corrections::zonalTesseral) return {};
    const EarthOrientation earth =
        StartOrientation(tr, s.greenwichGiven ? std::optional<extended>(s.greenwichDeg) : std::nullopt);
    if (!earth.known)
        throw Error(ErrorCode::InvalidArgument,
                    "the tesseral correction needs the Earth's orientation at the first record, and " + tr.file +
                        " does not state it" + (earth.source.empty() ? "" : " (" + earth.source + ")") +
                        ": give it with --greenwich DEG");
    s.greenwichDeg = earth.greenwichDeg;
    s.greenwichTime = tr.t.front();
    return earth;
}

std::shared_ptr<const TesseralCorrection> FirstTesseralCorrection(const GravityModel& model, const TheorySettings& s,
                                                                  const StartState& first) {
    return MakeCorrectedOrbit(model, first, CorrectionSettingsOf(s)).tesseral;
}

FitResult FitTheoryStart(const GravityModel& model, const TheorySettings& s, std::span<const extended> t,
                         std::span<const Vector3> r, const StartState& first,
                         std::shared_ptr<const TesseralCorrection> kept,
                         const std::function<void(const FitIteration&)>& onIteration) {
    FitSettings fit = FitSettingsOf(model, s, onIteration);
    kept = KeptOrMade(model, s, first, std::move(kept));
    std::vector<Vector3> fixed;
    if (kept) {
        fixed.resize(t.size());
        for (std::size_t i = 0; i < t.size(); ++i) TesseralPositionCorrectionAt(*kept, t[i], fixed[i]);
        fit.fixedTerm = fixed;
    }
    return FitStartState(CorrectedOrbitBuilder(model, OrbitPart(CorrectionSettingsOf(s))), t, r, first, fit);
}

Comparison CompareTheory(const GravityModel& model, const TheorySettings& s, std::span<const extended> t,
                         std::span<const Vector3> r, std::span<const Vector3> v, extended fitDays,
                         std::shared_ptr<const TesseralCorrection> kept,
                         const std::function<void(const FitIteration&)>& onIteration) {
    ComparisonSettings settings;
    settings.fitDays = fitDays;
    settings.fit = FitSettingsOf(model, s, onIteration);
    const CorrectionSettings orbit = OrbitPart(CorrectionSettingsOf(s));
    if (s.residualPrecision != s.precision) {
        CorrectionSettings onPath = orbit;
        onPath.precision = s.residualPrecision;
        settings.residualBuild = CorrectedOrbitBuilder(model, onPath);
    }
    if (!t.empty()) kept = KeptOrMade(model, s, StartState{t.front(), r.front(), v.front()}, std::move(kept));
    if (kept)
        settings.fixedTerm = [kept](extended at) {
            Vector3 dr;
            TesseralPositionCorrectionAt(*kept, at, dr);
            return dr;
        };
    return CompareWithOrbit(CorrectedOrbitBuilder(model, orbit), t, r, v, settings);
}

CorrectedOrbit TheoryOrbit(const GravityModel& model, const TheorySettings& s, const StartState& start,
                           std::shared_ptr<const TesseralCorrection> kept) {
    return MakeCorrectedOrbit(model, start, CorrectionSettingsOf(s), std::move(kept));
}

} // namespace pramutik
