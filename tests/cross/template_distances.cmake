# Distance restraints from one template: means and the set of restrained
# pairs against gemmi and numpy.
if(EXISTS /usr/bin/python3 AND TARGET velk7v7)
  add_test(NAME cross.template_distances
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/template_distances_cross.py $<TARGET_FILE:velk7v7>
                   ${VELK_LIBS_FILE} ${CMAKE_SOURCE_DIR}/examples ${CMAKE_CURRENT_BINARY_DIR}/cross_template_distances)
  set_tests_properties(cross.template_distances PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
