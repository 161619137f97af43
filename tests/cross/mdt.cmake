# The shipped statistical tables read by a second, independent reader in
# Python: every cell the program addresses holds the value the file gives
# that bin vector, and every value of the file is addressed once.
add_executable(mdt_dump ${CMAKE_CURRENT_LIST_DIR}/mdt_dump.cpp)
target_link_libraries(mdt_dump PRIVATE velkcore)
target_compile_definitions(mdt_dump PRIVATE VELK_LIB_DIR="${CMAKE_SOURCE_DIR}/lib")
if(EXISTS /usr/bin/python3)
  add_test(NAME cross.mdt_tables
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/mdt_cross.py $<TARGET_FILE:mdt_dump> ${CMAKE_SOURCE_DIR}/lib)
  set_tests_properties(cross.mdt_tables PROPERTIES TIMEOUT 300)
endif()
