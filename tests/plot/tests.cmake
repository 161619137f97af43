# Script tests of the plotting program: every tests/plot/*.top with its
# .expect file runs through grevo in its own temporary directory
# (run_grevo_test.sh), with the libraries of lib/grevo.
# A case may first make its files with velk7v7 (the "velk:" directive).
if(TARGET grevo)
  set(GREVO_VELK "")
  if(TARGET velk7v7)
    set(GREVO_VELK $<TARGET_FILE:velk7v7> ${CMAKE_SOURCE_DIR}/lib/libs.lib)
  endif()
  file(GLOB GREVO_SCRIPT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.expect)
  foreach(expect ${GREVO_SCRIPT_TESTS})
    get_filename_component(case ${expect} NAME_WE)
    add_test(NAME plot.${case}
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_grevo_test.sh $<TARGET_FILE:grevo>
              ${CMAKE_SOURCE_DIR}/lib/grevo ${CMAKE_CURRENT_LIST_DIR}/${case}.top ${expect} ${GREVO_VELK})
    set_tests_properties(plot.${case} PROPERTIES TIMEOUT 60)
  endforeach()
endif()

# Every command word of grevo runs its own front-end.
if(TARGET grevo)
  add_test(NAME plot.command_table
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../command_table.sh grevo $<TARGET_FILE:grevo>
            ${CMAKE_SOURCE_DIR}/lib/grevo ${CMAKE_SOURCE_DIR}/lib/grevo/top.ini 31 100)
  set_tests_properties(plot.command_table PROPERTIES TIMEOUT 600)
endif()

# grevo's fixed error texts, word for word, each brought by a script.
if(TARGET grevo)
  add_test(NAME plot.error_texts
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/error_texts.sh $<TARGET_FILE:grevo>
            ${CMAKE_SOURCE_DIR}/lib/grevo ${CMAKE_CURRENT_LIST_DIR}/error_texts.table)
  set_tests_properties(plot.error_texts PROPERTIES TIMEOUT 300)
endif()

# grevo's writers on a full disk report the file and keep nothing.
if(TARGET grevo)
  add_test(NAME plot.write_failures
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../write_failures.sh grevo $<TARGET_FILE:grevo>
            ${CMAKE_SOURCE_DIR}/lib/grevo ${CMAKE_CURRENT_LIST_DIR}/write_failures.table)
  set_tests_properties(plot.write_failures PROPERTIES TIMEOUT 300)
endif()
