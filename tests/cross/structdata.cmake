# Structure-derived data checked against independent tools on real chains:
# dihedral angles against gemmi, accessible surface against freesasa (Lee
# and Richards, same radii and probe), secondary structure against mkdssp.
# A check whose tool is not installed is skipped.
add_executable(structdata_dump ${CMAKE_CURRENT_LIST_DIR}/structdata_dump.cpp)
target_link_libraries(structdata_dump PRIVATE velkcore)
target_compile_definitions(structdata_dump PRIVATE VELK_LIB_DIR="${CMAKE_SOURCE_DIR}/lib")

if(EXISTS /usr/bin/python3)
  file(GLOB VELK_STRUCTDATA_FIXTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/data/structdata/*.pdb)
  foreach(f ${VELK_STRUCTDATA_FIXTURES})
    get_filename_component(n ${f} NAME_WE)
    foreach(check dih psa ss)
      add_test(NAME cross.structdata.${check}.${n}
               COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/structdata_cross.py ${check}
                       $<TARGET_FILE:structdata_dump> ${f} ${CMAKE_CURRENT_BINARY_DIR}/cross_structdata)
      set_tests_properties(cross.structdata.${check}.${n} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
    endforeach()
  endforeach()
endif()
