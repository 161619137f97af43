# The pick_atoms sphere search against Biopython's NeighborSearch on real
# chains (skipped when Biopython is not installed).
add_executable(sphere_count_dump ${CMAKE_CURRENT_LIST_DIR}/sphere_count_dump.cpp)
target_link_libraries(sphere_count_dump PRIVATE velkcore)
target_compile_definitions(sphere_count_dump PRIVATE VELK_LIB_DIR="${CMAKE_SOURCE_DIR}/lib")
if(EXISTS /usr/bin/python3)
  foreach(f ${CMAKE_SOURCE_DIR}/tests/data/structdata/4cup_A.pdb ${CMAKE_SOURCE_DIR}/tests/data/structdata/il2_heavy.pdb
            ${CMAKE_SOURCE_DIR}/tests/data/modelfiles/1tii_cut.pdb)
    get_filename_component(n ${f} NAME_WE)
    add_test(NAME cross.sphere_count.${n}
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/sphere_count_cross.py
                     $<TARGET_FILE:sphere_count_dump> ${f})
    set_tests_properties(cross.sphere_count.${n} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  endforeach()
endif()
