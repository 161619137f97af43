# The example jobs of examples/ run as a user runs them, through
# tools/run-example.sh, each checked for a normal end and the files it
# writes.  The plot of the analysis job reads that job's accessibility file.
# (The modelling job itself is run and checked by cross.model_job.)
if(TARGET velk7v7 AND TARGET grevo)
  set(VELK_EXAMPLE_RUNS ${CMAKE_CURRENT_BINARY_DIR}/example_runs)
  file(MAKE_DIRECTORY ${VELK_EXAMPLE_RUNS} ${VELK_EXAMPLE_RUNS}/model_cytc)
  set(VELK_EXAMPLE_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_example.sh ${CMAKE_BINARY_DIR} ${VELK_EXAMPLE_RUNS})
  add_test(NAME example.first_job COMMAND ${VELK_EXAMPLE_CHECK} first_job squares.txt report.txt)
  add_test(NAME example.align_cytc COMMAND ${VELK_EXAMPLE_CHECK} align_cytc
           "cytc3.ali:^>P1;d1lfma" d1crj.fit d2pcbb.fit d1lfma.fit "cytc3_rms.mat:^ +3$"
           cytc3_seq.mat cytc3.var "align_cytc.log:Weighted pair-group average clustering")
  add_test(NAME example.search_cytc COMMAND ${VELK_EXAMPLE_CHECK} search_cytc
           "seqsearch.dat:^ +[1-4] cytc_targe d2pcbb" "seqdb.grp:^d1cih : d1cih d1crj"
           "search_hits.ali:^>P1;d1crj")
  add_test(NAME example.analyse_cytc COMMAND ${VELK_EXAMPLE_CHECK} analyse_cytc
           "d1crj.psa:^ACCESS" d1crj.sol d1crj.ngh d1crj.dih d1crj.ssm
           "analyse_cytc.log:Protein volume")
  add_test(NAME example.plot_accessibility COMMAND ${VELK_EXAMPLE_CHECK} plot_accessibility
           "plot_accessibility.eps:^%%BoundingBox: +[0-9]")
  add_test(NAME example.molecule_cytc COMMAND ${VELK_EXAMPLE_CHECK} molecule_cytc
           "molecule_cytc.eps:^%%BoundingBox: +[0-9]")
  # The profile plot reads the modelling job's profile; the test gives it
  # the profile of tests/plot instead of running the long modelling job.
  add_test(NAME example.profile_input COMMAND ${CMAKE_COMMAND} -E copy
           ${CMAKE_SOURCE_DIR}/tests/plot/cytc_target.profile ${VELK_EXAMPLE_RUNS}/model_cytc/cytc_target.profile)
  add_test(NAME example.plot_profile COMMAND ${VELK_EXAMPLE_CHECK} plot_profile
           "plot_profile.eps:^%%BoundingBox: +[0-9]")
  set_tests_properties(example.profile_input PROPERTIES FIXTURES_SETUP example_profile)
  set_tests_properties(example.plot_profile PROPERTIES FIXTURES_REQUIRED example_profile)
  set_tests_properties(example.analyse_cytc PROPERTIES FIXTURES_SETUP example_analysis)
  set_tests_properties(example.plot_accessibility PROPERTIES FIXTURES_REQUIRED example_analysis)
  set_tests_properties(example.first_job example.align_cytc example.search_cytc example.analyse_cytc
                       example.plot_accessibility example.molecule_cytc example.plot_profile PROPERTIES TIMEOUT 600)
endif()

# The modelling example copied alone with its data to a folder of its own
# and adapted by its names only, as a user starts a job.
if(TARGET velk7v7)
  add_test(NAME example.copied_job
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/copied_job.sh $<TARGET_FILE:velk7v7> ${VELK_LIBS_FILE}
                   ${CMAKE_SOURCE_DIR}/examples ${CMAKE_CURRENT_BINARY_DIR}/copied_job)
  set_tests_properties(example.copied_job PROPERTIES TIMEOUT 600)
  # The protocol included by jobs of a user's own: an output directory,
  # two targets in one job, a job killed while it works, ordinary names
  # of the job's own and a name with a leading blank.
  add_test(NAME example.protocol_as_library
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/protocol_as_library.sh $<TARGET_FILE:velk7v7> ${VELK_LIBS_FILE}
                   ${CMAKE_SOURCE_DIR}/examples ${CMAKE_CURRENT_BINARY_DIR}/protocol_as_library)
  set_tests_properties(example.protocol_as_library PROPERTIES TIMEOUT 900)
  # Calls of the protocol among other commands of a job, each case against
  # the plain jobs of its targets (made once, by protocol_calls.refs): a
  # loop over three targets, a call after a failed one, the schedule's
  # scale set before a call, the job's keywords, parameters, schedule and
  # ALIGN2D after a call, and the align2d example under an output
  # directory beside a stale alignment.
  set(VELK_PROTOCOL_CALLS bash ${CMAKE_CURRENT_LIST_DIR}/protocol_calls.sh $<TARGET_FILE:velk7v7> ${VELK_LIBS_FILE}
      ${CMAKE_SOURCE_DIR}/examples ${CMAKE_CURRENT_BINARY_DIR}/protocol_calls)
  foreach(case refs loop error scale state align2d)
    add_test(NAME example.protocol_calls.${case} COMMAND ${VELK_PROTOCOL_CALLS} ${case})
    set_tests_properties(example.protocol_calls.${case} PROPERTIES TIMEOUT 900)
    if(NOT case STREQUAL "refs" AND NOT case STREQUAL "align2d")
      set_tests_properties(example.protocol_calls.${case} PROPERTIES FIXTURES_REQUIRED protocol_refs)
    endif()
  endforeach()
  set_tests_properties(example.protocol_calls.refs PROPERTIES FIXTURES_SETUP protocol_refs)
endif()

# Every routine an example calls is defined in it (a missing one stops the
# job only when its call is reached).
file(GLOB VELK_EXAMPLE_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.top)
add_test(NAME example.routines_defined
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/routines_defined.sh ${VELK_EXAMPLE_SCRIPTS})

# The many-targets example run by Snakemake in a copy laid out as a clone
# (skipped when snakemake is not installed).
if(TARGET velk7v7)
  add_test(NAME example.many_targets
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/many_targets.sh $<TARGET_FILE_DIR:velk7v7>
                   ${CMAKE_SOURCE_DIR}/examples ${CMAKE_CURRENT_BINARY_DIR}/many_targets)
  set_tests_properties(example.many_targets PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 PROCESSORS 2)
endif()

# Two runs of the modelling example at once in one folder: the second ones
# refused, the first run's model the lone run's, and a killed run blocking
# nothing.
if(TARGET velk7v7)
  add_test(NAME example.one_model_one_run
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/one_model_one_run.sh $<TARGET_FILE:velk7v7> ${VELK_LIBS_FILE}
                   ${CMAKE_SOURCE_DIR}/examples ${CMAKE_CURRENT_BINARY_DIR}/one_model_one_run)
  set_tests_properties(example.one_model_one_run PROPERTIES TIMEOUT 900)
endif()

# A finished target run again and stopped while it writes its final files
# (SIGTERM; a full disk at the restraints file, root only; a final file
# refused): the four files one run's, or no .pdb.
if(TARGET velk7v7)
  foreach(case ref stopped disk_full refused)
    add_test(NAME example.final_files.${case}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/final_files.sh $<TARGET_FILE:velk7v7> ${VELK_LIBS_FILE}
                     ${CMAKE_SOURCE_DIR}/examples ${CMAKE_CURRENT_BINARY_DIR}/final_files ${case})
    set_tests_properties(example.final_files.${case} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
    if(NOT case STREQUAL "ref")
      set_tests_properties(example.final_files.${case} PROPERTIES FIXTURES_REQUIRED final_files_ref)
    endif()
  endforeach()
  set_tests_properties(example.final_files.ref PROPERTIES FIXTURES_SETUP final_files_ref)
endif()

# The Slurm job script of README.md's many-targets section, taken from the
# README and run by bash as array tasks: a task's model, and a task id past
# targets.txt, none, or a line without its job each stopped with a message.
if(TARGET velk7v7)
  add_test(NAME example.slurm_script
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/slurm_script.sh $<TARGET_FILE_DIR:velk7v7> ${CMAKE_SOURCE_DIR}/README.md
                   ${CMAKE_SOURCE_DIR}/examples ${CMAKE_CURRENT_BINARY_DIR}/slurm_script)
  set_tests_properties(example.slurm_script PROPERTIES TIMEOUT 300)
endif()
