# superpose and compare on interleukin-2: a turned copy, numpy's Kabsch fit,
# compare of identical structures and a parser of the plot data tables.
if(EXISTS /usr/bin/python3 AND TARGET velk7v7)
  add_test(NAME cross.superpose_compare.il2
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/superpose_compare_cross.py $<TARGET_FILE:velk7v7>
                   ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_SOURCE_DIR}/lib
                   ${CMAKE_CURRENT_BINARY_DIR}/cross_superpose_compare
                   ${CMAKE_SOURCE_DIR}/tests/data/structdata/il2_heavy.pdb)
  set_tests_properties(cross.superpose_compare.il2 PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
