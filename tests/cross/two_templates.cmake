# The two-template example job against the same job on each template alone
# (TM-score and C-alpha lDDT against the target's real structure).
if(EXISTS /usr/bin/python3 AND TARGET velk7v7)
  add_test(NAME cross.two_templates
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/two_templates_cross.py $<TARGET_FILE:velk7v7>
                   ${VELK_LIBS_FILE} ${CMAKE_SOURCE_DIR}/examples ${CMAKE_CURRENT_BINARY_DIR}/cross_two_templates)
  set_tests_properties(cross.two_templates PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
