// Every shrunk, reduced and imploded entry of the real-archive corpus
// expands, through its transform alone, to the size, CRC-32 and (where the
// manifest has one) SHA-256 the manifest lists.  The transforms get exactly
// the entry's compressed bytes, so a decoder that needs a byte beyond its
// data fails here; a second run hands the bytes out in 7-byte fragments.
#include <gtest/gtest.h>

#include <string>

#include "decompressors/legacy_corpus_support.h"
#include "engine/exceptions.h"
#include "streams/buffered_input.h"
#include "support/memory_streams.h"

namespace {

using namespace test::legacy;

// The count is checked at the end of a run, so an archive whose entries were all skipped or lost
// by the reader cannot pass unnoticed.
struct Archive {
    const char* file;
    int legacyEntries;  // shrunk, reduced and imploded entries it holds
};

const Archive kArchives[] = {
    {"PKZ80B1.ZIP", 8},
    {"PKZ80B2.ZIP", 8},
    {"PKZ80B3.ZIP", 8},
    {"PKZ80B4.ZIP", 8},
    {"PKZ110.ZIP", 8},
    {"PKZ110ES.ZIP", 8},
    {"SHRUNK.ZIP", 2},
    {"imploding-4Kdict-2trees.zip", 1},
    {"imploding-8Kdict-3trees.zip", 1},
    {"lorem-ipsum-implode.zip", 1},
    {"HWREDUCE.ZIP", 2},
    {"HWSHRINK.ZIP", 3},
    {"zip2-implode.zip", 1},
    {"zip2-reduce.zip", 1},
    {"zip2-shrink.zip", 1},
};

// GoogleTest finds this by argument-dependent lookup and prints the file name for a failing
// parameter instead of the raw bytes of the struct.
void PrintTo(const Archive& archive, std::ostream* os) { *os << archive.file; }

class LegacyConformance : public testing::TestWithParam<Archive> {};

// Must spell the methods exactly as the manifest does. Callers filter with isLegacyMethod first,
// so the last line sees only 2 to 5: method 5 gives "reduced-4".
std::string methodName(std::uint16_t method) {
    if (method == 1) return "shrunk";
    if (method == 6) return "imploded";
    return "reduced-" + std::to_string(method - 1);
}

// Returns void because GTEST_SKIP and ASSERT_EQ leave the function with a plain return. Nothing
// follows the call in either test, so leaving here ends the test as well.
void expectEntriesExpand(const Archive& archive, bool buffered) {
    std::string dir = corpusDir();
    if (dir.empty()) GTEST_SKIP() << "corpus not found at " << SFX_CORPUS_DIR;
    std::vector<Entry> entries = readArchive(dir + "/" + archive.file);
    std::map<std::string, ManifestLine> manifest = readManifest(archive.file);
    int checked = 0;
    for (const Entry& entry : entries) {
        if (!isLegacyMethod(entry.method)) continue;
        SCOPED_TRACE(std::string(archive.file) + ": " + entry.name);
        // Fatal, because manifest.at below would throw for a name the manifest lacks.
        ASSERT_EQ(manifest.count(entry.name), 1u);
        const ManifestLine& expected = manifest.at(entry.name);
        EXPECT_EQ(expected.method, methodName(entry.method));

        Decoder decoder = decoderFor(entry);
        test::MemoryInput memory(entry.data);
        stream::BufferedInput buffer(&memory, 100);
        // The conditional needs one common type for its two arms. The cast names the base class,
        // so the reference binds to one of the two objects and nothing is copied.
        stream::Input& input = buffered ? static_cast<stream::Input&>(buffer) : memory;
        test::MemoryOutput output;
        std::uint64_t written = 0;
        try {
            written = decoder.transform->process(input, output, decoder.count);
        } catch (const un::exception& e) {
            // The failure is recorded and the loop goes on to the next entry. The skipped
            // increment makes the final count fail too.
            ADD_FAILURE() << e.module() << ": " << e.message();
            continue;
        }
        EXPECT_EQ(written, expected.size);
        EXPECT_EQ(output.bytes.size(), expected.size);
        EXPECT_EQ(crc32(output.bytes), expected.crc32);
        // The archive's own CRC-32 is a second source, so a wrong manifest line can be told from a
        // wrong expansion.
        EXPECT_EQ(crc32(output.bytes), entry.crc32);
        if (expected.sha256 != "-") {
            EXPECT_EQ(sha256(output.bytes), expected.sha256);
        }
        EXPECT_EQ(output.flushes, 1);
        ++checked;
    }
    EXPECT_EQ(checked, archive.legacyEntries);
}

TEST_P(LegacyConformance, EveryEntryExpandsExactly) { expectEntriesExpand(GetParam(), false); }

TEST_P(LegacyConformance, EveryEntryExpandsThroughABufferedInput) {
    expectEntriesExpand(GetParam(), true);
}

// GoogleTest accepts only letters, digits and underscores in parameter names: "zip2-shrink.zip"
// becomes "zip2_shrink_zip". The cast matters because isalnum is undefined for negative values.
std::string archiveName(const testing::TestParamInfo<Archive>& info) {
    std::string name;
    for (const char* c = info.param.file; *c != 0; ++c) {
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, LegacyConformance, testing::ValuesIn(kArchives), archiveName);

// Checks the checkers against published values, since the corpus tests rely on both functions.
TEST(LegacySupport, ChecksumsOfKnownStrings) {
    EXPECT_EQ(crc32(test::bytesOf("abc")), 0x352441C2u);
    EXPECT_EQ(sha256(test::bytesOf("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
