// The Python module pramutik.
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include "pramutik/base/version.hpp"
#include "python/bindings.hpp"
#include "python/numpy_real.hpp"

namespace pramutik::python {

// The source runs once in a fresh dictionary, and only the listed names are published in the
// module. Helpers that the source defines for itself stay in that dictionary, out of the user's
// sight.
py::dict DefineInPython(py::module_& module, const char* code, std::initializer_list<const char*> names) {
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    // A class statement copies __name__ of its namespace into the class's __module__. Without this
    // entry tracebacks and pickle would not find the classes under pramutik.
    scope["__name__"] = "pramutik";
    py::exec(code, scope);
    // pybind11 refuses to replace an attribute that exists, so a name may be added to the module
    // only once. The module's own reference also keeps each class alive after the returned
    // dictionary is gone, which BindErrors needs because it stores bare pointers.
    for (const char* name : names) module.add_object(name, scope[name]);
    return scope;
}

}  // namespace pramutik::python

PYBIND11_MODULE(pramutik, module) {
    // The type casters for Real, Vec3 and the arrays work through numpy's C interface, so it has
    // to be loaded before anything that converts a value.
    pramutik::python::ImportNumpy();
    module.doc() = R"(The intermediate orbit of an Earth satellite in extended precision.

The orbit is the exact solution of the generalized problem of two fixed centres,
whose parameters c and sigma come from J2 and J3 of a gravity model; position
and velocity follow from three angular variables l, g, h that grow linearly in
time. This module calls the C++ library of the pramutik project.

Reals: every real that goes in or comes out is numpy.longdouble, the 80-bit
extended format (64-bit significand) in which the library computes on x86-64.
A numpy.longdouble argument is used as it is, to its last bit; a Python float
or numpy.float64 is converted exactly (every double is an extended); so is an
integer of up to 64 bits. Arrays of float64 are converted exactly too. To give
a value that a double cannot hold, pass numpy.longdouble (for example
numpy.longdouble("6378.1363") parses the decimal with 64-bit precision).

Units: km, km/s, s, rad. Frame: the equatorial frame of the gravity model, z
along the polar axis (the model's own frame of date).

Errors: a file that cannot be opened or read raises OSError (FileNotFoundError,
PermissionError, ...) with errno, the system's message and filename; a malformed
file raises pramutik.MalformedFileError (an OSError) with filename and lineno; a
state or model outside the theory's domain raises pramutik.DomainError (a
ValueError); a bad argument (a value that is not finite, a vector without 3
components) raises ValueError. The library's errors carry its code name as
`code` ("NotBound", "MalformedFile", "InvalidArgument", ...) and its message.

Classes and functions:
    Model(path)                   a gravity model file of the jgm3.dat layout
    Orbit.from_state(model, r, v) the orbit of a state, with its elements
    orbit.angles(r, v)            the angles l, g, h of a state on the orbit
    orbit.state(l, g, h)          position and velocity at angles l, g, h
    orbit.propagate(angles, t)    positions and velocities at many times
    read_trajectory(path, ...)    a results file, a CCSDS OEM or SP3 files: t, r, v
    fit(model, t, r, ...)         the orbit's start fitted to a trajectory
    residuals_rtn(orbit, ...)     |dr| and its radial, along-track, cross-track parts
    __version__                   the version of the pramutik system, e.g. "1.0.0")";
    module.attr("__version__") = pramutik::Version;
    // The errors come first so that their translator is in place before any function that can
    // throw is exposed. Model comes before Orbit because pybind11 writes a function's signature
    // when it is defined: from_state takes a Model, and an unregistered type would appear in the
    // help text under its C++ name.
    pramutik::python::BindErrors(module);
    pramutik::python::BindModel(module);
    pramutik::python::BindOrbit(module);
    pramutik::python::BindTrajectory(module);
}
