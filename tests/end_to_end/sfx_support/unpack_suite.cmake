# add_unpack_suite(SUITE SCRIPT CLASS [ARGUMENT...]): the ctest tests of a
# suite that drives sfx-unpack (see unpack_support.py), one a case that
# SCRIPT --list names, called SUITE.<case>.  Each runs the test method
# CLASS.test_<case> with the program, the launcher of a cross build, the
# shared corpus and the further arguments given.
function(add_unpack_suite suite script test_class)
  execute_process(COMMAND python3 ${script} --list OUTPUT_VARIABLE cases
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  string(REPLACE "\n" ";" cases "${cases}")
  set(runner)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(runner --emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  foreach(case ${cases})
    add_test(NAME ${suite}.${case}
             COMMAND python3 ${script} --program $<TARGET_FILE:sfx-unpack> ${runner} ${ARGN}
                     --corpus ${CMAKE_SOURCE_DIR}/../shared/corpus ${test_class}.test_${case})
    set_tests_properties(${suite}.${case} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
  endforeach()
endfunction()
