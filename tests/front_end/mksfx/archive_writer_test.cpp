// The archive's layout as the engine reads it back: entries of every
// kind behind a stub's worth of bytes, a pieced entry's local header
// completed, and the Zip64 end records from the 65,535th entry on.
#include "front_end/mksfx/archive_writer.h"

#include "engine/unpacker.h"
#include "file_system/temporary_folder.h"
#include "front_end/mksfx/archive_check.h"
#include "front_end/mksfx/deflate_encoder.h"
#include "streams/crc32.h"
#include "support/memory_streams.h"
#include "zip/local_header.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using test::Bytes;

// `update` hands back the raw register, so a run starts from all ones and the result is
// complemented. For an empty string the two cancel out to 0, the checksum the empty entries below
// are written with.
std::uint32_t crcOf(const std::string& data) {
    return ~algorithm::Crc32::update(0xFFFFFFFF, reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

// A trailing slash alone makes an entry a folder. The name is tested for emptiness first, because
// back() must not be called on an empty string. No path is set, since these tests hand the data to
// the writer themselves.
sfx::SourceEntry entry(const std::string& name, std::uint64_t size) {
    sfx::SourceEntry source;
    source.name = name;
    source.folder = !name.empty() && name.back() == '/';
    source.size = size;
    source.modified = 1300000002;
    source.mode = source.folder ? 0755 : 0644;
    return source;
}

std::string fileBytes(const std::string& path) {
    std::ifstream file(io::test::fileSystemPath(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

constexpr std::uint32_t kStubLength = 1000;

TEST(ArchiveWriter, WritesEveryKindOfEntryForTheEngine) {
    io::test::TemporaryFolder folder;
    std::string text;
    // Whole rows are added until 300,000 is reached, which leaves 300,003 bytes of text. `big` is
    // then 2 * 300,003 + 1,234 = 601,240 bytes, cut by the loop below into pieces of 300,000,
    // 300,000 and 1,240.
    for (int i = 0; text.size() < 300000; ++i) text += "line " + std::to_string(i) + "\n";
    const std::string big = text + text + text.substr(0, 1234);
    const std::vector<sfx::SourceEntry> entries = {entry("big.log", big.size()), entry("docs/", 0),
                                                   entry("docs/a.txt", text.size()), entry("docs/empty.txt", 0),
                                                   entry("raw.bin", 3)};
    const std::string archive = folder / "archive.bin";
    std::uint64_t length;
    {
        io::random::File file;
        file.create(archive);
        // The filler is written before the writer is set up, so the archive starts at byte 1000 of
        // the file and not at 0.
        file.write(std::string(kStubLength, 'S').data(), kStubLength);
        sfx::ArchiveWriter writer(file, {});
        sfx::DeflateEncoder encoder(6);
        writer.beginPieced(entries[0], format::zip::kMethodDeflated, nullptr);
        for (std::size_t at = 0; at < big.size(); at += 300000) {
            const std::size_t piece = std::min<std::size_t>(300000, big.size() - at);
            Bytes out;
            encoder.compressPiece(reinterpret_cast<const std::uint8_t*>(big.data()) + at, piece, at + piece == big.size(), out);
            // Checksum and length are those of the uncompressed piece. The writer sees only these
            // partial values, yet the header read back below must hold the CRC-32 of the whole
            // file.
            writer.writePiece(out, crcOf(big.substr(at, piece)), piece);
        }
        writer.endPieced(true);
        writer.writeWhole(entries[1], format::zip::kMethodStored, 0, {});
        Bytes deflated;
        // False would mean that the data did not shrink, and the entry could not be written as
        // deflated.
        ASSERT_TRUE(encoder.compressWhole(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), deflated));
        writer.writeWhole(entries[2], format::zip::kMethodDeflated, crcOf(text), deflated);
        writer.writeWhole(entries[3], format::zip::kMethodStored, 0, {});
        writer.writeWhole(entries[4], format::zip::kMethodStored, crcOf("abc"), {'a', 'b', 'c'});
        length = writer.finish();
        file.close();
    }
    const std::string bytes = fileBytes(archive);
    // finish() counts the archive alone, without the filler in front of it.
    EXPECT_EQ(bytes.size(), kStubLength + length);

    // The pieced entry's local header carries its final CRC-32 and size.
    test::MemoryInput input(Bytes(bytes.begin() + kStubLength, bytes.end()));
    format::zip::LocalHeader local;
    local.read(input, true);
    EXPECT_EQ(local.fileName, "big.log");
    EXPECT_EQ(local.crc32, crcOf(big));
    EXPECT_EQ(local.uncompressedSize, big.size());
    EXPECT_GT(local.compressedSize, 0u);
    EXPECT_LT(local.compressedSize, big.size() / 2);

    // A fresh folder for each run keeps the second from passing on files the first one left.
    for (unsigned jobs : {1u, 4u}) {
        io::test::TemporaryFolder out;
        morva5::Unpacker unpacker;
        unpacker.setDestination(out.path());
        unpacker.setJobs(jobs);
        unpacker.open(archive);
        // Set between open() and decode(), as the archive does not begin where the opened file
        // does.
        unpacker.archive().startOffset = kStubLength;
        unpacker.decode();
        unpacker.close();
        EXPECT_EQ(out.readFile(out / "big.log"), big);
        EXPECT_EQ(out.readFile(out / "docs|a.txt"), text);
        EXPECT_EQ(out.readFile(out / "docs|empty.txt"), "");
        EXPECT_EQ(out.readFile(out / "raw.bin"), "abc");
    }
}

struct CountCase {
    const char* name;
    std::size_t entries;
    bool zip64;
};

class EntryCounts : public testing::TestWithParam<CountCase> {};

TEST_P(EntryCounts, TakeZip64EndRecordsFromTheMarkerOn) {
    io::test::TemporaryFolder folder;
    std::vector<sfx::SourceEntry> entries;
    for (std::size_t i = 0; i < GetParam().entries; ++i) entries.push_back(entry("f" + std::to_string(i), 0));
    const std::string archive = folder / "many.zip";
    {
        io::random::File file;
        file.create(archive);
        sfx::ArchiveWriter writer(file, {});
        for (const sfx::SourceEntry& source : entries) writer.writeWhole(source, format::zip::kMethodStored, 0, {});
        writer.finish();
        file.close();
    }
    const std::string bytes = fileBytes(archive);
    // Without an archive comment the end record is exactly the last 22 bytes.
    const std::size_t end = bytes.size() - 22;
    ASSERT_EQ(bytes.substr(end, 4), "PK\x05\x06");
    // The entry count is little-endian at offset 10. The casts keep bytes from 0x80 up from being
    // sign-extended: 65,534 is stored as FE FF and gives 0xFFFE.
    const unsigned count = static_cast<std::uint8_t>(bytes[end + 10]) | static_cast<std::uint8_t>(bytes[end + 11]) << 8;
    // 65,535 would still fit into 16 bits, but 0xFFFF is the value that sends a reader to the
    // Zip64 record, so that count already needs one.
    EXPECT_EQ(count, GetParam().zip64 ? 0xFFFF : GetParam().entries);
    // The Zip64 locator takes 20 bytes directly before the end record. The Zip64 end record lies
    // further ahead and is searched for instead.
    EXPECT_EQ(bytes.substr(end - 20, 4) == "PK\x06\x07", GetParam().zip64);
    EXPECT_EQ(bytes.find("PK\x06\x06") != std::string::npos, GetParam().zip64);
    std::string refused;
    // The reader must arrive at the true count, 65,536 for instance, which the 16-bit field cannot
    // hold.
    EXPECT_EQ(sfx::checkArchive(archive, refused).files.size(), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryCounts,
                         testing::Values(CountCase{"below", 65534, false}, CountCase{"atTheMarker", 65535, true},
                                         CountCase{"above", 65536, true}),
                         [](const testing::TestParamInfo<CountCase>& info) { return info.param.name; });

}  // namespace
