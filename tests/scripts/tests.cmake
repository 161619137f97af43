# Script tests: every tests/scripts/*.top with its .expect file runs through
# the built program in its own temporary directory (run_script_test.sh).
if(TARGET velk7v7)
  file(GLOB VELK_SCRIPT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.expect)
  foreach(expect ${VELK_SCRIPT_TESTS})
    get_filename_component(case ${expect} NAME_WE)
    add_test(NAME script.${case}
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_script_test.sh $<TARGET_FILE:velk7v7>
              ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_CURRENT_LIST_DIR}/${case}.top ${expect})
    set_tests_properties(script.${case} PROPERTIES TIMEOUT 60)
  endforeach()
endif()

# Every command word of velk7v7 runs its own front-end.
if(TARGET velk7v7)
  add_test(NAME script.command_table
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../command_table.sh velk7v7 $<TARGET_FILE:velk7v7>
            ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_SOURCE_DIR}/lib/top.ini 31 122)
  set_tests_properties(script.command_table PROPERTIES TIMEOUT 600)
endif()

# Cavity volume of a whole protein over eight grids takes a while in the
# sanitizer build.
if(TEST script.volume_cavity_il2)
  set_tests_properties(script.volume_cavity_il2 PROPERTIES TIMEOUT 400)
endif()

# Every writer on a full disk reports the file and keeps nothing.
if(TARGET velk7v7)
  add_test(NAME script.write_failures
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../write_failures.sh velk7v7 $<TARGET_FILE:velk7v7>
            ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_CURRENT_LIST_DIR}/write_failures.table)
  set_tests_properties(script.write_failures PROPERTIES TIMEOUT 300)
endif()

# The outputs of both programs, each script a table of cases run in fresh
# directories: kept_outputs, what failed and refused outputs leave on disk
# (earlier files kept byte for byte, the log never removed, no temporary
# file left); outputs_kept_whole, outputs put in place whole or not at all,
# one writer per file, outputs shown to shell commands, and the ends of a
# run by an error or a signal; outputs_links, outputs through links and
# into other users' files in sticky directories, and the box of an EPS file
# whose header cannot be rewritten (its cases that need root to make
# another user's files are skipped without it, 77); outputs_guarded, no
# output over the script or a file it includes, a write to a file this
# user may not write told as an error (root), and readers that are no
# writers.
if(TARGET velk7v7 AND TARGET grevo)
  foreach(outputs kept_outputs outputs_kept_whole outputs_links outputs_guarded)
    add_test(NAME script.${outputs}
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../${outputs}.sh $<TARGET_FILE:velk7v7>
              ${CMAKE_SOURCE_DIR}/lib/libs.lib $<TARGET_FILE:grevo> ${CMAKE_SOURCE_DIR}/lib/grevo
              ${CMAKE_CURRENT_LIST_DIR}/..)
    set_tests_properties(script.${outputs} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
  endforeach()
endif()

# One writer run per file: a second run that would write a file another run
# holds is refused while the first goes on (a log held by another run
# leaves the second's messages on its standard output), a killed run blocks
# nothing, one run writes its own files again, and a run ended by a signal
# names the files it finished.
if(TARGET velk7v7)
  add_test(NAME script.outputs_one_run
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../outputs_one_run.sh $<TARGET_FILE:velk7v7>
            ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_CURRENT_LIST_DIR}/..)
  set_tests_properties(script.outputs_one_run PROPERTIES TIMEOUT 300)
endif()

# Runs that share files without a conflict: a job's shell command running a
# job on the files its parent wrote or removed, one script run twice at
# once (the second keeps its log on standard output), and the run's own
# log read at the default status (its first write refused).
if(TARGET velk7v7)
  add_test(NAME script.outputs_related_runs
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../outputs_related_runs.sh $<TARGET_FILE:velk7v7>
            ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_CURRENT_LIST_DIR}/..)
  set_tests_properties(script.outputs_related_runs PROPERTIES TIMEOUT 300)
endif()
