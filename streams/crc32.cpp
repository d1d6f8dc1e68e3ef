#include "streams/crc32.h"

#include "streams/processor_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SFX_CRC32_FOLDING 1
#endif

namespace algorithm {

namespace {

// The reflected register of x^exponent mod P: bit 31 stands for x^0, bit 0
// for x^31, and one multiplication by x is one shift right, with the
// polynomial added when x^31 moves up to x^32.
constexpr std::uint32_t powerOfX(unsigned exponent) {
    std::uint32_t value = 0x80000000;
    for (unsigned i = 0; i < exponent; ++i) value = (value & 1) ? (value >> 1) ^ Crc32::kPolynomial : value >> 1;
    return value;
}

}  // namespace

// Format notes: kTables[0] is the table of algorithm::Crc; table k maps
// byte i to the register change of i followed by k zero bytes, so eight
// bytes are folded in at once by one lookup in each.
Crc32::Tables::Tables() {
    Tables& tables = *this;
    for (std::uint32_t i = 0; i < 256; ++i) tables[0][i] = Crc::tableEntry(kPolynomial, i);
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            const std::uint32_t previous = tables[k - 1][i];
            tables[k][i] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
}

// Made when the program starts, not stored in it (8 KiB less in every
// self-extractor), and before every static object without a priority, so
// that none could see them empty.
const Crc32::Tables Crc32::kTables __attribute__((init_priority(101)));

namespace {

static_assert(Crc::tableEntry(Crc32::kPolynomial, 1) == 0x77073096 &&
                  Crc::tableEntry(Crc32::kPolynomial, 255) == 0x2D02EF8D,
              "standard CRC-32 table");

inline std::uint32_t load32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

#ifdef SFX_CRC32_FOLDING

// Format notes: the message is a polynomial over GF(2), its first bit the
// highest power, and the CRC is M(x) * x^32 mod P.  Loaded little-endian,
// 16 bytes are a 128-bit register in the reflected order: bit j stands for
// x^(127 - j), so the low 64 bits H are the high half of V = H x^64 + L.
// Moving V forward by S bits, V x^S = H x^(S+64) + L x^S, keeps it the
// same mod P when each half is multiplied by its power of x mod P instead.
// A carry-less product of two reflected 64-bit halves comes out shifted
// by one bit (it stands for the product times x), and a 32-bit remainder
// r shifted left by one stands for r x^31, so the constant for a half to
// move by x^n is (x^(n - 32) mod P) << 1: H takes x^(S+32), L x^(S-32).
// Folding ends with a 128-bit V equal to the data so far mod P; the CRC
// of its 16 bytes from a zero register is then the data's CRC.
constexpr std::uint64_t foldConstant(unsigned exponent) { return std::uint64_t{powerOfX(exponent)} << 1; }
// Four lanes, each moved over the other three: by 512 bits.
constexpr std::uint64_t kFold512High = foldConstant(512 + 32);
constexpr std::uint64_t kFold512Low = foldConstant(512 - 32);
// One lane moved onto the next 16 bytes: by 128 bits.
constexpr std::uint64_t kFold128High = foldConstant(128 + 32);
constexpr std::uint64_t kFold128Low = foldConstant(128 - 32);
static_assert(kFold128High == 0x1751997D0 && kFold128Low == 0x0CCAA009E, "fold constants of CRC-32");

// V moved forward by the constants' distance, plus the next 16 bytes.
__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i v, __m128i constants, __m128i next) {
    const __m128i high = _mm_clmulepi64_si128(v, constants, 0x00);
    const __m128i low = _mm_clmulepi64_si128(v, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

__attribute__((target("pclmul,sse2"))) inline __m128i load128(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("pclmul,sse2"))) std::uint32_t fold64(std::uint32_t value, const std::uint8_t* data,
                                                              std::size_t length) {
    const __m128i by512 = _mm_set_epi64x(static_cast<long long>(kFold512Low), static_cast<long long>(kFold512High));
    const __m128i by128 = _mm_set_epi64x(static_cast<long long>(kFold128Low), static_cast<long long>(kFold128High));
    // The register enters as an XOR over the first four bytes.
    __m128i lane0 = _mm_xor_si128(load128(data), _mm_cvtsi32_si128(static_cast<int>(value)));
    __m128i lane1 = load128(data + 16);
    __m128i lane2 = load128(data + 32);
    __m128i lane3 = load128(data + 48);
    data += 64;
    length -= 64;
    while (length >= 64) {
        lane0 = fold(lane0, by512, load128(data));
        lane1 = fold(lane1, by512, load128(data + 16));
        lane2 = fold(lane2, by512, load128(data + 32));
        lane3 = fold(lane3, by512, load128(data + 48));
        data += 64;
        length -= 64;
    }
    __m128i v = fold(lane0, by128, lane1);
    v = fold(v, by128, lane2);
    v = fold(v, by128, lane3);
    while (length >= 16) {
        v = fold(v, by128, load128(data));
        data += 16;
        length -= 16;
    }
    std::uint8_t folded[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), v);
    return Crc32::tableUpdate(Crc32::tableUpdate(0, folded, sizeof folded), data, length);
}

#endif

// Below this, folding's setup and last 16 bytes cost more than it saves.
constexpr std::size_t kFoldingMinimum = 64;

}  // namespace

Crc32::Crc32(std::uint32_t initial) : Crc(kPolynomial, initial, kTables[0].data()) {}

void Crc32::update(const std::uint8_t* data, std::uint32_t length) {
    value_ = update(value_, data, length);
}

bool Crc32::hasFolding() {
#ifdef SFX_CRC32_FOLDING
    return processor::hasCarrylessMultiply();
#else
    return false;
#endif
}

std::uint32_t Crc32::update(std::uint32_t value, const std::uint8_t* data, std::size_t length) {
    if (length >= kFoldingMinimum && hasFolding()) return foldingUpdate(value, data, length);
    return tableUpdate(value, data, length);
}

std::uint32_t Crc32::foldingUpdate(std::uint32_t value, const std::uint8_t* data, std::size_t length) {
#ifdef SFX_CRC32_FOLDING
    if (length >= kFoldingMinimum) return fold64(value, data, length);
#endif
    return tableUpdate(value, data, length);
}

std::uint32_t Crc32::tableUpdate(std::uint32_t value, const std::uint8_t* data, std::size_t length) {
    // The first four bytes of a round meet the register; the last four are
    // still eight to five bytes away from its end when the round is folded.
    while (length >= 8) {
        const std::uint32_t low = value ^ load32(data);
        const std::uint32_t high = load32(data + 4);
        value = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^
                kTables[5][(low >> 16) & 0xFF] ^ kTables[4][low >> 24] ^
                kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
                kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
        data += 8;
        length -= 8;
    }
    while (length-- != 0) value = (value >> 8) ^ kTables[0][(value ^ *data++) & 0xFF];
    return value;
}

}  // namespace algorithm
