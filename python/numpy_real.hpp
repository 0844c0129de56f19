#pragma once
// The reals of the orbit theory on their way between Python and the library:
// numpy.longdouble (the same 80-bit extended format as `extended` on x86-64)
// in both directions, with no rounding on the way.
//
// In: a numpy.longdouble is taken as it is; a Python float or numpy.float64
// (and float32, float16) is converted exactly (every double is an extended);
// an integer of up to 64 bits is exact; anything else that numpy can turn into a
// longdouble (a numpy integer, a decimal string) is converted by numpy.
// Out: numpy.longdouble scalars and numpy arrays of dtype longdouble.
#include <span>
#include <string>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "pramutik/base/extended.hpp"

namespace pramutik::python {

namespace py = pybind11;

// One real in or out (a numpy.longdouble scalar in Python).
struct Real {
    extended value = 0;
};

// A position or a velocity: three components in or out (a numpy array of 3
// longdoubles in Python; any sequence of 3 reals in).
struct Vec3 {
    Vector3 value{};
};

// An array of reals in, converted to longdouble (exactly from float64) and made
// contiguous by numpy when it is not already.
using RealArray = py::array_t<extended, py::array::c_style | py::array::forcecast>;

// `object` as an array of reals, converted by numpy as RealArray converts
// (the same check pybind11 makes of a RealArray argument); a ValueError when
// numpy cannot read it as reals (a ragged list, a text), a TypeError for any
// other object; both name the argument `what`.
RealArray RealArrayOf(py::handle object, const char* what);

// The shape of an array as Python writes it, "(2, 3)", for messages.
std::string ShapeOf(const py::array& a);
// The times of a one-dimensional array; a ValueError for any other shape.
std::span<const extended> TimesOf(const RealArray& t);

// Loads numpy's C interface; called once when the module is imported.
void ImportNumpy();

// The value of `object` as an extended; false when it is no real.
bool RealFromPython(py::handle object, extended& value);
// A new numpy.longdouble scalar.
py::object RealToPython(extended value);
// A new array of the given shape, uninitialised.
py::array_t<extended> NewRealArray(std::initializer_list<py::ssize_t> shape);
// A new array of 3 components.
py::array_t<extended> VectorToPython(const Vector3& vector);
// The three components of `object`; false when it is no array of reals, a
// ValueError when it does not hold exactly 3 of them.
bool VectorFromPython(py::handle object, Vector3& vector);

}  // namespace pramutik::python

namespace pybind11::detail {

template <>
struct type_caster<pramutik::python::Real> {
    PYBIND11_TYPE_CASTER(pramutik::python::Real, const_name("numpy.longdouble"));
    bool load(handle src, bool) { return pramutik::python::RealFromPython(src, value.value); }
    static handle cast(pramutik::python::Real real, return_value_policy, handle) {
        return pramutik::python::RealToPython(real.value).release();
    }
};

template <>
struct type_caster<pramutik::python::Vec3> {
    PYBIND11_TYPE_CASTER(pramutik::python::Vec3, const_name("numpy.ndarray[numpy.longdouble[3]]"));
    bool load(handle src, bool) {
        return pramutik::python::VectorFromPython(src, value.value);
    }
    static handle cast(const pramutik::python::Vec3& vector, return_value_policy, handle) {
        return pramutik::python::VectorToPython(vector.value).release();
    }
};

}  // namespace pybind11::detail
