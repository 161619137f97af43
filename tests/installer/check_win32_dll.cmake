# Builds the plug-in as a 32-bit Windows DLL with a MinGW cross-compiler and
# fails unless StrCmp is the one name in its export table.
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
# The name pointer table lists "[ordinal] name" lines after its heading.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\][^\n]*\n)*)" table "${out}")
string(REGEX MATCHALL "\\][ \t]+[^ \t\n]+" names "${CMAKE_MATCH_1}")
list(TRANSFORM names REPLACE "^\\][ \t]+" "")
if(NOT names STREQUAL "StrCmp")
  message(FATAL_ERROR "exports of ${OUT} are [${names}], expected [StrCmp]\n${out}")
endif()
message(STATUS "DLL exports: ${names}")
