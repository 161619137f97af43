# build_profile's hits on a planted-family database beside psiblast's;
# skipped when ncbi-blast+ is not installed.
if(EXISTS /usr/bin/python3 AND TARGET velk7v7)
  add_test(NAME cross.build_profile_psiblast
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/build_profile_psiblast_cross.py $<TARGET_FILE:velk7v7>
                   ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_SOURCE_DIR}/tests/scripts/planted_family.fasta
                   ${CMAKE_CURRENT_BINARY_DIR}/cross_build_profile)
  set_tests_properties(cross.build_profile_psiblast PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
