# `pip install . --no-build-isolation` as a user runs it offline with Debian's
# setuptools, into a temporary target folder: pyproject.toml and setup.py build
# the module through CMake (reusing this build folder, so that nothing is
# compiled twice), and the package imported from the target alone, in an
# empty folder, gives the project's version, reads its own model and fits.
# Run with -DSOURCE=... -DBUILD=... -DPYTHON=... -DWORK=... -DVERSION=...
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env PRAMUTIK_CMAKE_BUILD_DIR=${BUILD} PIP_DISABLE_PIP_VERSION_CHECK=1
                        "${PYTHON}" -m pip install "${SOURCE}" --no-build-isolation --no-deps --no-index
                        --no-cache-dir --target "${WORK}/target"
                WORKING_DIRECTORY "${BUILD}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  file(REMOVE_RECURSE "${WORK}")
  message(FATAL_ERROR "pip install failed (status ${status}):\n${out}${err}")
endif()
# From an empty folder, with nothing of the source or the build on the path:
# the package's own model by default, and a fit of the theory's own positions
# from the first position and the velocity of the positions' polynomial
# (some 1e-8 km/s off), which returns the state that made them.
file(MAKE_DIRECTORY "${WORK}/empty")
file(WRITE "${WORK}/run.py" [=[
import os
import numpy as np
import pramutik
print(pramutik.__file__)
print(pramutik.__version__)
model = pramutik.Model()
assert 209 < model.c < 210, model.c
orbit = pramutik.Orbit.from_state(model, [7000.0, 100.0, -50.0], [0.0, 5.3, 5.4])
t = np.arange(0.0, 21600.0, 60.0)
r, v = orbit.propagate(orbit.start_angles, t)
fit = pramutik.fit(model, t, r, fit_days=0.25, threads=1)
dr = float(np.max(np.abs(np.asarray(fit.r0, dtype=np.longdouble) - r[0])))
dv = float(np.max(np.abs(np.asarray(fit.v0, dtype=np.longdouble) - v[0])))
assert dr < 1e-9 and dv < 1e-12, (dr, dv)
size = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(os.path.dirname(pramutik.__file__)) for f in fs)
print(size)
]=])
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=PYTHONPATH PYTHONPATH=${WORK}/target
                        "${PYTHON}" "${WORK}/run.py"
                WORKING_DIRECTORY "${WORK}/empty"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB metadata "${WORK}/target/pramutik-${VERSION}.dist-info/METADATA")
file(REMOVE_RECURSE "${WORK}")
if(NOT status EQUAL 0 OR NOT out MATCHES "^${WORK}/target/pramutik/__init__.py\n${VERSION}\n([0-9]+)\n$")
  message(FATAL_ERROR "the package pip installed does not read its model and fit from an empty folder with "
                      "version ${VERSION}:\n${out}${err}")
endif()
# The installed package at most 10 MB: the module stripped of its debugging sections.
if(CMAKE_MATCH_1 GREATER 10000000)
  message(FATAL_ERROR "the installed package takes ${CMAKE_MATCH_1} bytes, more than 10 MB")
endif()
if(NOT metadata)
  message(FATAL_ERROR "pip installed no pramutik-${VERSION}.dist-info")
endif()
