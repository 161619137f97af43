# Fails unless StrCmp is the one function in the library's dynamic symbol
# table.  Run with -DNM=<nm> -DLIBRARY=<libtarnex.so>.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${err}")
endif()
# Lines are "<address> <type> <name>"; T, W and i mark functions.
string(REPLACE "\n" ";" lines "${out}")
set(functions "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ +[TWi] +(.+)$")
    list(APPEND functions "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT functions STREQUAL "StrCmp")
  message(FATAL_ERROR "exported functions of ${LIBRARY} are [${functions}], expected [StrCmp]\n${out}")
endif()
message(STATUS "exported functions: ${functions}")
