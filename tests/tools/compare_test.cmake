# Tests of the comparison companion (tools/compare). The figures of the full
# 70 x 70 field need the main job's 7-day trajectory: one CTest fixture
# integrates it once for the tests that need it and removes it afterwards.
file(GLOB compare_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/compare/*_test.cpp)
list(FILTER compare_test_sources EXCLUDE REGEX "full_field_test.cpp$")
if(compare_test_sources AND TARGET compare_lib)
  add_executable(test_compare ${compare_test_sources})
  target_link_libraries(test_compare PRIVATE compare_lib integrate_lib pramutik_test_support GTest::gtest_main)
  target_compile_definitions(test_compare PRIVATE PRAMUTIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                             COMPARE_PROGRAM="$<TARGET_FILE:compare>")
  add_dependencies(test_compare compare)
  gtest_discover_tests(test_compare TEST_PREFIX "compare." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

  set(full_field_dir ${CMAKE_CURRENT_BINARY_DIR}/compare_full_field)
  add_executable(test_compare_full_field ${CMAKE_CURRENT_LIST_DIR}/compare/full_field_test.cpp)
  target_link_libraries(test_compare_full_field PRIVATE compare_lib integrate_lib pramutik_test_support GTest::gtest_main)
  target_compile_definitions(test_compare_full_field PRIVATE PRAMUTIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                             FULL_FIELD_RESULTS="${full_field_dir}/pramutik.rgp")
  add_test(NAME compare.FullFieldTrajectory.Integrate
           COMMAND ${CMAKE_COMMAND} -DINTEGRATE=$<TARGET_FILE:integrate> -DMODEL=${CMAKE_SOURCE_DIR}/data/jgm3.dat
                   -DWORK=${full_field_dir} -P ${CMAKE_CURRENT_LIST_DIR}/compare/integrate_full_field.cmake)
  set_tests_properties(compare.FullFieldTrajectory.Integrate PROPERTIES FIXTURES_SETUP compare_full_field TIMEOUT 600)
  add_test(NAME compare.FullFieldTrajectory.Remove COMMAND ${CMAKE_COMMAND} -E rm -rf ${full_field_dir})
  set_tests_properties(compare.FullFieldTrajectory.Remove PROPERTIES FIXTURES_CLEANUP compare_full_field)
  gtest_discover_tests(test_compare_full_field TEST_PREFIX "compare." DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED compare_full_field)
endif()
