// Test helpers for the bit reader, the table builder and Inflate: inputs
// that hand out their bytes in fragments, an output that records its
// writes, and a writer of hand-made bit streams (low bit first).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decompressors/bit_reader.h"
#include "decompressors/huft_build.h"
#include "streams/input.h"
#include "streams/output.h"

namespace inflate_test {

using Bytes = std::vector<std::uint8_t>;

// An input over a byte string whose block read hands out at most
// `fragment` bytes per call (0: all that is asked for).
class FragmentInput : public stream::Input {
public:
    explicit FragmentInput(Bytes bytes, std::uint32_t fragment = 0)
        : bytes_(std::move(bytes)), fragment_(fragment) {}

    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override;
    std::int32_t read() override;
    std::uint64_t tell() override { return position_; }

    // How many calls reached this input after its end.
    unsigned readsAfterEnd = 0;

private:
    Bytes bytes_;
    std::uint32_t fragment_;
    std::size_t position_ = 0;
};

// An output that keeps every byte and the length of every block write.
class RecordingOutput : public stream::Output {
public:
    void write(const std::uint8_t* data, std::uint32_t length) override;
    void write(std::uint8_t byte) override;
    std::uint64_t tell() override { return bytes.size(); }
    void flush() override { ++flushes; }

    Bytes bytes;
    std::vector<std::uint32_t> writes;
    unsigned flushes = 0;
};

// Builds a bit stream low bit first, as Deflate packs its fields.
class BitWriter {
public:
    // The low n bits of value, lowest first (header fields, extra bits).
    void bits(std::uint32_t value, unsigned n);
    // A prefix code of n bits, most significant bit first (RFC 1951 3.1.1).
    void code(std::uint32_t code, unsigned n);
    // Pads to a byte boundary with zero bits.
    void align();
    void byte(std::uint8_t value);
    Bytes finish();

private:
    Bytes bytes_;
    std::uint32_t pending_ = 0;
    unsigned pendingBits_ = 0;
};

// A symbol of the fixed literal/length code of RFC 1951 section 3.2.6.
void fixedSymbol(BitWriter& w, unsigned symbol);

// One code-length instruction of a dynamic header: a symbol 0..18 and, for
// 16, 17 and 18, its extra value.
struct LengthCode {
    unsigned symbol;
    unsigned extra = 0;
};

// Each length as its own instruction.
std::vector<LengthCode> plain(const std::vector<unsigned>& lengths);
std::vector<LengthCode> operator+(std::vector<LengthCode> a, const std::vector<LengthCode>& b);

// A dynamic block header whose code length code gives all 19 symbols 5
// bits, so code-length symbol k is written as the 5-bit code k.
void dynamicHeader(BitWriter& w, bool final, unsigned literalCount, unsigned distanceCount,
                   const std::vector<LengthCode>& codes);

// The canonical codes of RFC 1951 section 3.2.2 for the given lengths.
std::vector<std::uint32_t> canonicalCodes(const std::vector<unsigned>& lengths);

// Reads one symbol with a table, as the decoders do; returns the leaf.
algorithm::zip::HuftEntry decodeSymbol(algorithm::zip::BitReader& bits, const algorithm::zip::HuftEntry* table,
                                       int lookupBits);

// A complete prefix code of n symbols no longer than maxLength, made by
// splitting random leaves of a code tree.
std::vector<unsigned> randomCompleteLengths(unsigned n, unsigned maxLength, std::uint32_t seed);

// Deterministic sample data: text-like, with repeats near and far.
Bytes sampleData(std::size_t size, std::uint32_t seed);

}  // namespace inflate_test
