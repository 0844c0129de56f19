// numpy's C interface is used here only: its scalar type numpy.longdouble is
// read and made directly (pybind11 would pass a long double through a double).
#include "python/numpy_real.hpp"

#include <cstring>

// Takes effect when it stands before the numpy headers: it hides the parts of the C interface
// deprecated as of numpy 1.7.
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
// Names the pointer to numpy's function table, which ImportNumpy fills; the PyArray_ functions
// below are called through it.
#define PY_ARRAY_UNIQUE_SYMBOL pramutik_numpy_api
#include <numpy/arrayobject.h>
#include <numpy/arrayscalars.h>

// The memcpy calls below move raw bytes between numpy's buffers and extended, so both sides must
// use 16 bytes per real, padding included.
static_assert(sizeof(npy_longdouble) == sizeof(pramutik::extended) && NPY_BITSOF_LONGDOUBLE == 128,
              "numpy.longdouble must be the C long double of this compiler");

namespace pramutik::python {

std::string ShapeOf(const py::array& a) { return py::repr(a.attr("shape")).cast<std::string>(); }

// The span looks into the array's own memory and holds no reference, so the array must outlive it.
// An empty array gives an empty span.
std::span<const extended> TimesOf(const RealArray& t) {
    if (t.ndim() != 1) throw py::value_error("t must be a one-dimensional array of times, not of shape " + ShapeOf(t));
    return {t.data(), static_cast<std::size_t>(t.shape(0))};
}

void ImportNumpy() {
    if (_import_array() < 0) throw py::error_already_set();
}

namespace {

// `object` converted by numpy to a contiguous array of longdoubles of any
// shape; empty (with the Python error cleared) when numpy cannot.
py::object AsLongDoubleArray(py::handle object) {
    // PyArray_FromAny takes over the reference to the type descriptor, so it is not released here.
    // The two zeros set no limit on the number of dimensions.
    PyObject* array = PyArray_FromAny(object.ptr(), PyArray_DescrFromType(NPY_LONGDOUBLE), 0, 0,
                                      NPY_ARRAY_CARRAY_RO | NPY_ARRAY_FORCECAST, nullptr);
    if (array == nullptr) {
        PyErr_Clear();
        return py::object();
    }
    return py::reinterpret_steal<py::object>(array);
}

}  // namespace

RealArray RealArrayOf(py::handle object, const char* what) {
    PyObject* array = PyArray_FromAny(object.ptr(), PyArray_DescrFromType(NPY_LONGDOUBLE), 0, 0,
                                      NPY_ARRAY_CARRAY_RO | NPY_ARRAY_FORCECAST, nullptr);
    if (array != nullptr) return py::reinterpret_steal<RealArray>(array);
    // Asked before error_already_set below takes the exception away; afterwards there would be
    // nothing left to match.
    const bool valueError = PyErr_ExceptionMatches(PyExc_ValueError) != 0;
    std::string reason;
    {
        py::error_already_set numpyError;  // takes numpy's exception and clears it
        reason = numpyError.what();
    }
    const std::string type = py::str(py::type::handle_of(object).attr("__name__")).cast<std::string>();
    if (valueError)
        throw py::value_error(std::string(what) + " is no array of reals (" + type + "): " + reason);
    throw py::type_error(std::string(what) + " must be an array of reals, not " + type);
}

bool RealFromPython(py::handle object, extended& value) {
    PyObject* o = object.ptr();
    if (PyArray_IsScalar(o, LongDouble)) {
        value = PyArrayScalar_VAL(o, LongDouble);
        return true;
    }
    if (PyFloat_Check(o)) {  // also numpy.float64, a subclass of float
        value = PyFloat_AS_DOUBLE(o);
        return true;
    }
    // A Python bool is a subclass of int, so without this line True would pass the next test and
    // become 1.
    if (PyBool_Check(o)) return false;
    if (PyLong_Check(o)) {
        int overflow = 0;
        const long long n = PyLong_AsLongLongAndOverflow(o, &overflow);
        // The value -1 is both a valid result and the error mark, so PyErr_Occurred decides. An
        // integer such as 2^63 sets overflow and goes on to numpy's conversion below.
        if (overflow == 0 && !(n == -1 && PyErr_Occurred())) {
            value = static_cast<extended>(n);  // 64-bit significand: exact
            return true;
        }
        PyErr_Clear();
    }
    py::object array = AsLongDoubleArray(object);
    if (!array) return false;
    auto* a = reinterpret_cast<PyArrayObject*>(array.ptr());
    // A list or an array with dimensions is no single real: [1.0] has one dimension and is
    // refused.
    if (PyArray_NDIM(a) != 0) return false;
    std::memcpy(&value, PyArray_DATA(a), sizeof value);
    return true;
}

py::object RealToPython(extended value) {
    PyObject* scalar = PyArrayScalar_New(LongDouble);
    if (scalar == nullptr) throw py::error_already_set();
    PyArrayScalar_ASSIGN(scalar, LongDouble, value);
    return py::reinterpret_steal<py::object>(scalar);
}

py::array_t<extended> NewRealArray(std::initializer_list<py::ssize_t> shape) {
    return py::array_t<extended>(std::vector<py::ssize_t>(shape));
}

py::array_t<extended> VectorToPython(const Vector3& vector) {
    py::array_t<extended> array = NewRealArray({3});
    std::memcpy(array.mutable_data(), vector.data(), sizeof vector);
    return array;
}

bool VectorFromPython(py::handle object, Vector3& vector) {
    // A plain number is refused as a wrong type here; numpy would make it an array without
    // dimensions, which would end in the shape error below.
    if (PyFloat_Check(object.ptr()) || PyLong_Check(object.ptr())) return false;
    py::object array = AsLongDoubleArray(object);
    if (!array) return false;
    auto* a = reinterpret_cast<PyArrayObject*>(array.ptr());
    if (PyArray_NDIM(a) != 1 || PyArray_DIM(a, 0) != 3) {
        throw py::value_error("a position or velocity has the 3 components x, y, z; this one has shape " +
                              ShapeOf(py::reinterpret_borrow<py::array>(array)));
    }
    std::memcpy(vector.data(), PyArray_DATA(a), sizeof vector);
    return true;
}

}  // namespace pramutik::python
