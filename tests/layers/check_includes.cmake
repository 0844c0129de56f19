# The layers one way, from the include lines: nothing under pramutik/ includes
# the batch program, a tool, the Python module or a test; a tool includes no
# other tool; the Python module includes the library alone.
#   cmake -DSOURCE=<repository> -P check_includes.cmake
# Fails with every offending file, line and include.
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE)
  message(FATAL_ERROR "check_includes.cmake: -DSOURCE=<repository> is required")
endif()

set(faults "")
# Appends "file:line: includes "x"" for each include of `file` that is
# forbidden: a path under one of the folders `forbidden` (a list), or under
# tools/ but not tools/<own>/ when `own` is not empty.
function(check_file file forbidden own)
  file(STRINGS ${SOURCE}/${file} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(included ${CMAKE_MATCH_1})
    set(bad FALSE)
    string(REGEX MATCH "^[^/]+" top "${included}")
    if(top IN_LIST forbidden)
      set(bad TRUE)
    elseif(own AND included MATCHES "^tools/([^/]+)/" AND NOT CMAKE_MATCH_1 STREQUAL own)
      set(bad TRUE)
    endif()
    if(bad)
      string(APPEND faults "${file}:${number}: includes \"${included}\"\n")
    endif()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE library RELATIVE ${SOURCE} ${SOURCE}/pramutik/*.hpp ${SOURCE}/pramutik/*.cpp ${SOURCE}/pramutik/*.in)
foreach(f IN LISTS library)
  check_file(${f} "program;tools;python;tests;bench" "")
endforeach()

# The earth layer (time scales, frames, Earth orientation) lies below the
# integration, trajectory and corrections layers that use it: it includes
# base and itself only.
file(GLOB_RECURSE earth RELATIVE ${SOURCE} ${SOURCE}/pramutik/earth/*.hpp ${SOURCE}/pramutik/earth/*.cpp)
foreach(f IN LISTS earth)
  file(STRINGS ${SOURCE}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"pramutik/")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "\"pramutik/(base|earth)/")
      string(APPEND faults "${f}: ${line}\n")
    endif()
  endforeach()
endforeach()

file(GLOB tools RELATIVE ${SOURCE}/tools ${SOURCE}/tools/*)
foreach(tool IN LISTS tools)
  if(IS_DIRECTORY ${SOURCE}/tools/${tool})
    file(GLOB_RECURSE sources RELATIVE ${SOURCE} ${SOURCE}/tools/${tool}/*.hpp ${SOURCE}/tools/${tool}/*.cpp)
    # The seeded runner is the batch program's own test driver: it alone
    # includes the batch program.
    set(forbidden "program;python;tests;bench")
    if(tool STREQUAL "seeded")
      set(forbidden "python;tests;bench")
    endif()
    foreach(f IN LISTS sources)
      check_file(${f} "${forbidden}" ${tool})
    endforeach()
  endif()
endforeach()

file(GLOB python RELATIVE ${SOURCE} ${SOURCE}/python/*.hpp ${SOURCE}/python/*.cpp)
foreach(f IN LISTS python)
  check_file(${f} "program;tools;tests;bench" "")
endforeach()

if(faults)
  message(FATAL_ERROR "includes against the layers:\n${faults}")
endif()
message(STATUS "layers one way: ${SOURCE}/pramutik, tools and python")
