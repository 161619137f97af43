# The tools that make the data libraries, run on small fixtures.
if(EXISTS /usr/bin/python3)
  add_test(NAME tools.mdt_tables
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/mdt_tables_test.py ${CMAKE_SOURCE_DIR}/tools/make_mdt_tables.py
            ${CMAKE_SOURCE_DIR}/lib ${CMAKE_SOURCE_DIR}/tests/data/mdt ${CMAKE_CURRENT_BINARY_DIR}/tools_mdt_tables)
  set_tests_properties(tools.mdt_tables PROPERTIES TIMEOUT 120)
endif()
