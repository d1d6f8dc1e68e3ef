/*
 * Supplies both ends of a decoder test: bit streams built by hand, inputs and outputs that keep a
 * record, and a plain table lookup to compare against. BitWriter collects bits into bytes, and the
 * header and symbol writers build on it. Codes come from canonicalCodes, independently of the
 * tables under test. The generators depend on their seeds, so a test can repeat its data.
 */
#include "tests/decompressors/inflate_support.h"

#include <algorithm>
#include <random>
#include <stdexcept>

namespace inflate_test {

std::uint32_t FragmentInput::read(std::uint8_t* buffer, std::uint32_t length) {
    if (position_ >= bytes_.size()) ++readsAfterEnd;
    // position_ never passes the size, so the subtraction cannot wrap; at the end n is 0, which is
    // also the return value.
    std::size_t n = std::min<std::size_t>(length, bytes_.size() - position_);
    if (fragment_ != 0) n = std::min<std::size_t>(n, fragment_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), n, buffer);
    position_ += n;
    return static_cast<std::uint32_t>(n);
}

std::int32_t FragmentInput::read() {
    if (position_ >= bytes_.size()) {
        ++readsAfterEnd;
        return -1;
    }
    return bytes_[position_++];
}

void RecordingOutput::write(const std::uint8_t* data, std::uint32_t length) {
    writes.push_back(length);
    // A null block still has its length recorded but adds no bytes.
    if (data != nullptr) bytes.insert(bytes.end(), data, data + length);
}

void RecordingOutput::write(std::uint8_t byte) {
    writes.push_back(1);
    bytes.push_back(byte);
}

// pendingBits_ stays within 0..7 between calls, as a full byte is moved out at once. n must not
// exceed 32. Writing bits(1, 1) and then bits(2, 2) leaves 101 pending, which is 5.
void BitWriter::bits(std::uint32_t value, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        pending_ |= ((value >> i) & 1u) << pendingBits_;
        if (++pendingBits_ == 8) {
            bytes_.push_back(static_cast<std::uint8_t>(pending_));
            pending_ = 0;
            pendingBits_ = 0;
        }
    }
}

void BitWriter::code(std::uint32_t code, unsigned n) {
    // Sends the highest bit first through the low-first writer: 110 goes out as 1, 1, 0.
    for (unsigned i = n; i-- > 0;) bits((code >> i) & 1u, 1);
}

void BitWriter::align() {
    if (pendingBits_ != 0) bits(0, 8 - pendingBits_);
}

// Does not align first: with bits pending, the value is spread over two bytes.
void BitWriter::byte(std::uint8_t value) { bits(value, 8); }

Bytes BitWriter::finish() {
    align();
    return bytes_;
}

std::vector<std::uint32_t> canonicalCodes(const std::vector<unsigned>& lengths) {
    unsigned maxLength = 0;
    for (unsigned length : lengths) maxLength = std::max(maxLength, length);
    std::vector<std::uint32_t> count(maxLength + 2, 0), next(maxLength + 2, 0);
    for (unsigned length : lengths) {
        // Unused symbols must stay out, since count[0] feeds the first step of the loop below.
        if (length != 0) ++count[length];
    }
    std::uint32_t code = 0;
    for (unsigned length = 1; length <= maxLength; ++length) {
        // For lengths {3, 3, 3, 3, 3, 2, 4, 4} the first codes are 0 for 2 bits, (0 + 1) * 2 = 2
        // for 3 bits and (2 + 5) * 2 = 14 for 4 bits.
        code = (code + count[length - 1]) << 1;
        next[length] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size(), 0);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (lengths[i] != 0) codes[i] = next[lengths[i]]++;
    }
    return codes;
}

algorithm::zip::HuftEntry decodeSymbol(algorithm::zip::BitReader& bits, const algorithm::zip::HuftEntry* table,
                                       int lookupBits) {
    const algorithm::zip::HuftEntry* entry = &table[bits.peekBits(static_cast<unsigned>(lookupBits))];
    while (entry->e > algorithm::zip::HuftEntry::kLiteral) {
        // This check must come before the link is followed, because an invalid entry leads to no
        // table.
        if (entry->e == algorithm::zip::HuftEntry::kInvalid) throw std::runtime_error("invalid code");
        bits.dropBits(entry->b);
        // e less kLinkBase is the index width of the next table; the link's own b bits are dropped
        // first so that the peek starts behind them.
        entry = &entry->v.t[bits.peekBits(entry->e - algorithm::zip::HuftEntry::kLinkBase)];
    }
    bits.dropBits(entry->b);
    return *entry;
}

std::vector<LengthCode> plain(const std::vector<unsigned>& lengths) {
    std::vector<LengthCode> codes;
    for (unsigned length : lengths) codes.push_back({length});
    return codes;
}

std::vector<LengthCode> operator+(std::vector<LengthCode> a, const std::vector<LengthCode>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void dynamicHeader(BitWriter& w, bool final, unsigned literalCount, unsigned distanceCount,
                   const std::vector<LengthCode>& codes) {
    w.bits(final ? 1 : 0, 1);
    w.bits(2, 2);
    w.bits(literalCount - 257, 5);
    w.bits(distanceCount - 1, 5);
    w.bits(19 - 4, 4);
    // All 19 lengths are equal, so the order in which the format sends them does not matter.
    for (int i = 0; i < 19; ++i) w.bits(5, 3);
    for (const LengthCode& code : codes) {
        w.code(code.symbol, 5);
        if (code.symbol == 16) w.bits(code.extra, 2);
        if (code.symbol == 17) w.bits(code.extra, 3);
        if (code.symbol == 18) w.bits(code.extra, 7);
    }
}

void fixedSymbol(BitWriter& w, unsigned symbol) {
    // The 7-bit codes 0..23 come first, so the 8-bit ones start at 24 * 2 = 0x30; 144 codes later
    // symbol 280 gets 0xC0, and after 8 more the 9-bit codes start at 200 * 2 = 0x190.
    if (symbol < 144) w.code(0x30 + symbol, 8);
    else if (symbol < 256) w.code(0x190 + symbol - 144, 9);
    else if (symbol < 280) w.code(symbol - 256, 7);
    else w.code(0xC0 + symbol - 280, 8);
}

Bytes sampleData(std::size_t size, std::uint32_t seed) {
    static const char* const kWords[] = {"the ", "archive ", "entry ", "window ", "deflate ", "block ",
                                         "code ", "length ", "distance ", "literal ", "\n", "zip "};
    Bytes data;
    data.reserve(size);
    std::uint32_t state = seed * 2654435761u + 1;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are dropped.
        return state >> 8;
    };
    while (data.size() < size) {
        std::uint32_t pick = next() % 16;
        if (pick < 12) {
            for (const char* c = kWords[pick]; *c != 0 && data.size() < size; ++c) data.push_back(static_cast<std::uint8_t>(*c));
        } else if (pick < 14 && data.size() > 100) {
            // A repeat from far back in the data.
            std::size_t from = next() % data.size();
            std::size_t run = 3 + next() % 200;
            // Each step appends a byte, so from + i stays inside the data and a run longer than
            // its distance repeats its own output.
            for (std::size_t i = 0; i < run && data.size() < size; ++i) data.push_back(data[from + i]);
        } else {
            data.push_back(static_cast<std::uint8_t>(next()));
        }
    }
    return data;
}

std::vector<unsigned> randomCompleteLengths(unsigned n, unsigned maxLength, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<unsigned> leaves{0};
    // Splitting a leaf of depth d into two of depth d + 1 keeps the code complete. n must not
    // exceed 2 to the power maxLength, or no leaf can be split and the loop does not end.
    while (leaves.size() < n) {
        std::size_t pick = random() % leaves.size();
        if (leaves[pick] >= maxLength) continue;
        unsigned depth = ++leaves[pick];
        leaves.push_back(depth);
    }
    std::shuffle(leaves.begin(), leaves.end(), random);
    return leaves;
}

}  // namespace inflate_test
