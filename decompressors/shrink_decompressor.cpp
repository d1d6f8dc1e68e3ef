#include "decompressors/shrink_decompressor.h"

#include "decompressors/bit_reader.h"
#include "engine/exceptions.h"
#include "streams/limited_input.h"
#include "streams/output.h"

namespace algorithm::zip {

namespace {

constexpr const char* kModule = "ShrinkDecompressor";

// The prefix of a code that is not in use.
constexpr std::int16_t kFree = -1;
// Marks a code during a partial clear.
constexpr std::uint16_t kMark = 0x8000;

}  // namespace

ShrinkDecompressor::ShrinkDecompressor()
    : prefix_(new std::int16_t[kTableSize]),
      suffix_(new std::uint8_t[kTableSize]()),
      stack_(new std::uint8_t[kTableSize]) {}

ShrinkDecompressor::~ShrinkDecompressor() = default;

void ShrinkDecompressor::resetTables() {
    for (std::uint32_t code = 0; code < kTableSize; ++code) prefix_[code] = kFree;
    for (std::uint32_t code = 0; code < 256; ++code) {
        prefix_[code] = 0;
        suffix_[code] = static_cast<std::uint8_t>(code);
    }
    codeSize_ = kInitialCodeSize;
    freeCode_ = kFirstFreeCode;
}

std::uint32_t ShrinkDecompressor::nextFreeFrom(std::uint32_t code) const {
    while (code < kTableSize && prefix_[code] != kFree) ++code;
    return code;
}

// Format notes: a code that is not in use yet can only be the one the
// encoder is defining at this very step (the previous string plus its own
// first byte), so it decodes as the previous string followed by that
// string's first byte; the same holds for a chain that meets a free code.
// Corrupt data can make such chains long or circular; the stack bounds
// them, since every step pushes a byte.  Returns the index in the stack of
// the string's first byte; the string runs to the top of the stack.
std::uint32_t ShrinkDecompressor::assemble(std::uint32_t code) {
    std::uint32_t top = kTableSize;
    auto push = [&](std::uint8_t byte) {
        if (top == 0) throw algorithm::Exception("string longer than the dictionary", kModule);
        stack_[--top] = byte;
    };
    if (prefix_[code] == kFree) {
        push(finalByte_);
        code = previousCode_;
    }
    while (code > kControlCode) {
        if (prefix_[code] == kFree) {
            push(finalByte_);
            code = previousCode_;
        } else {
            push(suffix_[code]);
            code = static_cast<std::uint32_t>(prefix_[code]);
        }
    }
    finalByte_ = suffix_[code];
    push(finalByte_);
    return top;
}

// Format notes: a partial clear frees the codes that no other code extends
// (the leaves of the dictionary's tree), among the codes from 257 up to
// the lowest free one.  The codes that are extended are marked first (bit
// 15 of their prefix), then the unmarked ones are freed and the marks
// removed.  Codes not in use are neither marked nor freed: a mark on them
// would give them a bogus prefix.
void ShrinkDecompressor::partialClear() {
    for (std::uint32_t code = kFirstFreeCode; code < freeCode_; ++code) {
        std::uint16_t value = static_cast<std::uint16_t>(prefix_[code]);
        if (value == static_cast<std::uint16_t>(kFree)) continue;
        std::uint32_t parent = value & ~std::uint32_t{kMark};
        if (parent > kControlCode && parent < freeCode_ && prefix_[parent] != kFree) {
            prefix_[parent] = static_cast<std::int16_t>(prefix_[parent] | kMark);
        }
    }
    for (std::uint32_t code = kFirstFreeCode; code < freeCode_; ++code) {
        std::int16_t& entry = prefix_[code];
        if (entry == kFree) continue;
        entry = (entry & kMark) != 0 ? static_cast<std::int16_t>(entry & ~kMark) : kFree;
    }
    freeCode_ = nextFreeFrom(kFirstFreeCode);
}

// Format notes (APPNOTE, "Shrinking"): the control code 256 is followed by
// a sub-code of the same width; 1 widens the codes from the very next one
// on, 2 performs a partial clear, others are ignored.  Codes never exceed
// 13 bits, so a request for a fourteenth bit is corrupt data.  Returns the
// next code that stands for a string, or -1 at the end of the bits.
std::int32_t ShrinkDecompressor::nextCode(BitReader& bits) {
    std::int32_t code = bits.getBits(codeSize_);
    while (code == static_cast<std::int32_t>(kControlCode)) {
        std::int32_t subCode = bits.getBits(codeSize_);
        if (subCode < 0) return subCode;
        if (subCode == static_cast<std::int32_t>(kWiden)) {
            if (codeSize_ == kMaxCodeSize) {
                throw algorithm::Exception("code size beyond 13 bits", kModule);
            }
            ++codeSize_;
        } else if (subCode == static_cast<std::int32_t>(kPartialClear)) {
            partialClear();
        }
        code = bits.getBits(codeSize_);
    }
    return code;
}

// Format notes: once a string is known, the previous string plus the first
// byte of this one becomes a dictionary entry, at the lowest free code;
// with every code in use, no entry is made until a partial clear.
void ShrinkDecompressor::addEntry() {
    if (freeCode_ >= kTableSize) return;
    prefix_[freeCode_] = static_cast<std::int16_t>(previousCode_);
    suffix_[freeCode_] = finalByte_;
    freeCode_ = nextFreeFrom(freeCode_ + 1);
}

// Format notes: shrunk data has no end marker; it ends where fewer bits
// remain than a code needs, padding included.  The first code is a single
// byte and is written alone.
std::uint64_t ShrinkDecompressor::process(stream::Input& input, stream::Output& output,
                                          std::uint64_t count) {
    std::uint64_t start = output.tell();
    stream::LimitedInput limited(&input, count);
    BitReader bits(&limited, BitReader::EndPolicy::kStop);
    resetTables();

    std::int32_t first = bits.getBits(codeSize_);
    if (first < 0) throw algorithm::Exception("end of stream reading the first code", kModule);
    previousCode_ = static_cast<std::uint32_t>(first);
    finalByte_ = static_cast<std::uint8_t>(first);
    output.write(finalByte_);

    for (std::int32_t code = nextCode(bits); code >= 0; code = nextCode(bits)) {
        std::uint32_t begin = assemble(static_cast<std::uint32_t>(code));
        output.write(stack_.get() + begin, kTableSize - begin);
        addEntry();
        previousCode_ = static_cast<std::uint32_t>(code);
    }
    output.flush();
    return output.tell() - start;
}

}  // namespace algorithm::zip
