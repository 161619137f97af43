# Spline restraints against SciPy's natural cubic spline (python3-scipy).
if(EXISTS /usr/bin/python3 AND TARGET velk7v7)
  add_test(NAME cross.spline_restraints
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/spline_cross.py $<TARGET_FILE:velk7v7>
                   ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_CURRENT_BINARY_DIR}/cross_spline)
  set_tests_properties(cross.spline_restraints PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
