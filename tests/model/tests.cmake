# Models made from real structures: read and written back, transferred from
# their own structure, and built on a template of another species.
if(TARGET velk7v7)
  add_test(NAME model.real_structures
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_models.py $<TARGET_FILE:velk7v7>
            ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests/data/structdata
            ${CMAKE_CURRENT_BINARY_DIR}/model_checks)
  set_tests_properties(model.real_structures PROPERTIES TIMEOUT 120)
endif()
