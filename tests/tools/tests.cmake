# The tools that make the data libraries, run on small fixtures.
if(EXISTS /usr/bin/python3)
  add_test(NAME tools.mdt_tables
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/mdt_tables_test.py ${CMAKE_SOURCE_DIR}/tools/make_mdt_tables.py
            ${CMAKE_SOURCE_DIR}/lib ${CMAKE_SOURCE_DIR}/tests/data/mdt ${CMAKE_CURRENT_BINARY_DIR}/tools_mdt_tables)
  set_tests_properties(tools.mdt_tables PROPERTIES TIMEOUT 120)
endif()

# The main-chain library tool on fixture chains and real chains of Debian's
# tm-align, freesasa and emboss-test packages, with a stand-in evaluation
# directory (Biopython aligns).
if(EXISTS /usr/bin/python3 AND EXISTS /usr/share/doc/tm-align/examples AND EXISTS /usr/share/freesasa
   AND EXISTS /usr/share/EMBOSS/test/data/structure)
  add_test(NAME tools.mainchain_libs
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/mainchain_libs_test.py ${CMAKE_SOURCE_DIR}/tools/make_mainchain_libs.py
            ${CMAKE_SOURCE_DIR}/tests/data ${CMAKE_CURRENT_BINARY_DIR}/tools_mainchain_libs
            /usr/share/doc/tm-align/examples /usr/share/freesasa /usr/share/EMBOSS/test/data/structure)
  set_tests_properties(tools.mainchain_libs PROPERTIES TIMEOUT 120)
endif()

# The side-chain geometry tool on fixture chains, with a stand-in evaluation
# directory (Biopython aligns).
if(EXISTS /usr/bin/python3)
  add_test(NAME tools.side_chain_geometry
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/side_chain_geometry_test.py
            ${CMAKE_SOURCE_DIR}/tools/count_side_chain_geometry.py ${CMAKE_SOURCE_DIR}/lib/top.lib
            ${CMAKE_SOURCE_DIR}/tests/data ${CMAKE_CURRENT_BINARY_DIR}/tools_side_chain_geometry)
  set_tests_properties(tools.side_chain_geometry PROPERTIES TIMEOUT 120)
endif()

# The library tools remake the shipped parameter library, atom equivalences
# and statistical tables, and their trial options change only their rows;
# needs the force field of shared/ beside the tree and Debian's ncbi-data.
if(EXISTS /usr/bin/python3 AND EXISTS ${CMAKE_SOURCE_DIR}/../shared/data/charmm22/par_all22_prot.inp
   AND EXISTS /usr/share/ncbi/data/BLOSUM62)
  add_test(NAME tools.regenerate
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/regenerate_test.py ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/lib
            ${CMAKE_SOURCE_DIR}/../shared/data/charmm22 /usr/share/ncbi/data ${CMAKE_CURRENT_BINARY_DIR}/tools_regenerate)
  set_tests_properties(tools.regenerate PROPERTIES TIMEOUT 120)
endif()
