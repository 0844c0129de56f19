# `pip install . --no-build-isolation` as a user runs it offline with Debian's
# setuptools, into a temporary target folder: pyproject.toml and setup.py build
# the module through CMake (reusing this build folder, so that nothing is
# compiled twice), and the module imported from the target alone gives the
# project's version. Run with -DSOURCE=... -DBUILD=... -DPYTHON=... -DWORK=...
# -DVERSION=...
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
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=PYTHONPATH PYTHONPATH=${WORK}/target
                        "${PYTHON}" -c "import pramutik; print(pramutik.__file__); print(pramutik.__version__)"
                WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB metadata "${WORK}/target/pramutik-${VERSION}.dist-info/METADATA")
file(REMOVE_RECURSE "${WORK}")
if(NOT status EQUAL 0 OR NOT out MATCHES "^${WORK}/target/pramutik[^\n]*\\.so\n${VERSION}\n$")
  message(FATAL_ERROR "the module pip installed does not import from the target with version ${VERSION}:\n"
                      "${out}${err}")
endif()
if(NOT metadata)
  message(FATAL_ERROR "pip installed no pramutik-${VERSION}.dist-info")
endif()
