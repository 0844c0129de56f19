# Runs modelconv on one input (cmake -P).
#   PROGRAM, INPUT, OUTPUT  the converter, its input and a scratch output file
#   EXPECTED                the file the output must equal byte for byte, or
#   EXPECT_ERROR            a regular expression the message must match; the
#                           converter must fail and write no output file
foreach(var PROGRAM INPUT OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_modelconv.cmake: ${var} not set")
  endif()
endforeach()
if(NOT EXISTS "${INPUT}")
  message(FATAL_ERROR "input file missing: ${INPUT}")
endif()
file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${PROGRAM}" "${INPUT}" "${OUTPUT}"
                RESULT_VARIABLE status ERROR_VARIABLE messages OUTPUT_VARIABLE text)
if(DEFINED EXPECT_ERROR)
  if(status EQUAL 0)
    message(FATAL_ERROR "modelconv accepted ${INPUT}")
  endif()
  # A refused input is exit status 1 (2 is for a faulty command line).
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "modelconv refused ${INPUT} with status ${status}, not 1:\n${messages}")
  endif()
  if(NOT messages MATCHES "${EXPECT_ERROR}")
    message(FATAL_ERROR "message does not match '${EXPECT_ERROR}':\n${messages}")
  endif()
  if(EXISTS "${OUTPUT}")
    message(FATAL_ERROR "modelconv failed but wrote ${OUTPUT}")
  endif()
else()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "modelconv failed with status ${status}:\n${messages}")
  endif()
  if(NOT EXISTS "${EXPECTED}")
    message(FATAL_ERROR "expected file missing: ${EXPECTED}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${EXPECTED}"
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${OUTPUT} differs from ${EXPECTED}")
  endif()
endif()
