# Tests of the propagator (tools/propagate): its states against compare's, the
# fitted start, the outputs read back, bad command lines. The fit over the
# main job's 7 days uses compare's full-field fixture (compare_test.cmake).
if(TARGET propagate_lib)
  add_executable(test_propagate ${CMAKE_CURRENT_LIST_DIR}/propagate/propagate_test.cpp)
  target_link_libraries(test_propagate PRIVATE propagate_lib compare_lib integrate_lib pramutik_test_support GTest::gtest_main)
  target_compile_definitions(test_propagate PRIVATE PRAMUTIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(test_propagate TEST_PREFIX "propagate." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

  add_executable(test_propagate_full_field ${CMAKE_CURRENT_LIST_DIR}/propagate/full_field_test.cpp)
  target_link_libraries(test_propagate_full_field PRIVATE propagate_lib compare_lib integrate_lib pramutik_test_support GTest::gtest_main)
  target_compile_definitions(test_propagate_full_field PRIVATE PRAMUTIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                             FULL_FIELD_RESULTS="${CMAKE_CURRENT_BINARY_DIR}/compare_full_field/pramutik.rgp")
  gtest_discover_tests(test_propagate_full_field TEST_PREFIX "propagate." DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED compare_full_field)
endif()
