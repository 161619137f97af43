# The shipped parameter library: the row counts the program reports equal a
# count of the file's rows, with no warning; a small library read twice,
# appending, doubles every count.
if(TARGET velk7v7)
  add_test(NAME params.counts
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_param_counts.py $<TARGET_FILE:velk7v7>
            ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_SOURCE_DIR}/lib/par.lib ${CMAKE_CURRENT_LIST_DIR}/small.lib)
  set_tests_properties(params.counts PROPERTIES TIMEOUT 60)
endif()

# Every bond and angle type the shipped topology library makes (residues,
# patches, peptide and disulfide bonds) has a row in the shipped parameter
# library.
add_test(NAME params.topology_coverage
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_topology_coverage.py
          ${CMAKE_SOURCE_DIR}/lib/top.lib ${CMAKE_SOURCE_DIR}/lib/par.lib)
set_tests_properties(params.topology_coverage PROPERTIES TIMEOUT 60)
