# Tests of the model-file converter. Each runs modelconv on a fixed input and
# checks its output byte for byte, or its refusal with file name and line number.
set(modelconv_runner ${CMAKE_CURRENT_LIST_DIR}/modelconv/run_modelconv.cmake)
set(modelconv_data ${CMAKE_SOURCE_DIR}/tests/data/modelconv)
set(modelconv_scratch ${CMAKE_CURRENT_BINARY_DIR}/modelconv)
file(MAKE_DIRECTORY ${modelconv_scratch})

function(modelconv_test name input)
  add_test(NAME modelconv.${name}
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:modelconv> -DINPUT=${input}
                   -DOUTPUT=${modelconv_scratch}/${name}.dat ${ARGN} -P ${modelconv_runner})
endfunction()

# The shipped model file is the published JGM-3 converted: a converter change
# that alters a single digit, the order of the lines or a line end shows here.
# The published file is shipped beside it in data/.
modelconv_test(jgm3 ${CMAKE_SOURCE_DIR}/data/JGM3.cof
               -DEXPECTED=${CMAKE_SOURCE_DIR}/data/jgm3.dat)
# Fixed columns where C and S touch (2,2), zonal lines moved first.
modelconv_test(jgm3_n4 ${CMAKE_SOURCE_DIR}/tests/data/jgm3_n4.cof
               -DEXPECTED=${CMAKE_SOURCE_DIR}/tests/data/jgm3_n4.dat)
# ICGEM: keywords only in the header proper, D exponents, signs and leading
# points, degree 0 left out, zonal lines sorted by degree, sigma columns ignored.
modelconv_test(small_gfc ${modelconv_data}/small.gfc -DEXPECTED=${modelconv_data}/small.dat)
# Refusals, each naming the file and the line.
modelconv_test(bad_norm ${modelconv_data}/bad_norm.gfc
               "-DEXPECT_ERROR=bad_norm\\.gfc:11: norm 'unnormalized' is not supported")
modelconv_test(bad_number_gfc ${modelconv_data}/bad_number.gfc
               "-DEXPECT_ERROR=bad_number\\.gfc:21: malformed S coefficient")
modelconv_test(bad_field_cof ${modelconv_data}/bad_field.cof
               "-DEXPECT_ERROR=bad_field\\.cof:10: malformed C coefficient")
