# Writes a libraries file whose values name the library directory by its
# absolute path, so that setting LIBS_LIB7v7 to this file is enough to run
# velk7v7 (no VELK_LIB needed).  The statistical-table list mdt.lib holds
# library references of its own: a copy with the same absolute paths is
# written beside the libraries file and the libraries file names that copy.
#
# Input variables:
#   VELK_LIBS_SOURCE  the source library directory (holds libs.lib, mdt.lib)
#   VELK_LIBS_DIR     the absolute library directory the values must name
#   VELK_LIBS_BIN     the absolute directory of the programs
#   VELK_LIBS_OUT     the libraries file to write
#   VELK_LIBS_STAGE   optional staging prefix put before the written files
#                     (DESTDIR of an installation), never into their values
#
# Used at configure time for the build tree, and by `cmake --install` for
# the installation prefix.
foreach(v VELK_LIBS_SOURCE VELK_LIBS_DIR VELK_LIBS_BIN VELK_LIBS_OUT)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "write_libs_file.cmake: ${v} is not set")
  endif()
endforeach()

get_filename_component(_out_dir "${VELK_LIBS_OUT}" DIRECTORY)
get_filename_component(_out_name "${VELK_LIBS_OUT}" NAME_WE)
set(_mdt_out "${_out_dir}/${_out_name}.mdt.lib")

# The statistical-table list with absolute table paths.
file(READ "${VELK_LIBS_SOURCE}/mdt.lib" _mdt)
string(REPLACE "\${VELK_LIB}" "${VELK_LIBS_DIR}" _mdt "${_mdt}")
file(WRITE "${VELK_LIBS_STAGE}${_mdt_out}" "${_mdt}")

# The libraries file: every ${VELK_LIB} reference resolved, the program
# directory and the statistical-table list named by their absolute paths.
file(STRINGS "${VELK_LIBS_SOURCE}/libs.lib" _lines)
set(_text "# Written by tools/write_libs_file.cmake from ${VELK_LIBS_SOURCE}/libs.lib:\n")
string(APPEND _text "# the library directory is ${VELK_LIBS_DIR}.\n")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^#")
    # comments as they stand
  elseif(_line MATCHES "^MDT_LIB[ \t]")
    set(_line "MDT_LIB      ${_mdt_out}")
  elseif(_line MATCHES "^BIN_VELKORAN[ \t]")
    set(_line "BIN_VELKORAN ${VELK_LIBS_BIN}")
  else()
    string(REPLACE "\${VELK_LIB}" "${VELK_LIBS_DIR}" _line "${_line}")
  endif()
  string(APPEND _text "${_line}\n")
endforeach()
file(WRITE "${VELK_LIBS_STAGE}${VELK_LIBS_OUT}" "${_text}")
