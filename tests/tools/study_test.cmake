# Tests of the study companion (tools/study) on tiny grids in a low-degree
# zonal field: one orbit against integrate and compare, threads, shards and
# merge, interruption and resumption, the domain, the map and the summary.
file(GLOB study_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/study/*_test.cpp)
if(study_test_sources AND TARGET study_lib)
  add_executable(test_study ${study_test_sources})
  target_link_libraries(test_study PRIVATE study_lib compare_lib integrate_lib pramutik_test_support GTest::gtest_main)
  target_compile_definitions(test_study PRIVATE PRAMUTIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(test_study TEST_PREFIX "study." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endif()
if(TARGET study)
  add_test(NAME study.TinyGridThroughTheExecutable
           COMMAND ${CMAKE_COMMAND} -DSTUDY=$<TARGET_FILE:study> -DMODEL=${CMAKE_SOURCE_DIR}/data/jgm3.dat
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/study_tiny_grid -P ${CMAKE_CURRENT_LIST_DIR}/study/tiny_grid.cmake)
  set_tests_properties(study.TinyGridThroughTheExecutable PROPERTIES TIMEOUT 120)
endif()
