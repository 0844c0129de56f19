# The frozen reference: the protocol and the console output of the batch program
# for three fixed seeds, on the shipped model and a committed two-day trajectory of
# the full 70 x 70 field (integrate --field full --days 2 --step 600). A change of
# one byte in either output is a regression.
foreach(seed 0 20261222 4294967295)
  add_test(NAME program.reference_protocol.seed_${seed}
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:pramutik_seeded> -DSEED=${seed}
                   -DMODEL=${CMAKE_SOURCE_DIR}/data/jgm3.dat
                   -DREFERENCE=${CMAKE_SOURCE_DIR}/tests/data/reference
                   -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/reference_protocol/seed_${seed}
                   -P ${CMAKE_CURRENT_LIST_DIR}/run_reference.cmake)
endforeach()
