/*
 * Checks the CRC-32 code against published values, a slow bit-by-bit reference and its own
 * variants. Test data comes from a seeded generator, so failures repeat. The parameterized tests
 * put each block method through the same checks by way of a function pointer, skipping one the
 * processor lacks. Throughout, the code under test works on the raw register, and the tests invert
 * it where they need the finished zip value.
 */
#include "streams/crc32.h"

#include <gtest/gtest.h>

#include <string>

#include "streams/crc.h"
#include "support/memory_streams.h"

namespace {

using test::Bytes;

// The inversion is done here and not by the CRC object, whose value can thus be fed further bytes.
std::uint32_t zipCrc(const Bytes& bytes) {
    algorithm::Crc32 crc(algorithm::Crc32::kZipInitial);
    crc.update(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return ~crc.value();
}

// The bit-by-bit definition, as a reference for the table-driven forms.
std::uint32_t referenceCrc(const Bytes& bytes) {
    // Starting from all ones makes leading zero bytes count: a single 0x00 gives 0xD202EF8D, where
    // a register of 0 would stay 0.
    std::uint32_t value = 0xFFFFFFFF;
    for (std::uint8_t b : bytes) {
        value ^= b;
        // Bits leave at the low end, so the polynomial is in its reflected form, and it is applied
        // only when the bit shifted out is 1.
        for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320 : value >> 1;
    }
    return ~value;
}

Bytes pseudoRandom(std::size_t n, std::uint32_t seed) {
    Bytes bytes(n);
    for (auto& b : bytes) {
        // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same bytes on every platform.
        seed = seed * 1103515245 + 12345;
        // Bits 16 to 23 are taken because the lowest bits of such a generator repeat after very
        // few steps.
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return bytes;
}

struct CrcCase {
    const char* name;
    Bytes bytes;
    std::uint32_t crc;
};

class Crc32Known : public testing::TestWithParam<CrcCase> {};

TEST_P(Crc32Known, Value) { EXPECT_EQ(zipCrc(GetParam().bytes), GetParam().crc); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Crc32Known,
    testing::Values(CrcCase{"empty", {}, 0x00000000},
                    CrcCase{"abc", test::bytesOf("abc"), 0x352441C2},
                    CrcCase{"checkString", test::bytesOf("123456789"), 0xCBF43926},
                    CrcCase{"fox", test::bytesOf("The quick brown fox jumps over the lazy dog"),
                            0x414FA339},
                    CrcCase{"oneZero", {0x00}, 0xD202EF8D}),
    [](const testing::TestParamInfo<CrcCase>& info) { return info.param.name; });

TEST(Crc32, BlockUpdateMatchesReferenceAtEveryLengthAndAlignment) {
    const Bytes data = pseudoRandom(300, 7);
    for (std::size_t start = 0; start < 9; ++start) {
        // The step grows with the length: every length up to 8 is tried, then 10, 12 and so on,
        // which keeps the slow reference affordable.
        for (std::size_t length = 0; start + length <= data.size(); length += 1 + length / 8) {
            const Bytes part(data.begin() + start, data.begin() + start + length);
            ASSERT_EQ(zipCrc(part), referenceCrc(part)) << start << "+" << length;
        }
    }
}

// Each block method on its own: the tables, which every processor has and
// which the others fall back to, and carry-less folding where the
// processor has it.
using BlockUpdate = std::uint32_t (*)(std::uint32_t, const std::uint8_t*, std::size_t);

// A block method as a plain function from register and bytes to the new register, with whether
// this processor can run it.
struct Method {
    const char* name;
    BlockUpdate update;
    bool available;
};

class Crc32Methods : public testing::TestWithParam<Method> {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so an unavailable method is never
        // called and its instructions are not executed.
        if (!GetParam().available) GTEST_SKIP() << GetParam().name << " is not available on this processor";
    }
    std::uint32_t zipCrcBy(const std::uint8_t* data, std::size_t length) const {
        // The methods take and return the raw register, so the starting value and the final
        // inversion are supplied here.
        return ~GetParam().update(0xFFFFFFFF, data, length);
    }
};

TEST_P(Crc32Methods, KnownValues) {
    const std::pair<std::string, std::uint32_t> cases[] = {
        {"", 0x00000000},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
        // 64 bytes and more: the folding rounds, and the tables' tail.
        {std::string(64, 'a'), 0x89B46555},
        {std::string(1000, 'x'), 0x3B41C9E6}};
    for (const auto& [text, crc] : cases) {
        const Bytes bytes = test::bytesOf(text);
        EXPECT_EQ(zipCrcBy(bytes.data(), bytes.size()), crc) << text.size() << " bytes";
    }
}

TEST_P(Crc32Methods, MatchReferenceAtEveryLengthAndAlignmentUpToSeveralKilobytes) {
    const Bytes data = pseudoRandom(6000, 31);
    for (std::size_t start = 0; start < 17; ++start) {
        // Every length below 300 is tried, then steps of about a sixteenth: after 300 comes 319.
        for (std::size_t length = 0; start + length <= data.size(); length += length < 300 ? 1 : 1 + length / 16) {
            const Bytes part(data.begin() + start, data.begin() + start + length);
            // The method reads in place, so 17 successive starts give it every address remainder
            // modulo 16; only the reference gets a copy.
            ASSERT_EQ(zipCrcBy(data.data() + start, length), referenceCrc(part)) << start << "+" << length;
        }
    }
}

TEST_P(Crc32Methods, RunOnFromAnyRegister) {
    const Bytes data = pseudoRandom(5000, 5);
    // Besides the usual all-ones start, other registers show that a method uses the value it is
    // given and does not assume the start of a stream.
    for (std::uint32_t initial : {0x00000000u, 0xFFFFFFFFu, 0x12345678u, 0x80000001u}) {
        const std::uint32_t expected = algorithm::Crc32::tableUpdate(initial, data.data(), data.size());
        ASSERT_EQ(GetParam().update(initial, data.data(), data.size()), expected) << initial;
        // Split anywhere, the register carries over.
        const std::uint32_t half = GetParam().update(initial, data.data(), 2049);
        // The first part's result goes in without inversion. The cut at 2049 leaves 2951 bytes, so
        // neither part is a multiple of 16 and both have a tail to finish.
        EXPECT_EQ(GetParam().update(half, data.data() + 2049, data.size() - 2049), expected) << initial;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Each, Crc32Methods,
    testing::Values(Method{"Tables", algorithm::Crc32::tableUpdate, true},
                    Method{"Folding", algorithm::Crc32::foldingUpdate, algorithm::Crc32::hasFolding()},
                    Method{"Chosen", algorithm::Crc32::update, true}),
    [](const testing::TestParamInfo<Method>& info) { return info.param.name; });

TEST(Crc32, ByteUpdatesAndSplitBlocksAgree) {
    const Bytes data = pseudoRandom(1000, 99);
    algorithm::Crc32 bytewise(algorithm::Crc32::kZipInitial);
    for (std::uint8_t b : data) bytewise.update(b);
    algorithm::Crc32 split(algorithm::Crc32::kZipInitial);
    split.update(data.data(), 3);
    split.update(data.data() + 3, 500);
    // The parts 3, 500 and 497 make up the 1000 bytes; the short first part puts the later ones at
    // odd offsets.
    split.update(data.data() + 503, 497);
    EXPECT_EQ(bytewise.value(), split.value());
    EXPECT_EQ(~split.value(), referenceCrc(data));
    // The static form also returns the raw register, hence the comparison without inversion.
    EXPECT_EQ(algorithm::Crc32::update(0xFFFFFFFF, data.data(), data.size()), split.value());
}

TEST(Crc32, ResetRestoresTheInitialValue) {
    // A start other than the usual one shows that the reset restores this object's own value and
    // not a fixed constant.
    algorithm::Crc32 crc(0x12345678);
    crc.update(std::uint8_t{'x'});
    EXPECT_NE(crc.value(), 0x12345678u);
    crc.reset();
    EXPECT_EQ(crc.value(), 0x12345678u);
}

TEST(Crc32, SharedTableIsTheOneItsBaseWouldBuild) {
    const std::uint32_t* shared = algorithm::Crc32::standardTable();
    for (std::uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(algorithm::Crc::tableEntry(0xEDB88320, i), shared[i]) << i;
    // For index 0x80 seven shifts bring the set bit to the low end and the eighth applies the
    // polynomial to an otherwise empty register, leaving the polynomial itself.
    EXPECT_EQ(shared[0x80], 0xEDB88320u);
    // From register 0 the shifted remainder adds nothing, so one step yields the bare table entry.
    EXPECT_EQ(algorithm::Crc32::step(0, 1), shared[1]);

    // A Crc of the same polynomial, with its own table, agrees byte for byte.
    algorithm::Crc built(0xEDB88320, 0xFFFFFFFF);
    algorithm::Crc32 crc(0xFFFFFFFF);
    for (std::uint32_t i = 0; i < 1000; ++i) {
        // As 37 is odd, any 256 successive values of i give every byte value once, so 1000 rounds
        // feed each of them several times.
        const std::uint8_t byte = static_cast<std::uint8_t>(i * 37 + 11);
        built.update(byte);
        crc.update(byte);
    }
    EXPECT_EQ(built.value(), crc.value());
}

TEST(Crc, OtherPolynomialUsesItsOwnTable) {
    // CRC-32C (Castagnoli), reflected 0x82F63B78: check value of "123456789".
    algorithm::Crc crc(0x82F63B78, 0xFFFFFFFF);
    const Bytes check = test::bytesOf("123456789");
    crc.update(check.data(), static_cast<std::uint32_t>(check.size()));
    // The same nine bytes give 0xCBF43926 with the zip polynomial, so an object that wrongly used
    // the shared table would fail here.
    EXPECT_EQ(~crc.value(), 0xE3069283u);
    EXPECT_EQ(crc.polynomial(), 0x82F63B78u);
}

}  // namespace
