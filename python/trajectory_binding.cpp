// pramutik.read_trajectory, pramutik.fit and pramutik.residuals_rtn: the
// comparison library of the `compare` program (tools/compare) on numpy arrays,
// with the same readers, the same fit and the same residuals to the last bit.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "pramutik/convert/conversion.hpp"
#include "pramutik/convert/orbit_state.hpp"
#include "pramutik/corrections/corrected_orbit.hpp"
#include "pramutik/corrections/zonal_corrected_orbit.hpp"
#include "python/bindings.hpp"
#include "python/numpy_real.hpp"
#include "pramutik/fit/residuals.hpp"
#include "pramutik/fit/start_fit.hpp"
#include "pramutik/earth/eop_table.hpp"
#include "pramutik/theory/theory.hpp"
#include "pramutik/trajectory/sp3.hpp"
#include "pramutik/trajectory/trajectory.hpp"

namespace pramutik::python {

namespace {

// Vectors copies vectors into a numpy buffer with one memcpy, and Rows reads a numpy buffer as
// vectors through a cast. Both hold just as long as a Vector3 has no padding and no further
// member; a layout change stops the build here instead of shifting coordinates at run time.
static_assert(sizeof(Vector3) == 3 * sizeof(extended), "a Vector3 is three reals in a row");

// Null until BindTrajectory sets it, then read by ResidualsRtn to build its return value. It is a
// raw pointer that owns no reference, so the class has to be kept alive elsewhere.
PyObject* residualsType = nullptr;  // pramutik.Residuals, a named tuple

// The C++ object behind Python's Trajectory. Its getters copy out of it, and FitOrbit takes a
// pointer to it when forces need the calendar epoch that the bare array t does not carry.
struct TrajectoryData {
    Trajectory trajectory;
};

// What FitOrbit hands to Python as FitResult. Some members repeat others for the getters: start is
// result.start, angles is orbit.start, and corrections is settings.corrections, so a change to one
// of a pair must be made to both.
struct Fit {
    Orbit orbit;
    EulerAngles angles;
    StartState start;
    FitResult result;
    Corrections corrections = Corrections::none;
    TheorySettings settings; // with the fitted parameters
};

// Copies the values into an array of shape (n,), so what Python does to the array leaves the C++
// trajectory as it was. The price is a copy at each access of a property built on it.
py::array_t<extended> Reals(std::span<const extended> values) {
    py::array_t<extended> array = NewRealArray({static_cast<py::ssize_t>(values.size())});
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

// As Reals, but row k of the (n, 3) array is vector k. The whole block is copied at once, which
// the assertion on Vector3's size allows.
py::array_t<extended> Vectors(std::span<const Vector3> values) {
    py::array_t<extended> array = NewRealArray({static_cast<py::ssize_t>(values.size()), 3});
    // An empty span may carry a null data pointer, and memcpy must not be given one even for zero
    // bytes.
    if (!values.empty()) std::memcpy(array.mutable_data(), values.data(), values.size_bytes());
    return array;
}


// The (n, 3) array `a`, named `what` in the message, as n vectors.
std::span<const Vector3> Rows(const RealArray& a, std::size_t n, const char* what) {
    // The number of axes is tested first, so that shape(1) is asked of an array that has a second
    // axis. With n = 5, shapes (4, 3), (5, 2) and (15,) are all refused.
    if (a.ndim() != 2 || a.shape(1) != 3 || static_cast<std::size_t>(a.shape(0)) != n)
        throw py::value_error(std::string(what) + " must be of shape (" + std::to_string(n) +
                              ", 3), one row per time, not " + ShapeOf(a));
    // A view, not a copy: the array must outlive the span, and its reals must lie row after row
    // without gaps for the cast to give the right vectors.
    return {reinterpret_cast<const Vector3*>(a.data()), n};
}

// Guards what follows it in FitOrbit: after this call times[0] exists and no two neighbouring
// times are equal, so the differences that VelocityFromPositions divides by are not zero. The
// emptiness test comes first, with a message of its own.
void CheckIncreasing(std::span<const extended> t) {
    if (t.empty()) throw py::value_error("the trajectory holds no records");
    // FirstTimeNotIncreasing gives the index of the later record of the first bad pair, or a value
    // not below the size when there is none. For the times 0, 60, 60, 120 it is k = 2, and the
    // message says that t[2] follows t[1]. The first record has no predecessor, so k - 1 stays in
    // range.
    if (const std::size_t k = FirstTimeNotIncreasing(t); k < t.size())
        throw py::value_error("the times do not increase: t[" + std::to_string(k) + "] = " +
                              py::str(RealToPython(t[k])).cast<std::string>() + " s follows t[" +
                              std::to_string(k - 1) + "] = " + py::str(RealToPython(t[k - 1])).cast<std::string>() +
                              " s");
}

// The position of `orbit` at time t, its angles given at t0: the angles moved by
// t - t0 as compare moves them, the corrections added (StateAfterStart).
PositionFunction PositionsOf(std::shared_ptr<const Orbit> orbit, EulerAngles angles, extended t0,
                             Precision precision) {
    // Everything is captured by value, the orbit through its shared pointer, so the function stays
    // usable after PositionsOf has returned. With t0 = 100, a call at t = 160 moves the angles by
    // 60 s.
    return [orbit, angles, t0, precision](extended t) {
        return StateAfterStart(*orbit, angles, t - t0, precision).position;
    };
}

// The velocity at t[0] of the polynomial through the first (at most 9)
// positions: the derivative of the Lagrange interpolant at t[0]. A start for the
// fit when no velocities are given; its error (below 1e-8 km/s for a low orbit
// sampled every minute) the fit removes.
Vector3 VelocityFromPositions(std::span<const extended> t, std::span<const Vector3> r) {
    // Shorter trajectories use all their records: m points give a polynomial of degree m - 1. With
    // a single record both inner loops are empty, the weight is 0, and the velocity comes out as
    // zero.
    const std::size_t m = std::min<std::size_t>(9, t.size());
    // Must start at zero, since the loop adds each record's share to it.
    Vector3 v{};
    for (std::size_t j = 0; j < m; ++j) {
        extended w = 0;  // the derivative of the j-th basis polynomial at t[0]
        if (j == 0) {
            // At its own node the basis polynomial is 1, so its derivative there is the sum of the
            // derivatives of its factors, 1 / (t[0] - t[k]). For the times 0, 1, 2 this gives -1 -
            // 1/2 = -1.5.
            for (std::size_t k = 1; k < m; ++k) w += 1 / (t[0] - t[k]);
        } else {
            // The other basis polynomials hold the factor (t - t[0]), which vanishes at t[0]. Of
            // the product rule's terms just the one that differentiates this factor survives, and
            // it leaves 1 / (t[j] - t[0]) times the remaining factors.
            w = 1 / (t[j] - t[0]);
            // Starts at 1 because the factor of k = 0 is the one already differentiated, and skips
            // k = j, which would divide by zero. For the times 0, 1, 2 the weights are -1.5, 2 and
            // -0.5; positions 0, 1, 4 (t squared) then give 2 - 2 = 0, the exact slope at 0.
            for (std::size_t k = 1; k < m; ++k)
                if (k != j) w *= (t[0] - t[k]) / (t[j] - t[k]);
        }
        // The weight depends on the times alone, so the same one serves x, y and z.
        for (int i = 0; i < 3; ++i) v[i] += w * r[j][i];
    }
    return v;
}

// Settles the arguments first, so that bad input is refused before the costly work, then fits with
// the interpreter lock released, and last rebuilds the orbit at the fitted start. The settings are
// filled in an order that matters: corrections and forces, then the Greenwich angle and the force
// parameters, then the epoch the forces need.
Fit FitOrbit(const Model& model, const RealArray& t, const RealArray& r, py::object windowDays,
             bool zonalCorrection, py::object v, int zonalDegree, unsigned threads, const std::string& precision,
             py::object correctionsName, std::optional<Real> greenwich, py::object fitDays,
             std::optional<int> degree, const TrajectoryData* trajectory,
             const std::optional<std::filesystem::path>& eop, std::optional<Real> srpAreaMass,
             std::optional<Real> dragAreaMass, std::optional<Real> densityScale,
             const std::optional<std::string>& estimate, std::optional<int> bulgeExponent) {
    const Precision path = PrecisionOf(precision);
    const std::span<const extended> times = TimesOf(t);
    // times and positions look into the numpy buffers of t and r. The call's arguments keep those
    // arrays alive, also while the interpreter lock is released below.
    const std::span<const Vector3> positions = Rows(r, times.size(), "r");
    // Has to come before times[0] and positions[0] are read and before a velocity is derived from
    // differences of times.
    CheckIncreasing(times);
    // The command line's names beside the first ones: fit_days for window_days, degree for zonal_degree.
    if (!fitDays.is_none() && !windowDays.is_none())
        throw py::value_error("fit_days and window_days name the same span: give one of them");
    // Remembers which of the two names the caller used, so that a message about a bad value names
    // the argument that was really given. It is chosen before windowDays takes over the value of
    // fitDays.
    const char* daysName = fitDays.is_none() ? "window_days" : "fit_days";
    if (!fitDays.is_none()) windowDays = fitDays;
    // MaxDegree is the default of zonal_degree and is taken here as "not given". So degree=20
    // alone passes, degree=20 with zonal_degree=20 passes too, and degree=20 with zonal_degree=30
    // is refused (for a MaxDegree other than 30).
    if (degree && zonalDegree != MaxDegree && zonalDegree != *degree)
        throw py::value_error("degree and zonal_degree name the same degree: give one of them");
    if (degree) zonalDegree = *degree;
    // Stays 0 when no window is given. A given window must be above 0, so 0 is free to stand for
    // the whole trajectory when RecordsWithinDays is called.
    extended days = 0;
    // Written as !(days > 0) rather than days <= 0 so that a NaN is refused as well. A value that
    // is not a real number ends in the same message.
    if (!windowDays.is_none() && (!RealFromPython(windowDays, days) || !(days > 0)))
        throw py::value_error(std::string(daysName) +
                              " must be a positive number of days, or None for the whole trajectory");
    // The first record's time and position; the velocity is left at its initial value and filled
    // in by one of the two branches below. This state is where the fit starts, and its time is the
    // one the Greenwich angle belongs to.
    StartState first{times[0], positions[0], {}};
    if (v.is_none()) {
        first.v = VelocityFromPositions(times, positions);
    } else {
        // The whole array is checked against the number of times although just its first row is
        // used. The array made by RealArrayOf is a temporary that lives to the end of this
        // statement, so the row must be copied out here and no span of it kept.
        first.v = Rows(RealArrayOf(v, "v"), times.size(), "v")[0];
    }
    const GravityModel& m = model.model;
    TheorySettings settings;
    // The corrections and forces by the tools' names, and the forces' parameters.
    ForceParameters& forces = settings.forces;
    // Takes both ways of asking, the corrections name and the older flag, and is handed the set of
    // forces to fill from the same name. That set is read from here on, so this step must come
    // before the force keywords and the test of forces.forces.Any().
    settings.corrections = CorrectionsOf(correctionsName, zonalCorrection, "zonal_correction", forces.forces);
    SetGreenwich(settings, greenwich, "t[0]");
    // The Greenwich angle is given at the first record, and the theory needs to know at which time
    // it holds. For a trajectory that starts at t = 100 the angle belongs to 100 s, not to 0.
    settings.greenwichTime = first.t0;
    settings.degree = zonalDegree;
    settings.precision = path;
    settings.threads = threads;
    // The values in braces are matched by position, and their order is not that of FitOrbit's
    // parameters: bulgeExponent stands before estimate here. A new keyword must be put at the
    // place the receiving type gives it.
    SetForceKeywords(m, {srpAreaMass, dragAreaMass, densityScale, bulgeExponent, estimate}, settings);
    // The times are mere seconds from some origin, while the places of the Moon and the Sun depend
    // on the date. So forces are refused without a Trajectory, which can supply the calendar
    // epoch.
    if (forces.forces.Any()) {
        if (!trajectory)
            throw py::value_error("the force corrections " + ForceNames(forces.forces) +
                                  " need the real epoch of the orbit: give trajectory=, the Trajectory "
                                  "(read_trajectory) whose records t and r are");
        // Compares the first time alone, and exactly. Arrays cut short at the end still pass,
        // since they share the first record; arrays that begin at a later record are refused,
        // because the epoch would then belong to another time than t[0]. The emptiness test keeps
        // front() off an empty vector.
        if (trajectory->trajectory.t.empty() || trajectory->trajectory.t.front() != times.front())
            throw py::value_error("trajectory= must be the Trajectory whose records t and r are (its first time "
                                  "differs from t[0])");
        SetForceEpoch(trajectory->trajectory, settings);
        // Held by a shared pointer to const, so that copies of the settings, such as the one kept
        // in the Fit, share one table instead of duplicating it.
        if (eop) forces.eop = std::make_shared<const EopTable>(ReadEopTable(eop->string()));
    } else if (trajectory || eop) {
        // Without forces these two arguments would have no effect on the fit. Refusing them tells
        // a caller who forgot to name the forces in corrections.
        throw py::value_error("trajectory= and eop= belong to the force corrections (moon, sun, srp, drag)");
    }
    // The count of leading records to fit. The fit sees just these n, but the checks above and the
    // force correction's span below use all the given times.
    const std::size_t n = RecordsWithinDays(times, days);
    Fit fit;
    // The theory's one fit (theory.hpp): the first record's tesseral
    // correction kept for every trial start, as compare keeps it.
    std::shared_ptr<const TesseralCorrection> kept;
    {
        // Lets other Python threads run during the fit. Nothing inside this block may touch a
        // Python object; the arrays are reached through the spans alone. If the fit throws,
        // leaving the scope takes the lock back before pybind11 turns the exception into a Python
        // one.
        py::gil_scoped_release unlocked;
        // Stays null unless the tesseral terms were asked for. The same pointer goes to the fit
        // and later to TheoryOrbit.
        if (settings.corrections == Corrections::zonalTesseral) kept = FirstTesseralCorrection(m, settings, first);
        fit.result = FitTheoryStart(m, settings, times.first(n), positions.first(n), first, kept);
    }
    // The failure is raised by hand because the Python exception carries attributes, which a plain
    // C++ throw with a message would not set. The lock is held again here, as creating Python
    // objects requires.
    if (!fit.result.converged()) {
        py::object error = py::module_::import("pramutik").attr("FitError")(
            std::string("the fit did not converge (") + FitStatusName(fit.result.status) + "): " + fit.result.failure);
        // The attributes are set on the finished instance before it is raised, so a handler can
        // read how far the fit came without parsing the message.
        error.attr("status") = FitStatusName(fit.result.status);
        error.attr("iterations") = fit.result.iterations;
        error.attr("rms") = RealToPython(fit.result.rms);
        // PyErr_SetObject sets the interpreter's error indicator and takes its own references, so
        // the local object may go. The exception thrown next picks up that indicator; thrown
        // without one set, it would have nothing to report.
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
        throw py::error_already_set();
    }
    fit.start = fit.result.start;
    fit.corrections = settings.corrections;
    // Builds the orbit once more at the fitted start, with the tesseral correction that the fit
    // held fixed. One made anew at the fitted start would give an orbit slightly different from
    // the one whose rms is reported.
    const CorrectedOrbit orbit = TheoryOrbit(m, settings, fit.start, kept);
    fit.orbit = OrbitOf(orbit);
    if (forces.forces.Any()) {
        // The force correction below is made with the parameters the fit arrived at, not with the
        // values passed in. The parameters getter reads its values from these settings too, so
        // orbit and report agree.
        fit.settings = WithFittedParameters(settings, fit.result);
        py::gil_scoped_release unlocked;
        // Spans all the given times, from the first to the last, not just the n fitted records.
        // With a window of one day on a trajectory of seven, the forces are still covered for the
        // residuals of all seven.
        fit.orbit.forces = TheoryForceCorrection(m, fit.settings, fit.start, orbit, times.front(), times.back());
        fit.orbit.forceNames = ForceNames(forces.forces);
    } else {
        fit.settings = settings;
    }
    // Taken after the orbit is complete; these are the angles at t0, from which later times are
    // reached by moving them by t - t0.
    fit.angles = fit.orbit.start;
    return fit;
}

// Works on an orbit and angles from any source, not just from FitOrbit. The times are checked for
// shape but not for order, and the caller must see to it that the angles belong to t0.
py::object ResidualsRtn(const Orbit& orbit, const Vec3& angles, const RealArray& t, const RealArray& r,
                        const RealArray& v, py::object t0, const std::string& precision) {
    const Precision path = PrecisionOf(precision);
    const std::span<const extended> times = TimesOf(t);
    const std::span<const Vector3> positions = Rows(r, times.size(), "r");
    const std::span<const Vector3> velocities = Rows(v, times.size(), "v");
    // An empty span has no first element to read, so the epoch falls back to 0 there. With t =
    // 100, 160 and no t0 the angles are moved by 0 and 60 s; with t0 = 40, by 60 and 120 s.
    extended epoch = times.empty() ? 0 : times[0];
    if (!t0.is_none() && !RealFromPython(t0, epoch)) throw py::type_error("t0 must be a real (s) or None");
    // Declared outside the block so that the results outlive it: they are computed without the
    // interpreter lock, and the numpy arrays are made from them once it is held again.
    std::vector<RtnResidual> residuals;
    {
        py::gil_scoped_release unlocked;
        // The function shares ownership of its orbit, so the caller's orbit is copied into a
        // shared pointer first. The three angles are passed on in the order l, g, h.
        const PositionFunction at = PositionsOf(std::make_shared<const Orbit>(orbit),
                                                {angles.value[0], angles.value[1], angles.value[2]}, epoch, path);
        residuals = ResidualsAlong(at, times, positions, velocities);
    }
    const auto n = static_cast<py::ssize_t>(residuals.size());
    py::array_t<extended> dr = NewRealArray({n}), R = NewRealArray({n}), T = NewRealArray({n}), N = NewRealArray({n});
    for (py::ssize_t i = 0; i < n; ++i) {
        dr.mutable_data()[i] = residuals[i].dr;
        R.mutable_data()[i] = residuals[i].R;
        T.mutable_data()[i] = residuals[i].T;
        N.mutable_data()[i] = residuals[i].N;
    }
    // The four arrays go in by position and must keep the order of the named tuple's fields, dr R
    // T N. A swap would raise no error and would label the components wrongly.
    return py::handle(residualsType)(dr, R, T, N);
}

}  // namespace

// Registers the classes before the functions that use them. Trajectory in particular must be known
// to pybind11 before fit is defined, because a default argument of fit is a TrajectoryData pointer
// and defaults are converted to Python objects at definition time.
void BindTrajectory(py::module_& module) {
    py::class_<TrajectoryData>(module, "Trajectory", R"(A trajectory read by read_trajectory: times, positions and velocities.

t, r, v = trajectory unpacks it (iteration gives the three arrays). The
states are in the model's equatorial frame (an OEM in EME2000, GCRF, ICRF or TEME is
rotated into it; see read_trajectory).)")
        .def_property_readonly("t", [](const TrajectoryData& d) { return Reals(d.trajectory.t); },
                               "Times in s, strictly increasing, as a longdouble array of shape (N,):\n"
                               "as written in a results file; for an OEM (and a results file in the GCRS)\n"
                               "the elapsed TT time from the first epoch.")
        .def_property_readonly("r", [](const TrajectoryData& d) { return Vectors(d.trajectory.r); },
                               "Positions in km, a longdouble array of shape (N, 3).")
        .def_property_readonly("v", [](const TrajectoryData& d) { return Vectors(d.trajectory.v); },
                               "Velocities in km/s, a longdouble array of shape (N, 3).")
        .def_property_readonly("lines", [](const TrajectoryData& d) { return d.trajectory.line; },
                               "The line in the file where each record starts (1 = first line).")
        .def_property_readonly("format",
                               [](const TrajectoryData& d) {
                                   // Whatever is neither Oem nor Sp3 is reported as "results", so
                                   // a new member of TrajectoryFormat would need a branch of its
                                   // own here.
                                   return d.trajectory.format == TrajectoryFormat::Oem   ? "oem"
                                          : d.trajectory.format == TrajectoryFormat::Sp3 ? "sp3"
                                                                                          : "results";
                               },
                               "\"results\" (the batch program's results file), \"oem\" (CCSDS OEM) or \"sp3\".")
        .def_property_readonly("frame", [](const TrajectoryData& d) { return d.trajectory.frame; },
                               "REF_FRAME of the (first) OEM segment, GCRF for a results file in the GCRS,\n"
                               "or the model frame's label.")
        .def_property_readonly("time_system", [](const TrajectoryData& d) { return d.trajectory.timeSystem; },
                               "TIME_SYSTEM of the (first) OEM segment (TT for a results file in the GCRS);\n"
                               "empty for a results file without an epoch.")
        .def_property_readonly("first_epoch", [](const TrajectoryData& d) { return d.trajectory.firstEpoch; },
                               "The first epoch as written in the OEM (a results file in the GCRS: its first\n"
                               "record's TT, to the microsecond); empty for a results file without an epoch.")
        .def_property_readonly("object_name", [](const TrajectoryData& d) { return d.trajectory.objectName; },
                               "OBJECT_NAME, or the results file's \"initial state:\" line.")
        .def_property_readonly("force_model", [](const TrajectoryData& d) { return d.trajectory.forceModel; },
                               "The \"force model:\" line of the preamble or of the OEM comments.")
        .def_property_readonly("notes", [](const TrajectoryData& d) { return d.trajectory.notes; },
                               "What the reader left out (a skipped covariance block, say).")
        .def_property_readonly(
            "epoch_utc",
            [](const TrajectoryData& d) -> py::object {
                // Without an epoch there is no calendar to express the times in, so the time tags
                // are not asked for. With one, the strings are made anew at each access; a caller
                // that needs them in a loop should keep the list.
                if (!d.trajectory.hasEpoch) return py::none();
                return py::cast(UtcTimeTags(d.trajectory));
            },
            "The UTC of each record, ISO 8601 strings \"YYYY-MM-DDThh:mm:ss.ffffffZ\" (23:59:60 within\n"
            "a leap second), as compare's CSV column epoch_utc; None for a results file without an epoch.")
        .def_property_readonly("incomplete", [](const TrajectoryData& d) { return d.trajectory.incomplete; },
                               "The line of a results file that says its integration stopped (or was\n"
                               "interrupted) there, or for an OEM cut before its STOP_TIME what says so;\n"
                               "empty when the file is complete.")
        .def("__len__", [](const TrajectoryData& d) { return d.trajectory.t.size(); })
        .def("__iter__", [](const TrajectoryData& d) {
            // Iteration gives the three arrays, while len() gives the number of records: a
            // trajectory of 1000 records has length 1000 but unpacks into 3. The iterator holds
            // its own reference to the tuple, so the temporary may go.
            return py::iter(py::make_tuple(Reals(d.trajectory.t), Vectors(d.trajectory.r), Vectors(d.trajectory.v)));
        });

    // The parameter py::args collects the further files, and pybind11 makes what follows it
    // keyword-only. So satellite and eop must be named; a second positional value is taken as
    // another file.
    module.def(
        "read_trajectory",
        [](const std::filesystem::path& file, const py::args& more, const std::string& satellite,
           const std::optional<std::filesystem::path>& eop) {
            std::vector<std::string> files = {file.string()};
            // Each extra argument is converted as path is, from str or os.PathLike, and the order
            // of the call is kept, since the files are expected in time order.
            for (const py::handle& h : more) files.push_back(py::cast<std::filesystem::path>(h).string());
            TrajectoryData data{ReadTrajectoryFiles(files, satellite, eop ? eop->string() : std::string())};
            const Trajectory& tr = data.trajectory;
            // An incomplete file is not an error: its records are returned, and a warning says
            // where and why they end. The same text stays available in the property incomplete for
            // callers that silence warnings.
            if (!tr.incomplete.empty()) {
                const std::string message = tr.file + ":" + std::to_string(tr.incompleteLine) +
                                            ": the trajectory is incomplete (" + tr.incomplete + "); its " +
                                            std::to_string(tr.t.size()) + " records up to the stop are read";
                // A nonzero result means that Python's warning filters turned the warning into an
                // exception, which is then already set. It has to be passed on; returning data
                // with an error set would break the interpreter's rules.
                if (PyErr_WarnEx(PyExc_UserWarning, message.c_str(), 1) != 0) throw py::error_already_set();
            }
            return data;
        },
        py::arg("path"), py::arg("satellite") = std::string(), py::arg("eop") = py::none(),
        R"(Reads a trajectory: the batch program's results file, a CCSDS OEM, or SP3 files.

read_trajectory(path, *more_sp3, satellite="", eop=None).

Given: path (str or os.PathLike) of a results file (a preamble up to the line
holding "step by step numeric", then records of three lines: t in s; x y z in
km; vx vy vz in km/s), or of an OEM (versions 1.0 to 3.0, key-value notation;
one or more segments, comments, optional acceleration columns; covariance
blocks are skipped and listed in notes), told apart by the content.
Returned: a Trajectory; t, r, v = read_trajectory(path) gives the times (s,
shape (N,)), positions (km, shape (N, 3)) and velocities (km/s, shape (N, 3)) as
longdouble arrays, each number parsed with 64-bit precision.

Frames and times of an OEM: REF_FRAME the model frame that `integrate` writes
(read without rotation), or EME2000, GCRF, ICRF or TEME (true equator, mean
equinox of each state's epoch; through the equation of the equinoxes), rotated
into the true equator and equinox of the first epoch (IAU 2006/2000A, ERFA's
eraPnm06a);
TIME_SYSTEM UTC, TAI, TT or TDB; t is the elapsed TT time from the first epoch.

SP3-c/d (precise orbits): path and more_sp3 the files in time order, joined
where they overlap; satellite the id ("G01", "L52"; needed when a file holds
several); eop an Earth-orientation file (IERS finals2000A, EOP 14 or 20 C04,
or a table of MJD, x ("), y ("), UT1-UTC (s)), with which the Earth-fixed
states are turned into the GCRS (IAU 2006/2000A), then into the true equator
and equinox of the first epoch; without it UT1 = UTC and no polar motion (a
note says so). A file of positions only gets velocities from them (the
derivative of a 9-point Lagrange polynomial); missing and bad values are
skipped with notes.

A results file that integrate marked incomplete (its last line says the
integration stopped or was interrupted), and an OEM whose data end before the
STOP_TIME of its last segment (a file cut while it was written), give their
records up to there, with a UserWarning. A file whose last record has no line
end is refused: it may have been cut inside its last number.

Raises: OSError (FileNotFoundError, ...) when the file cannot be opened or read,
or names a folder or a device;
pramutik.MalformedFileError with filename and lineno for a malformed number or
line, a record cut short, times that do not increase, an unsupported frame,
time system or centre.)");

    py::class_<Fit>(module, "FitResult", R"(The start of the intermediate orbit fitted to a trajectory's positions (from fit).

orbit.propagate(angles, t - t0) or residuals_rtn(orbit, angles, t, r, v) give
the fitted orbit's states at the trajectory's times.)")
        .def_property_readonly("orbit", [](const Fit& f) { return f.orbit; },
                               "The fitted Orbit (with the zonal correction when fitted with it).")
        .def_property_readonly("angles",
                               [](const Fit& f) {
                                   // The order l, g, h is the one ResidualsRtn reads its angles
                                   // in, so this tuple can be passed to residuals_rtn as it is.
                                   return py::make_tuple(Real{f.angles.l}, Real{f.angles.g}, Real{f.angles.h});
                               },
                               "(l, g, h) in rad: the angles of the fitted start at t0.")
        .def_property_readonly("t0", [](const Fit& f) { return Real{f.start.t0}; },
                               "Time of the fitted start in s: the first record's time.")
        .def_property_readonly("r0", [](const Fit& f) { return Vec3{f.start.r}; },
                               "Position of the fitted start in km.")
        .def_property_readonly("v0", [](const Fit& f) { return Vec3{f.start.v}; },
                               "Velocity of the fitted start in km/s.")
        .def_property_readonly("status", [](const Fit& f) { return std::string(FitStatusName(f.result.status)); },
                               "How the fit converged: \"Converged\" (the Gauss-Newton change below its tolerance) or "
                               "\"ConvergedAtRounding\" (the sum of squares standing still at the Jacobian's rounding "
                               "level).")
        .def_property_readonly("iterations", [](const Fit& f) { return f.result.iterations; },
                               "Levenberg-Marquardt iterations until convergence.")
        .def_property_readonly("evaluations", [](const Fit& f) { return f.result.evaluations; },
                               "Orbits built during the fit.")
        .def_property_readonly("records", [](const Fit& f) { return f.result.records; },
                               "Records fitted (those within window_days of the first).")
        .def_property_readonly("rms", [](const Fit& f) { return Real{f.result.rms}; },
                               "Root mean square of |dr| over the fitted records at the fitted start, km.")
        .def_property_readonly("rms_first", [](const Fit& f) { return Real{f.result.rmsFirst}; },
                               "The same at the first state (the fit's starting point), km.")
        .def_property_readonly("zonal_correction", [](const Fit& f) { return f.corrections != Corrections::none; },
                               "Whether the orbit carries the zonal correction (alone or with the tesseral one).")
        .def_property_readonly(
            "parameters",
            [](const Fit& f) {
                py::dict out;
                // The names are derived from the settings and the estimates come from the fit, as
                // two lists in the same order: name k belongs to parameter k.
                const std::vector<std::string> names = EstimatedParameterNames(f.settings);
                // Stops at the shorter of the two lists, so a result without estimates gives an
                // empty dict rather than a read past the end.
                for (std::size_t k = 0; k < names.size() && k < f.result.parameters.size(); ++k) {
                    const EstimatedParameter& e = f.result.parameters[k];
                    py::dict d;
                    d["estimated"] = e.estimated;
                    // The value is taken from the settings, not from the estimate, so it is the
                    // one the orbit's forces were made with. Anything but "Cr A/m" is read as the
                    // drag parameter; a third kind of parameter would need its own case here.
                    d["value"] = RealToPython(names[k] == "Cr A/m" ? f.settings.forces.crAm : f.settings.forces.cdAm);
                    d["sigma"] = RealToPython(e.sigma);
                    d["correlation"] = RealToPython(e.correlation);
                    d["correlated_with"] = e.correlatedWith;
                    d["independence"] = RealToPython(e.independence);
                    d["why"] = e.why;
                    out[py::str(names[k])] = d;
                }
                return out;
            },
            "The estimated parameters by name (\"Cr A/m\", \"Cd A/m\"): a dict of value (m^2/kg, as fitted or, "
            "refused, as given), sigma, correlation (the largest, with unknown correlated_with: 0..5 the start's x, "
            "y, z, vx, vy, vz, 6.. the parameters), independence, estimated and why (the reason of a refusal).")
        .def_property_readonly("corrections", [](const Fit& f) { return std::string(CorrectionsName(f.corrections)); },
                               "The orbit's corrections: \"none\", \"zonal\" or \"zonal+tesseral\".")
        .def("__repr__", [](const Fit& f) {
            return "pramutik.FitResult(iterations=" + std::to_string(f.result.iterations) +
                   ", records=" + std::to_string(f.result.records) +
                   ", rms=" + py::str(RealToPython(f.result.rms)).cast<std::string>() + " km)";
        });

    // The names are matched to FitOrbit's parameters by position alone, so both lists must change
    // together; two neighbours of like type, such as srp_area_mass and drag_area_mass, could be
    // swapped unnoticed. The default of zonal_degree must stay MaxDegree, which FitOrbit takes as
    // "not given", and the null default of trajectory shows as None in Python.
    module.def("fit", &FitOrbit, py::arg("model"), py::arg("t"), py::arg("r"), py::arg("window_days") = py::none(),
               py::arg("zonal_correction") = false, py::kw_only(), py::arg("v") = py::none(),
               py::arg("zonal_degree") = MaxDegree, py::arg("threads") = 0u, py::arg("precision") = "extended",
               py::arg("corrections") = py::none(), py::arg("greenwich") = py::none(),
               py::arg("fit_days") = py::none(), py::arg("degree") = py::none(),
               py::arg("trajectory") = static_cast<const TrajectoryData*>(nullptr), py::arg("eop") = py::none(),
               py::arg("srp_area_mass") = py::none(), py::arg("drag_area_mass") = py::none(),
               py::arg("density_scale") = py::none(), py::arg("estimate") = py::none(),
               py::arg("bulge_exponent") = py::none(),
               R"(Fits the start of the intermediate orbit to a trajectory's positions by least squares.

Given:
    model             the Model (mu, re, c, sigma; its zonal harmonics for the correction)
    t                 times in s, shape (N,), strictly increasing
    r                 positions in km, shape (N, 3), the model's equatorial frame
    window_days       fit the records within this many days of the first
                      (None: all of them); at least 7 records
    zonal_correction  fit the orbit corrected to first order for the zonal
                      harmonics J_1..J_zonal_degree that the two centres leave out
                      (pramutik/corrections/zonal_correction.hpp); the same as
                      corrections="zonal"
    v                 (keyword) velocities in km/s, shape (N, 3): the fit starts
                      from the first state (r[0], v[0]), as `compare` does;
                      without them from r[0] and the velocity of the polynomial
                      through the first 9 positions
    zonal_degree      (keyword) highest zonal degree of the correction, 2..70
    threads           (keyword) threads of the fit, 0: one per core the process
                      may run on (its CPU affinity mask)
    precision         (keyword) the path of the fitted positions: "extended"
                      (default, as `compare` fits) or "fast" (Orbit.state)
    corrections       (keyword) None (the zonal_correction flag decides),
                      "none", "zonal" or "zonal+tesseral" (also the tesseral
                      and sectorial terms of degree and order 1..zonal_degree,
                      set up once at the first record and kept for every trial
                      start, as compare --tesseral-correction fits)
    greenwich         (keyword, needed by "zonal+tesseral") the Greenwich angle
                      in degrees at t[0]
    fit_days, degree  (keyword) the command line's names (--fit-days, --degree)
                      of window_days and zonal_degree; give one name of each
    corrections with forces  the names of the tools' --corrections: "moon",
                      "sun", "srp", "drag" and "all" beside the gravity ones,
                      joined by '+' ("zonal+tesseral+moon+sun"): the
                      first-order force correction of `compare`, made at the
                      first record as a fixed term of the fit; they need
    trajectory        (keyword) the Trajectory (read_trajectory) whose records
                      t and r are: its calendar epochs (an OEM, SP3 files, a
                      results file of integrate with --epoch)
    eop               (keyword) an Earth-orientation file for the forces
                      (without: UT1 = UTC, no polar motion)
    srp_area_mass, drag_area_mass, density_scale, bulge_exponent
                      (keyword) Cr A/m and Cd A/m in m^2/kg (0 to 100; defaults
                      0.013 and 0.022), the density's factor (above 0 to 100;
                      default 1) and the bulge's exponent (2 to 6; default 2),
                      as --srp-area-mass, --drag-area-mass, --density-scale,
                      --bulge-exponent; each with its force
    estimate          (keyword) "srp", "drag" or "srp,drag" (compare's
                      --estimate): Cr A/m and Cd A/m estimated beside the start,
                      each returned in FitResult.parameters with its value,
                      formal sigma and largest correlation, or refused with
                      the reason when the records do not resolve it
Returned:
    a FitResult: orbit, angles (at t0 = t[0]), t0, r0, v0, iterations, records,
    rms and rms_first (km), corrections, parameters. With forces the orbit
    carries the force correction made at the fitted start with the fitted
    parameters over the fitted records' span (a state outside it raises
    ValueError).

The unknowns are the six components of the start state at t[0]; all fitted
positions weigh equally (the sum of |dr|^2 is minimised). Levenberg-Marquardt
in extended precision, the theory's one fit (pramutik/theory/theory.hpp): the
Jacobian by central differences on the fast path, without the tesseral
correction (a fixed term of every trial start), at nodes in the orbit's phase
interpolated to every record (steps and nodes from an error analysis,
pramutik/fit/start_fit.hpp), the evaluations spread over the threads; the
result does not depend on their number. Converged when the Gauss-Newton step
would move the positions by less than 1e-11 km + 1e-6 rms.
With v given, the result is bit for bit that of `compare` on the same records
(with zonal_correction, of `compare --zonal-correction --degree zonal_degree`;
with corrections="zonal+tesseral", of `compare --tesseral-correction` with the
Earth's orientation greenwich at the first record).

Raises: ValueError for arrays of the wrong shape, times that do not increase,
fewer than 7 records, a bad window_days or zonal_degree, an unknown
corrections name, "zonal+tesseral" without greenwich or greenwich without it; pramutik.DomainError
when the start lies outside the orbit's domain; pramutik.FitError (a
RuntimeError, with status, iterations and rms) when the fit does not converge:
the same rule as compare's (pramutik/fit/start_fit.hpp), a converged fit
being one whose Gauss-Newton change is below its tolerance or whose sum of
squares stands still at the Jacobian's rounding level.)");

    // Defined in Python source because a named tuple is made by a Python call. This must have run
    // before residuals_rtn is first called, and the field order must match the call at the end of
    // ResidualsRtn.
    residualsType = DefineInPython(module, R"(
import collections
Residuals = collections.namedtuple("Residuals", "dr R T N")
Residuals.__doc__ = """Residuals of an orbit against a trajectory, orbit minus trajectory, in km.

dr: |dr|; R: radial (outwards positive); T: along-track (in the sense of
motion positive); N: cross-track (along the angular momentum positive); each a
longdouble array of shape (N,). The frame of record k is the trajectory's own
state: R = r/|r|, N = (r x v)/|r x v|, T = N x R."""
)",
                                   {"Residuals"})["Residuals"]
                        .ptr();

    // The default path here is "fast", while that of fit is "extended". Residuals of a fitted
    // orbit taken with the defaults can therefore differ in their last digits from what
    // FitResult.rms was formed from; pass precision="extended" to compare on the same path.
    module.def("residuals_rtn", &ResidualsRtn, py::arg("orbit"), py::arg("angles"), py::arg("t"), py::arg("r"),
               py::arg("v"), py::arg("t0") = py::none(), py::kw_only(), py::arg("precision") = "fast",
               R"(The position residuals of an orbit against a trajectory, split into radial, along-track and cross-track.

Given:
    orbit    an Orbit (from Orbit.from_state or fit(...).orbit)
    angles   (l, g, h) in rad, the orbit's angles at time t0
    t        times in s, shape (N,)
    r, v     the trajectory's positions (km) and velocities (km/s), shape (N, 3)
    t0       the time of the angles in s (None: t[0])
    precision (keyword) the path of the orbit's positions: "fast" (default, as
             `compare` reports residuals; within some 1e-10 km of extended
             over 7 days) or "extended" (see Orbit.state)
Returned:
    Residuals(dr, R, T, N): for every record, dr = orbit minus trajectory
    position at t[k] (the angles moved by t[k] - t0), |dr| and its parts along
    R = r/|r|, N = (r x v)/|r x v| and T = N x R of the trajectory's state, km,
    as longdouble arrays: the same numbers, bit for bit, as `compare` writes
    with the same --precision (rounded to 17 digits in its CSV).)");
}

}  // namespace pramutik::python
