# Tests of the numerical-integration companion (tools/integrate).
file(GLOB integrate_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/integrate/*.cpp)
if(integrate_test_sources AND TARGET integrate_lib)
  add_executable(test_integrate ${integrate_test_sources})
  target_link_libraries(test_integrate PRIVATE integrate_lib pramutik_corrections pramutik_test_support GTest::gtest_main)
  target_compile_definitions(test_integrate PRIVATE PRAMUTIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                             INTEGRATE_PROGRAM="$<TARGET_FILE:integrate>")
  add_dependencies(test_integrate integrate)
  gtest_discover_tests(test_integrate TEST_PREFIX "integrate." DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endif()

# End to end: a day in the two-centre field, written by the integration program
# and read by the batch program, whose intermediate orbit solves that field
# exactly: every daily maximum of the residuals must stay below 1e-9 km.
if(TARGET integrate AND TARGET pramutik)
  add_test(NAME integrate.BatchResidualsInTwoCentreField
           COMMAND ${CMAKE_COMMAND}
                   -DINTEGRATE=$<TARGET_FILE:integrate>
                   -DPRAMUTIK=$<TARGET_FILE:pramutik>
                   -DMODEL=${CMAKE_SOURCE_DIR}/data/jgm3.dat
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/integrate_batch_two_centre
                   -DDAYS=1
                   -P ${CMAKE_CURRENT_LIST_DIR}/integrate/batch_residuals.cmake)
  set_tests_properties(integrate.BatchResidualsInTwoCentreField PROPERTIES TIMEOUT 300)
endif()

# A malformed model file: exit status 1 and the file and line on standard error.
if(TARGET integrate)
  foreach(broken model_bad_number:12 model_order_above_degree:13)
    string(REPLACE ":" ";" broken ${broken})
    list(GET broken 0 name)
    list(GET broken 1 line)
    add_test(NAME integrate.MalformedModel.${name}
             COMMAND ${CMAKE_COMMAND} -DINTEGRATE=$<TARGET_FILE:integrate>
                     -DMODEL=${CMAKE_SOURCE_DIR}/tests/data/${name}.dat -DLINE=${line}
                     -DWORK=${CMAKE_CURRENT_BINARY_DIR}/integrate_malformed_${name}
                     -P ${CMAKE_CURRENT_LIST_DIR}/integrate/malformed_model.cmake)
  endforeach()
endif()
