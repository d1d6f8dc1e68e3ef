// The three Zip records: reading every field through whole and fragmenting
// inputs, validity, writing, the length limits, and locating the end record.
#include <gtest/gtest.h>

#include <functional>

#include "engine/exceptions.h"
#include "streams/random_buffered_input.h"
#include "streams/safe_input.h"
#include "support/failure_text.h"
#include "support/memory_streams.h"
#include "zip/central_header.h"
#include "zip/end_header.h"
#include "zip/local_header.h"

namespace {

using test::Bytes;
using test::MemoryInput;
using test::MemoryOutput;
namespace zip = format::zip;

using test::failureOf;

// Stores the low byte first, as Zip records do. It overwrites bytes in place, so the vector must
// already reach past at + 1.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, static_cast<std::uint16_t>(v));
    put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
void append(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// The good local header: every field a distinct value, name "dir/a.txt",
// a 4-byte extra field.
Bytes goodLocal() {
    // The vector starts as zeros of the fixed length. The fields are put at their offsets, and the
    // variable parts are appended behind them.
    Bytes b(zip::kLocalFixedLength);
    std::copy(zip::kLocalSignature.begin(), zip::kLocalSignature.end(), b.begin());
    put16(b, zip::local::kVersionNeeded, 20);
    put16(b, zip::local::kFlags, 0x0809);
    put16(b, zip::local::kMethod, 8);
    put16(b, zip::local::kTime, 0x8196);
    put16(b, zip::local::kDate, 0x2B4B);
    put32(b, zip::local::kCrc32, 0xCAFEBABE);
    put32(b, zip::local::kCompressedSize, 0x01020304);
    put32(b, zip::local::kUncompressedSize, 0xA1B2C3D4);
    // These two lengths must agree with the strings appended below, because the reader takes as
    // many bytes as they say.
    put16(b, zip::local::kNameLength, 9);
    put16(b, zip::local::kExtraLength, 4);
    append(b, "dir/a.txt");
    // The length is given because the data holds zero bytes; without it the string would end after
    // the first two.
    append(b, std::string("\x55\x54\x00\x00", 4));
    return b;
}

// The fixed part is 46 bytes, and name, extra field and comment add 3 + 2 + 5, which gives the 56
// that size() must report. Both versions carry 3 in their high byte, so a reader that dropped that
// byte would fail the comparison.
Bytes goodCentral() {
    Bytes b(zip::kCentralFixedLength);
    std::copy(zip::kCentralSignature.begin(), zip::kCentralSignature.end(), b.begin());
    put16(b, zip::central::kVersionMadeBy, 0x031E);
    put16(b, zip::central::kVersionNeeded, 0x0314);
    put16(b, zip::central::kFlags, 0x0001);
    put16(b, zip::central::kMethod, 0);
    put16(b, zip::central::kTime, 0x1234);
    put16(b, zip::central::kDate, 0x5678);
    put32(b, zip::central::kCrc32, 0x11223344);
    put32(b, zip::central::kCompressedSize, 0x55667788);
    put32(b, zip::central::kUncompressedSize, 0x99AABBCC);
    put16(b, zip::central::kNameLength, 3);
    put16(b, zip::central::kExtraLength, 2);
    put16(b, zip::central::kCommentLength, 5);
    put16(b, zip::central::kDiskNumberStart, 7);
    put16(b, zip::central::kInternalAttributes, 1);
    put32(b, zip::central::kExternalAttributes, 0x81A40000);
    put32(b, zip::central::kLocalHeaderOffset, 0x00028020);
    append(b, "ab/");
    append(b, "XY");
    append(b, "hello");
    return b;
}

// The comment's length is taken from the comment, so the record always agrees with itself. The two
// disk numbers and two counts are 1 to 4, so that fields read in the wrong order show.
Bytes endRecord(const std::string& comment = "") {
    Bytes b(zip::kEndFixedLength);
    std::copy(zip::kEndSignature.begin(), zip::kEndSignature.end(), b.begin());
    put16(b, zip::end::kThisDisk, 1);
    put16(b, zip::end::kDirectoryDisk, 2);
    put16(b, zip::end::kRecordsOnThisDisk, 3);
    put16(b, zip::end::kTotalRecords, 4);
    put32(b, zip::end::kDirectorySize, 0x100);
    put32(b, zip::end::kDirectoryOffset, 0x2750D);
    put16(b, zip::end::kCommentLength, static_cast<std::uint16_t>(comment.size()));
    append(b, comment);
    return b;
}

// The parameter is the fragment size given to MemoryInput. Pieces of 1, 3 or 7 bytes do not line
// up with fields of 2 and 4 bytes, so a reader that counted on getting a whole field from one read
// would fail here.
class RecordFragments : public ::testing::TestWithParam<std::uint32_t> {};
INSTANTIATE_TEST_SUITE_P(Records, RecordFragments, ::testing::Values(0u, 1u, 3u, 7u));

TEST_P(RecordFragments, LocalHeaderReadsEveryField) {
    MemoryInput input(goodLocal(), GetParam());
    zip::LocalHeader h;
    h.read(input, true);
    EXPECT_TRUE(h.isValid());
    EXPECT_EQ(h.versionNeeded, 20);
    EXPECT_EQ(h.flags, 0x0809);
    EXPECT_EQ(h.method, 8);
    EXPECT_EQ(h.modificationTime, 0x8196);
    EXPECT_EQ(h.modificationDate, 0x2B4B);
    EXPECT_EQ(h.crc32, 0xCAFEBABEu);
    EXPECT_EQ(h.compressedSize, 0x01020304u);
    EXPECT_EQ(h.uncompressedSize, 0xA1B2C3D4u);
    EXPECT_EQ(h.fileName, "dir/a.txt");
    EXPECT_EQ(h.extraField, std::string("\x55\x54\x00\x00", 4));
    // 30 fixed bytes, 9 of the name and 4 of the extra field. The input must stand right behind
    // them, where an entry's data would begin.
    EXPECT_EQ(h.size(), 43u);
    EXPECT_EQ(input.tell(), goodLocal().size());
}

TEST_P(RecordFragments, CentralHeaderReadsEveryField) {
    Bytes bytes = goodCentral();
    bytes.push_back(0xEE);  // whatever follows stays unread
    MemoryInput input(bytes, GetParam());
    zip::CentralHeader h;
    h.read(input, true);
    EXPECT_TRUE(h.isValid());
    EXPECT_EQ(h.versionMadeBy, 0x031E);
    EXPECT_EQ(h.versionNeeded, 0x0314);
    EXPECT_EQ(h.flags, 1);
    EXPECT_EQ(h.method, 0);
    EXPECT_EQ(h.modificationTime, 0x1234);
    EXPECT_EQ(h.modificationDate, 0x5678);
    EXPECT_EQ(h.crc32, 0x11223344u);
    EXPECT_EQ(h.compressedSize, 0x55667788u);
    EXPECT_EQ(h.uncompressedSize, 0x99AABBCCu);
    EXPECT_EQ(h.diskNumberStart, 7);
    EXPECT_EQ(h.internalAttributes, 1);
    EXPECT_EQ(h.externalAttributes, 0x81A40000u);
    EXPECT_EQ(h.localHeaderOffset, 0x28020u);
    EXPECT_EQ(h.fileName, "ab/");  // a folder's name reads like any other
    EXPECT_EQ(h.extraField, "XY");
    EXPECT_EQ(h.comment, "hello");
    EXPECT_EQ(h.size(), 56u);
    EXPECT_EQ(input.tell(), goodCentral().size());
}

TEST_P(RecordFragments, EndHeaderReadsEveryField) {
    MemoryInput input(endRecord("note"), GetParam());
    zip::EndHeader h;
    h.read(input, true);
    EXPECT_TRUE(h.isValid());
    EXPECT_EQ(h.thisDisk, 1);
    EXPECT_EQ(h.directoryDisk, 2);
    EXPECT_EQ(h.recordsOnThisDisk, 3);
    EXPECT_EQ(h.totalRecords, 4);
    EXPECT_EQ(h.directorySize, 0x100u);
    EXPECT_EQ(h.directoryOffset, 0x2750Du);
    EXPECT_EQ(h.comment, "note");
    // 22 fixed bytes and the 4 of the comment.
    EXPECT_EQ(h.size(), 26u);
}

TEST(CentralHeader, SizeCountsNameExtraAndComment) {
    zip::CentralHeader h;
    h.fileName = "abc";
    h.comment = "12345";
    // 46 fixed bytes, 3 of the name and 5 of the comment; the extra field is empty and adds
    // nothing.
    EXPECT_EQ(h.size(), 54u);
}

// Named mutations of the good local header and whether the result is valid.
struct LocalMutation {
    const char* name;
    std::function<void(Bytes&)> mutate;
    bool valid;
};

class LocalValidity : public ::testing::TestWithParam<LocalMutation> {};

TEST_P(LocalValidity, FollowsSignatureMethodAndWholeVersion) {
    Bytes bytes = goodLocal();
    GetParam().mutate(bytes);
    MemoryInput input(bytes);
    zip::LocalHeader h;
    // With false as second argument a wrong signature does not throw. The fields are read and
    // isValid() has to tell, which the case signatureByte3 relies on.
    h.read(input, false);
    EXPECT_EQ(h.isValid(), GetParam().valid);
}

// The method is compared as a whole 16-bit value: 0x0108 is refused although its low byte is the
// valid 8. The version counts by its low byte alone, so 0x032D passes as 45. The highest version
// taken is 45, or 51 when the method is 99, which is why 51 passes with method 99 and fails with
// method 8.
INSTANTIATE_TEST_SUITE_P(
    Records, LocalValidity,
    ::testing::Values(
        LocalMutation{"unchanged", [](Bytes&) {}, true},
        LocalMutation{"method7", [](Bytes& b) { put16(b, zip::local::kMethod, 7); }, true},
        LocalMutation{"method0", [](Bytes& b) { put16(b, zip::local::kMethod, 0); }, true},
        LocalMutation{"method9", [](Bytes& b) { put16(b, zip::local::kMethod, 9); }, true},
        LocalMutation{"method10", [](Bytes& b) { put16(b, zip::local::kMethod, 10); }, false},
        LocalMutation{"methodAes", [](Bytes& b) { put16(b, zip::local::kMethod, 99); }, true},
        LocalMutation{"methodAesVersion51",
                      [](Bytes& b) {
                          put16(b, zip::local::kMethod, 99);
                          put16(b, zip::local::kVersionNeeded, 51);
                      },
                      true},
        LocalMutation{"methodAesVersion52",
                      [](Bytes& b) {
                          put16(b, zip::local::kMethod, 99);
                          put16(b, zip::local::kVersionNeeded, 52);
                      },
                      false},
        // 5.1 is taken for AES entries alone.
        LocalMutation{"version51", [](Bytes& b) { put16(b, zip::local::kVersionNeeded, 51); }, false},
        LocalMutation{"method0x0108", [](Bytes& b) { put16(b, zip::local::kMethod, 0x108); },
                      false},
        LocalMutation{"version45", [](Bytes& b) { put16(b, zip::local::kVersionNeeded, 45); }, true},
        LocalMutation{"version46", [](Bytes& b) { put16(b, zip::local::kVersionNeeded, 46); }, false},
        // The high byte repeats the host system (Python writes 3 there).
        LocalMutation{"version0x032D",
                      [](Bytes& b) { put16(b, zip::local::kVersionNeeded, 0x032D); }, true},
        LocalMutation{"version10", [](Bytes& b) { put16(b, zip::local::kVersionNeeded, 10); },
                      true},
        LocalMutation{"signatureByte3", [](Bytes& b) { b[3] = 0x05; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocalHeader, WrongSignatureIsRefusedBeforeAnyOtherField) {
    Bytes bytes = goodLocal();
    bytes[2] = 0x01;
    MemoryInput input(bytes);
    zip::LocalHeader h;
    // Set beforehand to show that a refused header leaves the object as it was. The input then
    // stands at 4, since only the signature has been read.
    h.method = 99;
    h.fileName = "kept";
    EXPECT_EQ(failureOf([&] { h.read(input, true); }),
              "format: bad header artfact in format::zip::LocalHeader::read()");
    EXPECT_EQ(h.method, 99);
    EXPECT_EQ(h.fileName, "kept");
    EXPECT_EQ(input.tell(), 4u);
}

// Each reader gets a good record of another kind: the central header a local one, the end header a
// central one, the local header an end record. The message names the class that refused, so these
// cannot be mixed up.
TEST(Records, EachRecordRefusesAnotherRecordsSignature) {
    MemoryInput local(goodLocal());
    MemoryInput central(goodLocal());
    MemoryInput end(goodCentral());
    zip::CentralHeader c;
    zip::EndHeader e;
    zip::LocalHeader l;
    EXPECT_EQ(failureOf([&] { c.read(central, true); }),
              "format: bad header artfact in format::zip::CentralHeader::read()");
    EXPECT_EQ(failureOf([&] { e.read(end, true); }),
              "format: bad header artfact in format::zip::EndHeader::read()");
    MemoryInput endAsLocal(endRecord());
    EXPECT_EQ(failureOf([&] { l.read(endAsLocal, true); }),
              "format: bad header artfact in format::zip::LocalHeader::read()");
}

TEST(LocalHeader, ShortInputYieldsFFBytesOrThroughSafeInputAStreamError) {
    Bytes bytes = goodLocal();
    // The compressed size starts at offset 18, so only its low two bytes remain.
    bytes.resize(20);  // ends inside the compressed size
    {
        MemoryInput input(bytes, 3);
        zip::LocalHeader h;
        h.read(input, true);
        // Missing bytes read as 0xFF: the stored 04 03 become 0xFFFF0304. The name's length
        // becomes 0xFFFF in the same way, which gives a name of 65535 such bytes. No exception
        // tells of the short input, so code that has to notice it reads through SafeInput.
        EXPECT_EQ(h.compressedSize, 0xFFFF0304u);
        EXPECT_EQ(h.uncompressedSize, 0xFFFFFFFFu);
        EXPECT_EQ(h.fileName, std::string(0xFFFF, '\xFF'));
    }
    {
        MemoryInput input(bytes, 3);
        // The same short bytes, but this wrapper turns a read that cannot be filled into an
        // exception, even with a header whose signature was good.
        stream::SafeInput safe(&input);
        zip::LocalHeader h;
        EXPECT_EQ(failureOf([&] { h.read(safe, true); }),
                  "stream: unexpected end of file in stream::SafeInput::read()");
    }
}

TEST(LocalHeader, SignatureCutShortIsNotValid) {
    // The first three of the signature's four bytes. Without SafeInput the missing one is a
    // mismatch like any other, so the failure is the bad header and not an end of file.
    MemoryInput input(Bytes{0x50, 0x4B, 0x03});
    zip::LocalHeader h;
    EXPECT_EQ(failureOf([&] { h.read(input, true); }),
              "format: bad header artfact in format::zip::LocalHeader::read()");
}

// Writing takes the lengths from the strings rather than from stored fields, since the header has
// been filled by read() alone. Equal bytes also prove that both use the same order of fields.
TEST(LocalHeader, WriteGivesTheBytesItWasReadFrom) {
    MemoryInput input(goodLocal());
    zip::LocalHeader h;
    h.read(input, true);
    MemoryOutput output;
    h.write(output);
    EXPECT_EQ(output.bytes, goodLocal());
}

TEST(CentralHeader, WriteGivesTheBytesItWasReadFrom) {
    MemoryInput input(goodCentral());
    zip::CentralHeader h;
    h.read(input, true);
    MemoryOutput output;
    h.write(output);
    EXPECT_EQ(output.bytes, goodCentral());
}

TEST(EndHeader, WriteGivesTheBytesItWasReadFrom) {
    MemoryInput input(endRecord("a comment"));
    zip::EndHeader h;
    h.read(input, true);
    MemoryOutput output;
    h.write(output);
    EXPECT_EQ(output.bytes, endRecord("a comment"));
}

TEST(CentralHeader, WriteLocalMakesTheMatchingLocalHeader) {
    MemoryInput input(goodLocal());
    zip::LocalHeader local;
    local.read(input, true);
    zip::CentralHeader central;
    // This value, the comment and the offset below have no place in a local header. They are set
    // so that one written by mistake would change the output.
    central.versionMadeBy = 0x0314;
    central.versionNeeded = local.versionNeeded;
    central.flags = local.flags;
    central.method = local.method;
    central.modificationTime = local.modificationTime;
    central.modificationDate = local.modificationDate;
    central.crc32 = local.crc32;
    central.compressedSize = local.compressedSize;
    central.uncompressedSize = local.uncompressedSize;
    central.fileName = local.fileName;
    central.extraField = local.extraField;
    central.comment = "not in the local header";
    central.localHeaderOffset = 1234;
    MemoryOutput output;
    central.writeLocal(output);
    // The comparison covers the whole record, so the fixed part must be laid out as a local
    // header, with the local signature and without the fields that only the central one has.
    EXPECT_EQ(output.bytes, goodLocal());
}

// The length limits: each length is tested when the writer reaches it.
struct LimitCase {
    const char* name;
    std::function<void(MemoryOutput&)> write;
    std::string message;
    std::size_t writtenBefore;  // bytes already written when the write fails
};

class WriteLimits : public ::testing::TestWithParam<LimitCase> {};

// The writer does not check the lengths in advance. When it throws, the fields before the bad
// length are already in the output, so a failed write leaves the start of a record behind.
TEST_P(WriteLimits, FailAfterTheFieldsBeforeTheLength) {
    MemoryOutput output;
    EXPECT_EQ(failureOf([&] { GetParam().write(output); }), GetParam().message);
    EXPECT_EQ(output.bytes.size(), GetParam().writtenBefore);
}

// One more than a 16-bit length can hold; cut to 16 bits it would be stored as 0.
const std::string kTooLong(65536, 'n');

// The byte counts are the offsets of the length fields: 26 and 28 in a local header, 28, 30 and 32
// in a central one, which has one more 16-bit field in front, and 20 in the end record. For
// localExtra the empty name passes first and its length is written, hence 28. writeLocalName fails
// in the code shared with the central header but after 26 bytes, since it writes the local layout.
INSTANTIATE_TEST_SUITE_P(
    Records, WriteLimits,
    ::testing::Values(
        LimitCase{"localName",
                  [](MemoryOutput& o) {
                      zip::LocalHeader h;
                      h.fileName = kTooLong;
                      h.write(o);
                  },
                  "format: file name is too long in format::zip::LocalHeader::write()", 26},
        LimitCase{"localExtra",
                  [](MemoryOutput& o) {
                      zip::LocalHeader h;
                      h.extraField = kTooLong;
                      h.write(o);
                  },
                  "format: extra data is too long in format::zip::LocalHeader::write()", 28},
        LimitCase{"centralName",
                  [](MemoryOutput& o) {
                      zip::CentralHeader h;
                      h.fileName = kTooLong;
                      h.write(o);
                  },
                  "format: file name is too long in format::zip::CentralHeader::writeCommon()",
                  28},
        LimitCase{"centralExtra",
                  [](MemoryOutput& o) {
                      zip::CentralHeader h;
                      h.extraField = kTooLong;
                      h.write(o);
                  },
                  "format: extra field is too long in format::zip::CentralHeader::writeCommon()",
                  30},
        LimitCase{"centralComment",
                  [](MemoryOutput& o) {
                      zip::CentralHeader h;
                      h.comment = kTooLong;
                      h.write(o);
                  },
                  "format: file comment is too long in format::zip::CentralHeader::write()", 32},
        LimitCase{"writeLocalName",
                  [](MemoryOutput& o) {
                      zip::CentralHeader h;
                      h.fileName = kTooLong;
                      h.writeLocal(o);
                  },
                  "format: file name is too long in format::zip::CentralHeader::writeCommon()",
                  26},
        LimitCase{"endComment",
                  [](MemoryOutput& o) {
                      zip::EndHeader h;
                      h.comment = kTooLong;
                      h.write(o);
                  },
                  "format: archive comment is too long in format::zip::EndHeader::write()", 20}),
    [](const auto& info) { return std::string(info.param.name); });

// The other side of the limit: 65535 is the largest length that fits, stored at offset 26 as two
// 0xFF bytes.
TEST(LocalHeader, NameOfTheLongestLengthIsWritten) {
    zip::LocalHeader h;
    h.fileName = std::string(65535, 'n');
    MemoryOutput output;
    h.write(output);
    EXPECT_EQ(output.bytes.size(), 30u + 65535u);
    EXPECT_EQ(output.bytes[26], 0xFF);
    EXPECT_EQ(output.bytes[27], 0xFF);
}

// Locating the end record.
Bytes withEndAt(std::size_t prefix, const std::string& comment, std::size_t suffix = 0) {
    // The filler bytes 0x11 and 0x22 do not occur in the signature, so they cannot form a false
    // match. The suffix is not counted in the record's comment length and stands for bytes that
    // belong to no record.
    Bytes b(prefix, 0x11);
    Bytes e = endRecord(comment);
    b.insert(b.end(), e.begin(), e.end());
    b.insert(b.end(), suffix, 0x22);
    return b;
}

struct LocateCase {
    const char* name;
    Bytes bytes;
    // The offset at which the record's signature starts, or kNotFound.
    std::uint64_t expected;
};

class Locate : public ::testing::TestWithParam<LocateCase> {};

TEST_P(Locate, FindsTheLastEndRecordOfTheWindow) {
    // The answer must not depend on how the bytes arrive. With fragments of one byte the signature
    // is never delivered in one piece.
    for (std::uint32_t fragment : {0u, 1u, 1000u}) {
        MemoryInput input(GetParam().bytes, fragment);
        zip::EndHeader h;
        EXPECT_EQ(h.locate(input), GetParam().expected) << "fragment " << fragment;
    }
}

// The first record is complete, with a comment of its own, so only its place speaks against it.
// The later one starts at 100 + 22 + 5 = 127.
Bytes twoEndRecords() {
    Bytes b = withEndAt(100, "first");
    Bytes second = endRecord("second");
    b.insert(b.end(), second.begin(), second.end());
    return b;
}

// locate() reports a missing record by this value and not by an exception, so its result has to be
// compared before it is used as an offset.
const std::uint64_t kNotFound = zip::EndHeader::kNotFound;

// The search covers the last 22 + 65535 = 65557 bytes, a record with the longest comment.
// longestComment starts exactly that far from the end and is found; beyondTheWindow starts 65558
// bytes from it and is not. trailingJunk is found although its comment length of 0 does not lead
// to the end, so the two need not agree. The runs of 0x50 repeat the signature's first byte
// without the rest.
INSTANTIATE_TEST_SUITE_P(
    Records, Locate,
    ::testing::Values(
        LocateCase{"shorterThanARecord", Bytes(21, 0x50), kNotFound},
        LocateCase{"exactlyOneRecord", endRecord(), 0},
        LocateCase{"emptyComment", withEndAt(5000, ""), 5000},
        LocateCase{"tenByteComment", withEndAt(5000, "0123456789"), 5000},
        LocateCase{"oneByteComment", withEndAt(70000, "x"), 70000},
        LocateCase{"longestComment", withEndAt(3, std::string(65535, 'c')), 3},
        LocateCase{"twoRecordsTakesTheLater", twoEndRecords(), 100 + 22 + 5},
        LocateCase{"trailingJunk", withEndAt(10, "", 40), 10},
        LocateCase{"beyondTheWindow", withEndAt(10, "", 65536), kNotFound},
        LocateCase{"noRecord", Bytes(1000, 0x50), kNotFound}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EndHeader, LocateFindsRecordsThroughARandomBufferedInput) {
    // The window is longer than the buffer, so it comes in several reads.
    for (const std::string comment : {"", "x", "xy", "xyz", "0123456789"}) {
        // The length of the comment moves the record against the end of the input, and so against
        // the edges of the buffered reads. Lengths that differ by one byte try neighbouring
        // positions of the signature.
        Bytes bytes = withEndAt(200000, comment);
        MemoryInput inner(bytes);
        // The buffer is 21 bytes shorter than the window of 65557. It reads from inner, which is
        // declared before it and so is destroyed after it.
        stream::RandomBufferedInput input(&inner, 65536);
        zip::EndHeader h;
        EXPECT_EQ(h.locate(input), 200000u) << "comment " << comment;
    }
}

TEST(EndHeader, TenByteCommentIsFoundThirtyTwoBytesFromTheEnd) {
    Bytes bytes = withEndAt(1000, "0123456789");
    MemoryInput input(bytes);
    zip::EndHeader h;
    // 22 bytes of the record and 10 of the comment.
    EXPECT_EQ(h.locate(input), bytes.size() - 32);
}

}  // namespace
