# align2d against TM-align's structural alignment of the natives, and gaps
# inside the template's helices and strands (mkdssp) against align; skipped
# when TMalign, mkdssp or the structures are not installed.
if(EXISTS /usr/bin/python3 AND TARGET velk7v7)
  add_test(NAME cross.align2d
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/align2d_cross.py $<TARGET_FILE:velk7v7>
                   ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_CURRENT_BINARY_DIR}/cross_align2d)
  set_tests_properties(cross.align2d PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
