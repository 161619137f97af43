# Table-driven script tests: each script holds a table of small scripts and
# the end each one must reach.
if(TARGET velk7v7)
  add_test(NAME script_table.loop_ends
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/loop_ends.sh $<TARGET_FILE:velk7v7> ${CMAKE_SOURCE_DIR}/lib/libs.lib)
  set_tests_properties(script_table.loop_ends PROPERTIES TIMEOUT 300)
endif()
if(TARGET velk7v7)
  add_test(NAME script_table.library_rows
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/library_rows.sh $<TARGET_FILE:velk7v7> ${CMAKE_SOURCE_DIR}/lib/libs.lib)
  set_tests_properties(script_table.library_rows PROPERTIES TIMEOUT 300)
endif()
