# Every fenced code block of README.md and docs/*.md run as a reader types it
# (tests/docs/run_blocks.py): shell blocks with the build's programs on PATH,
# Python blocks with the built module, C++ blocks built against the installed
# library; one test per document, its blocks in order in one scratch folder.
# Needs the programs, the Python module and the library of this build, so it is
# not part of the sanitizer build (no Python module there).
if(TARGET pramutik_python AND TARGET compare AND TARGET study AND TARGET integrate AND TARGET propagate)
  file(GLOB pramutik_documents CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
  foreach(document ${CMAKE_SOURCE_DIR}/README.md ${pramutik_documents})
    get_filename_component(name ${document} NAME_WE)
    add_test(NAME docs.blocks.${name}
             COMMAND ${Python_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/run_blocks.py
                     --doc ${document} --work ${CMAKE_CURRENT_BINARY_DIR}/docs_blocks/${name}
                     --bin $<TARGET_FILE_DIR:pramutik> --bin $<TARGET_FILE_DIR:integrate>
                     --bin $<TARGET_FILE_DIR:compare> --bin $<TARGET_FILE_DIR:study>
                     --bin $<TARGET_FILE_DIR:propagate>
                     --bin $<TARGET_FILE_DIR:modelconv> --bin $<TARGET_FILE_DIR:pramutik_seeded>
                     --pythonpath ${CMAKE_BINARY_DIR}/python --python ${Python_EXECUTABLE}
                     --build ${CMAKE_BINARY_DIR} --cmake ${CMAKE_COMMAND} --source ${CMAKE_SOURCE_DIR})
    set_tests_properties(docs.blocks.${name} PROPERTIES LABELS docs TIMEOUT 300)
  endforeach()
endif()
