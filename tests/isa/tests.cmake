# The modelling example run on each instruction set of the numerical
# kernels this processor has (VELK_ISA), and, in a build for any x86-64
# processor that is not instrumented by the sanitizers, under user-mode
# emulation of a baseline x86-64 and of a Haswell: the same model, atom for
# atom, every time.  In that build the programs' code outside the
# dispatched kernels must hold no AVX instruction.  (The sanitizers'
# run-time does not run under the emulator, and a VELK_NATIVE program is
# not meant to run elsewhere.)
if(TARGET velk7v7)
  set(VELK_SAME_MODEL ${CMAKE_CURRENT_LIST_DIR}/same_model.sh)
  set(VELK_SAME_MODEL_ARGS $<TARGET_FILE:velk7v7> ${VELK_LIBS_FILE} ${CMAKE_SOURCE_DIR}/examples)
  add_test(NAME isa.paths_same_model
           COMMAND ${VELK_SAME_MODEL} paths ${VELK_SAME_MODEL_ARGS} ${CMAKE_CURRENT_BINARY_DIR}/isa_paths)
  set_tests_properties(isa.paths_same_model PROPERTIES TIMEOUT 600 COST 900)
  if(NOT VELK_SANITIZE AND NOT VELK_NATIVE AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    foreach(prog velk7v7 grevo)
      add_test(NAME isa.baseline_code_${prog} COMMAND ${CMAKE_CURRENT_LIST_DIR}/baseline_code.sh $<TARGET_FILE:${prog}>)
      set_tests_properties(isa.baseline_code_${prog} PROPERTIES SKIP_RETURN_CODE 77)
    endforeach()
    add_test(NAME isa.emulated_same_model
             COMMAND ${VELK_SAME_MODEL} emulated ${VELK_SAME_MODEL_ARGS} ${CMAKE_CURRENT_BINARY_DIR}/isa_emulated)
    set_tests_properties(isa.emulated_same_model PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 COST 1100)
  endif()
endif()
