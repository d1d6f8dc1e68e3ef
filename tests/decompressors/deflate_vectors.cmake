# Test vectors made at build time into the build folder: the Windows tests
# cannot start Python (or 7-Zip) under Wine, so both platforms read the
# same files.  add_vectors(NAME SCRIPT EXTENSION LEVEL...) runs SCRIPT for
# the levels into NAME/ (level-N.data and level-N.EXTENSION each) and gives
# the tests the folder as SFX_<DEFINE>_DIR.
function(add_vectors name define script extension)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(vectors)
  foreach(level ${ARGN})
    list(APPEND vectors ${folder}/level-${level}.data ${folder}/level-${level}.${extension})
  endforeach()
  add_custom_command(OUTPUT ${vectors}
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/${script} ${folder} ${ARGN}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${script}
    COMMENT "Test vectors of ${script}")
  add_custom_target(${name} DEPENDS ${vectors})
  add_dependencies(decompressors_tests ${name})
  target_compile_definitions(decompressors_tests PRIVATE SFX_${define}_DIR="${folder}")
endfunction()

# Deflate data made by Python's zlib, and Deflate64 data made by 7-Zip.
add_vectors(deflate_vectors DEFLATE_VECTORS make_deflate_vectors.py deflate 0 1 6 9)
add_vectors(deflate64_vectors DEFLATE64_VECTORS make_deflate64_vectors.py deflate64 1 5 9)
