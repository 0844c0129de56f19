#pragma once
// The Python classes of the module and the functions that add each part of the
// module's interface.
#include <memory>
#include <optional>
#include <string>

#include <pybind11/pybind11.h>

#include "pramutik/convert/fast_state.hpp"
#include "pramutik/model/gravity_model.hpp"
#include "pramutik/orbit/euler_orbit.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/perturbations/force_correction.hpp"
#include "pramutik/corrections/zonal_correction.hpp"
#include "pramutik/theory/theory.hpp"
#include "python/numpy_real.hpp"

namespace pramutik::python {

namespace py = pybind11;

// pramutik.Model: a gravity model read from a file of the jgm3.dat layout.
struct Model {
    GravityModel model;
    std::string path;
};

// pramutik.Orbit: one intermediate orbit, complete.
struct Orbit {
    EulerOrbit orbit;
    std::optional<ZonalCorrection> zonal; // with the zonal correction: its drift of e and i
    EulerAngles start;                    // the angles of the state it was built from
    // With the tesseral correction: its displacement, evaluated at startTime + t
    // for the time t from the start (propagate's t).
    std::shared_ptr<const TesseralCorrection> tesseral;
    // With the forces of a fit: their first-order displacement, evaluated at
    // the correction's t0 + t, within the fitted span.
    std::shared_ptr<const ForceCorrection> forces;
    std::string forceNames; // the forces of that correction, "moon+sun" (ForceNames)
};

// An Orbit from a corrected orbit of the library.
inline Orbit OrbitOf(const CorrectedOrbit& c) {
    Orbit o{c.zonal.orbit, std::nullopt, c.zonal.angles, c.tesseral, nullptr, {}};
    if (c.corrections != Corrections::none) o.zonal = c.zonal.correction;
    return o;
}

// The state of `o` at time tau after its angles `angles` (StateAt's sum for
// the orbit of OrbitOf): the two-centre state, the zonal drift, the tesseral
// displacement at startTime + tau.
StateVector StateAfterStart(const Orbit& o, const EulerAngles& angles, extended tau, Precision precision);

// The corrections from the keywords of from_state and fit: `corrections`
// (the tools' names, ReadCorrectionList: "zonal+tesseral+moon+sun", "all",
// or None) and the older synonym (the zonal flag); the forces among them into
// `forces`; ValueError for an unknown name or a contradiction.
Corrections CorrectionsOf(const py::object& corrections, bool zonalSynonym, const char* synonymName,
                          ForceSelection& forces);

// Sets the Earth's orientation of the tesseral correction in `s` from the
// greenwich keyword (deg): needed by "zonal+tesseral" (unless `epoch`: the
// angle is then the epoch's, SetStartEpoch) and refused by the other
// corrections (ValueError); `at` names the instant of the angle in the message.
void SetGreenwich(TheorySettings& s, const std::optional<Real>& greenwich, const char* at, bool epoch = false);

// The keywords of the forces' parameters that from_state and fit share.
struct ForceKeywords {
    std::optional<Real> srpAreaMass, dragAreaMass, densityScale;
    std::optional<int> bulgeExponent;
    std::optional<std::string> estimate;
};

// Sets the parameters of the keywords in s.forces (whose selection is set),
// refusing as the theory refuses (MisplacedForceParameter with the keywords'
// names, CheckTheorySettings): ValueError.
void SetForceKeywords(const GravityModel& model, const ForceKeywords& keywords, TheorySettings& s);

// The path of a state from a keyword: "extended" or "fast" (ValueError otherwise).
inline Precision PrecisionOf(const std::string& name) {
    if (name == "extended") return Precision::extended;
    if (name == "fast") return Precision::fast;
    throw py::value_error("precision must be \"extended\" or \"fast\", not \"" + name + "\"");
}

// Runs `code`, Python source that defines classes, in a namespace of its own
// whose __name__ is "pramutik", and adds the objects `names` to the module;
// returns the namespace.
py::dict DefineInPython(py::module_& module, const char* code, std::initializer_list<const char*> names);

// The exception types of the library's errors and their translation.
void BindErrors(py::module_& module);
void BindModel(py::module_& module);
void BindOrbit(py::module_& module);
void BindTrajectory(py::module_& module);

}  // namespace pramutik::python
