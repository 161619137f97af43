# Builds the plug-in as a 32-bit Windows DLL with a MinGW cross-compiler and
# fails unless StrCmp is the one name in its export table.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${CXX} -std=c++20 -O2 -shared -static-libgcc -static-libstdc++
    -I${INCLUDE} ${SOURCE} -o ${OUT}
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cross-compiling ${SOURCE} failed: ${err}")
endif()
execute_process(COMMAND ${OBJDUMP} -p ${OUT} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${OUT} failed")
endif()
# The name pointer table follows its heading, one "[ordinal] ... name" line
# per export; the name is the last word of the line.
string(FIND "${out}" "[Ordinal/Name Pointer] Table" at)
if(at LESS 0)
  message(FATAL_ERROR "${OUT} has no export table\n${out}")
endif()
string(SUBSTRING "${out}" ${at} -1 table)
string(REPLACE "\n" ";" lines "${table}")
list(REMOVE_AT lines 0)
set(names "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[ \t]+\\[")
    break()
  endif()
  string(REGEX MATCH "[^ \t]+$" name "${line}")
  list(APPEND names "${name}")
endforeach()
if(NOT names STREQUAL "StrCmp")
  message(FATAL_ERROR "exports of ${OUT} are [${names}], expected [StrCmp]\n${out}")
endif()
message(STATUS "DLL exports: ${names}")
