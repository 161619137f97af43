# Generated topologies of real sequences (one and two chains): the counts
# the program reports equal a count made from the topology library itself.
if(TARGET velk7v7)
  add_test(NAME topology.counts
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/count_topology.py $<TARGET_FILE:velk7v7>
            ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_SOURCE_DIR}/lib/top.lib ${CMAKE_CURRENT_LIST_DIR}/sequences.ali
            ${CMAKE_CURRENT_BINARY_DIR}/topology_counts)
  set_tests_properties(topology.counts PROPERTIES TIMEOUT 120)
endif()

# Topologies of 200 to 2,000 residues, one and two chains, an added segment:
# the array limits follow what generation adds, so none ends with 223.
if(TARGET velk7v7)
  add_test(NAME topology.room
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/room_cases.py $<TARGET_FILE:velk7v7>
            ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_SOURCE_DIR}/lib/top.lib ${CMAKE_CURRENT_BINARY_DIR}/topology_room)
  set_tests_properties(topology.room PROPERTIES TIMEOUT 300)
endif()
