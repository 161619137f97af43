# The align2d example job adapted by its codes to one template and to two:
# its alignment stage against align2d on one template and against the
# templates' structure-based pairs, and the two-template model against the
# two-template example's (TM-score and GDT-HA against the target's real
# structure).
if(EXISTS /usr/bin/python3 AND TARGET velk7v7)
  add_test(NAME cross.align2d_templates
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/align2d_templates_cross.py $<TARGET_FILE:velk7v7>
                   ${VELK_LIBS_FILE} ${CMAKE_SOURCE_DIR}/examples ${CMAKE_CURRENT_BINARY_DIR}/cross_align2d_templates)
  set_tests_properties(cross.align2d_templates PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
