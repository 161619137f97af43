# Cross-checks against independent tools from Debian's packages.  Each group
# of checks is one further .cmake file in this directory.
file(GLOB VELK_CROSS_CMAKE CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cmake)
list(REMOVE_ITEM VELK_CROSS_CMAKE ${CMAKE_CURRENT_LIST_FILE})
foreach(f ${VELK_CROSS_CMAKE})
  include(${f})
endforeach()
