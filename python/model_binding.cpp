// pramutik.Model: the gravity model of the orbit, read as the batch program
// reads it.
#include <cstring>
#include <filesystem>
#include <optional>

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "python/bindings.hpp"
#include "python/numpy_real.hpp"

namespace pramutik::python {

namespace {

// The JGM-3 model inside the package: data/jgm3.dat beside its __init__.py.
std::filesystem::path PackagedModel() {
    // The import runs at call time, when the package is normally loaded already, so it only
    // fetches the existing module object. The path then follows the installed package rather than
    // the working directory: an __init__.py in /x/pramutik gives /x/pramutik/data/jgm3.dat.
    const auto init = py::module_::import("pramutik").attr("__file__").cast<std::filesystem::path>();
    return init.parent_path() / "data" / "jgm3.dat";
}

// None selects the packaged file, any other value is taken as given. The path is resolved to a
// string first, so that the file that is opened and the `path` attribute shown to Python are the
// same text.
Model ReadModel(const std::optional<std::filesystem::path>& file) {
    Model m;
    m.path = (file ? *file : PackagedModel()).string();
    m.model = ReadGravityModel(m.path);
    return m;
}

// A copy of entries 0..last of a model's table, indexed by degree.
py::array_t<extended> DegreeArray(const extended* values, int last) {
    // Both ends count, hence last + 1 entries: a last degree of 70 gives 71 entries, and J[70] is
    // then the last valid index. The array starts uninitialised, so the copy below has to cover
    // its full length.
    py::array_t<extended> array = NewRealArray({last + 1});
    // The raw copy keeps every bit of each value. It relies on numpy's longdouble having the same
    // size and layout as `extended`. Because it is a copy, writing to the array in Python does not
    // change the model.
    std::memcpy(array.mutable_data(), values, sizeof(extended) * (last + 1));
    return array;
}

}  // namespace

// Scalars go out wrapped in Real, whose type caster makes a numpy.longdouble. A bare long double
// would go through pybind11's own caster, become a Python float and lose the bits beyond double
// precision. The properties are read-only, so a Model keeps the constants it was read with.
void BindModel(py::module_& module) {
    py::class_<Model>(module, "Model", R"(A gravity model of the Earth: its constants, zonal harmonics and two centres.

Model(path) reads a model file of the jgm3.dat layout; Model() reads the JGM-3
model that the package carries (data/jgm3.dat inside it, the file the command
line programs read by default): lines 1-2 free text, line 3 the equatorial radius in m, line 4 GM
in m^3/s^2, lines 5-9 free text, from line 10 "n m Cbar Sbar" with the fully
normalised coefficients times 1e6, all zonal lines (m = 0) first. It reads the
constants, the zonal harmonics and the coefficient table up to degree and
order 70, and derives the two-centre parameters c and sigma from J2 and J3,
to the same bits as the batch program.

Raises:
    OSError (FileNotFoundError, PermissionError, ...) when the file cannot be
    opened or read: errno, the system's message and filename.
    pramutik.MalformedFileError (an OSError) for a malformed number, a line
    outside the layout, or a radius or GM that is not positive:
    "file:line: message", with filename and lineno.
    pramutik.DomainError (a ValueError) when c and sigma cannot be solved from
    J2 and J3 (code "NoTwoCentreSolution").)")
        .def(py::init(&ReadModel), py::arg("path") = py::none(),
             "Reads the model file at path (str or os.PathLike; None: the package's JGM-3 model).")
        .def_readonly("path", &Model::path, "The file the model was read from.")
        .def_property_readonly(
            "mu", [](const Model& m) { return Real{m.model.mu}; },
            "Geocentric gravitational constant GM in km^3/s^2 (398600.4415 for JGM-3).")
        .def_property_readonly(
            "re", [](const Model& m) { return Real{m.model.re}; },
            "Equatorial radius in km (6378.1363 for JGM-3).")
        .def_property_readonly(
            "c", [](const Model& m) { return Real{m.model.c}; },
            "Two-centre parameter c in km: the centres sit at z = c (sigma +- i)\n"
            "(about 209.7 km for the Earth); c = re sqrt(J2 - s0^2), s0 = J3/(2 J2).")
        .def_property_readonly(
            "sigma", [](const Model& m) { return Real{m.model.sigma}; },
            "Two-centre parameter sigma, dimensionless (about -0.0356 for the Earth):\n"
            "sigma = s0 re / c; c sigma (km) is the shift of the centres along z.")
        .def_property_readonly(
            "J", [](const Model& m) { return DegreeArray(m.model.J, MaxDegree); },
            "Zonal harmonics J_n of the model, unnormalised (J_n = -C_n0; J2 about\n"
            "1.0826e-3 for the Earth), as a longdouble array indexed by degree:\n"
            "J[n] for n = 0..70; J[0] and J[1] are 0. A new copy on every access.")
        .def_property_readonly(
            "two_centre_J",
            [](const Model& m) { return DegreeArray(m.model.twoCentreJ, TwoCentreDegrees); },
            "Zonal harmonics of the two-centre potential referred to re,\n"
            "J_k = -(c/re)^k Re[(1 + i sigma)(sigma + i)^k], as a longdouble array indexed\n"
            "by degree: entry k for k = 0..16 (entry 0 is 0, entry 1 is 0 up to rounding;\n"
            "entries 2 and 3 equal the model's J2 and J3 up to rounding).")
        .def("__repr__", [](const Model& m) {
            // Python's repr of the path supplies the quotes and escapes, so the text reads as a
            // constructor call, for example pramutik.Model('data/jgm3.dat').
            return "pramutik.Model(" + py::repr(py::str(m.path)).cast<std::string>() + ")";
        });
}

}  // namespace pramutik::python
