# The example modelling job on a target with 106 consecutive residues
# without template: the kept model's main-chain bonds, chirality and
# contacts against gemmi.  A few seconds in the Release build; the
# sanitizer build runs it too, with a longer time limit.
if(EXISTS /usr/bin/python3 AND TARGET velk7v7)
  add_test(NAME cross.long_gap
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/long_gap_cross.py $<TARGET_FILE:velk7v7>
                   ${VELK_LIBS_FILE} ${CMAKE_SOURCE_DIR}/examples ${CMAKE_CURRENT_BINARY_DIR}/cross_long_gap)
  set_tests_properties(cross.long_gap PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
endif()
