// Hostile input: named mutations of good Deflate streams must end with an
// exception of the family or normally, after a bounded amount of output,
// and never crash (this also runs under AddressSanitizer and UBSan).
#include "decompressors/deflate_decompressor.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

#include "engine/exceptions.h"
#include "tests/decompressors/deflate_vectors_support.h"
#include "tests/decompressors/inflate_support.h"
#include "tests/decompressors/legacy_corpus_support.h"

namespace {

using inflate_test::Bytes;
using inflate_test::FragmentInput;

using algorithm::zip::DeflateDecompressor;

// An output that counts what it is given and refuses to grow beyond a
// limit: a decoder that keeps producing bytes from a short input would be
// looping.
class BoundedOutput : public stream::Output {
public:
    explicit BoundedOutput(std::size_t limit) : limit_(limit) {}
    using stream::Output::write;
    void write(const std::uint8_t*, std::uint32_t length) override {
        if (written_ + length > limit_) throw std::length_error("output beyond the bound");
        written_ += length;
    }
    void write(std::uint8_t) override { write(nullptr, 1); }
    std::uint64_t tell() override { return written_; }

private:
    std::size_t limit_;
    std::uint64_t written_ = 0;
};

// 7-Zip's Deflate64 streams, made at build time (deflate_vectors.cmake).
Bytes sevenZipLevel1() { return test::legacy::readFile(std::string(SFX_DEFLATE64_VECTORS_DIR) + "/level-1.deflate64"); }
Bytes sevenZipLevel9() { return test::legacy::readFile(std::string(SFX_DEFLATE64_VECTORS_DIR) + "/level-9.deflate64"); }

enum class Mutation { kFlipBit, kOverwriteByte, kTruncate, kFlipAndTruncate, kZeroRun, kDuplicateRange };

const char* name(Mutation mutation) {
    switch (mutation) {
        case Mutation::kFlipBit: return "FlipBit";
        case Mutation::kOverwriteByte: return "OverwriteByte";
        case Mutation::kTruncate: return "Truncate";
        case Mutation::kFlipAndTruncate: return "FlipAndTruncate";
        case Mutation::kZeroRun: return "ZeroRun";
        case Mutation::kDuplicateRange: return "DuplicateRange";
    }
    return "?";
}

Bytes mutate(Bytes data, Mutation mutation, std::mt19937& random) {
    auto at = [&](std::size_t size) { return static_cast<std::size_t>(random() % size); };
    switch (mutation) {
        case Mutation::kFlipBit:
            for (unsigned n = 1 + random() % 3; n > 0; --n) data[at(data.size())] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            break;
        case Mutation::kOverwriteByte:
            for (unsigned n = 1 + random() % 4; n > 0; --n) data[at(data.size())] = static_cast<std::uint8_t>(random());
            break;
        case Mutation::kTruncate: data.resize(at(data.size())); break;
        case Mutation::kFlipAndTruncate:
            data[at(data.size())] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            data.resize(at(data.size()));
            break;
        case Mutation::kZeroRun: {
            std::size_t from = at(data.size());
            std::size_t run = std::min<std::size_t>(data.size() - from, 1 + random() % 16);
            std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(from), run, std::uint8_t{0});
            break;
        }
        case Mutation::kDuplicateRange: {
            std::size_t from = at(data.size());
            std::size_t run = std::min<std::size_t>(data.size() - from, 1 + random() % 32);
            Bytes copy(data.begin() + static_cast<std::ptrdiff_t>(from), data.begin() + static_cast<std::ptrdiff_t>(from + run));
            data.insert(data.begin() + static_cast<std::ptrdiff_t>(at(data.size())), copy.begin(), copy.end());
            break;
        }
    }
    return data;
}

struct Case {
    std::string vectorName;
    Bytes (*vector)();
    DeflateDecompressor::Variant variant;
    Mutation mutation;
};

class DeflateHostile : public ::testing::TestWithParam<Case> {};

TEST_P(DeflateHostile, EndsWithAnExceptionOrNormally) {
    const Bytes good = GetParam().vector();
    std::mt19937 random(static_cast<std::uint32_t>(GetParam().mutation) * 7919u + static_cast<std::uint32_t>(good.size()));
    unsigned failures = 0;
    for (int round = 0; round < 1500; ++round) {
        Bytes data = mutate(good, GetParam().mutation, random);
        // Each bit can code at most one longest match (258 bytes, 65,538
        // in Deflate64); a stored block gives at most its own length.
        const bool deflate64 = GetParam().variant == DeflateDecompressor::Variant::kDeflate64;
        BoundedOutput output((deflate64 ? 65538 : 258) * 8 * data.size() + 65536);
        // Whole blocks take the fast loop, small fragments the careful one.
        FragmentInput input(data, round % 2 == 0 ? 0 : 1 + round % 5);
        DeflateDecompressor decompressor(GetParam().variant);
        try {
            decompressor.process(input, output);
            // zlib ends its streams in their last byte, so every cut loses
            // real bits and must be noticed.
            EXPECT_NE(GetParam().mutation, Mutation::kTruncate) << "round " << round << " kept " << data.size();
        } catch (const algorithm::Exception&) {
            ++failures;
        } catch (const std::exception& e) {
            FAIL() << "round " << round << ": " << e.what();
        }
    }
    // Most mutations are caught by the format itself (the CRC of an entry
    // catches the rest); a run where none failed would test nothing.
    EXPECT_GT(failures, 0u);
}

std::vector<Case> cases() {
    std::vector<Case> all;
    constexpr auto kDeflate = DeflateDecompressor::Variant::kDeflate;
    constexpr auto kDeflate64 = DeflateDecompressor::Variant::kDeflate64;
    const std::tuple<const char*, Bytes (*)(), DeflateDecompressor::Variant> vectors[] = {
        {"Dynamic", inflate_test::dynamicVector, kDeflate},
        {"Fixed", inflate_test::fixedVector, kDeflate},
        {"MultiBlock", inflate_test::multiBlockVector, kDeflate},
        {"Deflate64Fast", sevenZipLevel1, kDeflate64},
        {"Deflate64Best", sevenZipLevel9, kDeflate64}};
    for (const auto& [vectorName, vector, variant] : vectors) {
        for (Mutation mutation : {Mutation::kFlipBit, Mutation::kOverwriteByte, Mutation::kTruncate,
                                  Mutation::kFlipAndTruncate, Mutation::kZeroRun, Mutation::kDuplicateRange}) {
            all.push_back({vectorName, vector, variant, mutation});
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Mutations, DeflateHostile, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.vectorName + "_" + name(info.param.mutation);
                         });

}  // namespace
