# study's job-array script of docs/study.md on a real single-node Slurm cluster
# that the test starts and stops (root, Debian's munge and slurm-wlm; skipped
# with the reason when they are missing or the daemons do not come up). Off in
# the sanitizer build (PRAMUTIK_SLURM_TEST=OFF), whose study is checked by the
# study tests.
option(PRAMUTIK_SLURM_TEST "Run study's job array on a single-node Slurm cluster started by the test" ON)
if(PRAMUTIK_SLURM_TEST AND TARGET study)
  add_test(NAME study.slurm_array
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/slurm/study_array.sh $<TARGET_FILE:study>
                   ${CMAKE_SOURCE_DIR}/data/jgm3.dat ${CMAKE_SOURCE_DIR}/docs/study.md
                   ${CMAKE_CURRENT_BINARY_DIR}/study_slurm)
  set_tests_properties(study.slurm_array PROPERTIES LABELS slurm SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
