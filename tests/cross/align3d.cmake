# align3d on real pairs: its reported RMS against an independent fit, a
# turned copy, and its equivalences beside TM-align's (when installed).
if(EXISTS /usr/bin/python3 AND TARGET velk7v7)
  add_test(NAME cross.align3d.zinc_fingers
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/align3d_cross.py $<TARGET_FILE:velk7v7>
                   ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_SOURCE_DIR}/lib ${CMAKE_CURRENT_BINARY_DIR}/cross_align3d
                   /usr/share/doc/mustang/examples/1sp1.pdb /usr/share/doc/mustang/examples/1sp2.pdb
                   /usr/share/doc/mustang/examples/3znf.pdb)
  set_tests_properties(cross.align3d.zinc_fingers PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()

# malign3d's fitted files of three different cytochromes c superpose over the
# framework when gemmi measures them.
if(EXISTS /usr/bin/python3 AND TARGET velk7v7)
  add_test(NAME cross.malign3d.fitted_files
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/malign3d_cross.py $<TARGET_FILE:velk7v7>
                   ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_SOURCE_DIR}/lib ${CMAKE_CURRENT_BINARY_DIR}/cross_malign3d
                   /usr/share/doc/theseus/examples/cytochromes)
  set_tests_properties(cross.malign3d.fitted_files PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()

# zalign on three different cytochromes c with each feature alone and in
# combination; its quality score against gemmi's count of equivalent pairs.
if(EXISTS /usr/bin/python3 AND TARGET velk7v7)
  add_test(NAME cross.zalign.features
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/zalign_cross.py $<TARGET_FILE:velk7v7>
                   ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_SOURCE_DIR}/lib ${CMAKE_CURRENT_BINARY_DIR}/cross_zalign
                   /usr/share/doc/theseus/examples/cytochromes)
  set_tests_properties(cross.zalign.features PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()

# zalign at its defaults against each feature alone, by sum-of-pairs score
# against TM-align's equivalences on aspartic proteases and zinc fingers.
if(EXISTS /usr/bin/python3 AND TARGET velk7v7)
  add_test(NAME cross.zalign.defaults
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/zalign_defaults_cross.py $<TARGET_FILE:velk7v7>
                   ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_SOURCE_DIR}/lib
                   ${CMAKE_CURRENT_BINARY_DIR}/cross_zalign_defaults)
  set_tests_properties(cross.zalign.defaults PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()

# align3d with its further starts on small divergent cysteine-rich domains:
# the final run starts from the first run with the most aligned residues;
# the TM-score of its alignments beside TM-align's own (when installed).
if(EXISTS /usr/bin/python3 AND TARGET velk7v7)
  file(GLOB VELK_CRD_DOMAINS ${CMAKE_SOURCE_DIR}/tests/data/crd/*.pdb)
  add_test(NAME cross.align3d.crd_runs
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/align3d_runs.py $<TARGET_FILE:velk7v7>
                   ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_SOURCE_DIR}/lib ${CMAKE_CURRENT_BINARY_DIR}/cross_align3d_crd
                   ${VELK_CRD_DOMAINS})
  set_tests_properties(cross.align3d.crd_runs PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
