# Runs the seeded batch program on the committed inputs and compares its protocol
# and console output byte for byte with the committed reference (cmake -P).
#   PROGRAM    the seeded harness pramutik_seeded
#   SEED       the generator's seed
#   MODEL      the model file (data/jgm3.dat)
#   REFERENCE  the folder with pramutik.rgp, seed_SEED.prt and seed_SEED.console
#   SCRATCH    an empty folder to run in; removed afterwards when the outputs agree
foreach(var PROGRAM SEED MODEL REFERENCE SCRATCH)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_reference.cmake: ${var} not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
file(COPY "${MODEL}" DESTINATION "${SCRATCH}")
file(COPY "${REFERENCE}/pramutik.rgp" DESTINATION "${SCRATCH}")
execute_process(COMMAND "${PROGRAM}" "${SEED}" WORKING_DIRECTORY "${SCRATCH}"
                RESULT_VARIABLE status OUTPUT_FILE "${SCRATCH}/console.txt")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pramutik_seeded ${SEED} ended with status ${status}; outputs kept in ${SCRATCH}")
endif()
foreach(pair "pramutik.prt;seed_${SEED}.prt" "console.txt;seed_${SEED}.console")
  list(GET pair 0 written)
  list(GET pair 1 wanted)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SCRATCH}/${written}"
                          "${REFERENCE}/${wanted}" RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${SCRATCH}/${written} differs from the reference ${REFERENCE}/${wanted}")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
