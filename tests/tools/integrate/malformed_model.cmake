# integrate on a malformed model file: exit status 1, a message on standard
# error that names the file and the line, and no results file left behind.
# -DINTEGRATE=program -DMODEL=file -DLINE=n -DWORK=folder
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${INTEGRATE} --model ${MODEL} --output ${WORK}/out.rgp --days 1
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
get_filename_component(name ${MODEL} NAME)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "exit status ${status}, wanted 1\n${out}${err}")
endif()
string(FIND "${err}" "${name}:${LINE}: " at)
if(at EQUAL -1)
  message(FATAL_ERROR "standard error does not name ${name}:${LINE}:\n${err}")
endif()
if(EXISTS ${WORK}/out.rgp)
  message(FATAL_ERROR "a results file was left behind")
endif()
if(err MATCHES "Runtime error")
  message(FATAL_ERROR "the batch program's stop line on a tool's error:\n${err}")
endif()
file(REMOVE_RECURSE ${WORK})
