# Tests of the tools' shared command-line grammar (tools/common).
if(TARGET tools_command_line)
  add_executable(test_tools_common ${CMAKE_CURRENT_LIST_DIR}/common/command_line_test.cpp)
  target_link_libraries(test_tools_common PRIVATE tools_command_line GTest::gtest_main)
  gtest_discover_tests(test_tools_common TEST_PREFIX "tools_common." DISCOVERY_TIMEOUT 60)
endif()
