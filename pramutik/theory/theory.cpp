// The theory's one recipe for the fit and the comparison (theory.hpp): the
// orbit without the tesseral correction is the builder the fit moves, the
// first record's tesseral correction a fixed term, the Jacobian from the fast
// path without the tesseral correction. With forces, their correction made at
// the first state is a second fixed term, the position partials of the
// estimated parameters extra columns. The correction's dependence on the
// start is of the second order (delta x times the start's change over a): on
// request (ForceParameters::remake) it is made once more at the fitted start
// with the fitted parameters and the fit repeated from there; measured, that
// moves the residuals by less than 1 m on the real orbits.
#include "pramutik/theory/theory.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <sstream>
#include <vector>

#include "pramutik/base/error.hpp"
#include "pramutik/earth/terrestrial_frame.hpp"
#include "pramutik/model/two_centre_model.hpp"
#include "pramutik/trajectory/results_file.hpp"

namespace pramutik {

namespace {

// The fit's settings with their Jacobian builder: the orbit of the same
// corrections on the fast path, without the tesseral correction (a fixed term,
// the same for every start, that cancels in the differences).
FitSettings WithFastJacobian(FitSettings fit, const GravityModel& model, CorrectionSettings corrections) {
    // The enumeration value zonalTesseral includes the zonal part, so leaving out the tesseral
    // term means stepping down to zonal, not to none; the settings zonal and none pass through
    // unchanged.
    if (corrections.corrections == Corrections::zonalTesseral) corrections.corrections = Corrections::zonal;
    corrections.precision = Precision::fast;
    // The builder replaces only the Jacobian's orbit. The residuals the fit reduces still come
    // from the builder handed to FitStartState or FitForComparison, at the precision of the
    // settings.
    fit.jacobianBuild = CorrectedOrbitBuilder(model, corrections);
    fit.jacobianPrecision = Precision::fast;
    return fit;
}

// The orbit the fit moves: without the tesseral correction, which is the fixed term.
CorrectionSettings OrbitPart(CorrectionSettings corrections) {
    if (corrections.corrections == Corrections::zonalTesseral) corrections.corrections = Corrections::zonal;
    return corrections;
}

// Refuses to estimate a parameter whose force is switched off, because the fit takes that
// parameter's column from the force correction. FitSettingsOf repeats this check before every fit,
// while the range check stays apart in CheckForceValues, so a second pass may start from a fitted
// value outside the range.
void CheckForces(const ForceParameters& f) {
    if (f.estimateCrAm && !f.forces.srp)
        throw Error(ErrorCode::InvalidArgument,
                    "Cr A/m is estimated with the radiation-pressure correction only (srp among the corrections)");
    if (f.estimateCdAm && !f.forces.drag)
        throw Error(ErrorCode::InvalidArgument, "Cd A/m is estimated with the drag correction only (drag among the corrections)");
}

// The given values (a fitted one may leave the range).
void CheckForceValues(const ForceParameters& f) {
    // The comparisons are written as negated ranges so that a NaN, for which every comparison is
    // false, is refused too.
    if (!(f.crAm >= 0 && f.crAm <= 100) || !(f.cdAm >= 0 && f.cdAm <= 100))
        throw Error(ErrorCode::InvalidArgument, "Cr A/m and Cd A/m must lie in 0 to 100 m^2/kg");
    if (!(f.atmosphere.densityScale > 0 && f.atmosphere.densityScale <= 100))
        throw Error(ErrorCode::InvalidArgument, "the density scale must lie above 0 and at most 100");
    if (f.atmosphere.exponent < 2 || f.atmosphere.exponent > 6)
        throw Error(ErrorCode::InvalidArgument, "the bulge exponent must be a whole number from 2 to 6");
}


// The parameters to estimate in the one order used throughout: Cr A/m first, then Cd A/m.
// FitResult::parameters, the columns of AddFixedTerms and the names printed are matched to this
// list by index alone, so a new parameter must keep the order consistent in all of them.
std::vector<ForceParameter> Estimated(const ForceParameters& f) {
    std::vector<ForceParameter> p;
    if (f.estimateCrAm) p.push_back(ForceParameter::srpAreaMass);
    if (f.estimateCdAm) p.push_back(ForceParameter::dragAreaMass);
    return p;
}

// The integration's force model of the settings, its epoch the TT moment of
// the orbit's time t0.
ForceModel ForceModelAt(const ForceParameters& f, extended t0) {
    ForceModel m;
    m.forces = f.forces;
    m.srpAreaMass = f.crAm;
    m.dragAreaMass = f.cdAm;
    m.atmosphere = f.atmosphere;
    // epochTT is the TT moment of orbit time zero, not of the start, hence the added t0. With a
    // start at t0 = 600 s and epochTT at second 42600 of its day, the force model's epoch is
    // second 43200, noon.
    const CalendarTime at = TTDay(f.epochTT.mjd, f.epochTT.second + t0);
    m.epochMjdTT = at.mjd;
    m.epochSecondTT = at.second;
    m.eop = f.eop;
    // TT is TAI + 32.184 s and UTC is TAI less the leap-second count, so UTC - TT is minus their
    // sum. With a count of 37 s this gives -69.184 s.
    m.ut1MinusTT = -(32.184L + TaiMinusUtcAt(at.mjd, at.second)); // UT1 = UTC without a table
    return m;
}

// The settings common to the plain fit, the fit with forces and its repetition. The fixed term and
// the parameter columns are not set here: AddFixedTerms or the caller adds them, since they depend
// on the records and the start.
FitSettings FitSettingsOf(const GravityModel& model, const TheorySettings& s,
                          const std::function<void(const FitIteration&)>& onIteration) {
    CheckForces(s.forces);
    FitSettings fit;
    fit.threads = s.threads;
    fit.onIteration = onIteration;
    fit.precision = s.precision;
    return WithFastJacobian(fit, model, CorrectionSettingsOf(s));
}

// The fit's fixed terms at the records t from a start: the tesseral
// correction kept (or none) and the force correction made at the start (or
// none), and the estimated parameters' columns and scales into fit.
void AddFixedTerms(const GravityModel& model, const TheorySettings& s, std::span<const extended> t,
                   const StartState& start, const std::shared_ptr<const TesseralCorrection>& kept, FitSettings& fit,
                   std::vector<Vector3>& fixed) {
    // The sum goes into the caller's vector because fit keeps only a span on it: the vector must
    // outlive the fit and must not be resized after this call. The records must not be empty,
    // since the force part reads t.front() and t.back().
    fixed.clear();
    if (kept) {
        fixed.resize(t.size());
        for (std::size_t i = 0; i < t.size(); ++i) TesseralPositionCorrectionAt(*kept, t[i], fixed[i]);
    }
    if (s.forces.Any()) {
        // The force correction is made along the full orbit, with the tesseral correction
        // included, although the orbit the fit moves lacks it. Passing kept on reuses the
        // correction already made.
        const CorrectedOrbit orbit = MakeCorrectedOrbit(model, start, CorrectionSettingsOf(s), kept);
        const auto fc = TheoryForceCorrection(model, s, start, orbit, t.front(), t.back());
        const std::vector<ForceParameter> estimated = Estimated(s.forces);
        const ForceFitTerms terms = FitTermsOf(orbit, *fc, t, estimated);
        // Without a tesseral correction the vector is still empty and has to be filled with zeros
        // before the force terms are added record by record.
        if (fixed.empty()) fixed.assign(t.size(), Vector3{});
        for (std::size_t i = 0; i < t.size(); ++i)
            for (int c = 0; c < 3; ++c) fixed[i][c] += terms.fixed[i][c];
        // Only the position partials enter as columns; the effect of the given parameter values is
        // already in the fixed term. What the fit returns for a parameter is therefore a change
        // from the given value, not the value itself.
        fit.parameterColumns = terms.columns;
        fit.parameterScales = terms.scales;
    }
    // When neither correction is selected the span stays unset and the fit runs without a fixed
    // term.
    if (!fixed.empty()) fit.fixedTerm = std::span<const Vector3>(fixed);
}

// Gives the tesseral correction the settings call for: none unless zonalTesseral is selected, even
// if the caller passes one; otherwise the caller's, and a new one from the first state only when
// none was passed. Calling it again with its own result costs nothing, so FitWithForces and
// FitTheoryStart can both call it.
std::shared_ptr<const TesseralCorrection> KeptOrMade(const GravityModel& model, const TheorySettings& s,
                                                     const StartState& first,
                                                     std::shared_ptr<const TesseralCorrection> kept) {
    if (s.corrections != Corrections::zonalTesseral) return nullptr;
    return kept ? kept : FirstTesseralCorrection(model, s, first);
}

} // namespace

// The table behind reading, listing and explaining the corrections. The bits are distinct powers
// of two, and ReadCorrectionList tests them as literal numbers, so a new entry needs its own free
// bit and a matching line there.
const std::vector<CorrectionName>& CorrectionNames() {
    static const std::vector<CorrectionName> names = {
        {"zonal", 1u, "the zonal harmonics the two centres leave out (secular rates, mean energy, long-period drift)"},
        {"tesseral", 2u, "the tesseral and sectorial harmonics (needs the Earth's orientation; switches zonal on)"},
        {"moon", 4u, "the Moon's attraction to first order (needs the real epoch)"},
        {"sun", 8u, "the Sun's attraction to first order (needs the real epoch)"},
        {"srp", 16u, "radiation pressure with the Earth's shadow, Cr A/m of --srp-area-mass (needs the real epoch)"},
        {"drag", 32u, "drag in the Harris-Priester atmosphere, Cd A/m of --drag-area-mass (needs the real epoch)"},
    };
    return names;
}

// Reads a list such as zonal+moon by collecting one bit per name and splitting the bits into the
// orbit's corrections and the force selection. On failure it returns false with the reason in why
// and leaves corrections and forces untouched, because both are written only after the whole list
// has been accepted.
bool ReadCorrectionList(const std::string& value, Corrections& corrections, ForceSelection& forces,
                        std::string& why) {
    auto fail = [&](const std::string& reason) {
        why = reason;
        return false;
    };
    unsigned bits = 0;
    // The word none is accepted only as the whole value; within a list it matches no entry and is
    // refused.
    if (value != "none") {
        std::stringstream in(value);
        std::string word;
        bool any = false;
        while (std::getline(in, word, '+')) {
            any = true;
            unsigned bit = 0;
            // The word all takes every bit of the table, 63 in sum. Joined to another name it is
            // refused as given twice, in either order, since the bits overlap.
            if (word == "all")
                for (const CorrectionName& c : CorrectionNames()) bit |= c.bit;
            for (const CorrectionName& c : CorrectionNames())
                if (word == c.name) bit = c.bit;
            if (bit == 0) return fail(word.empty() ? ": an empty name" : ": '" + word + "' is no correction");
            if ((bits & bit) != 0) return fail(": '" + word + "' given twice");
            bits |= bit;
        }
        // std::getline yields no final empty word after a trailing separator, so zonal+ would pass
        // as zonal without this test. An empty value yields no word at all, and testing any first
        // keeps back() from being called on an empty string.
        if (!any || value.back() == '+') return fail(": an empty name");
    }
    // The corrections the orbit knows: each one stands on those before it.
    corrections = (bits & 2u) != 0 ? Corrections::zonalTesseral : (bits & 1u) != 0 ? Corrections::zonal : Corrections::none;
    // Starting from a fresh selection drops forces chosen earlier, so the list replaces the
    // selection and does not add to it. For example, moon+drag gives bits 4 + 32 = 36, hence
    // Corrections::none with these two forces on.
    forces = ForceSelection{};
    forces.moon = (bits & 4u) != 0;
    forces.sun = (bits & 8u) != 0;
    forces.srp = (bits & 16u) != 0;
    forces.drag = (bits & 32u) != 0;
    return true;
}

// Built from the same table that ReadCorrectionList searches, so a message listing the accepted
// names follows the table.
std::string AcceptedCorrectionNames() {
    std::string names = "none";
    for (const CorrectionName& c : CorrectionNames()) names += std::string(", ") + c.name;
    return names + ", all (a list joined by '+', e.g. zonal+tesseral)";
}

// Looks for a parameter stated or estimated without its force and returns the message for the
// first one found, or an empty string when all fit together. The spellings come from the caller,
// so the message names the options as that caller's user wrote them.
std::string MisplacedForceParameter(const ForceParameters& f, const StatedForceParameters& stated,
                                    const ForceParameterSpelling& n) {
    const std::string srp = "radiation pressure (" + n.correctionsBefore + "srp" + n.correctionsAfter + ")";
    const std::string drag = "drag (" + n.correctionsBefore + "drag" + n.correctionsAfter + ")";
    // The last two members are references to srp, drag and the caller's spellings, so the table
    // must not outlive this call.
    const struct {
        bool given, selected;
        const std::string& name;
        const std::string& force;
    } belongs[] = {{stated.crAm, f.forces.srp, n.crAm, srp},
                   {stated.cdAm, f.forces.drag, n.cdAm, drag},
                   {stated.densityScale, f.forces.drag, n.densityScale, drag},
                   {stated.bulgeExponent, f.forces.drag, n.bulgeExponent, drag}};
    // Stated values are tested before the estimation flags: if Cr A/m is both given and estimated
    // without srp, the message is about the given value.
    for (const auto& b : belongs)
        if (b.given && !b.selected) return b.name + " belongs to the " + b.force;
    if (f.estimateCrAm && !f.forces.srp)
        return n.estimateSrp + " needs the radiation pressure among the corrections (" + n.correctionsBefore + "srp" +
               n.correctionsAfter + ")";
    if (f.estimateCdAm && !f.forces.drag)
        return n.estimateDrag + " needs the drag among the corrections (" + n.correctionsBefore + "drag" +
               n.correctionsAfter + ")";
    return {};
}

// Joins the selected forces with '+', as in moon+srp, for use in messages. It also names the
// tides, which have no entry in CorrectionNames and so cannot be chosen through
// ReadCorrectionList.
std::string ForceNames(const ForceSelection& f) {
    std::string names;
    auto add = [&](bool on, const char* name) {
        if (on) names += (names.empty() ? "" : "+") + std::string(name);
    };
    add(f.moon, "moon");
    add(f.sun, "sun");
    add(f.srp, "srp");
    add(f.drag, "drag");
    add(f.tides, "tides");
    return names;
}

// Accepts srp and drag in either order, separated by commas or by '+'. Returns false for an
// unknown, repeated or empty word and then leaves f as it was; on success it sets both flags, so a
// parameter not in the list is switched off.
bool ReadEstimateList(const std::string& text, ForceParameters& f) {
    bool cr = false, cd = false;
    std::string word;
    std::stringstream in(text);
    // One comma anywhere makes the comma the separator for the whole text, so a list that mixes
    // both signs leaves a word like srp+drag, which matches neither name and is refused.
    const char separator = text.find(',') != std::string::npos ? ',' : '+';
    bool any = false;
    while (std::getline(in, word, separator)) {
        // For a word other than srp the reference points at cd, even if the word is unknown; the
        // next test refuses such a word before the flag is written.
        bool& flag = word == "srp" ? cr : cd;
        if ((word != "srp" && word != "drag") || flag) return false;
        flag = any = true;
    }
    if (!any || text.back() == ',' || text.back() == '+') return false;
    f.estimateCrAm = cr;
    f.estimateCdAm = cd;
    return true;
}

// Copies the part of the settings that shapes the orbit itself. The forces are not carried over:
// they act only through TheoryForceCorrection, so an orbit built from these settings alone has no
// force correction.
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

// The reverse of CorrectionSettingsOf for the fields the two types share; a field added to one
// copy belongs in the other as well. The remaining fields, among them the forces and
// residualPrecision, keep their defaults.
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

// Checks the settings before any orbit is computed. The builder is constructed only for the
// exception it may throw and is discarded at once.
void CheckTheorySettings(const GravityModel& model, const TheorySettings& s) {
    CheckForces(s.forces);
    CheckForceValues(s.forces);
    CorrectedOrbitBuilder(model, CorrectionSettingsOf(s)); // throws for a degree outside 2..70
}

// The tesseral harmonics are read from the same file in a second pass, and only when selected; a
// model read for zonal settings cannot be used later for a tesseral correction without reading
// them.
GravityModel ReadTheoryModel(const std::string& file, const TheorySettings& s) {
    GravityModel model = ReadTwoCentreModel(file);
    if (s.corrections == Corrections::zonalTesseral) ReadTesseralHarmonics(file, model);
    return model;
}

// Fixes the Greenwich angle and the orbit time it holds for in s, and returns where the angle came
// from. It must run before an orbit with the tesseral correction is built from s. An angle given
// by the user is passed on to StartOrientation; without the tesseral correction s is left alone.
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

// Gives the forces their calendar from the trajectory, which must carry real epochs and a
// celestial frame, as the Moon's and Sun's positions depend on both. It must run before
// TheoryForceCorrection, which throws while epochKnown is false.
void SetForceEpoch(const Trajectory& tr, TheorySettings& s) {
    if (!s.forces.Any()) return;
    if (!tr.hasEpoch || tr.t.empty())
        throw Error(ErrorCode::InvalidArgument, "the force corrections " + ForceNames(s.forces.forces) +
                                                    " need the real epoch of the orbit, and " + tr.file +
                                                    " has no calendar epochs (a results file of integrate without "
                                                    "--epoch): give an OEM or SP3 file");
    if (tr.frame == ModelFrameName)
        throw Error(ErrorCode::InvalidArgument, "the force corrections " + ForceNames(s.forces.forces) + " need " + tr.file +
                                                    " in a celestial frame (GCRF, EME2000, ICRF, TEME or an SP3 "
                                                    "file), not in the model's frame");
    // Stored is the moment of orbit time zero, not of the first record: a first record at t = 600
    // s and second 43200 of the day gives second 42600. ForceModelAt adds the start's time back.
    s.forces.epochTT = TTDay(tr.firstEpochTT.mjd, tr.firstEpochTT.second - tr.t.front());
    s.forces.frameTime = tr.t.front();
    s.forces.epochKnown = true;
}

// The counterpart of OrientToTrajectory and SetForceEpoch together for a start without a
// trajectory: epochTT is the moment of orbit time t0. The force epoch is set even when no force is
// selected; the Greenwich angle only with the tesseral correction, where an angle given by the
// user wins over the computed sidereal time.
EarthOrientation SetStartEpoch(const CalendarTime& epochTT, extended t0, TheorySettings& s) {
    const CalendarTime tt = TTDay(epochTT.mjd, epochTT.second);
    s.forces.epochTT = TTDay(tt.mjd, tt.second - t0);
    s.forces.frameTime = t0;
    s.forces.epochKnown = true;
    EarthOrientation earth;
    if (s.corrections != Corrections::zonalTesseral) return earth;
    earth.known = true;
    if (s.greenwichGiven) {
        earth.greenwichDeg = s.greenwichDeg;
        earth.source = "the angle given";
    } else {
        // The sidereal time comes in radians while the settings hold degrees; a quarter turn,
        // pi/2, becomes 90.
        earth.greenwichDeg =
            GreenwichApparentSiderealTime(tt.mjd, tt.second, s.forces.eop.get()) * 180 / std::numbers::pi_v<extended>;
        earth.source = std::string("the apparent sidereal time of the epoch") +
                       (s.forces.eop ? " (UT1 from the Earth-orientation table)" : " (UT1 taken as UTC)");
    }
    s.greenwichDeg = earth.greenwichDeg;
    s.greenwichTime = t0;
    return earth;
}

// Reads the epoch text in its time scale, converts it to TT and hands it to the overload above.
// Each failure throws before s is changed.
EarthOrientation SetStartEpoch(const std::string& epoch, const std::string& scaleName, extended t0,
                               TheorySettings& s) {
    CalendarTime at;
    TimeScale scale = TimeScale::UTC;
    std::string why;
    extended ttMinusScale = 0, taiMinusGps = 0;
    if (!ReadTimeScale(scaleName, scale, taiMinusGps))
        throw Error(ErrorCode::InvalidArgument,
                    "the time scale of the epoch is UTC, TAI, TT, GPS or TDB, not '" + scaleName + "'");
    // The short circuit matters: the offset to TT is sought only for a time that was parsed, and
    // why holds the reason of whichever step failed.
    if (!ParseCalendarTime(epoch, at, why) || !SecondsToTT(scale, at, ttMinusScale, why))
        throw Error(ErrorCode::InvalidArgument, "the epoch " + epoch + ": " + why);
    // Both offsets are added to reach TT. GPS time runs 19 s behind TAI and TAI 32.184 s behind
    // TT, so 12:00:00 GPS is 12:00:51.184 TT.
    return SetStartEpoch(TTDay(at.mjd, at.second + ttMinusScale + taiMinusGps), t0, s);
}

void CheckForceEpoch(const TheorySettings& s) {
    if (s.forces.Any() && !s.forces.epochKnown)
        throw Error(ErrorCode::InvalidArgument, "the force corrections " + ForceNames(s.forces.forces) +
                                                    " need the real epoch of the orbit, the calendar moment of its start");
}

// Makes the force correction along the given orbit from tBegin to tEnd, or returns null when no
// force is selected, so callers must test for forces before using the pointer.
std::shared_ptr<const ForceCorrection> TheoryForceCorrection(const GravityModel& model, const TheorySettings& s,
                                                             const StartState& start, const CorrectedOrbit& orbit,
                                                             extended tBegin, extended tEnd) {
    if (!s.forces.Any()) return nullptr;
    CheckForceEpoch(s);
    // The frame's moment is that of frameTime, set along with the epoch, while the force model's
    // epoch follows start.t0. The two are passed separately, so the frame stays the same when the
    // correction is remade from another start.
    const CalendarTime frame = TTDay(s.forces.epochTT.mjd, s.forces.epochTT.second + s.forces.frameTime);
    PerturbationSettings panels;
    panels.threads = s.threads;
    return std::make_shared<const ForceCorrection>(MakeForceCorrection(model, start, CorrectionSettingsOf(s), orbit,
                                                                       ForceModelAt(s.forces, start.t0), frame.mjd,
                                                                       frame.second, tBegin, tEnd, panels));
}

// Adds the fitted changes to the given values, so s must hold the values the changes are counted
// from; applying it twice would add them twice. Parameters the fit held fixed keep their given
// values.
TheorySettings WithFittedParameters(TheorySettings s, const FitResult& fit) {
    const std::vector<ForceParameter> estimated = Estimated(s.forces);
    for (std::size_t k = 0; k < estimated.size() && k < fit.parameters.size(); ++k) {
        if (!fit.parameters[k].estimated) continue;
        extended& value = estimated[k] == ForceParameter::srpAreaMass ? s.forces.crAm : s.forces.cdAm;
        value += fit.parameters[k].change;
    }
    return s;
}

std::vector<std::string> EstimatedParameterNames(const TheorySettings& s) {
    std::vector<std::string> names;
    for (ForceParameter p : Estimated(s.forces)) names.push_back(ForceParameterName(p));
    return names;
}

// One line per requested parameter. The settings must be those with the given values, not the
// result of WithFittedParameters, because the value printed is the given one plus the change.
std::vector<std::string> EstimatedParameterLines(const TheorySettings& s, const FitResult& fit) {
    const std::vector<std::string> names = EstimatedParameterNames(s);
    static const char* unknowns[] = {"x", "y", "z", "vx", "vy", "vz"};
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < names.size() && k < fit.parameters.size(); ++k) {
        const EstimatedParameter& e = fit.parameters[k];
        const extended given = names[k] == "Cr A/m" ? s.forces.crAm : s.forces.cdAm;
        char text[320];
        if (!e.estimated) {
            std::snprintf(text, sizeof text, "%s not estimated, held at %.6Lg m**2/kg: ", names[k].c_str(), given);
            lines.push_back(text + e.why);
            continue;
        }
        // correlatedWith counts through all unknowns: below 0 for none, 0 to 5 for the start's
        // components, from 6 on for the parameters. With both estimated, 7 gives other = 1, the
        // drag parameter. The maximum keeps the unsigned index from wrapping for the lower values,
        // where it is not used.
        const std::size_t other = static_cast<std::size_t>(std::max(e.correlatedWith, 6) - 6);
        const std::string with = e.correlatedWith < 0   ? "-"
                                 : e.correlatedWith < 6 ? std::string("the start's ") + unknowns[e.correlatedWith]
                                 : other < names.size() ? names[other]
                                                        : std::string("a parameter");
        std::snprintf(text, sizeof text,
                      "%s = %.6Le m**2/kg (given %.6Lg), formal sigma %.3Le, largest correlation %.3Lf with %s, "
                      "independence %.3Lg",
                      names[k].c_str(), given + e.change, given, e.sigma, e.correlation, with.c_str(), e.independence);
        lines.push_back(text);
    }
    return lines;
}

// Builds a whole corrected orbit at the first state and keeps only its tesseral part, which can
// then be shared by later orbits and fits.
std::shared_ptr<const TesseralCorrection> FirstTesseralCorrection(const GravityModel& model, const TheorySettings& s,
                                                                  const StartState& first) {
    return MakeCorrectedOrbit(model, first, CorrectionSettingsOf(s)).tesseral;
}

// Fits the start state, and the requested force parameters, to the positions r at the times t. The
// tesseral correction stays the one of the first state through both passes; only the force
// correction is remade for the second.
FitResult FitTheoryStart(const GravityModel& model, const TheorySettings& s, std::span<const extended> t,
                         std::span<const Vector3> r, const StartState& first,
                         std::shared_ptr<const TesseralCorrection> kept,
                         const std::function<void(const FitIteration&)>& onIteration) {
    FitSettings fit = FitSettingsOf(model, s, onIteration);
    kept = KeptOrMade(model, s, first, std::move(kept));
    const OrbitBuilder build = CorrectedOrbitBuilder(model, OrbitPart(CorrectionSettingsOf(s)));
    // AddFixedTerms reads the first and last time, so an empty span must leave before it.
    if (t.empty()) return FitStartState(build, t, r, first, fit); // refused there
    std::vector<Vector3> fixed;
    AddFixedTerms(model, s, t, first, kept, fit, fixed);
    FitResult result = FitStartState(build, t, r, first, fit);
    if (!s.forces.Any() || !s.forces.remake || !result.converged()) return result;
    // Once more from the fitted start, its correction made there with the
    // fitted parameters; the parameters' changes are reported from the given
    // values.
    const TheorySettings fitted = WithFittedParameters(s, result);
    FitSettings again = FitSettingsOf(model, fitted, onIteration);
    std::vector<Vector3> fixedAgain;
    // The second pass has its own vector and settings: the force terms are made at the fitted
    // start with the fitted values, and its columns give changes from those values.
    AddFixedTerms(model, fitted, t, result.start, kept, again, fixedAgain);
    FitResult second = FitStartState(build, t, r, result.start, again);
    // If the repetition fails to converge, the converged first pass is still a valid answer and is
    // returned whole.
    if (!second.converged()) return result;
    // The second pass began at the fitted start, so its own starting figures would describe that
    // one. Those of the first pass are kept, so that the result still shows the misfit before any
    // fitting.
    second.rmsFirst = result.rmsFirst;
    second.firstDifferences = std::move(result.firstDifferences);
    // Adds the two changes so that they count from the given value: given 0.02, a first change of
    // 0.003 and a second of -0.0005 are reported as 0.0025, that is 0.0225.
    for (std::size_t k = 0; k < second.parameters.size() && k < result.parameters.size(); ++k)
        if (result.parameters[k].estimated) second.parameters[k].change += result.parameters[k].change;
    return second;
}

namespace {

// The residuals of the orbit through a start with its force correction made
// there over the whole trajectory, on the residual path.
std::vector<RtnResidual> ResidualsWithForces(const GravityModel& model, const TheorySettings& s, const StartState& start,
                                             const std::shared_ptr<const TesseralCorrection>& kept,
                                             std::span<const extended> t, std::span<const Vector3> r,
                                             std::span<const Vector3> v) {
    // Two orbits through the same start: the force correction is made along the one at the
    // settings' precision, and the residuals are evaluated on the one at residualPrecision. The
    // caller must have forces selected, since fc is dereferenced below.
    const CorrectedOrbit orbit = MakeCorrectedOrbit(model, start, CorrectionSettingsOf(s), kept);
    const auto fc = TheoryForceCorrection(model, s, start, orbit, t.front(), t.back());
    TheorySettings onPath = s;
    onPath.precision = s.residualPrecision;
    const CorrectedOrbit path = MakeCorrectedOrbit(model, start, CorrectionSettingsOf(onPath), kept);
    const PositionFunction positions = [&path, fc](extended at) {
        StateVector x = StateAt(path, at);
        PerturbState(*fc, at, x);
        return x.position;
    };
    return ResidualsAlong(positions, t, r, v, s.threads);
}

// The comparison when forces are selected: checks the records, computes the residuals from the
// first state, fits, and leaves the residuals of the fitted orbit to a callable that runs later.
FittedComparison FitWithForces(const GravityModel& model, const TheorySettings& s, std::span<const extended> t,
                               std::span<const Vector3> r, std::span<const Vector3> v, extended fitDays,
                               std::shared_ptr<const TesseralCorrection> kept,
                               const std::function<void(const FitIteration&)>& onIteration) {
    if (t.size() != r.size() || t.size() != v.size() || t.empty())
        throw Error(ErrorCode::InvalidArgument, "the trajectory has " + std::to_string(t.size()) + " times, " +
                                                    std::to_string(r.size()) + " positions and " +
                                                    std::to_string(v.size()) + " velocities");
    // The negated comparison refuses equal times and NaN as well as decreasing ones.
    for (std::size_t k = 1; k < t.size(); ++k)
        if (!(t[k] > t[k - 1]))
            throw Error(ErrorCode::InvalidArgument, "times do not increase: record " + std::to_string(k) + " at t = " +
                                                        ShowReal(t[k]) + " s follows t = " + ShowReal(t[k - 1]) + " s");
    FittedComparison fitted;
    Comparison& c = fitted.comparison;
    c.first = {t.front(), r.front(), v.front()};
    const std::size_t n = RecordsWithinDays(t, fitDays);
    if (n < 7)
        throw Error(ErrorCode::InvalidArgument, "a fit of the six start parameters needs at least 7 records; the fit span holds " +
                                                    std::to_string(n));
    // Made once here and passed on, so that the residuals before the fit, the fit itself and the
    // residuals after it all use the same tesseral correction.
    kept = KeptOrMade(model, s, c.first, std::move(kept));
    // From the first state before the fit, so that an error of the force
    // correction over the whole span comes before the fit reports.
    c.fromFirst = ResidualsWithForces(model, s, c.first, kept, t, r, v);
    c.daysFromFirst = DailyMaxima(t, c.fromFirst);
    c.fit = FitTheoryStart(model, s, t.first(n), r.first(n), c.first, kept, onIteration);
    // The callable holds the model by pointer and the records as spans, so the model and the
    // arrays behind t, r and v must outlive it; the settings and the tesseral correction are held
    // by copy and shared ownership. After a fit that did not converge it leaves the fitted
    // residuals unset.
    const GravityModel* m = &model;
    fitted.residuals = [m, s, kept, t, r, v](Comparison& done) {
        if (!done.fit.converged()) return;
        done.fitted = ResidualsWithForces(*m, WithFittedParameters(s, done.fit), done.fit.start, kept, t, r, v);
        done.daysFitted = DailyMaxima(t, done.fitted);
    };
    return fitted;
}

} // namespace

// With forces the work goes to FitWithForces. Without them FitForComparison does the fit and the
// residuals, the tesseral correction entering as a function of time because it is needed at
// records beyond the fit span too.
FittedComparison FitTheoryComparison(const GravityModel& model, const TheorySettings& s, std::span<const extended> t,
                                     std::span<const Vector3> r, std::span<const Vector3> v, extended fitDays,
                                     std::shared_ptr<const TesseralCorrection> kept,
                                     const std::function<void(const FitIteration&)>& onIteration) {
    if (s.forces.Any()) return FitWithForces(model, s, t, r, v, fitDays, std::move(kept), onIteration);
    ComparisonSettings settings;
    settings.fitDays = fitDays;
    settings.fit = FitSettingsOf(model, s, onIteration);
    const CorrectionSettings orbit = OrbitPart(CorrectionSettingsOf(s));
    // A separate residual orbit is set up only when its precision differs from the fit's; it too
    // leaves out the tesseral correction, which the fixed term supplies.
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
    return FitForComparison(CorrectedOrbitBuilder(model, orbit), t, r, v, settings);
}

// Runs the fit and the residuals that follow it in one call, while the model and the records are
// still alive; callers who want to report the fit first use FitTheoryComparison.
Comparison CompareTheory(const GravityModel& model, const TheorySettings& s, std::span<const extended> t,
                         std::span<const Vector3> r, std::span<const Vector3> v, extended fitDays,
                         std::shared_ptr<const TesseralCorrection> kept,
                         const std::function<void(const FitIteration&)>& onIteration) {
    return FinishComparison(FitTheoryComparison(model, s, t, r, v, fitDays, std::move(kept), onIteration));
}

// The full orbit, tesseral correction included, unlike the builder used in the fit. Passing the
// correction kept from the fit makes the orbit agree with the fitted one; force corrections are
// not in it and have to be added to its states separately.
CorrectedOrbit TheoryOrbit(const GravityModel& model, const TheorySettings& s, const StartState& start,
                           std::shared_ptr<const TesseralCorrection> kept) {
    return MakeCorrectedOrbit(model, start, CorrectionSettingsOf(s), std::move(kept));
}

} // namespace pramutik
