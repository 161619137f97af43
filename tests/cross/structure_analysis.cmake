# Accessibility files against freesasa, principal coordinates against
# classical scaling in numpy, describe's disulfides and chain breaks against
# distances computed from the atom file, and the volume command's untouched
# coordinates; skipped when freesasa or numpy is missing.
if(EXISTS /usr/bin/python3 AND TARGET velk7v7)
  add_test(NAME cross.structure_analysis
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/structure_analysis_cross.py $<TARGET_FILE:velk7v7>
                   ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_SOURCE_DIR}/tests/data
                   ${CMAKE_CURRENT_BINARY_DIR}/cross_structure_analysis)
  set_tests_properties(cross.structure_analysis PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
