// DeflateDecompressor: the transform that decodes Zip method 8 data, the
// Deflate format of RFC 1951.
//
// It implements full stream processing only: it reads Deflate blocks until
// the block marked final has ended, writes the decoded bytes to its output
// and returns how many it wrote.  The 32 KiB sliding window doubles as the
// output buffer, so the output receives 32768-byte writes and one final
// piece.  Every failure throws algorithm::Exception with module "algorithm".
#pragma once

#include <cstdint>

#include "decompressors/huft_build.h"
#include "streams/transform.h"

namespace algorithm::zip {

class BitReader;

class DeflateDecompressor : public stream::Transform {
public:
    // The window size of RFC 1951 (the largest distance is 32768).
    static constexpr std::uint32_t kWindowSize = 32768;

    DeflateDecompressor() = default;
    DeflateDecompressor(const DeflateDecompressor&) = delete;
    DeflateDecompressor& operator=(const DeflateDecompressor&) = delete;

    using stream::Transform::process;
    std::uint64_t process(stream::Input& input, stream::Output& output) override;

private:
    // One block of each kind (RFC 1951 sections 3.2.3 to 3.2.7).
    void storedBlock(BitReader& bits, stream::Output& output);
    void fixedBlock(BitReader& bits, stream::Output& output);
    void dynamicBlock(BitReader& bits, stream::Output& output);
    // Decodes literals and matches until the end-of-block code.
    void decodeCodes(BitReader& bits, stream::Output& output, const HuftEntry* literals, int literalBits,
                     const HuftEntry* distances, int distanceBits);
    // decodeCodes' loop while no window flush and no input end can occur;
    // true when it has read the end-of-block code.
    bool fastCodes(BitReader& bits, const HuftEntry* literals, int literalBits, const HuftEntry* distances,
                   int distanceBits);
    // Writes the full window out and starts it again at 0.
    void flushWindow(BitReader& bits, stream::Output& output);

    // The sliding window, also the output buffer; zero-filled at the start.
    std::uint8_t window_[kWindowSize];
    // Next free byte in the window (0..32767); kept between blocks.
    std::uint32_t position_ = 0;
    // Tables of the fixed codes (RFC 1951 section 3.2.6), built on the first
    // fixed-code block and kept for the following ones of the same entry.
    HuftTables fixedLiterals_;
    HuftTables fixedDistances_;
    // First-level sizes of the fixed tables: requested before building,
    // actual after.
    int fixedLiteralBits_ = 7;
    int fixedDistanceBits_ = 5;
};

}  // namespace algorithm::zip
