# Every model file the example jobs write (the examples of tests/examples and
# the modelling jobs of cross.model_job) read by gemmi and by Biopython's
# strict parser without a warning.  Skipped when either is missing.
if(EXISTS /usr/bin/python3 AND TARGET velk7v7)
  add_test(NAME cross.example_models
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/example_models_cross.py
                   ${CMAKE_CURRENT_BINARY_DIR}/example_runs/align_cytc ${CMAKE_CURRENT_BINARY_DIR}/cross_model_job
                   ${CMAKE_CURRENT_BINARY_DIR}/cross_model_job_align2d)
  set_tests_properties(cross.example_models PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
                       FIXTURES_REQUIRED example_model_files)
endif()
