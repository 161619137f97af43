# The scratch root of a test run (the TMPDIR of every test):
#   cmake -DROOT=<dir> -DMODE=clear -P scratch_root.cmake   empties it before the tests;
#   cmake -DROOT=<dir> -DMODE=check -P scratch_root.cmake   fails, naming each entry,
# when anything is left in it after them (a test that passes removes what it
# wrote; a failed test may keep its directory for inspection).
if(MODE STREQUAL "clear")
  file(REMOVE_RECURSE ${ROOT})
  file(MAKE_DIRECTORY ${ROOT})
elseif(MODE STREQUAL "check")
  file(GLOB left LIST_DIRECTORIES true ${ROOT}/* ${ROOT}/.*)
  if(left)
    list(JOIN left "\n  " names)
    message(FATAL_ERROR "Left behind in the tests' temporary directory ${ROOT}:\n  ${names}")
  endif()
else()
  message(FATAL_ERROR "scratch_root.cmake: MODE must be clear or check, not '${MODE}'")
endif()
