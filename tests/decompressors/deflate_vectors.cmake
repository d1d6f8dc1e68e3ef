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

# Deflate64 data made by 7-Zip at build time, the same way, at the path
# SFX_DEFLATE64_VECTORS_DIR.
set(script64 ${CMAKE_CURRENT_LIST_DIR}/make_deflate64_vectors.py)
set(folder64 ${CMAKE_CURRENT_BINARY_DIR}/deflate64_vectors)
set(levels64 1 5 9)
set(vectors64)
foreach(level ${levels64})
  list(APPEND vectors64 ${folder64}/level-${level}.data ${folder64}/level-${level}.deflate64)
endforeach()
add_custom_command(OUTPUT ${vectors64}
  COMMAND python3 ${script64} ${folder64} ${levels64}
  DEPENDS ${script64}
  COMMENT "Deflate64 test vectors from 7-Zip")
add_custom_target(deflate64_vectors DEPENDS ${vectors64})
add_dependencies(decompressors_tests deflate64_vectors)
target_compile_definitions(decompressors_tests PRIVATE SFX_DEFLATE64_VECTORS_DIR="${folder64}")
