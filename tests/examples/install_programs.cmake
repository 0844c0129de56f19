# The programs as a user installs them: `cmake --install` of the components
# programs, data and library into a prefix under the build folder; every
# installed program answers --version with its name and the project's version;
# then one small real call of each from a folder without jgm3.dat, so that the
# tools must find the installed model (and the batch program must not: it reads
# ./jgm3.dat alone).
# -DBUILD=build folder -DWORK=scratch folder -DVERSION=the project's version
# -DPROGRAMS=the installed programs (the global property PRAMUTIK_PROGRAMS)
# (The Python component goes to the interpreter's site folder, which may lie
# outside any prefix; its installation is tested through pip.)
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")
set(run "${WORK}/run")
file(MAKE_DIRECTORY "${run}")

function(fail text)
  file(REMOVE_RECURSE "${WORK}")
  message(FATAL_ERROR "${text}")
endfunction()

# Runs the command in the run folder; `wanted` the exit status.
function(run_in wanted)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${run}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL "${wanted}")
    string(REPLACE ";" " " command "${ARGN}")
    fail("${command}: status ${status}, wanted ${wanted}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# Runs pramutik-integrate with the given options into `output`; its preamble must match
# `pattern` (the model file it names), else the failure says integrate did not
# `what`.
function(integrate_naming output pattern what)
  run_in(0 "${bin}/pramutik-integrate" ${ARGN} --output ${output})
  file(READ "${run}/${output}" preamble LIMIT 2000)
  if(NOT preamble MATCHES "${pattern}")
    fail("integrate did not ${what}:\n${preamble}")
  endif()
endfunction()

# The file in the run folder must have `count` lines, else `what` is reported.
function(expect_lines file count what)
  file(STRINGS "${run}/${file}" rows)
  list(LENGTH rows found)
  if(NOT found EQUAL count)
    fail("${file} has ${found} lines, not ${what}")
  endif()
endfunction()

foreach(component programs data library)
  run_in(0 ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}" --component ${component})
endforeach()
foreach(f share/pramutik/jgm3.dat share/pramutik/JGM3.cof share/pramutik/NOTICE share/pramutik/LICENSE
          include/pramutik/base/version.hpp)
  if(NOT EXISTS "${prefix}/${f}")
    fail("not installed: ${f}")
  endif()
endforeach()

set(bin "${prefix}/bin")
foreach(program pramutik pramutik-integrate pramutik-modelconv pramutik-compare pramutik-study pramutik-propagate)
  if(NOT program IN_LIST PROGRAMS)
    fail("${program} is not among the installed programs: ${PROGRAMS}")
  endif()
endforeach()
# Nothing else in PREFIX/bin, and no name another package may hold: each is
# pramutik or pramutik-NAME, and none is a program of this system's /usr/bin
# (where ImageMagick puts `compare`, Slurm `srun`, `sbatch`, ...).
file(GLOB installed RELATIVE "${bin}" "${bin}/*")
foreach(program ${installed})
  if(NOT program IN_LIST PROGRAMS)
    fail("${program} is installed but is none of the programs: ${PROGRAMS}")
  endif()
  if(NOT program MATCHES "^pramutik(-[a-z]+)?$")
    fail("${program}: an installed program is named pramutik or pramutik-NAME")
  endif()
  if(EXISTS "/usr/bin/${program}")
    fail("${program}: /usr/bin/${program} exists; the installed name would clash with it")
  endif()
endforeach()
foreach(program ${PROGRAMS})
  run_in(0 "${bin}/${program}" --version)
  if(NOT out STREQUAL "${program} ${VERSION}\n")
    fail("${program} --version printed \"${out}\", not \"${program} ${VERSION}\"")
  endif()
endforeach()

# The tools without --model and no jgm3.dat here: the installed model.
integrate_naming(pramutik.rgp "share/pramutik/jgm3.dat" "name the installed model"
                 --degree 4 --days 1 --step 3600)
run_in(0 "${bin}/pramutik-compare" --corrections none --threads 2 pramutik.rgp)
if(NOT out MATCHES "compare: model [^\n]*/share/pramutik/jgm3.dat: mu = 398600.4415 ")
  fail("compare did not read the installed model:\n${out}")
endif()
run_in(0 "${bin}/pramutik-propagate" --from pramutik.rgp --corrections zonal --days 0.5 --step 3600 --csv states.csv)
if(NOT out MATCHES "propagate: model [^\n]*/share/pramutik/jgm3.dat\n")
  fail("propagate did not read the installed model:\n${out}")
endif()
expect_lines(states.csv 14 "a header and 13 states")
run_in(0 "${bin}/pramutik-study" --field zonal --degree 4 --days 0.25 --step 900 --hp 400:1400:2 --i 20:100:1
       --e 0.002 --threads 2 --no-progress --out study.csv)
expect_lines(study.csv 3 "a header and 2 orbits")
run_in(0 "${bin}/pramutik-modelconv" "${prefix}/share/pramutik/JGM3.cof" converted.dat)
file(SHA256 "${run}/converted.dat" converted)
file(SHA256 "${prefix}/share/pramutik/jgm3.dat" installed)
if(NOT converted STREQUAL installed)
  fail("modelconv of the installed JGM3.cof differs from the installed jgm3.dat")
endif()

# The batch program reads ./jgm3.dat and nothing else: without it, stop 002.
run_in(2 "${bin}/pramutik")
file(COPY_FILE "${prefix}/share/pramutik/jgm3.dat" "${run}/jgm3.dat")
run_in(0 "${bin}/pramutik")
file(READ "${run}/pramutik.prt" protocol LIMIT 200)
if(NOT protocol MATCHES "^model from the file  jgm3.dat")
  fail("the installed batch program did not run through:\n${out}")
endif()
# A jgm3.dat of the current folder comes before the installed one.
integrate_naming(here.rgp "\nmodel file jgm3.dat: " "take ./jgm3.dat" --degree 2 --days 1 --step 43200)
file(REMOVE_RECURSE "${WORK}")
