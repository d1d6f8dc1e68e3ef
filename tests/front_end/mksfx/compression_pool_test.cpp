// The compressing workers: results in the units' order and the same bytes
// for any number of workers or budget; files that cannot be read, or
// changed, fail at their unit, and the first of them in order is met.
#include "front_end/mksfx/compression_pool.h"

#include "decompressors/deflate_decompressor.h"
#include "file_system/temporary_folder.h"
#include "streams/crc32.h"
#include "support/memory_streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::Bytes;

// The seed goes into every row, so files of different seeds differ and a result delivered for the
// wrong file shows. The last row is cut to give exactly the size asked for.
std::string sample(std::size_t size, int seed) {
    std::string text;
    for (int i = 0; text.size() < size; ++i) text += "row " + std::to_string(i * seed % 977) + " of file " + std::to_string(seed) + "\n";
    return text.substr(0, size);
}

// `entries` and `contents` run in parallel: a unit's entry number indexes both. Files must
// therefore be added through add() only.
struct Fixture {
    io::test::TemporaryFolder folder;
    std::vector<sfx::SourceEntry> entries;
    std::vector<std::string> contents;

    void add(const std::string& name, const std::string& data) {
        folder.writeFile(folder / name, data);
        sfx::SourceEntry entry;
        entry.name = name;
        entry.path = folder / name;
        // Failure messages quote this name and not the path in the temporary folder, so the
        // expected texts can be fixed strings.
        entry.shown = "src/" + name;
        entry.size = data.size();
        entries.push_back(entry);
        contents.push_back(data);
    }
};

Bytes inflated(const Bytes& data) {
    test::MemoryInput input(data);
    test::MemoryOutput output;
    algorithm::zip::DeflateDecompressor().process(input, output);
    return output.bytes;
}

// Units as the builder plans them: whole files, and one file in pieces.
std::vector<sfx::DataUnit> unitsOf(const Fixture& fixture, std::size_t piecedEntry, std::uint64_t piece) {
    // An entry number past the end, such as the 99 used below, matches no file and leaves all of
    // them whole.
    std::vector<sfx::DataUnit> units;
    for (std::size_t i = 0; i < fixture.entries.size(); ++i) {
        const std::uint64_t size = fixture.entries[i].size;
        if (i != piecedEntry) {
            units.push_back({i, 0, size, true, true});
            continue;
        }
        // 700,000 bytes in pieces of 65,536 give ten full units and one of 44,640, which alone is
        // marked last. An empty file would give no unit at all here.
        for (std::uint64_t at = 0; at < size; at += piece)
            units.push_back({i, at, std::min(piece, size - at), false, at + piece >= size});
    }
    return units;
}

// next() is called once for each unit, so the results line up with `units` by index. The pool is
// gone when this returns, and the results outlive it.
std::vector<sfx::UnitResult> allResults(const Fixture& fixture, const std::vector<sfx::DataUnit>& units, int level,
                                        unsigned workers, std::uint64_t budget) {
    sfx::CompressionPool pool(fixture.entries, units, level, workers, budget);
    std::vector<sfx::UnitResult> results;
    for (std::size_t i = 0; i < units.size(); ++i) results.push_back(pool.next());
    return results;
}

struct PoolCase {
    const char* name;
    unsigned workers;
    std::uint64_t budget;
};

class PoolRuns : public testing::TestWithParam<PoolCase> {};

// One worker with a budget of 1 GiB sets the expected bytes, and each case must match them unit
// for unit. Comparing with the input as well catches an error that both runs share.
TEST_P(PoolRuns, GiveTheSameBytesInOrder) {
    Fixture fixture;
    for (int i = 0; i < 12; ++i) fixture.add("f" + std::to_string(i) + ".txt", sample(1000 + 40000 * i, i + 1));
    // Three bytes cannot get shorter by deflating, so this file must come back stored.
    fixture.add("stored.bin", std::string("\x01\x02\x03", 3));
    fixture.add("large.log", sample(700000, 99));
    const std::vector<sfx::DataUnit> units = unitsOf(fixture, fixture.entries.size() - 1, 65536);
    const std::vector<sfx::UnitResult> expected = allResults(fixture, units, 6, 1, 1 << 30);
    const std::vector<sfx::UnitResult> results = allResults(fixture, units, 6, GetParam().workers, GetParam().budget);
    ASSERT_EQ(results.size(), units.size());
    Bytes pieced;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const sfx::DataUnit& unit = units[i];
        const std::string& content = fixture.contents[unit.entry];
        // The part of the file this unit covers. The checksum is taken over these bytes as read,
        // before compression.
        const Bytes input(content.begin() + unit.offset, content.begin() + unit.offset + unit.length);
        EXPECT_EQ(results[i].failure, "") << "unit " << i;
        EXPECT_EQ(results[i].data, expected[i].data) << "unit " << i;
        EXPECT_EQ(results[i].crc32, ~algorithm::Crc32::update(0xFFFFFFFF, input.data(), input.size())) << "unit " << i;
        if (unit.whole) {
            EXPECT_EQ(results[i].stored ? results[i].data : inflated(results[i].data), input) << "unit " << i;
        } else {
            // Pieces are collected and not inflated one by one, as only all of them in order make
            // up a complete Deflate stream.
            pieced.insert(pieced.end(), results[i].data.begin(), results[i].data.end());
        }
    }
    // The twelve text files before it are whole and take one unit each, so unit 12 is stored.bin.
    // The eleven pieces of large.log follow it.
    EXPECT_TRUE(results[12].stored);
    EXPECT_EQ(inflated(pieced), Bytes(fixture.contents.back().begin(), fixture.contents.back().end()));
}

INSTANTIATE_TEST_SUITE_P(Cases, PoolRuns,
                         testing::Values(PoolCase{"oneWorker", 1, 32 << 20}, PoolCase{"manyWorkers", 8, 32 << 20},
                                         // Every unit larger than the budget: they run one at a time.
                                         PoolCase{"budgetOfOneByte", 8, 1},
                                         PoolCase{"budgetOfTwoUnits", 4, 300000}),
                         [](const testing::TestParamInfo<PoolCase>& info) { return info.param.name; });

// Covers both kinds of unit: a.txt is whole, and b.txt goes in four pieces, three of 65,536 bytes
// and one of 3,392. At level 0 pieces too are marked stored and hold the plain bytes.
TEST(CompressionPool, LevelZeroKeepsTheInput) {
    Fixture fixture;
    fixture.add("a.txt", sample(50000, 3));
    fixture.add("b.txt", sample(200000, 4));
    const std::vector<sfx::DataUnit> units = unitsOf(fixture, 1, 65536);
    const std::vector<sfx::UnitResult> results = allResults(fixture, units, 0, 3, 32 << 20);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::string& content = fixture.contents[units[i].entry];
        EXPECT_TRUE(results[i].stored);
        EXPECT_EQ(results[i].data, Bytes(content.begin() + units[i].offset,
                                         content.begin() + units[i].offset + units[i].length));
    }
}

// Named changes between the scan and the read, each failing the unit of
// the file it came to.
struct FailureCase {
    const char* name;
    bool pieced;
    std::int64_t sizeChange;  // what the file holds less (+) or more (-) than scanned
    bool removed;
    // Only the beginning of the failure is compared with this, so a case may leave out the rest of
    // the text.
    std::string message;
};

class UnitFailures : public testing::TestWithParam<FailureCase> {};

// With six workers the missing third file may well fail before the second is done. The pool must
// still hold that failure back until its turn, which is why the entry number is checked along with
// the message.
TEST_P(UnitFailures, NameTheFileAtItsUnitFirstInOrder) {
    const FailureCase& c = GetParam();
    for (unsigned workers : {1u, 6u}) {
        Fixture fixture;
        fixture.add("first.txt", sample(30000, 1));
        fixture.add("changing.txt", sample(300000, 2));
        fixture.add("missing.txt", sample(1000, 3));
        fixture.add("last.txt", sample(30000, 4));
        // The third file goes in any case: the second's failure comes first.
        std::filesystem::remove(io::test::fileSystemPath(fixture.entries[2].path));
        sfx::SourceEntry& changing = fixture.entries[1];
        // The recorded size is altered and the file left as it is. The size is unsigned, so adding
        // -1 wraps around to the intended value: 300,000 becomes 299,999.
        changing.size += c.sizeChange;
        if (c.removed) std::filesystem::remove(io::test::fileSystemPath(changing.path));
        const std::vector<sfx::DataUnit> units = unitsOf(fixture, c.pieced ? 1 : 99, 65536);
        sfx::CompressionPool pool(fixture.entries, units, 6, workers, 32 << 20);
        // The first file is intact and comes before the failing ones, so its result must arrive
        // unharmed.
        EXPECT_EQ(pool.next().failure, "");
        std::string failure;
        // Pieces that lie wholly within the file may succeed before one fails, so results are
        // taken until the first failure. The pool is then destroyed with results still untaken,
        // which it has to cope with.
        for (std::size_t i = 1; failure.empty() && i < units.size(); ++i) {
            failure = pool.next().failure;
            if (!failure.empty()) {
                EXPECT_EQ(units[i].entry, 1u) << "failed at " << units[i].entry;
            }
        }
        // rfind from position 0 is a test for a prefix. If nothing failed, it gives npos and the
        // check fails too.
        EXPECT_EQ(failure.rfind(c.message, 0), 0u) << failure;
    }
}

// The byte counts in the messages are the altered sizes, not what the file holds. With 70,000
// added, the plan covers 370,000 bytes: the fifth piece runs past the real end at 300,000 and the
// sixth starts behind it. In the grown cases every planned byte can be read, and only the one left
// over gives the change away.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnitFailures,
    testing::Values(
        FailureCase{"wholeShrank", false, 1, false, "src/changing.txt changed while it was read: it no longer has the 300001 bytes"},
        FailureCase{"wholeGrew", false, -1, false, "src/changing.txt changed while it was read: it no longer has the 299999 bytes"},
        FailureCase{"piecedShrank", true, 70000, false, "src/changing.txt changed while it was read"},
        FailureCase{"piecedGrew", true, -1, false, "src/changing.txt changed while it was read"},
        FailureCase{"wholeRemoved", false, 0, true, "cannot read src/changing.txt"},
        FailureCase{"piecedRemoved", true, 0, true, "cannot read src/changing.txt"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
