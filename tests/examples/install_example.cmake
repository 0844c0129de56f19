# The library as a user gets it: `cmake --install` of the component "library"
# into a prefix under the build folder; every installed header compiled on its
# own against the installed tree alone (so that none needs a header that is not
# installed, such as the batch program's); then the stand-alone project of
# examples/ configured with find_package(pramutik), built, run on the shipped
# model, and its output checked.
# -DBUILD=build folder -DSOURCE=source folder -DCXX=compiler -DWORK=scratch folder
# -DCXXFLAGS, -DLDFLAGS: the library's own compiler and linker flags (the
# sanitizer build's libraries need the sanitizers' run-time at link time)
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    file(REMOVE_RECURSE "${WORK}")
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}: status ${status}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}" --component library)
foreach(f lib/cmake/pramutik/pramutikConfig.cmake lib/cmake/pramutik/pramutikTargets.cmake
          include/pramutik/pramutik.hpp)
  if(NOT EXISTS "${prefix}/${f}")
    file(REMOVE_RECURSE "${WORK}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

file(GLOB_RECURSE headers "${prefix}/include/pramutik/*.hpp")
foreach(header ${headers})
  run(${CXX} -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -I "${prefix}/include" -x c++ "${header}")
  # The library keeps no program-wide variables.
  file(STRINGS "${header}" globals REGEX "^extern ")
  if(globals)
    file(REMOVE_RECURSE "${WORK}")
    message(FATAL_ERROR "${header} declares a global: ${globals}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S "${SOURCE}/examples" -B "${WORK}/build" -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
    "-DCMAKE_CXX_FLAGS=${CXXFLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LDFLAGS}")
run(${CMAKE_COMMAND} --build "${WORK}/build")
run("${WORK}/build/orbit_example" "${SOURCE}/data/jgm3.dat")
set(output "${out}")
file(REMOVE_RECURSE "${WORK}")

foreach(wanted "model: mu = 398600.441500 km\\^3/s\\^2, re = 6378.1363 km"
               "after one day\n  position  +-?[0-9]+\\.[0-9]+"
               # back to the state to the rounding level: both exponents -10 or below
               "converted back: largest difference [0-9]\\.[0-9]+e-(1[0-9]|[2-9][0-9]) km in position, [0-9]\\.[0-9]+e-(1[2-9]|[2-9][0-9]) km/s"
               "hyperbolic state: NotBound: the state is not bound")
  if(NOT output MATCHES "${wanted}")
    message(FATAL_ERROR "the example's output lacks \"${wanted}\":\n${output}")
  endif()
endforeach()
message(STATUS "${output}")
