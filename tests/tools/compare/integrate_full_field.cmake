# The main job's trajectory: test orbit 1, the full 70 x 70 field, 7 days at 60 s.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${INTEGRATE} --model ${MODEL} --output ${WORK}/pramutik.rgp RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "integrate failed: ${status}")
endif()
