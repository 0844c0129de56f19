# `cmake --install` of the Python module into a temporary prefix, then an import
# from there alone: the module lands in the site folder under the prefix and is
# complete without the build tree. Run with -DBUILD=... -DPYTHON=... -DSITE=...
# -DWORK=... -DVERSION=... (SITE relative to the prefix); the module gives the
# project's version.
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${WORK}" --component python
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  file(REMOVE_RECURSE "${WORK}")
  message(FATAL_ERROR "install failed: ${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=PYTHONPATH PYTHONPATH=${WORK}/${SITE}
                        "${PYTHON}" -c "import pramutik, sys; print(pramutik.__file__); print(pramutik.Model); print(pramutik.__version__)"
                WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${WORK}")
if(NOT status EQUAL 0 OR NOT out MATCHES "^${WORK}/${SITE}/pramutik" OR NOT out MATCHES "\n${VERSION}\n$")
  message(FATAL_ERROR "import of the installed module failed:\n${out}${err}")
endif()
