# Deflate data made by Python's zlib at build time, into the build folder:
# the Windows tests cannot start Python under Wine, so both platforms read
# the same files, at the path SFX_DEFLATE_VECTORS_DIR.
set(script ${CMAKE_CURRENT_LIST_DIR}/make_deflate_vectors.py)
set(folder ${CMAKE_CURRENT_BINARY_DIR}/deflate_vectors)
set(levels 0 1 6 9)
set(vectors)
foreach(level ${levels})
  list(APPEND vectors ${folder}/level-${level}.data ${folder}/level-${level}.deflate)
endforeach()
add_custom_command(OUTPUT ${vectors}
  COMMAND python3 ${script} ${folder} ${levels}
  DEPENDS ${script}
  COMMENT "Deflate test vectors from Python's zlib")
add_custom_target(deflate_vectors DEPENDS ${vectors})
add_dependencies(decompressors_tests deflate_vectors)
target_compile_definitions(decompressors_tests PRIVATE SFX_DEFLATE_VECTORS_DIR="${folder}")
