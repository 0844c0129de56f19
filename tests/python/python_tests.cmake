# Tests of the Python module with pytest (the interpreter the module is built
# for), one CTest test per test file. library_values prints the C++ library's
# results that the bindings must give bit for bit.
add_executable(library_values ${CMAKE_CURRENT_LIST_DIR}/library_values.cpp)
target_link_libraries(library_values PRIVATE pramutik_library)

# Only a relative install folder stays inside a temporary prefix.
if(NOT IS_ABSOLUTE "${PRAMUTIK_PYTHON_INSTALL_DIR}")
  string(RANDOM LENGTH 8 pramutik_install_tag)
  set(pramutik_temporary "$ENV{TMPDIR}")
  if(NOT pramutik_temporary)
    set(pramutik_temporary /tmp)
  endif()
  add_test(NAME python.install
           COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPYTHON=${Python_EXECUTABLE}
                   -DSITE=${PRAMUTIK_PYTHON_INSTALL_DIR} -DVERSION=${PROJECT_VERSION}
                   -DWORK=${pramutik_temporary}/pramutik_python_install_${pramutik_install_tag}
                   -P ${CMAKE_CURRENT_LIST_DIR}/install_module.cmake)
endif()

# pip of the same interpreter, with Debian's setuptools (python3-pip,
# python3-setuptools): pyproject.toml builds and installs the module.
execute_process(COMMAND "${Python_EXECUTABLE}" -c "import setuptools, pip"
                RESULT_VARIABLE pramutik_pip_status OUTPUT_QUIET ERROR_QUIET)
if(pramutik_pip_status EQUAL 0)
  string(RANDOM LENGTH 8 pramutik_pip_tag)
  add_test(NAME python.pip_install
           COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DBUILD=${CMAKE_BINARY_DIR}
                   -DPYTHON=${Python_EXECUTABLE} -DVERSION=${PROJECT_VERSION}
                   -DWORK=${CMAKE_BINARY_DIR}/pip_install_${pramutik_pip_tag}
                   -P ${CMAKE_CURRENT_LIST_DIR}/pip_install.cmake)
  set_tests_properties(python.pip_install PROPERTIES TIMEOUT 300)
else()
  message(WARNING "pip or setuptools not found for ${Python_EXECUTABLE} (Debian: python3-pip "
                  "python3-setuptools): the installation with pip is not tested")
endif()

execute_process(COMMAND "${Python_EXECUTABLE}" -c "import pytest"
                RESULT_VARIABLE pramutik_pytest_status OUTPUT_QUIET ERROR_QUIET)
if(NOT pramutik_pytest_status EQUAL 0)
  message(WARNING "pytest not found for ${Python_EXECUTABLE} (Debian: python3-pytest): "
                  "the tests of the Python module are not run")
  return()
endif()

file(GLOB python_test_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.py)
# test_fit.py works on the main job's trajectory that compare's tests integrate
# once (fixture compare_full_field, tests/tools/compare_test.cmake).
set(pramutik_full_field ${CMAKE_CURRENT_BINARY_DIR}/compare_full_field/pramutik.rgp)
foreach(test_file ${python_test_files})
  get_filename_component(test_name ${test_file} NAME_WE)
  string(REGEX REPLACE "^test_" "" test_name ${test_name})
  add_test(NAME python.${test_name}
           COMMAND "${Python_EXECUTABLE}" -m pytest -q -p no:cacheprovider ${test_file})
  set_tests_properties(python.${test_name} PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "PYTHONPATH=${CMAKE_BINARY_DIR}/python;PYTHONDONTWRITEBYTECODE=1;PRAMUTIK_SOURCE_DIR=${CMAKE_SOURCE_DIR};PRAMUTIK_LIBRARY_VALUES=$<TARGET_FILE:library_values>;PRAMUTIK_FULL_FIELD=${pramutik_full_field};PRAMUTIK_COMPARE=$<TARGET_FILE:compare>;PRAMUTIK_INTEGRATE=$<TARGET_FILE:integrate>;PRAMUTIK_PROPAGATE=$<TARGET_FILE:propagate>")
endforeach()
set_tests_properties(python.fit PROPERTIES FIXTURES_REQUIRED compare_full_field)
