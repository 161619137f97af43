# Alignment files checked against Biopython on real files: PIR/NBRF and
# FASTA files of emboss-test and t-coffee-examples, the cytochrome
# structures of theseus-examples and their alignment.  A check whose
# package is not installed is skipped.
if(EXISTS /usr/bin/python3 AND TARGET velk7v7)
  set(VELK_ALN_CROSS ${CMAKE_CURRENT_LIST_DIR}/alignment_cross.py)
  set(VELK_CYT /usr/share/doc/theseus/examples/cytochromes)
  foreach(case "pir;prot;/usr/share/EMBOSS/test/data/prot.nbrf"
               "pir;104k;/usr/share/EMBOSS/test/data/104k.nbrf"
               "fasta;globins;/usr/share/EMBOSS/test/data/globins.fasta"
               "fasta;b11;/usr/share/doc/t-coffee/examples/b11.fa"
               "atoms;cytochromes;${VELK_CYT}"
               "clustal;cytochromes;${VELK_CYT}")
    list(GET case 0 mode)
    list(GET case 1 name)
    list(GET case 2 input)
    add_test(NAME cross.alignment.${mode}.${name}
             COMMAND /usr/bin/python3 ${VELK_ALN_CROSS} ${mode} $<TARGET_FILE:velk7v7> ${CMAKE_SOURCE_DIR}/lib/libs.lib
                     ${input} ${CMAKE_CURRENT_BINARY_DIR}/cross_alignment_${mode}_${name})
    set_tests_properties(cross.alignment.${mode}.${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  endforeach()
endif()
