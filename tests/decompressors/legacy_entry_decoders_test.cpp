// The entry decoders of methods 1 to 6, as the dispatcher makes them and
// the reader sizes them: each runs its transform through the shared chain
// and delivers the entry's CRC-32; a cancel from the progress event passes
// through the transforms.
#include <gtest/gtest.h>

#include <string>

#include "decompressors/deflated_decoder.h"
#include "decompressors/imploded_decoder.h"
#include "decompressors/legacy_corpus_support.h"
#include "decompressors/reduced_decoder.h"
#include "decompressors/shrunk_decoder.h"
#include "engine/exceptions.h"
#include "engine/unpacker.h"
#include "support/memory_streams.h"
#include "zip/method_dispatcher.h"

namespace {

using namespace test::legacy;

struct Sample {
    const char* archive;
    const char* entry;
};

void PrintTo(const Sample& sample, std::ostream* os) {
    *os << sample.archive << " " << sample.entry;
}

const Sample kSamples[] = {
    {"SHRUNK.ZIP", "TEST2.XML"},         {"PKZ80B1.ZIP", "TEST.PCX"},
    {"PKZ80B2.ZIP", "TEST.PCX"},         {"PKZ80B3.ZIP", "TEST.PCX"},
    {"HWREDUCE.ZIP", "TESTDAT3.TXT"},    {"imploding-4Kdict-2trees.zip", "HEADER.TXT"},
    {"lorem-ipsum-implode.zip", "LOREM.TXT"}, {"PKZ110.ZIP", "TEST.PCX"},
};

// Returns the first entry of that name. An unknown name throws, which fails the test instead of
// letting it pass without decoding anything.
Entry sampleEntry(const Sample& sample) {
    for (Entry& entry : readArchive(corpusDir() + "/" + sample.archive)) {
        // The vector is a temporary that lives until the loop ends, so the entry can be moved out.
        // The explicit move is needed because entry is a reference, and a plain return would copy
        // the data.
        if (entry.name == sample.entry) return std::move(entry);
    }
    throw std::runtime_error(std::string("no entry ") + sample.entry);
}

// The decoder of the entry's method, with the sizes the reader sets.
std::unique_ptr<format::zip::EntryDecoder> decoderFor(morva5::Unpacker& unpacker, const Entry& entry) {
    // This overload takes an unpacker and yields an entry decoder; the one in test::legacy takes
    // only the entry and yields a bare transform.
    std::unique_ptr<format::zip::EntryDecoder> decoder =
        format::zip::makeEntryDecoder(unpacker, entry.method, entry.flags);
    // The dispatcher returns null for a method it does not support, and that null is passed on for
    // the caller to check.
    if (decoder) {
        decoder->setInputSize(entry.compressedSize);
        decoder->setExpectedOutputSize(entry.size);
    }
    return decoder;
}

class LegacyEntryDecoder : public testing::TestWithParam<Sample> {
protected:
    // A skip in SetUp keeps the test body from running, so sampleEntry does not try to open an
    // archive that is absent.
    void SetUp() override {
        if (corpusDir().empty()) GTEST_SKIP() << "corpus not found at " << SFX_CORPUS_DIR;
    }
    morva5::Unpacker unpacker;
};

TEST_P(LegacyEntryDecoder, DispatchedDecoderDeliversTheCrc) {
    Entry entry = sampleEntry(GetParam());
    std::unique_ptr<format::zip::EntryDecoder> decoder =
        decoderFor(unpacker, entry);
    ASSERT_NE(decoder, nullptr);
    // A start other than zero shows that decoding adds to the total and does not replace it: an
    // entry of 500 bytes must end at 1500.
    decoder->setRunningTotal(1000);
    // The extractor's input runs on past the entry's data: the next record
    // follows it.  The decoders must stop where the entry ends.
    Bytes data = entry.data;
    // A decoder that took these 64 bytes for data would show it in the CRC or the output size.
    data.insert(data.end(), 64, 0x50);
    test::MemoryInput input(data);
    test::MemoryOutput output;
    decoder->decode(input, output);
    EXPECT_EQ(decoder->crc(), entry.crc32);
    EXPECT_EQ(decoder->runningTotal(), 1000u + entry.size);
    EXPECT_EQ(output.bytes.size(), entry.size);
}

INSTANTIATE_TEST_SUITE_P(Corpus, LegacyEntryDecoder, testing::ValuesIn(kSamples),
                         [](const testing::TestParamInfo<Sample>& info) {
                             std::string name = std::string(info.param.archive) + "_" +
                                                info.param.entry;
                             // The loop variable is a reference, so the name is changed in place:
                             // "SHRUNK.ZIP" and "TEST2.XML" give "SHRUNK_ZIP_TEST2_XML".
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// One handler that refuses to continue is tried on each sample that is large enough, and the
// exception must come out of decode unchanged in type.
TEST(LegacyEntryDecoders, CancelPassesThroughEachTransform) {
    if (corpusDir().empty()) GTEST_SKIP() << "corpus not found at " << SFX_CORPUS_DIR;
    for (const Sample& sample : kSamples) {
        Entry entry = sampleEntry(sample);
        // The test expects a cancel only from entries of at least one progress granule, so smaller
        // samples are left out.
        if (entry.size < format::zip::EntryDecoder::kProgressGranule) continue;
        SCOPED_TRACE(sample.entry);
        // Declared before the decoder, which is built from a reference to it, so that it is
        // destroyed after the decoder. A new one per sample keeps the handlers from piling up.
        morva5::Unpacker unpacker;
        // Returning false from the progress event asks for the cancel.
        unpacker.events().progress.add([](std::uint32_t, void*) { return false; }, nullptr);
        std::unique_ptr<format::zip::EntryDecoder> decoder =
            decoderFor(unpacker, entry);
        test::MemoryInput input(entry.data);
        test::MemoryOutput output;
        EXPECT_THROW(decoder->decode(input, output), vellox5::exception::Evacuation);
        // A cancelled entry must leave the running total as it was.
        EXPECT_EQ(decoder->runningTotal(), 0u);
    }
}

// Checks the concrete class for each method number, so two methods swapped in the dispatcher are
// caught even without the corpus.
TEST(LegacyEntryDecoders, DispatcherMakesTheDecoderOfEachMethod) {
    morva5::Unpacker unpacker;
    for (std::uint16_t method = 0; method <= 10; ++method) {
        SCOPED_TRACE(method);
        std::unique_ptr<format::zip::EntryDecoder> decoder = format::zip::makeEntryDecoder(unpacker, method, 0);
        // Only a view for the casts; decoder keeps ownership. A dynamic_cast of null gives null,
        // so a missing decoder fails its check and does not crash.
        format::zip::EntryDecoder* made = decoder.get();
        switch (method) {
        case 1: EXPECT_NE(dynamic_cast<format::zip::ShrunkDecoder*>(made), nullptr); break;
        case 2: case 3: case 4: case 5: EXPECT_NE(dynamic_cast<format::zip::ReducedDecoder*>(made), nullptr); break;
        case 6: EXPECT_NE(dynamic_cast<format::zip::ImplodedDecoder*>(made), nullptr); break;
        case 8: case 9: EXPECT_NE(dynamic_cast<format::zip::DeflatedDecoder*>(made), nullptr); break;
        // Numbers without a decoder must give null, not a decoder of some other method.
        case 7: case 10: EXPECT_EQ(made, nullptr); break;
        // Within this range only method 0 gets here; it must have a decoder, but its class is not
        // checked.
        default: EXPECT_NE(made, nullptr);
        }
    }
}

}  // namespace
