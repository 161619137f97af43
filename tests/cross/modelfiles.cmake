# Model files read by the PDB reader and written by the mmCIF writer,
# checked against gemmi and Biopython (skipped when neither is installed).
add_executable(model_files_dump ${CMAKE_CURRENT_LIST_DIR}/model_files_dump.cpp)
target_link_libraries(model_files_dump PRIVATE velkcore)
target_compile_definitions(model_files_dump PRIVATE VELK_LIB_DIR="${CMAKE_SOURCE_DIR}/lib")

if(EXISTS /usr/bin/python3)
  file(GLOB VELK_MODEL_FIXTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/data/modelfiles/*.pdb)
  foreach(f ${VELK_MODEL_FIXTURES})
    get_filename_component(n ${f} NAME_WE)
    add_test(NAME cross.model_files.${n}
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/model_files_cross.py
                     $<TARGET_FILE:model_files_dump> ${f} ${CMAKE_CURRENT_BINARY_DIR}/cross_model_files)
    set_tests_properties(cross.model_files.${n} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  endforeach()
endif()
