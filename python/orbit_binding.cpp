// pramutik.Orbit: the intermediate orbit of a state, its angles, and the state
// at given angles or times.
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <optional>

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "pramutik/convert/conversion.hpp"
#include "pramutik/convert/orbit_state.hpp"
#include "pramutik/corrections/propagation_span.hpp"
#include "pramutik/corrections/zonal_corrected_orbit.hpp"
#include "pramutik/earth/eop_table.hpp"
#include "pramutik/theory/theory.hpp"
#include "python/bindings.hpp"
#include "python/numpy_real.hpp"

namespace pramutik::python {

namespace {

// The span of the force correction from the keyword: two finite times (s
// from the state) holding 0, within the span the orbit is tested over.
void SpanOf(const py::object& span, extended& begin, extended& end) {
    // One message serves all the refusals of form: no sequence, a wrong length, a member that is
    // no real, or times that do not hold 0 as required.
    const char* form = "span must be (t_begin, t_end): two finite times in s from the state, t_begin <= 0 < t_end";
    // Tuples, lists and one-dimensional arrays of two entries pass. A set does not, since it has
    // no order that could tell the beginning from the end.
    if (!py::isinstance<py::sequence>(span) || py::len(span) != 2) throw py::value_error(form);
    const py::sequence pair = span.cast<py::sequence>();
    // The tests short-circuit, so begin and end are compared only after both have been converted
    // and found finite. For example (0, 604800) and (-3600, 3600) pass, while (-3600, 0) fails
    // because the end must lie after the state, and (10, 20) fails because it leaves the state
    // out.
    if (!RealFromPython(pair[0], begin) || !RealFromPython(pair[1], end) || !std::isfinite(begin) ||
        !std::isfinite(end) || !(begin <= 0 && 0 < end))
        throw py::value_error(form);
    // An empty text means that the time is allowed. The permitted times reach equally far to both
    // sides of the state, so testing the two ends covers every time between them.
    for (const extended t : {begin, end})
        if (const std::string why = OutsidePropagationSpan(t); !why.empty()) throw py::value_error("span: " + why);
}

// The keywords are gathered into one TheorySettings and checked against each other before a file
// is read or an orbit built, so a contradiction is reported at once. Then the corrected orbit is
// built from the state, and the force correction, if any, is made along that orbit. Several steps
// read what earlier ones stored in the settings, so their order matters.
Orbit FromState(const Model& model, const Vec3& r, const Vec3& v, std::optional<int> zonalDegree,
                py::object corrections, std::optional<int> degree, std::optional<Real> greenwich,
                std::optional<std::string> epoch, const std::string& timeScale,
                const std::optional<std::filesystem::path>& eop, std::optional<Real> srpAreaMass,
                std::optional<Real> dragAreaMass, std::optional<Real> densityScale,
                std::optional<int> bulgeExponent, py::object span) {
    // The theory's propagator (theory.hpp), as propagate builds it.
    TheorySettings theory;
    // A reference into the settings, not a copy: the selection, the parameters and the Earth
    // orientation stored through it below must reach the library calls that receive `theory`.
    ForceParameters& forces = theory.forces;
    // This has to be the first step, because each check below asks which corrections and which
    // forces were selected.
    theory.corrections = CorrectionsOf(corrections, zonalDegree.has_value(), "zonal_degree", forces.forces);
    // Giving both is accepted when they agree, so zonal_degree=20 with degree=20 passes and 20
    // with 30 is refused.
    if (zonalDegree && degree && *zonalDegree != *degree)
        throw py::value_error("zonal_degree and degree differ: give one of them");
    theory.degree = zonalDegree ? *zonalDegree : degree ? *degree : MaxDegree;
    // Only `degree` needs this test. A zonal_degree cannot arrive here with no correction: without
    // a corrections keyword it selects the zonal one, and together with "none" CorrectionsOf has
    // already refused it.
    if (degree && theory.corrections == Corrections::none)
        throw py::value_error("degree is the highest degree of the corrections: it needs corrections=\"zonal\" or "
                              "\"zonal+tesseral\"");
    // With an epoch the angle may be missing at this point; SetStartEpoch below then supplies it.
    SetGreenwich(theory, greenwich, "the state (or the epoch, whose sidereal time it is)", epoch.has_value());
    // The last member is empty because from_state has no estimate keyword; nothing is adjusted
    // here. The call must follow the selection of the forces, since a parameter is refused when
    // its force is not selected.
    SetForceKeywords(model.model, {srpAreaMass, dragAreaMass, densityScale, bulgeExponent, std::nullopt}, theory);
    const bool tesseral = theory.corrections == Corrections::zonalTesseral;
    // An epoch that nothing would use is refused rather than ignored, so that a caller who forgot
    // to name the forces notices it.
    if (epoch && !forces.Any() && !tesseral)
        throw py::value_error("epoch is the real moment of the state, for the force corrections (moon, sun, srp, "
                              "drag) and the tesseral correction's Earth orientation: the corrections \"" +
                              std::string(CorrectionsName(theory.corrections)) + "\" use neither");
    // Without forces the table serves only to turn the epoch into a Greenwich angle. So
    // "zonal+tesseral" with epoch and eop passes, but adding greenwich=100 makes the table useless
    // and the call is refused.
    if (eop && !(forces.Any() || (tesseral && epoch && !greenwich)))
        throw py::value_error("eop is the Earth orientation of the force corrections (moon, sun, srp, drag) and of "
                              "the epoch's Greenwich angle for the tesseral correction");
    extended begin = 0, end = 0;
    // This check and the next make span and forces come together. When no force is selected, begin
    // and end stay 0 and are not used.
    if (forces.Any() && span.is_none())
        throw py::value_error("the force corrections " + ForceNames(forces.forces) +
                              " are made over a span: give span=(t_begin, t_end), the times in s from the state "
                              "that the orbit will be asked for");
    if (!forces.Any() && !span.is_none())
        throw py::value_error("span is the span of the force corrections (moon, sun, srp, drag)");
    if (forces.Any()) SpanOf(span, begin, end);
    // The table is read only after the keyword checks, and before SetStartEpoch, which needs UT1
    // from it for the epoch's Greenwich angle. It is held by a shared pointer to const, so copies
    // of the settings share one table instead of duplicating it.
    if (eop) forces.eop = std::make_shared<const EopTable>(ReadEopTable(eop->string()));
    if (epoch) SetStartEpoch(*epoch, timeScale, 0, theory);
    // This has to come after the epoch has been stored, otherwise a force with a valid epoch would
    // look like one without. It also comes before the orbit is built, so a forgotten epoch is
    // reported first.
    CheckForceEpoch(theory);
    // The state is put at time 0, which fixes the origin for everything that follows: the span,
    // the Greenwich angle and the times given to propagate all count from this moment.
    const StartState start{0, r.value, v.value};
    // The library reports a state outside the theory's domain by throwing its own Error, which the
    // translator registered in BindErrors turns into a Python exception.
    const CorrectedOrbit orbit = TheoryOrbit(model.model, theory, start);
    Orbit o = OrbitOf(orbit);
    if (forces.Any()) {
        // Making the force correction is long numerical work that touches no Python object, so
        // other Python threads may run meanwhile. The guard takes the lock back when the block is
        // left, also through an exception, before any Python exception is created.
        py::gil_scoped_release unlocked;
        o.forces = TheoryForceCorrection(model.model, theory, start, orbit, begin, end);
        o.forceNames = ForceNames(forces.forces);
    }
    return o;
}

// The angles refer to the stored intermediate orbit alone. For a corrected orbit, neither the
// zonal drift nor the tesseral or force displacement is taken off the state first, so the result
// is not the exact inverse of a row from propagate.
py::tuple Angles(const Orbit& o, const Vec3& r, const Vec3& v) {
    // All six components are tested before the conversion, so that a NaN or infinity ends in a
    // ValueError here and does not enter the arithmetic.
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(r.value[k]) || !std::isfinite(v.value[k]))
            throw py::value_error("the state has a component that is not finite");
    extended l = 0, g = 0, h = 0;
    AnglesOfState(r.value, v.value, o.orbit, l, g, h);
    return py::make_tuple(Real{l}, Real{g}, Real{h});
}

// Only the intermediate orbit is evaluated. Angles carry no time, so the corrections, which depend
// on the time from the start, cannot be added. For a corrected orbit this may therefore differ
// from propagate at t = 0 with the same angles.
py::tuple State(const Orbit& o, Real l, Real g, Real h, const std::string& precision) {
    const StateVector s = StateOfOrbit(o.orbit, {l.value, g.value, h.value}, PrecisionOf(precision));
    return py::make_tuple(Vec3{s.position}, Vec3{s.velocity});
}

// One loop in C++ over the times, without the interpreter's lock: each state
// is StateAfter's, the state at the angles that AdvanceAngles gives, with the
// zonal correction's drift from t = 0 added.
py::tuple Propagate(const Orbit& o, const Vec3& angles, const RealArray& t, const std::string& precision) {
    // An unknown precision name and a wrong shape of t are both refused before the result arrays
    // are allocated.
    const Precision path = PrecisionOf(precision);
    // This is a view into the buffer of t, not a copy. It stays valid during the unlocked loop
    // because the caller's argument holds the array for the whole call.
    const std::span<const extended> times = TimesOf(t);
    const auto n = static_cast<py::ssize_t>(times.size());
    // Both arrays start uninitialised and are filled row by row below. If a row throws, they are
    // dropped with the exception, so a caller does not receive a partly filled result.
    py::array_t<extended> r = NewRealArray({n, 3});
    py::array_t<extended> v = NewRealArray({n, 3});
    // The raw pointers are taken while the lock is still held, because the loop below must not
    // call into Python objects.
    extended* rOut = r.mutable_data();
    extended* vOut = v.mutable_data();
    const EulerAngles start{angles.value[0], angles.value[1], angles.value[2]};
    // All times are checked before the first state is computed, so one bad entry at the end does
    // not cost a long loop. For t = [0, 1e9], where 1e9 s is about 11574 days, the message starts
    // with "t[1]". Times that are not finite are passed over here and left to the evaluation of
    // their row.
    for (py::ssize_t i = 0; i < n; ++i)
        if (std::isfinite(times[i]))
            if (const std::string why = OutsidePropagationSpan(times[i]); !why.empty())
                throw py::value_error("t[" + std::to_string(i) + "]: " + why);
    {
        // The inner braces bound the time without the lock: it must be held again before the
        // result tuple is made.
        py::gil_scoped_release unlocked;
        for (py::ssize_t i = 0; i < n; ++i) {
            // Each row is computed from the start angles and its own time, not from the row
            // before. So the times may come in any order and may repeat, and rounding does not
            // build up along the array.
            const StateVector s = StateAfterStart(o, start, times[i], path);
            for (int k = 0; k < 3; ++k) {
                // The arrays are stored row by row with three columns, so component k of time i is
                // element 3 i + k: for i = 2 and k = 1 that is element 7, the y of the third time.
                rOut[3 * i + k] = s.position[k];
                vOut[3 * i + k] = s.velocity[k];
            }
        }
    }
    return py::make_tuple(r, v);
}

// A read-only attribute of the orbit record.
template <extended EulerOrbit::*field>
Real Field(const Orbit& o) {
    // The field is a template argument, so each instance is an ordinary function that can be bound
    // as a getter. A field of another type than `extended` does not fit this template and needs a
    // getter of its own.
    return Real{o.orbit.*field};
}

}  // namespace

// Builds the state in layers: the intermediate orbit at tau, then the zonal, tesseral and force
// parts, each only if the orbit carries it. A plain orbit thus returns the first sum unchanged.
// The order matters, because the zonal and force steps are handed the state as the layers before
// them left it.
StateVector StateAfterStart(const Orbit& o, const EulerAngles& angles, extended tau, Precision precision) {
    StateVector s = StateAfter(o.orbit, angles, tau, precision);
    if (o.zonal) {
        // This velocity term must be computed from the state before the drift: AddZonalDrift
        // changes position and velocity in place. That is why the term is kept in dv and added
        // only afterwards; merging the two steps would feed it the drifted state.
        const Vector3 dv = ZonalRatesVelocity(o.zonal->rates, o.orbit, s.position, s.velocity);
        AddZonalDrift(*o.zonal, o.orbit.mu, o.orbit.nG, tau, s.position, s.velocity);
        for (int k = 0; k < 3; ++k) s.velocity[k] += dv[k];
    }
    if (o.tesseral) {
        Vector3 dr, dv;
        // tau counts from the state the orbit was built from, while this correction keeps its own
        // clock, so its start time is added. The displacement depends on that time only, not on
        // the state summed so far.
        TesseralCorrectionAt(*o.tesseral, o.tesseral->startTime + tau, dr, dv);
        for (int k = 0; k < 3; ++k) {
            s.position[k] += dr[k];
            s.velocity[k] += dv[k];
        }
    }
    // The forces come last and act on the state that already holds the other corrections, matching
    // from_state, which makes this correction along the corrected orbit. Its time origin is its
    // own t0, not the tesseral start time.
    if (o.forces) PerturbState(*o.forces, o.forces->correction.t0 + tau, s);
    return s;
}

// Returns the gravity corrections and hands the forces back through `forces`, so one keyword such
// as "zonal+tesseral+moon" fills two settings. The synonym matters only when corrections is None
// or "none"; beside any other accepted name it changes nothing.
Corrections CorrectionsOf(const py::object& corrections, bool zonalSynonym, const char* synonymName,
                          ForceSelection& forces) {
    // The selection is cleared first, so that the early return for None also leaves no force
    // selected, whatever the caller's variable held before.
    forces = ForceSelection{};
    if (corrections.is_none()) return zonalSynonym ? Corrections::zonal : Corrections::none;
    // A wrong type is a TypeError, a string with an unknown name a ValueError, as is usual in
    // Python.
    if (!py::isinstance<py::str>(corrections))
        throw py::type_error("corrections must be a str of " + AcceptedCorrectionNames());
    const std::string name = corrections.cast<std::string>();
    Corrections c = Corrections::none;
    std::string why;
    if (!ReadCorrectionList(name, c, forces, why))
        throw py::value_error("corrections needs " + AcceptedCorrectionNames() + ", not \"" + name + "\"" + why);
    // For example zonal_degree=20 with corrections="none" is refused as a contradiction, whereas
    // zonal_degree=20 with "zonal+tesseral" passes, since that name includes the zonal correction.
    if (zonalSynonym && c == Corrections::none)
        throw py::value_error(std::string(synonymName) + " asks for the zonal correction and corrections=\"" + name +
                              "\" for none");
    return c;
}

// Three outcomes are possible: the angle is stored, it is left open for the epoch to supply, or
// the call is refused. With both an angle and an epoch, the given angle is stored.
void SetGreenwich(TheorySettings& s, const std::optional<Real>& greenwich, const char* at, bool epoch) {
    if (greenwich && s.corrections != Corrections::zonalTesseral)
        throw py::value_error("greenwich is the Earth's orientation of the tesseral correction: it needs "
                              "corrections=\"zonal+tesseral\"");
    if (s.corrections == Corrections::zonalTesseral && !greenwich && !epoch)
        throw py::value_error(std::string("corrections=\"zonal+tesseral\" needs greenwich, the Greenwich angle (deg) at ") +
                              at);
    // NaN has to be recognised first, because every comparison with it is false and it would
    // otherwise be reported as "-inf".
    if (greenwich && !std::isfinite(greenwich->value))
        throw py::value_error("greenwich needs a finite angle in degrees, not " +
                              std::string(std::isnan(greenwich->value) ? "nan" : greenwich->value > 0 ? "inf" : "-inf"));
    if (greenwich) {
        s.greenwichDeg = greenwich->value;
        // A separate flag is needed because 0 degrees is a valid angle, so the number alone cannot
        // tell a given angle from a missing one.
        s.greenwichGiven = true;
    }
}

// Only keywords that were given overwrite a parameter; the others keep the values that the
// settings start with. The force selection must already be in s, since the checks compare each
// parameter with it.
void SetForceKeywords(const GravityModel& model, const ForceKeywords& k, TheorySettings& s) {
    ForceParameters& f = s.forces;
    if (k.srpAreaMass) f.crAm = k.srpAreaMass->value;
    if (k.dragAreaMass) f.cdAm = k.dragAreaMass->value;
    if (k.densityScale) f.atmosphere.densityScale = k.densityScale->value;
    if (k.bulgeExponent) f.atmosphere.exponent = *k.bulgeExponent;
    if (k.estimate && !ReadEstimateList(*k.estimate, f))
        throw py::value_error("estimate must be \"srp\", \"drag\", \"srp,drag\" or \"srp+drag\", not \"" +
                              *k.estimate + "\"");
    // The library words the refusal, but with these spellings, so a Python user reads the names of
    // keywords and not the options of a command line tool. The before and after parts enclose a
    // force's name, giving for example corrections="...+drag".
    ForceParameterSpelling names;
    names.crAm = "srp_area_mass";
    names.cdAm = "drag_area_mass";
    names.densityScale = "density_scale";
    names.bulgeExponent = "bulge_exponent";
    names.estimateSrp = "estimate=\"srp\"";
    names.estimateDrag = "estimate=\"drag\"";
    names.correctionsBefore = "corrections=\"...+";
    names.correctionsAfter = "\"";
    // The flags tell whether a keyword was given, not whether its value differs from the default:
    // a drag area-to-mass ratio without drag is refused even if it equals the default. All four
    // are plain bools, so the compiler would not notice a changed order.
    const std::string misplaced = MisplacedForceParameter(
        f, {k.srpAreaMass.has_value(), k.dragAreaMass.has_value(), k.densityScale.has_value(), k.bulgeExponent.has_value()},
        names);
    if (!misplaced.empty()) throw py::value_error(misplaced);
    // This check looks at the whole settings, not only at the forces, so callers should have
    // stored the degree and the Greenwich angle before, as FromState does.
    if (f.Any()) CheckTheorySettings(model, s); // the values' ranges
}

// No constructor is bound, so calling Orbit() in Python raises a TypeError and from_state is the
// way to build one here. Everything exposed is a method or a read-only property, so Python code
// cannot alter an orbit after its corrections have been fitted to it.
void BindOrbit(py::module_& module) {
    py::class_<Orbit> orbit(module, "Orbit", R"(The intermediate orbit: the exact solution of the generalized problem of two fixed centres.

An orbit is built from a state with Orbit.from_state(model, r, v). It is fixed
by three integrals of motion (energy, third integral, area integral), from which
the construction derives its elements, three frequencies and its series. Along
the orbit the angular variables grow linearly in time,
    l(t) = l0 + nL t,   g(t) = g0 + nG t,   h(t) = h0 + nH t,
and state(l, g, h) gives position and velocity for any angles.

Spheroidal coordinates: with zs = z - c sigma and r'^2 = x^2 + y^2 + zs^2,
    rho^2 = ((r'^2 - c^2) + sqrt((r'^2 - c^2)^2 + 4 c^2 zs^2))/2,  eta = zs/rho;
the two-centre potential is U = mu (rho - c sigma eta)/(rho^2 + c^2 eta^2).
For c = 0 the orbit is a Kepler ellipse: a and e are its semi-major axis and
eccentricity, s = sin i, alpha = cos i (signed), l the mean anomaly.

Domain: bound (energy_integral < 0), non-radial, non-equatorial orbits that
stay outside the reference body; from_state refuses a state outside it with
pramutik.DomainError.

Accuracy: the construction and the conversions work in 80-bit extended
arithmetic. A state converted to (orbit, l, g, h) and back returns within
1.1e-14 km and 1.2e-14 km/s (measured on the six test orbits of the batch
program, a = 1.1 to 4 re, e = 0.001 to 0.7). The orbit solves the two-centre
problem exactly: against a trajectory integrated in the two-centre field the
position residuals stay below 1e-10 km over 7 days.

Reals in and out are numpy.longdouble (float64 inputs are converted exactly);
units km, km/s, s, rad; the equatorial frame of the model.)");
    // pybind11 matches these names to the parameters of FromState by position, so a new keyword
    // must be inserted at the same place in both lists. Up to zonal_degree the arguments may be
    // positional; those after kw_only must be named, which lets them be reordered later without
    // breaking callers.
    orbit
        .def_static("from_state", &FromState, py::arg("model"), py::arg("r"), py::arg("v"),
                    py::arg("zonal_degree") = py::none(), py::kw_only(), py::arg("corrections") = py::none(),
                    py::arg("degree") = py::none(), py::arg("greenwich") = py::none(),
                    py::arg("epoch") = py::none(), py::arg("time_scale") = "UTC", py::arg("eop") = py::none(),
                    py::arg("srp_area_mass") = py::none(), py::arg("drag_area_mass") = py::none(),
                    py::arg("density_scale") = py::none(), py::arg("bulge_exponent") = py::none(),
                    py::arg("span") = py::none(),
                    R"(The orbit through a state.

Given:
    model         the Model whose mu, c and sigma the orbit uses
    r             position (x, y, z) in km, the model's equatorial frame
    v             velocity (vx, vy, vz) in km/s
                  (any sequence of 3 reals; numpy.longdouble taken to its last
                  bit, float64 converted exactly)
    zonal_degree  None: the orbit of the two-centre problem. 2..70: the orbit
                  corrected to first order for the model's zonal harmonics
                  J_1..J_zonal_degree that the two centres leave out (the
                  frequencies from Lagrange's equations, the mean energy, and
                  the long-period drift of the eccentricity vector and of i,
                  which propagate adds; 1 to 60 m after 7 days in the field
                  J2..J70 from 400 km to GEO, against 0.1 to 18 km without;
                  pramutik/corrections/zonal_correction.hpp). The same as
                  corrections="zonal", degree=zonal_degree.
    corrections   (keyword) the tools' --corrections: None or "none": the
                  plain orbit (unless zonal_degree is given); "zonal": the
                  zonal correction above; "tesseral" or "zonal+tesseral": also
                  the tesseral and sectorial terms of degree and order
                  1..degree (pramutik/corrections/tesseral_correction.hpp), set
                  up here (some 0.05 s on one core), which propagate adds;
                  with "+moon", "+sun", "+srp", "+drag" (or "all", every one)
                  the first-order correction for those forces
                  (pramutik/perturbations/force_correction.hpp), made here
                  along the corrected orbit over span, which propagate adds;
                  the forces need epoch
    degree        (keyword) highest degree of the corrections, 2..70 (default 70)
    greenwich     (keyword, needed by "zonal+tesseral" without epoch) the
                  Greenwich angle in degrees at the state (t = 0 of
                  propagate): where the Earth-fixed x axis lies from the model
                  frame's x; with epoch and no greenwich, the epoch's apparent
                  sidereal time (UT1 from eop, else UT1 = UTC)
    epoch         (keyword) the real moment of the state, "YYYY-MM-DDThh:mm:ss[.f]"
                  (an optional "Z"; propagate's --start), in time_scale ("UTC",
                  default, "TAI", "TT", "GPS" or "TDB"); the state's frame is then the
                  true equator and equinox of the epoch (the frame
                  read_trajectory turns an OEM or SP3 file into)
    eop           (keyword) an Earth-orientation file (IERS finals2000A, EOP C04,
                  or MJD x y UT1-UTC) for the forces and the epoch's Greenwich
                  angle; without it UT1 = UTC and no polar motion
    srp_area_mass, drag_area_mass, density_scale, bulge_exponent
                  (keyword) Cr A/m and Cd A/m in m^2/kg (0 to 100; defaults
                  0.013 and 0.022), the Harris-Priester density's factor (above
                  0 to 100; default 1) and the bulge's exponent (2 to 6;
                  default 2), as the tools' --srp-area-mass, --drag-area-mass,
                  --density-scale, --bulge-exponent; each with its force
    span          (keyword, needed by the forces) (t_begin, t_end): the times
                  in s from the state (t_begin <= 0 < t_end) over which the
                  force correction is made; propagate raises ValueError for a
                  time outside it

Returned:
    the complete Orbit rebuilt from the state's three integrals. The state's
    own angles are orbit.start_angles: orbit.angles(r, v) for the plain
    orbit; with the correction those of the plain orbit of the state (the
    corrected orbit passes the state within the metres of the short-period
    offset of a that the mean energy takes out).

Raises (in this order of the checks):
    ValueError             a component that is not finite (code "InvalidArgument")
    pramutik.DomainError   code "Collision": the state lies inside the reference
                           body (rho <= re) or the orbit's pericentre does;
                           "NotBound": the energy integral is not negative
                           (parabolic or hyperbolic motion); "Radial": the third
                           integral is not negative (motion along the radius);
                           "NoConvergence": the construction's iteration used its
                           passes; "Equatorial": the orbit lies in the plane of
                           the centres (with the correction also: the
                           osculating sin i below 1e-12); "Circular": the
                           orbit's own e = 0 exactly.
    ValueError             a zonal_degree or degree outside 2..70, an unknown
                           corrections name, "zonal+tesseral" without
                           greenwich or epoch, greenwich or degree without a
                           correction that uses them; a force without epoch
                           ("... need the real epoch of the orbit") or span, a
                           force parameter without its force or outside its
                           range, epoch, eop or span that nothing uses, a
                           malformed epoch or one outside the eop table.
    Each with the library's message, which names the offending value.)")
        .def_property_readonly("start_angles",
                               [](const Orbit& o) {
                                   // These are the angles stored at construction, not recomputed.
                                   // Passing them to propagate makes its t count from the state
                                   // given to from_state.
                                   return py::make_tuple(Real{o.start.l}, Real{o.start.g}, Real{o.start.h});
                               },
                               "(l, g, h) in rad: the angles of the state the orbit was built from (from_state).")
        .def("angles", &Angles, py::arg("r"), py::arg("v"),
             R"(The angles l, g, h (rad) that place a state on this orbit.

Given: r (km) and v (km/s), 3 components each, in the model's frame.
Returned: (l, g, h) as numpy.longdouble, computed exactly as from_state computes
the angles of its own state after building the orbit: for the state of
from_state, state(*angles(r, v)) returns (r, v) to the rounding level.

Notes: meant for a state of this orbit; the state's integrals are not compared
with the orbit's. ValueError for a component that is not finite.)")
        .def("state", &State, py::arg("l"), py::arg("g"), py::arg("h"), py::kw_only(),
             py::arg("precision") = "extended",
             R"(Position and velocity at the angles l, g, h.

Given: l, g, h in rad, any finite values (not reduced to one turn);
precision (keyword) "extended" (default: the batch program's 80-bit path, bit
for bit) or "fast" (double on angles reduced to one turn, some 5 times
quicker in C++, within some 2.4e-11 km of extended for a low orbit and
1.4e-10 km for a geostationary one over 7 days; angles below 2^33 rad).
Returned: (r, v), two longdouble arrays of 3 components: position in km and
velocity in km/s in the model's equatorial frame.
Raises: ValueError for an angle that is not finite; pramutik.DomainError
(code "NoConvergence") when the Kepler-like equation for the anomaly does not
converge in 55 Newton passes.)")
        .def("propagate", &Propagate, py::arg("angles"), py::arg("t"), py::kw_only(),
             py::arg("precision") = "extended",
             R"(Positions and velocities at many times, in one loop in C++.

Given:
    angles  (l0, g0, h0), the angles in rad at t = 0
    t       one-dimensional array of N times in s from that moment (any order,
            any sign; float64 converted exactly)
Returned:
    (r, v), two longdouble arrays of shape (N, 3): positions in km and
    velocities in km/s. Row i equals state(l0 + nL t[i], g0 + nG t[i],
    h0 + nH t[i]) bit for bit, each sum formed in longdouble as written, for
    the plain orbit; with the corrections the zonal drift and the tesseral
    displacement at t[i] from the start are added, as compare and the
    propagate program add them.
    precision (keyword): as for state(), the same for every row.

Raises as state() does (ValueError also for a time that is not finite, and
before any state for a time more than 500 days either side of the start, the
span the orbit and its corrections are tested over), for the first time that
fails. The interpreter's lock is released during the loop.)")
        .def_property_readonly("corrections",
                               [](const Orbit& o) {
                                   // The tesseral part is tested first because OrbitOf stores the
                                   // zonal correction for every choice but none, so a tesseral
                                   // orbit has both. The forces are left out of this name and have
                                   // their own property.
                                   return std::string(o.tesseral ? "zonal+tesseral" : o.zonal ? "zonal" : "none");
                               },
                               "The orbit's corrections: \"none\", \"zonal\" or \"zonal+tesseral\".")
        .def_property_readonly("forces", [](const Orbit& o) { return o.forceNames; },
                               "The forces of the orbit's force correction joined by '+' (\"moon+sun+srp\"), or \"\".")
        .def_property_readonly("mu", &Field<&EulerOrbit::mu>,
                               "Gravitational parameter in km^3/s^2, from the model.")
        .def_property_readonly("c", &Field<&EulerOrbit::c>,
                               "Two-centre parameter c in km, from the model.")
        .def_property_readonly("sigma", &Field<&EulerOrbit::sigma>,
                               "Two-centre parameter sigma (dimensionless), from the model.")
        .def_property_readonly("energy_integral", &Field<&EulerOrbit::energyInt>,
                               "Energy integral v^2 - 2U in km^2/s^2 (negative: the orbit is bound).")
        .def_property_readonly("third_integral", &Field<&EulerOrbit::thirdInt>,
                               "Third integral in km^4/s^2, negative (minus the squared angular\n"
                               "momentum for c = 0).")
        .def_property_readonly("area_integral", &Field<&EulerOrbit::areaInt>,
                               "Area integral x vy - y vx in km^2/s (the polar component of the\n"
                               "angular momentum; negative for a retrograde orbit).")
        .def_property_readonly("a", &Field<&EulerOrbit::a>,
                               "Semi-major axis of the rho-motion in km: rho = a (1 - e cos E).")
        .def_property_readonly("e", &Field<&EulerOrbit::e>,
                               "Eccentricity of the rho-motion, dimensionless, in [0, 1).")
        .def_property_readonly("s", &Field<&EulerOrbit::s>,
                               "Amplitude of the eta-motion, dimensionless (sin i for c = 0).")
        .def_property_readonly("alpha", &Field<&EulerOrbit::alpha>,
                               "Node relation, dimensionless (signed cos i for c = 0).")
        .def_property_readonly("nL", &Field<&EulerOrbit::nL>,
                               "Frequency of l in rad/s (the mean motion; 2 pi / nL is the\n"
                               "anomalistic period in s).")
        .def_property_readonly("nG", &Field<&EulerOrbit::nG>,
                               "Frequency of g in rad/s (the motion of the pericentre).")
        .def_property_readonly("nH", &Field<&EulerOrbit::nH>,
                               "Frequency of h in rad/s (the motion of the node; negative for a\n"
                               "prograde orbit of the oblate Earth).")
        .def_property_readonly("nKep", &Field<&EulerOrbit::nKep>,
                               "Keplerian mean motion (-energy_integral)^(3/2)/mu in rad/s.")
        .def("__repr__", [](const Orbit& o) {
            // The numbers are turned into text by numpy's longdouble, not through a double, so the
            // elements show their extended digits.
            auto show = [](extended x) { return py::str(RealToPython(x)); };
            return py::str("pramutik.Orbit(a={} km, e={}, s={}, nL={} rad/s)")
                .format(show(o.orbit.a), show(o.orbit.e), show(o.orbit.s), show(o.orbit.nL))
                .cast<std::string>();
        });
}

}  // namespace pramutik::python
