# The plotting program's curve fits against SciPy's curve_fit (python3-scipy).
if(EXISTS /usr/bin/python3 AND TARGET grevo)
  add_test(NAME cross.grevo_fit
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/grevo_fit_cross.py $<TARGET_FILE:grevo>
                   ${CMAKE_SOURCE_DIR}/lib/grevo ${CMAKE_CURRENT_BINARY_DIR}/cross_grevo_fit)
  set_tests_properties(cross.grevo_fit PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
