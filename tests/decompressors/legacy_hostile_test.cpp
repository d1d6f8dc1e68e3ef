// Hostile input for the legacy decompressors: real entries of the corpus,
// truncated at many offsets and corrupted by named mutations.  Every run
// must end in an exception of the family or in output that the entry's
// CRC-32 would reject; never a crash, a read or write out of bounds (the
// sanitizer build checks those), an exception of another kind, or output
// without bound.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "decompressors/legacy_corpus_support.h"
#include "engine/exceptions.h"
#include "support/memory_streams.h"

namespace {

using namespace test::legacy;

struct Sample {
    const char* archive;
    const char* entry;
};

// Small and large entries of every method and variant.
const Sample kSamples[] = {
    {"SHRUNK.ZIP", "TEST1.XML"},
    {"HWSHRINK.ZIP", "TESTDAT3.TXT"},
    {"PKZ110ES.ZIP", "TEST.GIF"},
    {"PKZ80B1.ZIP", "TEST.GIF"},
    {"PKZ80B3.ZIP", "TEST.PNG"},
    {"HWREDUCE.ZIP", "TESTDAT1.TXT"},
    {"imploding-4Kdict-2trees.zip", "HEADER.TXT"},
    {"imploding-8Kdict-3trees.zip", nullptr},
    {"zip2-implode.zip", "first.txt"},
    {"PKZ110.ZIP", "TEST.GIF"},
};

void PrintTo(const Sample& sample, std::ostream* os) {
    *os << sample.archive << " " << (sample.entry != nullptr ? sample.entry : "");
}

struct Outcome {
    bool threw = false;
    std::string failure;  // module and message of the exception
    Bytes output;
};

Outcome run(const Entry& entry, const Bytes& data) {
    Decoder decoder = decoderFor(entry);
    test::MemoryInput input(data);
    test::MemoryOutput output;
    Outcome outcome;
    try {
        decoder.transform->process(input, output, decoder.count);
    } catch (const un::exception& e) {
        outcome.threw = true;
        outcome.failure = e.module() + ": " + e.message();
    }
    outcome.output = std::move(output.bytes);
    return outcome;
}

// The most a decoder may write: its count plus one match for the methods
// that count output (a match is copied in full), or the longest string per
// code for Unshrink.
std::uint64_t outputBound(const Entry& entry, std::uint64_t dataSize) {
    if (entry.method == 1) return (dataSize * 8 / 9 + 1) * 8192;
    return entry.size + 385;
}

const Entry& sampleEntry(const Sample& sample, std::vector<Entry>& entries) {
    entries = readArchive(corpusDir() + "/" + sample.archive);
    for (const Entry& entry : entries) {
        if (sample.entry == nullptr ? isLegacyMethod(entry.method) : entry.name == sample.entry) {
            return entry;
        }
    }
    throw std::runtime_error(std::string("no entry in ") + sample.archive);
}

void expectRejectedOrExact(const Entry& entry, const Bytes& data, const Outcome& outcome,
                           const std::string& what) {
    EXPECT_LE(outcome.output.size(), outputBound(entry, data.size())) << what;
    if (outcome.threw) return;
    // A run that ends normally has either produced the entry exactly (the
    // change hit padding bits) or output the CRC check rejects.
    if (crc32(outcome.output) == entry.crc32) {
        EXPECT_EQ(outcome.output.size(), entry.size) << what;
    }
}

class LegacyHostile : public testing::TestWithParam<Sample> {
protected:
    void SetUp() override {
        if (corpusDir().empty()) GTEST_SKIP() << "corpus not found at " << SFX_CORPUS_DIR;
    }
};

// Offsets to cut at: all of a short entry; for a long one, the first and
// last 64 bytes and 200 places in between.
std::vector<std::size_t> cutOffsets(std::size_t size) {
    std::vector<std::size_t> offsets;
    if (size <= 2000) {
        for (std::size_t i = 0; i < size; ++i) offsets.push_back(i);
        return offsets;
    }
    for (std::size_t i = 0; i < 64; ++i) offsets.push_back(i);
    for (std::size_t i = 1; i <= 200; ++i) offsets.push_back(64 + (size - 128) * i / 201);
    for (std::size_t i = size - 64; i < size; ++i) offsets.push_back(i);
    return offsets;
}

TEST_P(LegacyHostile, Truncations) {
    std::vector<Entry> entries;
    const Entry& entry = sampleEntry(GetParam(), entries);
    for (std::size_t cut : cutOffsets(entry.data.size())) {
        Bytes data(entry.data.begin(), entry.data.begin() + cut);
        Outcome outcome = run(entry, data);
        std::string what = "cut at " + std::to_string(cut) + " " + outcome.failure;
        expectRejectedOrExact(entry, data, outcome, what);
        // Output counted against the uncompressed size cannot be complete
        // without the data's last byte but one: the end must be noticed.
        if (entry.method != 1 && cut + 1 < entry.data.size()) {
            EXPECT_TRUE(outcome.threw) << what;
        }
        // Unshrink ends quietly at the end of its bits; the CRC decides.
        if (entry.method == 1 && !outcome.threw) {
            EXPECT_NE(crc32(outcome.output), entry.crc32) << what;
        }
    }
}

// Named mutations of one good entry; each is applied at seeded random
// places (std::mt19937's sequence is fixed by the standard).
struct Mutation {
    const char* name;
    std::function<void(Bytes&, std::mt19937&)> apply;
};

const Mutation kMutations[] = {
    {"FlipOneBit", [](Bytes& d, std::mt19937& r) { d[r() % d.size()] ^= 1u << (r() % 8); }},
    {"RandomByte", [](Bytes& d, std::mt19937& r) { d[r() % d.size()] = r() & 0xFF; }},
    {"ZeroRun",
     [](Bytes& d, std::mt19937& r) {
         std::size_t at = r() % d.size();
         for (std::size_t i = at; i < d.size() && i < at + 16; ++i) d[i] = 0;
     }},
    {"OnesRun",
     [](Bytes& d, std::mt19937& r) {
         std::size_t at = r() % d.size();
         for (std::size_t i = at; i < d.size() && i < at + 16; ++i) d[i] = 0xFF;
     }},
    {"ScrambleHead", [](Bytes& d, std::mt19937& r) {
         for (std::size_t i = 0; i < d.size() && i < 64; ++i) d[i] = r() & 0xFF;
     }},
};

TEST_P(LegacyHostile, Corruptions) {
    std::vector<Entry> entries;
    const Entry& entry = sampleEntry(GetParam(), entries);
    std::mt19937 random(20261218);
    int runs = entry.data.size() > 100000 ? 20 : 60;
    for (const Mutation& mutation : kMutations) {
        for (int i = 0; i < runs; ++i) {
            Bytes data = entry.data;
            mutation.apply(data, random);
            Outcome outcome = run(entry, data);
            expectRejectedOrExact(entry, data, outcome,
                                  std::string(mutation.name) + " run " + std::to_string(i) +
                                      " " + outcome.failure);
        }
    }
}

TEST_P(LegacyHostile, RandomBytes) {
    std::vector<Entry> entries;
    const Entry& entry = sampleEntry(GetParam(), entries);
    std::mt19937 random(7);
    for (int i = 0; i < 20; ++i) {
        Bytes data(1 + random() % 4096);
        for (std::uint8_t& b : data) b = random() & 0xFF;
        Outcome outcome = run(entry, data);
        EXPECT_LE(outcome.output.size(), outputBound(entry, data.size()));
    }
}

std::string sampleName(const testing::TestParamInfo<Sample>& info) {
    std::string name = info.param.archive;
    if (info.param.entry != nullptr) name += std::string("_") + info.param.entry;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, LegacyHostile, testing::ValuesIn(kSamples), sampleName);

}  // namespace
