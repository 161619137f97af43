# The example modelling job run with the build's libraries file alone, its
# model read by gemmi and checked against the topology and parameter
# libraries (bond lengths, angles, every heavy atom placed).
if(EXISTS /usr/bin/python3 AND TARGET velk7v7)
  add_test(NAME cross.model_job
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/model_job_cross.py $<TARGET_FILE:velk7v7>
                   ${VELK_LIBS_FILE} ${CMAKE_SOURCE_DIR}/examples ${CMAKE_SOURCE_DIR}/lib
                   ${CMAKE_CURRENT_BINARY_DIR}/cross_model_job)
  set_tests_properties(cross.model_job PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
