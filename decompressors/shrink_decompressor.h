// ShrinkDecompressor: expands Zip method 1 ("shrunk"), a dynamic LZW code.
//
// Codes start 9 bits wide and grow to 13 bits on request.  Code 256 is a
// control code: followed by 1 it widens the codes by a bit, followed by 2
// it frees every dictionary entry that no other entry extends (a partial
// clear), so that the dictionary adapts to the data.  There is no end
// marker: decoding ends when fewer bits remain than one code needs.
//
// Partial processing only: count is the number of compressed bytes to
// consume (the entry's compressed size); nothing beyond them is read.
#pragma once

#include <cstdint>
#include <memory>

#include "streams/transform.h"

namespace algorithm::zip {

class BitReader;

class ShrinkDecompressor : public stream::Transform {
public:
    ShrinkDecompressor();
    ~ShrinkDecompressor() override;

    using stream::Transform::process;
    std::uint64_t process(stream::Input& input, stream::Output& output,
                          std::uint64_t count) override;

    static constexpr std::uint32_t kTableSize = 8192;  // codes 0..8191: at most 13 bits
    static constexpr std::uint32_t kInitialCodeSize = 9;
    static constexpr std::uint32_t kMaxCodeSize = 13;
    static constexpr std::uint32_t kControlCode = 256;
    static constexpr std::uint32_t kFirstFreeCode = 257;
    // Sub-codes after the control code.
    static constexpr std::uint32_t kWiden = 1;
    static constexpr std::uint32_t kPartialClear = 2;

private:
    void resetTables();
    std::int32_t nextCode(BitReader& bits);
    std::uint32_t assemble(std::uint32_t code);
    void addEntry();
    void partialClear();
    std::uint32_t nextFreeFrom(std::uint32_t code) const;

    // Per code: the code whose string this one extends, or kFree when the
    // code is not in use; 0 for the single bytes.  Bit 15 marks a code
    // during a partial clear.
    std::unique_ptr<std::int16_t[]> prefix_;
    // Per code: the last byte of its string; the single bytes hold themselves.
    std::unique_ptr<std::uint8_t[]> suffix_;
    // A string is assembled here from its last byte backwards.
    std::unique_ptr<std::uint8_t[]> stack_;
    std::uint32_t codeSize_ = kInitialCodeSize;   // width of the next code, 9..13
    std::uint32_t freeCode_ = kFirstFreeCode;     // lowest unused code; kTableSize when full
    std::uint32_t previousCode_ = 0;              // the code decoded last
    std::uint8_t finalByte_ = 0;                  // first byte of the string decoded last
};

}  // namespace algorithm::zip
