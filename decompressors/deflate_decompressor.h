// DeflateDecompressor: the transform that decodes Zip method 8 data, the
// Deflate format of RFC 1951, and method 9, Deflate64.
//
// Deflate64 is Deflate with a 64 KiB window: length symbol 285 takes 16
// extra bits (lengths 3 to 65,538) instead of meaning 258, and distance
// symbols 30 and 31 take 14 extra bits (distances 32,769 to 65,536); the
// block structure and the codes are the same.
//
// It implements full stream processing only: it reads Deflate blocks until
// the block marked final has ended, writes the decoded bytes to its output
// and returns how many it wrote.  The history doubles as the output buffer:
// it holds two windows (32 KiB each, 64 KiB for Deflate64), and each is
// written out in one piece as soon as it is full, so the output receives
// window-sized writes and one final piece.  While one window fills, the
// other keeps the window before it that matches may reach; bytes past the
// output's end can then be written freely, which lets matches be copied a
// machine word at a time.  Every failure throws algorithm::Exception with
// module "algorithm".
#pragma once

#include <cstdint>
#include <memory>

#include "decompressors/huft_build.h"
#include "decompressors/inflate_table.h"
#include "streams/transform.h"

namespace algorithm::zip {

class BitReader;

class DeflateDecompressor : public stream::Transform {
public:
    enum class Variant { kDeflate, kDeflate64 };
    // The window size of RFC 1951 (the largest distance is 32768), and
    // Deflate64's (the largest distance is 65536).
    static constexpr std::uint32_t kWindowSize = 32768;
    static constexpr std::uint32_t kWindowSize64 = 65536;
    // Symbols of the literal/length and distance codes (RFC 1951 section
    // 3.2.5), and the longest code (section 3.2.7: lengths 0..15).
    static constexpr unsigned kLiteralSymbols = 288;
    static constexpr unsigned kDistanceSymbols = 32;
    static constexpr unsigned kMaxCodeLength = 15;

    // What the data is: a whole stream, or one of the independent pieces a
    // stream was written in (each starting with an empty history): a piece
    // before the last must end, at its input's very end, on an empty
    // stored block (a sync flush) and no final block; the last ends on the
    // final block.  Neither may refer to anything before its start.  A
    // piece that does not hold fails as damaged data.
    enum class Piece { whole, beforeTheLast, last };

    explicit DeflateDecompressor(Variant variant = Variant::kDeflate);
    void setPiece(Piece piece) { piece_ = piece; }
    DeflateDecompressor(const DeflateDecompressor&) = delete;
    DeflateDecompressor& operator=(const DeflateDecompressor&) = delete;

    using stream::Transform::process;
    std::uint64_t process(stream::Input& input, stream::Output& output) override;

    // A match that the fast loop decoded but left to copy: it runs past the
    // window's end (only Deflate64's long matches can).
    struct Match {
        std::uint32_t length = 0;
        std::uint32_t distance = 0;
    };

private:
    // Bytes past the history's end that a word copy may write or read.
    static constexpr std::uint32_t kCopySlack = 32;
    // The tables of the literal/length and distance codes; eleven root
    // bits hold every literal code of most blocks.
    using LiteralTable = InflateTable<11, kLiteralSymbols, kMaxCodeLength>;
    using DistanceTable = InflateTable<8, kDistanceSymbols, kMaxCodeLength>;

    // One block of each kind (RFC 1951 sections 3.2.3 to 3.2.7); final
    // tells whether BFINAL was set.
    // A stored block; true when it held no byte.
    bool storedBlock(BitReader& bits, stream::Output& output);
    void fixedBlock(BitReader& bits, stream::Output& output, bool final);
    void dynamicBlock(BitReader& bits, stream::Output& output, bool final);
    // Decodes literals and matches with the current tables until the
    // end-of-block code.
    void decodeCodes(BitReader& bits, stream::Output& output, bool final);
    // decodeCodes' loop while no window can fill and no input end can
    // occur; true when it has read the end-of-block code.
    bool fastCodes(BitReader& bits);
    // One literal/length symbol, or one distance symbol, read the careful
    // way, in the format of the tables' entries, its code taken.
    std::uint32_t literalOrLength(BitReader& bits, bool final);
    std::uint32_t distanceCode(BitReader& bits);
    // The same, within a code's length of the input's end.
    std::uint32_t symbolAtEnd(BitReader& bits, bool distance);
    // Copies a match that may fill the window, writing each window out
    // the moment it is full.
    void copyThroughWindows(BitReader& bits, stream::Output& output, std::uint32_t length, std::uint32_t distance);
    // Writes the window that has just filled; starts the history again at
    // 0 after the second.
    void flushWindow(BitReader& bits, stream::Output& output);
    // Where the window being filled ends.
    std::uint32_t windowEnd() const { return (position_ & ~(windowSize_ - 1)) + windowSize_; }
    // Two windows; the history runs round them.
    std::uint32_t historySize() const { return 2 * windowSize_; }

    // Which format the data is in, and so its window and the meaning of
    // length symbol 285 and distance symbols 30 and 31.
    Variant variant_;
    std::uint32_t windowSize_;
    // The length and distance tables of the variant (bases, extra bits).
    const std::uint16_t* lengthBase_;
    const std::uint8_t* lengthExtra_;
    const std::uint16_t* distanceBase_;
    const std::uint8_t* distanceExtra_;
    // The history, also the output buffer, and its slack; the window
    // before the first one filled is zeros at the start of each entry,
    // since distances reaching before the entry's start read zeros.
    std::unique_ptr<std::uint8_t[]> history_;
    // Next free byte in the history; kept between blocks.
    std::uint32_t position_ = 0;
    // What the data is, and whether a window has filled yet (before, a
    // match reaching past position_ reaches before the start).
    Piece piece_ = Piece::whole;
    bool windowFilled_ = false;
    // The codes of the current block.
    LiteralTable literals_;
    DistanceTable distances_;
    // A long match the fast loop left to copy, if its length is not 0.
    Match unfinished_;
    // Whether the tables hold the fixed codes (RFC 1951 section 3.2.6),
    // so that a following fixed block of the same entry keeps them.
    bool tablesFixed_ = false;
    // The code lengths of the current block: literalCount_ literal/length
    // lengths, then distanceCount_ distance lengths.
    unsigned blockLengths_[kLiteralSymbols + kDistanceSymbols];
    unsigned literalCount_ = 0;
    unsigned distanceCount_ = 0;
    // The current block's codes as huft_build's multi-level tables, with
    // their first-level sizes; made from blockLengths_ when the input's end
    // is first near (see symbolAtEnd), dropped when the next block starts.
    struct EndTables {
        HuftTables literals;
        HuftTables distances;
        int literalBits = 0;
        int distanceBits = 0;
        bool built = false;
    } endTables_;
};

}  // namespace algorithm::zip
