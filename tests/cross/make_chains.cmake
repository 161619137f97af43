# Chain files written from real structures, their sequences checked against
# gemmi's (skipped when gemmi is not installed).
add_executable(make_chains_dump ${CMAKE_CURRENT_LIST_DIR}/make_chains_dump.cpp)
target_link_libraries(make_chains_dump PRIVATE velkcore)
target_compile_definitions(make_chains_dump PRIVATE VELK_LIB_DIR="${CMAKE_SOURCE_DIR}/lib")

if(EXISTS /usr/bin/python3)
  file(GLOB VELK_CHAIN_FIXTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/data/modelfiles/*.pdb
       ${CMAKE_SOURCE_DIR}/tests/data/structdata/*.pdb)
  foreach(f ${VELK_CHAIN_FIXTURES})
    get_filename_component(n ${f} NAME_WE)
    add_test(NAME cross.make_chains.${n}
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/make_chains_cross.py
                     $<TARGET_FILE:make_chains_dump> ${f} ${CMAKE_CURRENT_BINARY_DIR}/cross_make_chains)
    set_tests_properties(cross.make_chains.${n} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  endforeach()
endif()
