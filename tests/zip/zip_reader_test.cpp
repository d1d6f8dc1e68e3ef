// The Zip reader: the central directory scan and the extraction of entries,
// over archives built in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <set>
#include <fstream>
#include <sstream>

#include "engine/exceptions.h"
#include "engine/unpacker.h"
#include "file_system/file_input.h"
#include "file_system/file_time.h"
#include "file_system/random_file.h"
#include "streams/random_buffered_input.h"
#include "support/failure_text.h"
#include "support/memory_streams.h"
#include "zip/central_header.h"
#include "zip/end_header.h"
#include "zip/extra_field.h"
#include "zip/fat_time.h"
#include "zip/support/archive_builder.h"
#include "zip/support/extraction_support.h"
#include "zip/traditional_cipher.h"
#include "zip/zip_reader.h"

namespace {

namespace fs = std::filesystem;
using test::Archive;
using test::ArchiveBuilder;
using test::Bytes;
using test::bytesOf;
using test::ArchiveEntry;
using test::deflated;
using test::folder;
using test::stored;
using test::MemoryInput;

using test::Answers;
using test::differingFiles;
using test::extractWithJobs;
using test::failureOf;
using test::firstDifferentEvent;
using test::listenToEverything;
using test::Outcome;
using test::Recorder;
using test::TemporaryFolder;

// One unpacker, one reader and the input over an archive, as the unpacker
// would make them.
class ReaderTest : public ::testing::Test {
protected:
    void use(const Archive& archive, std::uint32_t startOffset = 0, std::uint32_t fragment = 0) {
        bytes_ = archive.bytes;
        inner_ = std::make_unique<MemoryInput>(bytes_, fragment);
        input_ = std::make_unique<stream::RandomBufferedInput>(inner_.get(), 65536);
        reader_ = std::make_unique<morva5::ZipReader>(unpacker_, startOffset);
        recorder_.unpacker = &unpacker_;
        unpacker_.setDestination(destination_.path().string());
        if (!listening_) listenToEverything(unpacker_, recorder_);
        listening_ = true;
    }
    void scan() { reader_->scan(*input_, archiveFile_); }
    void decode() { reader_->decode(*input_, archiveFile_); }
    void scanAndDecode() {
        scan();
        decode();
    }
    std::vector<std::string> eventsStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& e : recorder_.events)
            if (e.rfind(prefix, 0) == 0) found.push_back(e);
        return found;
    }
    std::string outputPath(const std::string& relative) const {
        return (destination_.path() / fs::path(relative)).make_preferred().string();
    }

    morva5::Unpacker unpacker_;
    Recorder recorder_;
    TemporaryFolder destination_;
    Bytes bytes_;
    std::unique_ptr<MemoryInput> inner_;
    std::unique_ptr<stream::RandomBufferedInput> input_;
    std::unique_ptr<morva5::ZipReader> reader_;
    io::random::File archiveFile_;
    bool listening_ = false;
};


// ------------------------------------------------------------------ scan

std::size_t centralAt(const Archive& a, int index) {
    std::size_t at = a.directoryOffset;
    for (int i = 0; i < index; ++i) {
        MemoryInput in(Bytes(a.bytes.begin() + at, a.bytes.end()));
        format::zip::CentralHeader h;
        h.read(in, true);
        at += h.size();
    }
    return at;
}


TEST_F(ReaderTest, ScanListsFilesAndFoldersInOrder) {
    Archive archive = ArchiveBuilder()
                          .add(folder("docs"))
                          .add(stored("docs/a.txt", std::string(100, 'a')))
                          .add(deflated("b.txt", std::string(200, 'b')))
                          .build();
    use(archive);
    scan();
    const auto a = std::to_string(archive.localOffsets[1]);
    const auto b = std::to_string(archive.localOffsets[2]);
    EXPECT_EQ(recorder_.events,
              (std::vector<std::string>{"scanStarting", "entryListing", "folderListed 0 docs",
                                        "entryListing", "fileListed " + a + " docs/a.txt 100 100",
                                        "entryListing",
                                        "fileListed " + b + " b.txt " +
                                            std::to_string(test::deflateStored(Bytes(200)).size()) +
                                            " 200",
                                        "scanFinished"}));
    EXPECT_TRUE(unpacker_.archive().expandedTotal.known());
    EXPECT_EQ(unpacker_.archive().expandedTotal.value(), 300u);
    EXPECT_FALSE(unpacker_.archive().encrypted);
    EXPECT_EQ(recorder_.listedTimes.back(), FatTime(0x2B4B, 0x8196).secondsSince1970());
    // The listing's last entry is no entry a failure could come at.
    EXPECT_EQ(unpacker_.file().description(), "");
}

TEST_F(ReaderTest, ScanThroughAFragmentingInput) {
    Archive archive =
        ArchiveBuilder().add(stored("x", "1")).add(stored("y", "22")).comment("note").build();
    use(archive, 0, 3);
    scan();
    EXPECT_EQ(eventsStartingWith("fileListed").size(), 2u);
    EXPECT_EQ(unpacker_.archive().expandedTotal.value(), 3u);
}

TEST_F(ReaderTest, OneEncryptedEntrySetsEncrypted) {
    ArchiveEntry secret = stored("s", "secret data");
    secret.password = "pw";
    use(ArchiveBuilder().add(stored("p", "plain")).add(secret).add(stored("q", "plain")).build());
    scan();
    EXPECT_TRUE(unpacker_.archive().encrypted);
}

TEST_F(ReaderTest, AnEncryptedFolderSetsEncrypted) {
    ArchiveEntry secret = folder("f");
    secret.password = "pw";
    use(ArchiveBuilder().add(stored("p", "plain")).add(secret).build());
    scan();
    EXPECT_TRUE(unpacker_.archive().encrypted);
}

TEST_F(ReaderTest, ArchiveOfOnlyAnEndRecordRaisesNothing) {
    use(ArchiveBuilder().build());
    scan();
    EXPECT_TRUE(recorder_.events.empty());
    decode();
    EXPECT_EQ(recorder_.events, (std::vector<std::string>{"decodeStarting", "expansionTotal 0",
                                                          "entriesFinished", "decodeFinished"}));
}

// A self-extractor of an empty archive: nothing to extract, no failure.
TEST_F(ReaderTest, EmptyArchiveBehindAPrefixIsEmpty) {
    for (bool fromFileStart : {false, true}) {
        ArchiveBuilder builder = ArchiveBuilder().prefix(Bytes(100, 0));
        if (fromFileStart) builder.offsetsFromFileStart();
        use(builder.build(), 100);
        recorder_.events.clear();
        scan();
        decode();
        EXPECT_EQ(recorder_.events, (std::vector<std::string>{"decodeStarting", "expansionTotal 0",
                                                              "entriesFinished", "decodeFinished"}));
        EXPECT_TRUE(destination_.contents().empty());
    }
}

TEST_F(ReaderTest, NoEndRecord) {
    Archive archive = ArchiveBuilder().add(stored("x", "1")).build();
    archive.bytes.resize(archive.endOffset);
    use(archive);
    EXPECT_EQ(failureOf([&] { scan(); }),
              "Bad format: cannot locate the central directory in zip reader");
}

TEST_F(ReaderTest, EndRecordClaimingMoreRecordsThanTheDirectoryHolds) {
    Archive archive = ArchiveBuilder().add(stored("x", "1")).build();
    test::put16(archive.bytes, archive.endOffset + format::zip::end::kTotalRecords, 2);
    use(archive);
    EXPECT_EQ(failureOf([&] { scan(); }),
              "format: bad header artfact in format::zip::CentralHeader::read()");
}

TEST_F(ReaderTest, EndRecordMustFollowTheDirectory) {
    Archive archive = ArchiveBuilder().add(stored("x", "1")).add(stored("y", "2")).build();
    test::put16(archive.bytes, archive.endOffset + format::zip::end::kTotalRecords, 1);
    use(archive);
    EXPECT_EQ(failureOf([&] { scan(); }),
              "format: bad header artfact in format::zip::EndHeader::read()");
}

// Totals beyond 4 GiB: the events' unit becomes bytes shifted right by as
// little as makes the total fit in 32 bits.
TEST_F(ReaderTest, ExpandedTotalIs64BitsAndSetsTheProgressUnit) {
    Archive archive = ArchiveBuilder().add(stored("x", "1")).add(stored("y", "2")).build();
    const std::uint64_t second = archive.directoryOffset + format::zip::kCentralFixedLength + 1;
    test::put32(archive.bytes, archive.directoryOffset + format::zip::central::kUncompressedSize,
                0xFFFFFFF0);
    test::put32(archive.bytes, second + format::zip::central::kUncompressedSize, 0x20);
    use(archive);
    scan();
    EXPECT_EQ(unpacker_.archive().expandedTotal.value(), 0x100000010u);
    EXPECT_EQ(unpacker_.archive().progressShift, 1u);
    EXPECT_EQ(unpacker_.archive().inProgressUnits(0x100000010u), 0x80000008u);
}

TEST_F(ReaderTest, QueriesAnsweredFalseStopTheScan) {
    for (const char* query : {"entryListing", "fileListed", "folderListed"}) {
        recorder_.answers.clear();
        recorder_.answers[query] = [](std::uint32_t) { return false; };
        use(ArchiveBuilder().add(folder("d")).add(stored("d/x", "1")).build());
        EXPECT_EQ(failureOf([&] { scan(); }), "Evacuation: ") << query;
    }
}

// Zip64: the Zip64 end record gives count, size and offset; the central
// headers' 0x0001 blocks their sizes and offsets.  The same probes find it
// behind a self-extractor's image and with offsets from the file's start.
TEST_F(ReaderTest, Zip64ArchiveExtracts) {
    for (int layout = 0; layout < 3; ++layout) {
        ArchiveBuilder builder;
        builder.zip64().add(stored("a.txt", "first")).add(folder("d")).add(deflated("d/b.txt", "second, deflated"));
        if (layout > 0) builder.prefix(Bytes(700, 0x90));
        if (layout > 1) builder.offsetsFromFileStart();
        use(builder.build(), layout > 0 ? 700 : 0);
        for (const auto& item : fs::directory_iterator(destination_.path())) fs::remove_all(item.path());
        scan();
        EXPECT_EQ(unpacker_.archive().expandedTotal.value(), 21u) << layout;
        decode();
        EXPECT_EQ(destination_.contents(), (std::map<std::string, std::string>{
                                               {"a.txt", "first"}, {"d/", ""}, {"d/b.txt", "second, deflated"}}))
            << layout;
    }
}

TEST_F(ReaderTest, Zip64RecordThatCannotBeFoundIsNoDirectory) {
    Archive archive = ArchiveBuilder().zip64().add(stored("a.txt", "first")).build();
    archive.bytes[archive.zip64EndOffset] = 'Q';
    use(archive);
    EXPECT_EQ(failureOf([&] { scan(); }), "Bad format: cannot locate the central directory in zip reader");
}

// A central header takes 46 bytes at least: a count beyond the directory's
// size over 46 is refused before anything is read or allocated.
TEST_F(ReaderTest, Zip64CountBeyondTheDirectorysRoomIsRefused) {
    Archive archive = ArchiveBuilder().zip64().add(stored("a.txt", "first")).build();
    const std::size_t record = archive.zip64EndOffset;
    for (std::size_t field : {24u, 32u}) {
        test::put32(archive.bytes, record + field, 0xFFFFFFFF);
        test::put32(archive.bytes, record + field + 4, 0xFFFF);
    }
    use(archive);
    EXPECT_EQ(failureOf([&] { scan(); }), "Bad format: cannot locate the central directory in zip reader");
}

// The directory's sizes win over the local header's, as for entries with
// a data descriptor.
TEST_F(ReaderTest, LocalSizesThatDisagreeWithTheDirectoryAreIgnored) {
    Archive archive = ArchiveBuilder().add(stored("a.txt", "first")).build();
    test::put32(archive.bytes, archive.localOffsets[0] + format::zip::local::kCompressedSize, 2);
    test::put32(archive.bytes, archive.localOffsets[0] + format::zip::local::kUncompressedSize, 1000);
    use(archive);
    scanAndDecode();
    EXPECT_EQ(destination_.contents(), (std::map<std::string, std::string>{{"a.txt", "first"}}));
}

// Extra-field times are UTC and win over the DOS time, which is the
// archiving machine's local time; the central header's are the ones read.
TEST_F(ReaderTest, ExtraFieldTimesWinOverTheDosTime) {
    ArchiveEntry e = stored("a.txt", "first");
    const std::uint32_t unix = 1300000002;
    e.centralExtra = test::le16(format::zip::kExtendedTimestampTag) + test::le16(5) + "\x03" + test::le32(unix);
    use(ArchiveBuilder().add(e).build());
    scan();
    EXPECT_EQ(recorder_.listedTimes.back(), unix);
    decode();
    const auto written = fs::last_write_time(outputPath("a.txt"));
    const auto expected = fs::file_time_type::clock::now() +
                          (std::chrono::system_clock::from_time_t(unix) - std::chrono::system_clock::now());
    EXPECT_LE(std::chrono::abs(written - expected), std::chrono::seconds(2));
}

// Go's writer, among others, leaves the DOS date 0: the entry is fine, and
// its file keeps the time of its extraction.
TEST_F(ReaderTest, DosDateThatNamesNoMomentLeavesTheTimeOfExtraction) {
    ArchiveEntry e = stored("x", "1");
    e.date = 0;
    use(ArchiveBuilder().add(e).build());
    scan();
    EXPECT_EQ(recorder_.listedTimes.back(), 0u);
    const auto before = fs::file_time_type::clock::now() - std::chrono::seconds(2);
    decode();
    EXPECT_GE(fs::last_write_time(outputPath("x")), before);
}

// The self-extractor layouts: the archive behind 0x28020 bytes of image.
TEST_F(ReaderTest, EmbeddedArchiveIsFoundFromTheStartOffset) {
    Archive archive =
        ArchiveBuilder().prefix(Bytes(0x28020, 0x90)).add(stored("a.txt", "from probe 1")).build();
    use(archive, 0x28020);
    scanAndDecode();
    EXPECT_EQ(destination_.contents(),
              (std::map<std::string, std::string>{{"a.txt", "from probe 1"}}));
}

TEST_F(ReaderTest, EmbeddedArchiveWithoutItsStartOffsetIsFoundBySearching) {
    // Neither probe finds the directory inside the image; the search from
    // the stored offset towards the end record does, and the local headers
    // are then found as far on.
    Archive archive = ArchiveBuilder()
                          .prefix(Bytes(0x28020, 0x90))
                          .add(stored("a.txt", "found"))
                          .add(stored("b.txt", "too"))
                          .build();
    use(archive, 0);
    scanAndDecode();
    EXPECT_EQ(destination_.contents(),
              (std::map<std::string, std::string>{{"a.txt", "found"}, {"b.txt", "too"}}));
}

// A writer that left the first entry's 16-byte data descriptor out of the
// later offsets: the directory and the second local header lie 16 bytes
// further on than stored.
Archive descriptorLeftOut() {
    ArchiveEntry first = stored("first.xml", "<first/>");
    first.dataDescriptor = true;
    Archive archive =
        ArchiveBuilder().add(first).add(stored("second.xml", "<second/>")).build();
    const std::size_t second = centralAt(archive, 1);
    test::put32(archive.bytes, second + format::zip::central::kLocalHeaderOffset,
                static_cast<std::uint32_t>(archive.localOffsets[1] - 16));
    test::put32(archive.bytes, archive.endOffset + format::zip::end::kDirectoryOffset,
                static_cast<std::uint32_t>(archive.directoryOffset - 16));
    return archive;
}

TEST_F(ReaderTest, OffsetsThatLeaveBytesOutAreCompensated) {
    use(descriptorLeftOut());
    scanAndDecode();
    EXPECT_EQ(destination_.contents(), (std::map<std::string, std::string>{
                                           {"first.xml", "<first/>"}, {"second.xml", "<second/>"}}));
}

TEST_F(ReaderTest, SearchSkipsAStraySignatureInEntryData) {
    Archive archive = ArchiveBuilder()
                          .add(stored("a", std::string("xxPK\x01\x02yy", 8) + std::string(60, 'z')))
                          .add(stored("b", "b"))
                          .build();
    test::put32(archive.bytes, archive.endOffset + format::zip::end::kDirectoryOffset, 1);
    use(archive);
    scanAndDecode();
    EXPECT_EQ(destination_.contents()["b"], "b");
    EXPECT_EQ(destination_.contents()["a"].substr(2, 4), "PK\x01\x02");
}

TEST_F(ReaderTest, SearchNeedsTheWholeDirectoryBeforeTheEndRecord) {
    Archive archive = ArchiveBuilder().add(stored("a", "a")).add(stored("b", "b")).build();
    test::put32(archive.bytes, archive.endOffset + format::zip::end::kDirectoryOffset, 1);
    test::put16(archive.bytes, archive.endOffset + format::zip::end::kTotalRecords, 3);
    use(archive);
    EXPECT_EQ(failureOf([&] { scan(); }),
              "Bad format: cannot locate the central directory in zip reader");
}

TEST_F(ReaderTest, EmbeddedArchiveWithAdjustedOffsetsIsFoundAtTheStoredOffsets) {
    Archive archive = ArchiveBuilder()
                          .prefix(Bytes(5000, 0x90))
                          .offsetsFromFileStart()
                          .add(stored("a.txt", "from probe 2"))
                          .add(deflated("b.txt", "also"))
                          .build();
    use(archive, 5000);
    scanAndDecode();
    EXPECT_EQ(destination_.contents(),
              (std::map<std::string, std::string>{{"a.txt", "from probe 2"}, {"b.txt", "also"}}));
}

// ---------------------------------------------------------------- decode

TEST_F(ReaderTest, ExtractsFilesAndFoldersWithTheirTimes) {
    Archive archive = ArchiveBuilder()
                          .add(folder("docs"))
                          .add(stored("docs/a.txt", "stored text"))
                          .add(deflated("docs/sub/b.txt", std::string(70000, 'b')))
                          .add(stored("empty", ""))
                          .add(folder("docs/empty folder"))
                          .build();
    use(archive);
    scanAndDecode();
    EXPECT_EQ(destination_.contents(),
              (std::map<std::string, std::string>{{"docs/", ""},
                                                  {"docs/a.txt", "stored text"},
                                                  {"docs/sub/", ""},
                                                  {"docs/sub/b.txt", std::string(70000, 'b')},
                                                  {"docs/empty folder/", ""},
                                                  {"empty", ""}}));
    io::random::File written;
    written.open(outputPath("docs/a.txt"));
    EXPECT_EQ(written.modificationFileTime(), FatTime(0x2B4B, 0x8196).utcFileTime());
    EXPECT_TRUE(unpacker_.file().name.empty());
    EXPECT_FALSE(unpacker_.file().expandedSize.known());
    EXPECT_EQ(eventsStartingWith("fileFinished").size(), 3u);
    EXPECT_EQ(recorder_.events.back(), "decodeFinished");
}

TEST_F(ReaderTest, FileStartingSeesTheOutputPath) {
    std::string seen;
    recorder_.answers["fileStarting"] = [&](std::uint32_t) {
        seen = unpacker_.file().name;
        return true;
    };
    use(ArchiveBuilder().add(stored("d/x.txt", "1")).build());
    scanAndDecode();
    EXPECT_EQ(seen, outputPath("d/x.txt"));
}

TEST_F(ReaderTest, SkippedFileIsCountedButNotWritten) {
    Archive archive = ArchiveBuilder()
                          .add(stored("one", std::string(10, '1')))
                          .add(stored("two", std::string(20, '2')))
                          .add(stored("three", std::string(100, '3')))
                          .build();
    const std::uint64_t second = archive.localOffsets[1];
    recorder_.answers["fileStarting"] = [second](std::uint32_t offset) { return offset != second; };
    use(archive);
    scanAndDecode();
    EXPECT_EQ(destination_.contents(),
              (std::map<std::string, std::string>{{"one", std::string(10, '1')},
                                                  {"three", std::string(100, '3')}}));
    std::vector<std::string> progress = eventsStartingWith("progress");
    EXPECT_NE(std::find(progress.begin(), progress.end(), "progress 30"), progress.end());
    EXPECT_EQ(progress.back(), "progress 130");
}

TEST_F(ReaderTest, DataDescriptorEntriesTakeTheDirectorysCrcAndSizes) {
    ArchiveEntry d = deflated("dd.txt", "deflated behind a zero local header");
    d.dataDescriptor = true;
    ArchiveEntry s = stored("ds.txt", "stored behind a zero local header");
    s.dataDescriptor = true;
    // The decoders that go by the expanded size need it from the directory
    // too: the local header holds 0.
    std::vector<std::uint32_t> sizes;
    recorder_.answers["fileStarting"] = [&](std::uint32_t) {
        sizes.push_back(unpacker_.file().expandedSize.value());
        return true;
    };
    use(ArchiveBuilder().add(d).add(s).build());
    scanAndDecode();
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{35, 33}));
    EXPECT_EQ(destination_.contents(),
              (std::map<std::string, std::string>{
                  {"dd.txt", "deflated behind a zero local header"},
                  {"ds.txt", "stored behind a zero local header"}}));
}

TEST_F(ReaderTest, EncryptedEntriesAmongPlainOnes) {
    ArchiveEntry a = stored("a", "enciphered stored");
    a.password = "open sesame";
    ArchiveEntry b = deflated("b", std::string(5000, 'z'));
    b.password = "open sesame";
    b.dataDescriptor = true;  // check byte from the time
    ArchiveEntry empty = stored("empty", "");
    empty.password = "open sesame";  // 12 bytes of header, nothing else
    unpacker_.setPassword(morva5::WipedString(std::string("open sesame")));
    use(ArchiveBuilder().add(a).add(stored("plain", "as is")).add(b).add(empty).build());
    scanAndDecode();
    EXPECT_EQ(destination_.contents(),
              (std::map<std::string, std::string>{{"a", "enciphered stored"},
                                                  {"plain", "as is"},
                                                  {"b", std::string(5000, 'z')},
                                                  {"empty", ""}}));
}

TEST_F(ReaderTest, WrongPasswordLeavesNothing) {
    ArchiveEntry a = stored("a", "enciphered");
    a.password = "right";
    Archive archive = ArchiveBuilder().add(stored("first", "kept")).add(a).build();
    // The header's random bytes let one wrong password in 256 pass the
    // check; take one that the check refuses.
    const std::size_t data = archive.localOffsets[1] + format::zip::kLocalFixedLength + 1;
    std::string wrong;
    for (int i = 0; wrong.empty(); ++i) {
        algorithm::zip::TraditionalCipher cipher{morva5::WipedString("wrong" + std::to_string(i))};
        cipher.reset();
        Bytes header(archive.bytes.begin() + data, archive.bytes.begin() + data + 12);
        cipher.decrypt(header.data(), 12);
        if (header[11] != test::crc32Of(bytesOf("enciphered")) >> 24) wrong = "wrong" + std::to_string(i);
    }
    unpacker_.setPassword(morva5::WipedString(wrong));
    use(archive);
    scan();
    EXPECT_EQ(failureOf([&] { decode(); }),
              "format: bad password in format::zip::EncryptionHeader::read()");
    EXPECT_EQ(destination_.contents(), (std::map<std::string, std::string>{{"first", "kept"}}));
    EXPECT_EQ(eventsStartingWith("removePartialOutput").size(), 1u);
}

// Named mutations of one good archive that must fail its extraction.
struct Failure {
    const char* name;
    std::function<void(Archive&)> mutate;
    std::string message;
    int extracted;  // how many of the entries before the failing one were extracted
};

class DecodeFailures : public ReaderTest, public ::testing::WithParamInterface<Failure> {};

Archive goodArchive() {
    return ArchiveBuilder()
        .add(stored("first", "first file"))
        .add(stored("second", "second file, stored"))
        .add(deflated("third", "third file, deflated"))
        .build();
}

void setMethod(Archive& a, int index, std::uint16_t method) {
    test::put16(a.bytes, centralAt(a, index) + format::zip::central::kMethod, method);
    test::put16(a.bytes, a.localOffsets[index] + format::zip::local::kMethod, method);
}

TEST_P(DecodeFailures, FailWithTheirMessage) {
    Archive archive = goodArchive();
    GetParam().mutate(archive);
    use(archive);
    EXPECT_EQ(failureOf([&] { scanAndDecode(); }), GetParam().message);
    const std::map<std::string, std::string> all = {
        {"first", "first file"}, {"second", "second file, stored"}};
    std::map<std::string, std::string> expected;
    for (const auto& [name, data] : all)
        if (static_cast<int>(expected.size()) < GetParam().extracted) expected[name] = data;
    EXPECT_EQ(destination_.contents(), expected);
}

const std::string kUnsupported = "Unsupported method: unsupported compression method in zip reader";
const std::string kSizeMismatch = "Bad data: size mismatch in zip reader; data is invalid";

INSTANTIATE_TEST_SUITE_P(
    Zip, DecodeFailures,
    ::testing::Values(
        Failure{"method7", [](Archive& a) { setMethod(a, 1, 7); }, kUnsupported, 0},
        Failure{"method10", [](Archive& a) { setMethod(a, 2, 10); }, kUnsupported, 0},
        Failure{"method12", [](Archive& a) { setMethod(a, 1, 12); }, kUnsupported, 0},
        Failure{"method14", [](Archive& a) { setMethod(a, 1, 14); }, kUnsupported, 0},
        // 5.1 is taken for AES entries alone.
        Failure{"versionNeeded51",
                [](Archive& a) {
                    test::put16(a.bytes, centralAt(a, 2) + format::zip::central::kVersionNeeded, 51);
                },
                kUnsupported, 0},
        Failure{"versionNeeded46",
                [](Archive& a) {
                    test::put16(a.bytes, centralAt(a, 2) + format::zip::central::kVersionNeeded, 46);
                },
                kUnsupported, 0},
        Failure{"localVersionNeeded46",
                [](Archive& a) {
                    test::put16(a.bytes, centralAt(a, 1) + format::zip::central::kVersionNeeded, 0x032D);
                    test::put16(a.bytes, a.localOffsets[1] + format::zip::local::kVersionNeeded, 0x032E);
                },
                "Bad format: bad local header in zip reader", 1},
        Failure{"localMethodBeyondDeflate64",
                [](Archive& a) { test::put16(a.bytes, a.localOffsets[1] + format::zip::local::kMethod, 10); },
                "Bad format: bad local header in zip reader", 1},
        // The directory's sizes are facts: output may neither pass nor miss them.
        Failure{"storedDeclaresLess",
                [](Archive& a) { test::put32(a.bytes, centralAt(a, 1) + format::zip::central::kUncompressedSize, 5); },
                kSizeMismatch, 1},
        Failure{"storedDeclaresMore",
                [](Archive& a) {
                    test::put32(a.bytes, centralAt(a, 1) + format::zip::central::kUncompressedSize, 1000);
                },
                kSizeMismatch, 1},
        Failure{"deflatedDeclaresLess",
                [](Archive& a) { test::put32(a.bytes, centralAt(a, 2) + format::zip::central::kUncompressedSize, 5); },
                kSizeMismatch, 2},
        Failure{"deflatedDeclaresMore",
                [](Archive& a) {
                    test::put32(a.bytes, centralAt(a, 2) + format::zip::central::kUncompressedSize, 1000);
                },
                kSizeMismatch, 2},
        Failure{"encryptedShorterThanItsHeader",
                [](Archive& a) {
                    test::put16(a.bytes, centralAt(a, 1) + format::zip::central::kFlags, format::zip::kFlagEncrypted);
                    test::put32(a.bytes, centralAt(a, 1) + format::zip::central::kCompressedSize, 11);
                },
                "Bad data: encrypted entry shorter than its header in zip reader; data is invalid", 0},
        // Entries that share data: a small archive could declare any size.
        Failure{"overlappingEntries",
                [](Archive& a) {
                    test::put32(a.bytes, centralAt(a, 2) + format::zip::central::kLocalHeaderOffset,
                                static_cast<std::uint32_t>(a.localOffsets[1]));
                },
                "Bad data: overlapping entries in zip reader; data is invalid", 0},
        Failure{"multiPart",
                [](Archive& a) { test::put16(a.bytes, a.endOffset + format::zip::end::kThisDisk, 1); },
                "Unsupported format: expansion of segmented multi-part archives not supported by "
                "zip reader",
                0},
        Failure{"alteredStoredData",
                [](Archive& a) { a.bytes[a.localOffsets[1] + 30 + 6 + 3] ^= 0x20; },
                "Bad data: CRC mismatch in zip reader; data is invalid", 1},
        Failure{"alteredDeflatedData",
                [](Archive& a) { a.bytes[a.localOffsets[2] + 30 + 5 + 5 + 2] ^= 0x01; },
                "Bad data: CRC mismatch in zip reader; data is invalid", 2},
        Failure{"noLocalHeader",
                [](Archive& a) { a.bytes[a.localOffsets[1]] = 'Q'; },
                "Bad format: cannot locate a local header in zip reader", 1},
        Failure{"localHeaderOffsetBeyondTheFile",
                [](Archive& a) {
                    test::put32(a.bytes, centralAt(a, 1) + format::zip::central::kLocalHeaderOffset,
                                0x7FFFFFF0);
                },
                "Bad format: cannot locate a local header in zip reader", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReaderTest, MultiPartIsRefusedAfterTheFirstEvents) {
    use(ArchiveBuilder().add(stored("x", "1")).thisDisk(1).build());
    scan();
    recorder_.events.clear();
    EXPECT_NE(failureOf([&] { decode(); }), "no exception");
    EXPECT_EQ(recorder_.events, (std::vector<std::string>{"decodeStarting", "expansionTotal 1"}));
}

// Entries counted in a directory of no bytes: there is no directory.
TEST_F(ReaderTest, DirectorySizeZeroWithEntriesIsNoDirectory) {
    Archive archive = ArchiveBuilder().add(stored("x", "1")).build();
    test::put32(archive.bytes, archive.endOffset + format::zip::end::kDirectorySize, 0);
    use(archive);
    EXPECT_EQ(failureOf([&] { scan(); }), "Bad format: cannot locate the central directory in zip reader");
    EXPECT_TRUE(destination_.contents().empty());
}

TEST_F(ReaderTest, AlteredDataKeptWhenTheListenerSaysSo) {
    recorder_.answers["removePartialOutput"] = [](std::uint32_t) { return false; };
    Archive archive = ArchiveBuilder().add(stored("x", "original")).build();
    archive.bytes[archive.localOffsets[0] + 31] = 'O';
    use(archive);
    EXPECT_EQ(failureOf([&] { scanAndDecode(); }),
              "Bad data: CRC mismatch in zip reader; data is invalid");
    EXPECT_EQ(destination_.contents(), (std::map<std::string, std::string>{{"x", "Original"}}));
}

TEST_F(ReaderTest, CancelDuringDecodingDeletesThePartialFile) {
    recorder_.answers["progress"] = [](std::uint32_t) { return false; };
    use(ArchiveBuilder().add(deflated("big", std::string(100000, 'q'))).build());
    EXPECT_EQ(failureOf([&] { scanAndDecode(); }), "Evacuation: ");
    EXPECT_TRUE(destination_.contents().empty());
}

// An archive of folders alone: the progress query after each folder entry
// is where a Cancel is seen; the folders made before it stay.
TEST_F(ReaderTest, CancelDuringFolderEntries) {
    int asked = 0;
    recorder_.answers["progress"] = [&asked](std::uint32_t) { return ++asked < 3; };
    ArchiveBuilder builder;
    for (int i = 0; i < 10; ++i) builder.add(folder("f" + std::to_string(i)));
    use(builder.build());
    EXPECT_EQ(failureOf([&] { scanAndDecode(); }), "Evacuation: ");
    EXPECT_EQ(destination_.contents(), (std::map<std::string, std::string>{{"f0/", ""}, {"f1/", ""}, {"f2/", ""}}));
}

TEST_F(ReaderTest, ExistingFilesAndFoldersAreNeverOverwritten) {
    fs::create_directories(destination_.path() / "a");
    std::ofstream(destination_.path() / "readme.txt") << "mine";
    use(ArchiveBuilder()
            .add(stored("readme.txt", "theirs"))
            .add(stored("a/b/c.txt", "c"))
            .add(stored("a/d.txt", "d"))
            .build());
    scanAndDecode();
    EXPECT_EQ(destination_.contents(),
              (std::map<std::string, std::string>{{"a/", ""},
                                                  {"a_1/", ""},
                                                  {"a_1/b/", ""},
                                                  {"a_1/b/c.txt", "c"},
                                                  {"a_1/d.txt", "d"},
                                                  {"readme.txt", "mine"},
                                                  {"readme_1.txt", "theirs"}}));
    EXPECT_EQ(eventsStartingWith("outputNameChanged"),
              (std::vector<std::string>{"outputNameChanged " + outputPath("readme_1.txt")}));
}

TEST_F(ReaderTest, DotDotComponentsStayInside) {
    use(ArchiveBuilder().add(stored("../../x.txt", "x")).add(stored("a/../../y.txt", "y")).build());
    scanAndDecode();
    EXPECT_EQ(destination_.contents(),
              (std::map<std::string, std::string>{{"x.txt", "x"}, {"a/", ""}, {"a/y.txt", "y"}}));
}

// Every cut of a small archive fails with an exception of the family, or,
// where the cut leaves a complete archive behind the cut point... never:
// the end record is the last thing, so every cut loses it or the data.
TEST_F(ReaderTest, TruncationAtEveryOffsetFailsCleanly) {
    ArchiveEntry secret = deflated("s", "secret");
    secret.password = "pw";
    const Archive full = ArchiveBuilder()
                             .add(folder("d"))
                             .add(stored("d/a", "alpha"))
                             .add(deflated("b", std::string(300, 'b')))
                             .add(secret)
                             .build();
    unpacker_.setPassword(morva5::WipedString(std::string("pw")));
    for (std::size_t cut = 0; cut < full.bytes.size(); ++cut) {
        Archive truncated = full;
        truncated.bytes.resize(cut);
        use(truncated);
        const std::string message = failureOf([&] { scanAndDecode(); });
        EXPECT_NE(message, "no exception") << "cut at " << cut;
        fs::remove_all(destination_.path());
        fs::create_directories(destination_.path());
    }
}

}  // namespace

namespace {

// The code points of UTF-8 text.
std::u32string codePoints(const std::string& text) {
    std::u32string points;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t i = 1; i < length && at + i < text.size(); ++i)
            point = point << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        points.push_back(point);
        at += length;
    }
    return points;
}

// Whether two names differ in at most one character (a separator among
// them): one changed, added or removed.
bool atMostOneCharacterApart(const std::string& first, const std::string& second) {
    const std::u32string a = codePoints(first), b = codePoints(second);
    const std::u32string& longer = a.size() >= b.size() ? a : b;
    const std::u32string& shorter = a.size() >= b.size() ? b : a;
    if (longer.size() - shorter.size() > 1) return false;
    std::size_t head = 0;
    while (head < shorter.size() && shorter[head] == longer[head]) ++head;
    std::size_t tail = 0;
    while (tail < shorter.size() - head && shorter[shorter.size() - 1 - tail] == longer[longer.size() - 1 - tail])
        ++tail;
    return head + tail + 1 >= longer.size();
}

std::vector<std::string> componentsOf(const std::string& name) {
    std::vector<std::string> components;
    std::stringstream parts(name);
    for (std::string part; std::getline(parts, part, '/');) components.push_back(part);
    return components;
}

// A component and the numbered variant output creation may have made of it.
bool sameOrVariant(const std::string& a, const std::string& b) {
    const auto base = [](const std::string& name) {
        const std::size_t mark = name.rfind('_');
        return mark != std::string::npos && mark + 1 < name.size() &&
                       name.find_first_not_of("0123456789", mark + 1) == std::string::npos
                   ? name.substr(0, mark)
                   : name;
    };
    return a == b || base(a) == b || a == base(b);
}

// Whether a written name is what one altered byte of the stored name can
// make of it: one component changed, or one component gone (a component
// that became empty, or the last one, whose file then takes a numbered
// variant of its folder's name).
bool oneComponentApart(const std::string& written, const std::string& expected) {
    const std::vector<std::string> a = componentsOf(written), b = componentsOf(expected);
    if (a.size() == b.size()) {
        std::size_t differing = 0;
        for (std::size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
        return differing <= 1;
    }
    const std::vector<std::string>& longer = a.size() > b.size() ? a : b;
    const std::vector<std::string>& shorter = a.size() > b.size() ? b : a;
    if (longer.size() != shorter.size() + 1) return false;
    for (std::size_t gone = 0; gone < longer.size(); ++gone) {
        bool same = true;
        for (std::size_t i = 0, j = 0; i < shorter.size(); ++i, ++j) {
            if (j == gone) ++j;
            same = same && sameOrVariant(shorter[i], longer[j]);
        }
        if (same) return true;
    }
    return false;
}

// What an extraction wrote: its files with data by name, and the names of
// its folders ("/" at the end) and empty files.
struct Written {
    std::map<std::string, std::string> files;
    std::set<std::string> others;
};

Written writtenOf(const std::map<std::string, std::string>& contents) {
    Written written;
    for (const auto& [name, data] : contents) {
        if (data.empty()) {
            written.others.insert(name);
        } else {
            written.files[name] = data;
        }
    }
    return written;
}

// Every byte of a small archive altered in turn: the extraction fails with
// an exception of the family, or it writes the same data under names that
// differ at most where the altered byte was (times aside): every file with
// data, none besides, and at most one folder or empty file renamed (a
// folder entry whose "/" is altered becomes an empty file, and the folder
// its files need then takes a numbered variant: three names differ).  It
// never crashes or hangs.
TEST_F(ReaderTest, EveryAlteredByteFailsOrExtractsTheSameFiles) {
    ArchiveEntry secret = deflated("s", "secret");
    secret.password = "pw";
    const Archive good = ArchiveBuilder()
                             .add(folder("d"))
                             .add(stored("d/a", "alpha"))
                             .add(stored("e", ""))
                             .add(deflated("b", std::string(300, 'b')))
                             .add(secret)
                             .build();
    unpacker_.setPassword(morva5::WipedString(std::string("pw")));
    use(good);
    scanAndDecode();
    const Written expected = writtenOf(destination_.contents());
    ASSERT_EQ(expected.files.size(), 3u);
    for (std::size_t at = 0; at < good.bytes.size(); ++at) {
        for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
            Archive altered = good;
            if (altered.bytes[at] == value) continue;
            altered.bytes[at] = value;
            use(altered);
            bool failed = false;
            try {
                scanAndDecode();
            } catch (const un::exception&) {
                failed = true;
            }
            const std::string where = "byte " + std::to_string(at) + " = " + std::to_string(value);
            if (!failed) {
                const Written written = writtenOf(destination_.contents());
                ASSERT_EQ(written.files.size(), expected.files.size()) << where;
                for (const auto& [name, data] : expected.files) {
                    // Each file's data is its own in this archive.
                    const auto found = std::find_if(written.files.begin(), written.files.end(),
                                                    [&](const auto& file) { return file.second == data; });
                    ASSERT_NE(found, written.files.end()) << name << ", " << where;
                    EXPECT_TRUE(atMostOneCharacterApart(found->first, name) || oneComponentApart(found->first, name))
                        << found->first << " for " << name << ", " << where;
                }
                std::vector<std::string> renamed;
                std::set_symmetric_difference(written.others.begin(), written.others.end(), expected.others.begin(),
                                              expected.others.end(), std::back_inserter(renamed));
                std::string listing;
                for (const std::string& name : renamed) listing += " [" + name + "]";
                EXPECT_LE(renamed.size(), 3u) << where << listing;
            }
            fs::remove_all(destination_.path());
            fs::create_directories(destination_.path());
        }
    }
}

}  // namespace

namespace {

// ------------------------------------------------- decoding ahead

// An entry of many blocks, more than the lookahead holds ahead of its writer.
constexpr std::size_t kLargeEntry = 5u << 20;

// Entries of many sizes: tiny, around the progress granule and the 64 KiB
// buffer, and one of many blocks.
ArchiveBuilder manyEntries() {
    ArchiveBuilder builder;
    builder.add(folder("d"));
    for (int i = 0; i < 40; ++i) {
        const std::string data(static_cast<std::size_t>(i * i * 97 % 90000), static_cast<char>('a' + i % 26));
        builder.add(i % 3 == 0 ? stored("d/s" + std::to_string(i), data) : deflated("d/f" + std::to_string(i), data));
    }
    builder.add(deflated("large", std::string(kLargeEntry + 100, 'L')));
    builder.add(stored("last", "the end"));
    return builder;
}

struct AheadCase {
    const char* name;
    std::function<Archive()> archive;
    std::string password;
    std::function<Answers()> answers;  // fresh for each run: answers may count
};

class DecodingAhead : public ::testing::TestWithParam<AheadCase> {};

// Workers change nothing one can see: the same events in the same order,
// the same files, the same failure and the same state after it.
TEST_P(DecodingAhead, GivesWhatOneThreadGives) {
    const AheadCase& c = GetParam();
    const Archive archive = c.archive();
    const Outcome alone = extractWithJobs(archive, 1, c.password, c.answers());
    const Outcome ahead = extractWithJobs(archive, 6, c.password, c.answers());
    EXPECT_EQ(ahead.failure, alone.failure);
    EXPECT_EQ(ahead.failedEntry, alone.failedEntry);
    EXPECT_EQ(differingFiles(ahead, alone), "");
    // The first event that differs, with its place, rather than both logs.
    EXPECT_EQ(firstDifferentEvent(alone.events, ahead.events), "");
    EXPECT_GT(alone.events.size(), 25u);
}

// manyEntries and, last, an entry of independent pieces (with their index)
// that change may alter.
Archive withPiecedEntry(const std::function<void(ArchiveEntry&)>& change = [](ArchiveEntry&) {}) {
    ArchiveBuilder builder = manyEntries();
    std::string data(kLargeEntry + 12345, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 11 + i / 509);
    ArchiveEntry entry = test::piecedDeflated("pieced", data, 1u << 20);
    change(entry);
    return builder.add(entry).build();
}

Archive withAlteredEntry(int index) {
    Archive archive = manyEntries().build();
    archive.bytes[archive.localOffsets[index] + 30 + 6] ^= 0x5A;
    return archive;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodingAhead,
    ::testing::Values(
        AheadCase{"allEntries", [] { return manyEntries().build(); }, "", [] { return Answers{}; }},
        AheadCase{"failureInTheMiddle", [] { return withAlteredEntry(20); }, "", [] { return Answers{}; }},
        AheadCase{"failureKeptByTheListener", [] { return withAlteredEntry(21); }, "",
                  [] { return Answers{{"removePartialOutput", [](std::uint32_t) { return false; }}}; }},
        AheadCase{"localHeaderMissing",
                  [] {
                      Archive archive = manyEntries().build();
                      archive.bytes[archive.localOffsets[15]] = 'Q';
                      return archive;
                  },
                  "", [] { return Answers{}; }},
        AheadCase{"cancelInTheMiddle", [] { return manyEntries().build(); }, "",
                  [] {
                      return Answers{{"progress", [count = 0](std::uint32_t) mutable { return ++count < 25; }}};
                  }},
        AheadCase{"cancelInTheLargeEntryKeepingIt", [] { return manyEntries().build(); }, "",
                  [] {
                      return Answers{{"progress", [](std::uint32_t amount) { return amount < (3u << 20); }},
                                     {"removePartialOutput", [](std::uint32_t) { return false; }}};
                  }},
        AheadCase{"sizeLieInTheLargeEntryKeepingIt",
                  [] {
                      Archive archive = manyEntries().build();
                      test::put32(archive.bytes, centralAt(archive, 41) + format::zip::central::kUncompressedSize,
                                  (3u << 20) + 100000);
                      return archive;
                  },
                  "", [] { return Answers{{"removePartialOutput", [](std::uint32_t) { return false; }}}; }},
        AheadCase{"crcMismatchInALargeStoredEntryKeepingIt",
                  [] {
                      ArchiveBuilder builder = manyEntries();
                      // Bytes that tell their place: a block written twice or lost shows.
                      std::string data(kLargeEntry + 300000, '\0');
                      for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
                      builder.add(stored("big", data));
                      Archive archive = builder.build();
                      archive.bytes[archive.localOffsets.back() + 30 + 3 + 2000000] ^= 0x01;
                      return archive;
                  },
                  "", [] { return Answers{{"removePartialOutput", [](std::uint32_t) { return false; }}}; }},
        AheadCase{"piecedEntry", [] { return withPiecedEntry(); }, "", [] { return Answers{}; }},
        // An index whose pieces do not end on their sync flushes: the
        // entry is decoded as one stream.
        AheadCase{"piecedEntryWithALyingIndex",
                  [] {
                      return withPiecedEntry([](ArchiveEntry& e) {
                          std::vector<format::zip::Piece> pieces = *format::zip::readPieceIndex(e.centralExtra);
                          pieces[1].compressedLength -= 3, pieces[2].compressedLength += 3;
                          e.centralExtra = format::zip::pieceIndexBlock(pieces);
                      });
                  },
                  "", [] { return Answers{}; }},
        AheadCase{"piecedEntryDamagedKeepingIt",
                  [] { return withPiecedEntry([](ArchiveEntry& e) { (*e.packed)[3000000] ^= 0x01; }); }, "",
                  [] { return Answers{{"removePartialOutput", [](std::uint32_t) { return false; }}}; }},
        AheadCase{"cancelInThePiecedEntry", [] { return withPiecedEntry(); }, "",
                  [] {
                      return Answers{{"progress", [](std::uint32_t amount) { return amount < (2u << 20); }}};
                  }},
        AheadCase{"skippedEntries", [] { return manyEntries().build(); }, "",
                  [] { return Answers{{"fileStarting", [](std::uint32_t offset) { return offset % 3 != 0; }}}; }},
        AheadCase{"encrypted",
                  [] {
                      ArchiveBuilder builder = manyEntries();
                      for (int i = 0; i < 5; ++i) {
                          ArchiveEntry e = deflated("secret" + std::to_string(i), std::string(20000 + i, 's'));
                          e.password = "pw";
                          builder.add(e);
                      }
                      return builder.build();
                  },
                  "pw", [] { return Answers{}; }},
        AheadCase{"wrongPassword",
                  [] {
                      ArchiveBuilder builder = manyEntries();
                      ArchiveEntry e = stored("secret", "hidden");
                      e.password = "right";
                      builder.add(e);
                      return builder.build();
                  },
                  "wrong", [] { return Answers{}; }}),
    [](const ::testing::TestParamInfo<AheadCase>& info) { return info.param.name; });

#ifndef _WIN32
// A file that cannot be written whole (a real quota: EFBIG) while later
// entries are decoded ahead: the run ends with that entry's failure, its
// partial file kept or deleted as the listener says, no file of a later
// entry, and the events one thread raises.
TEST(DecodingAheadWriteFailure, LeavesWhatOneThreadLeaves) {
    const Archive archive = manyEntries().build();
    // d/f29, of 81,577 bytes, is the first entry larger than the limit.
    constexpr std::uint64_t kLimit = 80000;
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "partial file kept" : "partial file deleted");
        const auto answers = [kept] {
            return kept ? Answers{{"removePartialOutput", [](std::uint32_t) { return false; }}} : Answers{};
        };
        const Outcome alone = extractWithJobs(archive, 1, "", answers(), kLimit);
        const Outcome ahead = extractWithJobs(archive, 6, "", answers(), kLimit);
        EXPECT_EQ(alone.failure, "I/O: io::File::write() cannot write to OUT/d/f29");
        EXPECT_EQ(ahead.failure, alone.failure);
        EXPECT_EQ(ahead.failedEntry, "entry d/f29, method 8 (deflated)");
        EXPECT_EQ(ahead.failedEntry, alone.failedEntry);
        EXPECT_EQ(differingFiles(ahead, alone), "");
        EXPECT_EQ(firstDifferentEvent(alone.events, ahead.events), "");
        EXPECT_EQ(alone.contents.count("d/f28"), 1u);
        EXPECT_EQ(alone.contents.count("d/f29"), kept ? 1u : 0u);
        EXPECT_EQ(alone.contents.count("d/s30"), 0u);
    }
}
#endif

// A directory far longer than the 64 KiB buffer: headers straddle its
// edges, and their signatures still read whole.
TEST_F(ReaderTest, LargeDirectoryAcrossBufferEdges) {
    ArchiveBuilder builder;
    for (int i = 0; i < 3000; ++i)
        builder.add(stored("folder/entry number " + std::to_string(i) + ".txt", ""));
    use(builder.build());
    scan();
    EXPECT_EQ(eventsStartingWith("fileListed").size(), 3000u);
}

// Thousands of stray central signatures chained by their lengths, none of
// which leads to the end record: the search gives up after one pass.
TEST_F(ReaderTest, SearchThroughManyStraySignatures) {
    Bytes stray;
    for (int i = 0; i < 20000; ++i) {
        Bytes header(format::zip::kCentralFixedLength, 0);
        std::copy(format::zip::kCentralSignature.begin(), format::zip::kCentralSignature.end(),
                  header.begin());
        stray.insert(stray.end(), header.begin(), header.end());
    }
    stray.push_back(0);  // the chain ends one byte short of the directory
    ArchiveEntry entry;
    entry.name = "a";
    entry.data = stray;
    Archive archive = ArchiveBuilder().add(entry).build();
    test::put32(archive.bytes, archive.endOffset + format::zip::end::kDirectoryOffset, 0);
    test::put16(archive.bytes, archive.endOffset + format::zip::end::kTotalRecords, 5);
    use(archive);
    EXPECT_EQ(failureOf([&] { scan(); }),
              "Bad format: cannot locate the central directory in zip reader");
}

// ------------------------------------------- what writers get wrong

// The central header's fields of an entry, patched in place.
void setHostAndAttributes(Archive& a, int index, std::uint8_t host, std::uint32_t attributes) {
    const std::size_t at = centralAt(a, index);
    test::put16(a.bytes, at + format::zip::central::kVersionMadeBy, static_cast<std::uint16_t>(host << 8 | 20));
    test::put32(a.bytes, at + format::zip::central::kExternalAttributes, attributes);
}

// Writers on DOS and Windows hosts that leave out a folder's final "/"
// still set its folder attribute; the attribute means nothing on other
// hosts, and an entry with data is a file whatever it says.
TEST_F(ReaderTest, TheDosFolderAttributeMakesAFolder) {
    struct Row {
        const char* name;
        std::uint8_t host;
        std::string data;
        bool folder;
    };
    for (const Row& row : {Row{"msDos", format::zip::kHostMsDos, "", true}, Row{"ntfs", format::zip::kHostNtfs, "", true},
                           Row{"vfat", format::zip::kHostVfat, "", true}, Row{"unix", format::zip::kHostUnix, "", false},
                           Row{"withData", format::zip::kHostNtfs, "x", false}}) {
        SCOPED_TRACE(row.name);
        TemporaryFolder out;
        Archive archive = ArchiveBuilder().add(stored("tools", row.data)).add(stored("tools/a.txt", "a")).build();
        setHostAndAttributes(archive, 0, row.host, format::zip::kDosFolderAttribute);
        const Outcome outcome = extractWithJobs(archive, 1, "", {});
        if (row.folder) {
            EXPECT_EQ(outcome.failure, "no exception");
            EXPECT_EQ(outcome.contents, (std::map<std::string, std::string>{{"tools/", ""}, {"tools/a.txt", "a"}}));
        } else {
            // A file named tools, and the folder of tools/a.txt beside it.
            EXPECT_EQ(outcome.contents.count("tools"), 1u);
            EXPECT_EQ(outcome.contents.count("tools_1/a.txt"), 1u);
        }
    }
}

// A writer that keeps sizes in 32 bits with a bug of 64 declares a size off
// by whole multiples of 4 GiB: the bytes the entry holds are taken when its
// CRC-32 is theirs.  Any other shortfall, or a CRC that does not match,
// stays a size mismatch.
TEST_F(ReaderTest, SizesOffByWholeMultiplesOf4GiB) {
    constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
    struct Row {
        const char* name;
        std::uint64_t declared;
        bool crcRight;
        const char* failure;
    };
    for (const Row& row :
         {Row{"by4GiB", 5 + kFourGiB, true, "no exception"}, Row{"by8GiB", 5 + 2 * kFourGiB, true, "no exception"},
          Row{"byHalf", 5 + kFourGiB / 2, true, "Bad data: size mismatch in zip reader; data is invalid"},
          Row{"crcWrong", 5 + kFourGiB, false, "Bad data: size mismatch in zip reader; data is invalid"}}) {
        SCOPED_TRACE(row.name);
        Archive archive = ArchiveBuilder().zip64().add(stored("five.txt", "12345")).build();
        // The Zip64 block comes first in the extra field: tag, length, the
        // uncompressed size.
        const std::size_t extra = centralAt(archive, 0) + format::zip::kCentralFixedLength + 8;
        const std::string size = test::le64(row.declared);
        std::copy(size.begin(), size.end(), archive.bytes.begin() + static_cast<std::ptrdiff_t>(extra + 4));
        if (!row.crcRight) archive.bytes[centralAt(archive, 0) + format::zip::central::kCrc32] ^= 1;
        const Outcome outcome = extractWithJobs(archive, 1, "", {});
        EXPECT_EQ(outcome.failure, row.failure);
        if (std::string(row.failure) == "no exception") {
            EXPECT_EQ(outcome.contents.at("five.txt"), "12345");
        }
    }
}

// Data that runs into the central directory would be read as an entry's:
// refused, as data running past the archive's end is, before the entry's
// file is made.  The check of the directory as taken space comes before
// anything is written; a name long enough to hide a small overlap from it
// is caught when the local header is read.
TEST_F(ReaderTest, DataMayReachNeitherTheDirectoryNorPastTheEnd) {
    struct Row {
        const char* name;
        std::string entryName;
        std::uint32_t more;  // added to the last entry's compressed size
        std::uint16_t method;
        const char* failure;
    };
    for (const Row& row : {Row{"intoTheDirectory", "b", 10, 0, "Bad data: overlapping entries in zip reader; data is invalid"},
                           Row{"intoItPastALongName", std::string(200, 'n'), 10, 0,
                               "Bad data: overlapping entries in zip reader; data is invalid"},
                           // Past the end, through the directory: a deflated
                           // stream that ends early would hide it.
                           Row{"pastTheEnd", "b", 100000, 8,
                               "Bad data: overlapping entries in zip reader; data is invalid"}}) {
        SCOPED_TRACE(row.name);
        const ArchiveEntry last = row.method == 0 ? stored(row.entryName, "last data") : deflated(row.entryName, "last data");
        Archive archive = ArchiveBuilder().add(stored("a", "first")).add(last).build();
        const std::size_t at = centralAt(archive, 1) + format::zip::central::kCompressedSize;
        const std::uint32_t packed = archive.bytes[at] | archive.bytes[at + 1] << 8;
        test::put32(archive.bytes, at, packed + row.more);
        const Outcome outcome = extractWithJobs(archive, 1, "", {});
        EXPECT_EQ(outcome.failure, row.failure);
        EXPECT_EQ(outcome.contents.count(row.entryName), 0u);
    }
}

// More than 65,535 entries without Zip64: the end record counts them
// modulo 65,536, the directory's size is right, and every entry is taken;
// a count that is not the number modulo 65,536 is refused.
TEST_F(ReaderTest, EntriesCountedModulo65536) {
    struct Row {
        const char* name;
        int entries;
        std::uint16_t counted;
        bool taken;
    };
    for (const Row& row : {Row{"countedOne", 65537, 1, true}, Row{"countedZero", 65536, 0, true},
                           Row{"countedWrong", 65537, 2, false}}) {
        SCOPED_TRACE(row.name);
        ArchiveBuilder builder;
        for (int i = 0; i < row.entries; ++i) builder.add(stored("d" + std::to_string(i / 1000) + "/" + std::to_string(i), ""));
        Archive archive = builder.build();
        test::put16(archive.bytes, archive.endOffset + format::zip::end::kRecordsOnThisDisk, row.counted);
        test::put16(archive.bytes, archive.endOffset + format::zip::end::kTotalRecords, row.counted);
        use(archive);
        // Every file skipped: the decode checks every entry and finds each
        // local header, with nothing written.
        recorder_.answers["fileStarting"] = [](std::uint32_t) { return false; };
        const std::string failure = failureOf([&] { scanAndDecode(); });
        if (row.taken) {
            EXPECT_EQ(failure, "no exception");
            EXPECT_EQ(eventsStartingWith("fileListed").size(), static_cast<std::size_t>(row.entries));
            EXPECT_EQ(eventsStartingWith("fileStarting").size(), static_cast<std::size_t>(row.entries));
        } else {
            EXPECT_NE(failure, "no exception");
        }
        recorder_.events.clear();
    }
}

}  // namespace
