// Real Deflate streams for the Inflate tests, and the text they hold.
#pragma once

#include "tests/decompressors/inflate_support.h"

namespace inflate_test {

// The 3820 bytes every vector decodes to: 80 numbered lines.
Bytes vectorText();
// One dynamic-code block (zlib level 9).
Bytes dynamicVector();
// One fixed-code block (zlib strategy Z_FIXED).
Bytes fixedVector();
// Three dynamic blocks with empty stored blocks between them (sync flushes).
Bytes multiBlockVector();

}  // namespace inflate_test
