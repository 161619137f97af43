# Structure-derived data checked against independent tools on whole real
# chains of Debian's structure packages: dihedral angles against gemmi,
# accessible surface against freesasa (Lee and Richards, same radii and
# probe), secondary structure against mkdssp in both directions.  A check
# whose tool or chains are not installed is skipped.
add_executable(structdata_dump ${CMAKE_CURRENT_LIST_DIR}/structdata_dump.cpp)
target_link_libraries(structdata_dump PRIVATE velkcore)
target_compile_definitions(structdata_dump PRIVATE VELK_LIB_DIR="${CMAKE_SOURCE_DIR}/lib")

if(EXISTS /usr/bin/python3)
  foreach(check dih psa ss)
    add_test(NAME cross.structdata.${check}
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/structdata_cross.py ${check}
                     $<TARGET_FILE:structdata_dump> ${CMAKE_CURRENT_BINARY_DIR}/cross_structdata_${check})
    set_tests_properties(cross.structdata.${check} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  endforeach()
endif()
