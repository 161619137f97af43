# The affine-gap dynamic-programming core against EMBOSS needle (global) and
# water (local) on random related protein pairs under BLOSUM62; skipped when
# EMBOSS or Biopython (for the published matrix) is not installed.
add_executable(align_core_dump ${CMAKE_CURRENT_LIST_DIR}/align_core_dump.cpp)
target_link_libraries(align_core_dump PRIVATE velkcore)

if(EXISTS /usr/bin/python3)
  foreach(mode global local)
    add_test(NAME cross.align_core.${mode}
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/align_core_cross.py ${mode}
                     $<TARGET_FILE:align_core_dump> ${CMAKE_CURRENT_BINARY_DIR}/cross_align_core_${mode})
    set_tests_properties(cross.align_core.${mode} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  endforeach()
endif()
