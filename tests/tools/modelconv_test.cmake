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
# A folder in the place of the input is refused like an unreadable file.
modelconv_test(folder_input ${modelconv_data}
               "-DEXPECT_ERROR=modelconv: .*modelconv: is a folder, not a model file")

# The converted text read back with the batch program's model readers.
file(GLOB modelconv_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/modelconv/*.cpp)
if(modelconv_test_sources AND TARGET modelconv_lib)
  add_executable(test_modelconv ${modelconv_test_sources})
  target_link_libraries(test_modelconv PRIVATE modelconv_lib pramutik_model pramutik_test_support GTest::gtest_main)
  target_compile_definitions(test_modelconv PRIVATE PRAMUTIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(test_modelconv TEST_PREFIX "modelconv." DISCOVERY_TIMEOUT 60)
endif()
