// The library's errors (pramutik::Error) as Python exceptions:
//   FileNotOpened, FileNotRead  OSError(errno, message, filename); Python picks the
//                               subclass from errno (FileNotFoundError, PermissionError, ...)
//   MalformedFile               pramutik.MalformedFileError, an OSError, with
//                               filename and lineno
//   InvalidArgument             ValueError
//   every other code            pramutik.DomainError, a ValueError
// Each exception carries the library's code name as `code`; its text is the
// library's message (after "file:line: " for a malformed file).
#include "pramutik/base/error.hpp"
#include "python/bindings.hpp"


namespace pramutik::python {

namespace {

PyObject* malformedFileError = nullptr;
PyObject* domainError = nullptr;

py::object IntOrNone(int value) {
    return value != 0 ? py::object(py::int_(value)) : py::object(py::none());
}

py::object ExceptionOf(const Error& error) {
    switch (error.code()) {
    case ErrorCode::FileNotOpened:
    case ErrorCode::FileNotRead:
        return py::handle(PyExc_OSError)(IntOrNone(error.osError()), error.message(), error.file());
    case ErrorCode::MalformedFile: {
        py::object exception = py::handle(malformedFileError)(error.what());
        exception.attr("filename") = error.file();
        exception.attr("lineno") = IntOrNone(error.line());
        return exception;
    }
    case ErrorCode::InvalidArgument:
        return py::handle(PyExc_ValueError)(error.message());
    default:
        return py::handle(domainError)(error.message());
    }
}

void Raise(const Error& error) {
    py::object exception = ExceptionOf(error);
    exception.attr("code") = ErrorCodeName(error.code());
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception.ptr())), exception.ptr());
}

// The two exception classes, written in Python: MalformedFileError keeps the
// library's text as its str(), where OSError would print errno and filename.
constexpr const char* ExceptionClasses = R"(
class MalformedFileError(OSError):
    """A file of the wrong layout or with a malformed number (an OSError).

    str(error) is "file:line: message"; filename and lineno (1 = first line,
    None when no line applies) name the place; code is "MalformedFile".
    """

    def __str__(self):
        return str(self.args[0]) if self.args else ""


class DomainError(ValueError):
    """A state or a model outside the domain of the orbit theory (a ValueError).

    str(error) is the library's message; code names the case: NotBound (the
    energy integral is not negative), Radial (no motion across the radius: the
    third integral is not negative), Equatorial (the orbit lies in the plane of
    the centres: the eta-motion has no amplitude), Collision (the state, or the
    orbit's pericentre, lies inside the reference body), Circular (e = 0: the
    anomaly of the rho-motion is undefined), NoConvergence (an iteration ended
    at its pass limit above the rounding level), NoTwoCentreSolution (c and
    sigma cannot be solved from J2 and J3).
    """


class FitError(RuntimeError):
    """A fit that did not converge (a RuntimeError).

    str(error) says why; status names the reason ("FrozenParameter",
    "RankDeficient", "NoDescent" or "IterationLimit"); iterations and rms (km,
    at the last start tried) tell how far it came.
    """
)";

}  // namespace

void BindErrors(py::module_& module) {
    const py::dict scope = DefineInPython(module, ExceptionClasses, {"MalformedFileError", "DomainError", "FitError"});
    malformedFileError = scope["MalformedFileError"].ptr();
    domainError = scope["DomainError"].ptr();
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const Error& error) {
            Raise(error);
        }
    });
}

}  // namespace pramutik::python
