# Runs the integration program in the two-centre field and then the batch
# program on its results, in a fresh folder holding the model file as jgm3.dat,
# and checks that the daily maxima of the position residuals in pramutik.prt
# all stay below 1e-9 km, with one line for each day from 0 to DAYS.
#
# -DINTEGRATE=... -DPRAMUTIK=... -DMODEL=... -DWORK=... -DDAYS=1
foreach(var INTEGRATE PRAMUTIK MODEL WORK DAYS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "batch_residuals.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT EXISTS "${MODEL}")
  message(FATAL_ERROR "the model file ${MODEL} is missing")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY_FILE "${MODEL}" "${WORK}/jgm3.dat")

execute_process(COMMAND "${INTEGRATE}" --field two-centre --days ${DAYS}
                WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "integrate failed (${rc}): ${out} ${err}")
endif()
execute_process(COMMAND "${PRAMUTIK}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pramutik failed (${rc}): ${out} ${err}")
endif()

# The lines after "maximum residuals of positions in kilometer" and the column
# heading: day, then the maxima of dx, dy, dz in km.
file(STRINGS "${WORK}/pramutik.prt" lines)
set(state search)
set(days "")
set(count 0)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "\r$" "" line "${line}")
  if(state STREQUAL "search")
    if(line MATCHES "maximum residuals of positions in kilometer")
      set(state heading)
    endif()
  elseif(state STREQUAL "heading")
    if(NOT line MATCHES "day +dx  km +dy  km +dz  km")
      message(FATAL_ERROR "no table heading after the residuals title: '${line}'")
    endif()
    set(state table)
  elseif(state STREQUAL "table")
    if(NOT line MATCHES "^ *(-?[0-9]+\\.[0-9]+) +(-?[0-9]+\\.[0-9]+) +(-?[0-9]+\\.[0-9]+) +(-?[0-9]+\\.[0-9]+) *$")
      break()
    endif()
    set(day ${CMAKE_MATCH_1})
    foreach(value ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
      # |value| < 1e-9 km: with 16 decimals, the first nine decimals are 0.
      if(NOT value MATCHES "^-?0\\.000000000[0-9]*$")
        message(FATAL_ERROR "day ${day}: residual maximum ${value} km is not below 1e-9 km")
      endif()
    endforeach()
    list(APPEND days ${day})
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(state STREQUAL "search")
  message(FATAL_ERROR "pramutik.prt has no line 'maximum residuals of positions in kilometer'")
endif()
math(EXPR wanted "${DAYS} + 1")
if(NOT count EQUAL wanted)
  message(FATAL_ERROR "expected ${wanted} daily lines (days 0 to ${DAYS}), found ${count}: ${days}")
endif()
message(STATUS "daily residual maxima below 1e-9 km on days ${days}")
