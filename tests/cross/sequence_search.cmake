# sequence_search's local scores against Biopython and ssearch36 (Debian's
# fasta3), its seeded repeat, and seqfilter's groups beside cd-hit, on real
# globins; skipped when Biopython or the sequence set is not installed.
if(EXISTS /usr/bin/python3 AND TARGET velk7v7)
  add_test(NAME cross.sequence_search
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/sequence_search_cross.py $<TARGET_FILE:velk7v7>
                   ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_CURRENT_BINARY_DIR}/cross_sequence_search)
  set_tests_properties(cross.sequence_search PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
