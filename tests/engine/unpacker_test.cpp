/*
 * Drives an Unpacker over a small real file while a scripted reader stands in for the format code,
 * and checks which reader calls it makes, in what order, and what state it is left in. Tests set
 * fields of the shared script before an operation; the factory and the reader obey them and log
 * each step there for the test to compare afterwards. Scanning identifies the archive and creates
 * the reader, decoding uses and then destroys it, and the offsets recorded on the way decide where
 * the next archive is looked for.
 */
#include "engine/unpacker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exceptions.h"
#include "engine/format_kind.h"
#include "file_system/random_file.h"
#include "file_system/temporary_folder.h"
#include "streams/random_input.h"
#include "support/failure_text.h"

namespace {

// What the test reader is told to do, and what it saw.  The unpacker makes
// readers through a plain function, so the script is shared.
struct Script {
    std::vector<std::string> calls;
    std::uint32_t nextOffset = 0;    // what decode records as the next archive's offset
    bool failDecode = false;         // decode throws BadData
    bool makeNone = false;           // the factory makes no reader
    std::string firstBytes;          // what scan and decode read at the start offset
    std::string destinationAtDecode;
    // Raised by the reader's constructor and lowered by its destructor, so a test can tell whether
    // the unpacker still holds a reader after an operation.
    int live = 0;                    // readers alive
};

// Lives at namespace scope, so it outlasts the fixture: a reader still held when a test ends can
// log its destruction here.
Script script;

class TestReader : public morva5::FormatReader {
public:
    // The base constructor has already stored both offsets in the unpacker when this body runs, so
    // the log shows the next offset one past the start: a start of 4 gives "make 4 next 5".
    TestReader(morva5::Unpacker& unpacker, std::uint32_t startOffset)
        : FormatReader(unpacker, startOffset) {
        ++script.live;
        script.calls.push_back("make " + std::to_string(startOffset) + " next " +
                               std::to_string(unpacker.nextArchiveOffset()));
    }
    ~TestReader() override {
        --script.live;
        script.calls.push_back("destroy");
    }

    void scan(stream::RandomInput& input, io::random::File&) override {
        script.calls.push_back("scan");
        script.firstBytes = readAt(input, unpacker().archive().startOffset);
    }
    void decode(stream::RandomInput& input, io::random::File&) override {
        script.calls.push_back("decode");
        // Taken before beginOutput, because that call is what replaces an empty destination;
        // afterwards the original value could no longer be seen.
        script.destinationAtDecode = unpacker().destination();
        beginOutput();
        script.firstBytes = readAt(input, unpacker().archive().startOffset);
        // Throws before the next offset is recorded, so a failed decode leaves the value the
        // constructor set, one past the start.
        if (script.failDecode) throw vellox5::exception::BadData("decode failed");
        unpacker().setNextArchiveOffset(script.nextOffset);
    }

private:
    static std::string readAt(stream::RandomInput& input, std::uint64_t position) {
        input.seek(position);
        std::uint8_t bytes[4];
        // The string is built from the count actually read, so a position near the end gives a
        // shorter result: position 18 of the 20-byte test file would give "ij".
        const std::uint32_t got = input.read(bytes, 4);
        return std::string(bytes, bytes + got);
    }
};

std::unique_ptr<morva5::FormatReader> makeTestReader(morva5::Unpacker& unpacker,
                                                     std::uint32_t startOffset) {
    // A null reader is how a factory reports that it has none for the archive; the unpacker turns
    // it into the "Unsupported format" failure.
    if (script.makeNone) return nullptr;
    return std::make_unique<TestReader>(unpacker, startOffset);
}

class UnpackerTest : public testing::Test {
protected:
    void SetUp() override {
        script = Script{};
        unpacker.setReaderFactory(&makeTestReader);
        archive = folder / "pack.exe";
        // Twenty different characters, so the bytes a reader saw tell the offset it read from: '4'
        // stands at 4 and 'a' at 10.
        folder.writeFile(archive, "0123456789abcdefghij");
    }

    // Declared before the unpacker and therefore destroyed after it, so the folder outlives the
    // object that may still have a file in it open.
    io::test::TemporaryFolder folder;
    std::string archive;
    morva5::Unpacker unpacker;
};

using test::failureOf;

TEST_F(UnpackerTest, StartsClosedWithItsDefaults) {
    EXPECT_FALSE(unpacker.isOpen());
    EXPECT_FALSE(unpacker.isScanned());
    EXPECT_EQ(unpacker.destination(), ".");
    EXPECT_TRUE(unpacker.password().empty());
    EXPECT_EQ(unpacker.nextArchiveOffset(), 0u);
    EXPECT_EQ(unpacker.archive().kind, morva5::kind::kNone);
    EXPECT_EQ(unpacker.events().progress.size(), 0u);
}

TEST_F(UnpackerTest, OpenFailureBecomesInputWithTheFileMessage) {
    const std::string missing = folder / "missing.exe";
    // failureOf gives the exception as text, its kind before the colon and its message after it,
    // so one comparison checks both.
    EXPECT_EQ(failureOf([&] { unpacker.open(missing); }),
              "Input: io::File::open() cannot open " + missing);
    EXPECT_FALSE(unpacker.isOpen());
    // The name is recorded even though the open failed, and closing afterwards is harmless.
    EXPECT_EQ(unpacker.archive().name, missing);
    EXPECT_NO_THROW(unpacker.close());
}

// Operations in a state that does not allow them.
struct MisuseCase {
    // Becomes part of the test's name through the generator at the end of the suite, so it must be
    // unique and made of letters and digits.
    const char* name;
    // A plain function pointer, so the lambdas cannot capture: they get the fixture's unpacker and
    // archive path as arguments and reach the script directly.
    void (*act)(morva5::Unpacker& unpacker, const std::string& archive);
    std::string failure;
};

class UnpackerMisuse : public UnpackerTest, public testing::WithParamInterface<MisuseCase> {};

TEST_P(UnpackerMisuse, IsRefused) {
    // The whole sequence runs inside failureOf, so a preparing step that failed early would show
    // up as a different text.
    EXPECT_EQ(failureOf([&] { GetParam().act(unpacker, archive); }), GetParam().failure);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnpackerMisuse,
    testing::Values(
        MisuseCase{"scanUnopened", [](morva5::Unpacker& u, const std::string&) { u.scan(); },
                   "Bad argument: call to scan an archive without an open archive"},
        // decode scans first, and the scan finds nothing open.
        MisuseCase{"decodeUnopened", [](morva5::Unpacker& u, const std::string&) { u.decode(); },
                   "Bad argument: call to scan an archive without an open archive"},
        MisuseCase{"decodeAfterClose",
                   [](morva5::Unpacker& u, const std::string& a) {
                       // Closing keeps the scanned state, so decode skips its scan and its own
                       // check for an open archive answers; hence the message says decode, not
                       // scan as in the case above.
                       u.open(a);
                       u.scan();
                       u.close();
                       u.decode();
                   },
                   "Bad argument: call to decode an archive without an open archive"},
        MisuseCase{"noReaderForTheKind",
                   [](morva5::Unpacker& u, const std::string& a) {
                       script.makeNone = true;
                       u.open(a);
                       u.decode();
                   },
                   "Unsupported format: archive format is not supported"},
        MisuseCase{"scanWithoutReader",
                   [](morva5::Unpacker& u, const std::string& a) {
                       script.makeNone = true;
                       u.open(a);
                       u.scan();
                   },
                   "Unsupported format: archive format is not supported"}),
    [](const testing::TestParamInfo<MisuseCase>& info) { return info.param.name; });

TEST_F(UnpackerTest, OpenResetsStartOffsetKindAndIdentification) {
    unpacker.open(archive);
    // Set by hand to a value other than the default, so that the 0 expected later can only come
    // from the second open.
    unpacker.archive().startOffset = 7;
    unpacker.scan();
    EXPECT_TRUE(unpacker.isIdentified());
    EXPECT_EQ(unpacker.archive().kind, morva5::kind::kZip);
    unpacker.close();
    unpacker.open(archive);
    EXPECT_TRUE(unpacker.isOpen());
    EXPECT_FALSE(unpacker.isIdentified());
    EXPECT_FALSE(unpacker.isScanned());
    EXPECT_EQ(unpacker.archive().startOffset, 0u);
    EXPECT_EQ(unpacker.archive().kind, morva5::kind::kNone);
    EXPECT_EQ(unpacker.archive().name, archive);
}

TEST_F(UnpackerTest, IdentifyTakesEveryArchiveForZip) {
    unpacker.open(archive);  // the data is no Zip archive at all
    unpacker.identify();
    EXPECT_TRUE(unpacker.isIdentified());
    EXPECT_EQ(unpacker.archive().kind, morva5::kind::kZip);
    // Identification settles the kind without creating a reader; the factory is first called by
    // the scan.
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(UnpackerTest, DecodeStraightAfterOpenIdentifiesAndScansFirst) {
    unpacker.open(archive);
    unpacker.archive().startOffset = 4;
    script.nextOffset = 12;
    unpacker.decode();
    // One decode call runs the reader's whole life. The scan makes it at offset 4, decode reads
    // "4567" there and records 12, and the reader is destroyed once decode has succeeded.
    EXPECT_EQ(script.calls,
              (std::vector<std::string>{"make 4 next 5", "scan", "decode", "destroy"}));
    EXPECT_EQ(script.firstBytes, "4567");
    EXPECT_EQ(unpacker.archive().kind, morva5::kind::kZip);
    // Ready for an archive that may follow where this one ended.
    EXPECT_EQ(unpacker.archive().startOffset, 12u);
    EXPECT_EQ(unpacker.nextArchiveOffset(), 12u);
    EXPECT_FALSE(unpacker.isScanned());
    EXPECT_TRUE(unpacker.isOpen());
    EXPECT_EQ(script.live, 0);
}

TEST_F(UnpackerTest, SecondDecodeScansAgainFromTheRecordedOffset) {
    unpacker.open(archive);
    script.nextOffset = 10;
    unpacker.decode();
    // Cleared so that the comparison below covers the second decode alone. It starts at 10,
    // recorded by the first, and so reads "abcd".
    script.calls.clear();
    script.nextOffset = 20;
    unpacker.decode();
    EXPECT_EQ(script.calls,
              (std::vector<std::string>{"make 10 next 11", "scan", "decode", "destroy"}));
    EXPECT_EQ(script.firstBytes, "abcd");
    EXPECT_EQ(unpacker.archive().startOffset, 20u);
    // The input stands at the end of the file, so that is where the next
    // search would begin.
    EXPECT_EQ(unpacker.nextArchiveOffset(), 20u);
}

TEST_F(UnpackerTest, FailedDecodeMovesTheStartOnByOneAndKeepsTheReader) {
    unpacker.open(archive);
    unpacker.archive().startOffset = 3;
    script.failDecode = true;
    EXPECT_EQ(failureOf([&] { unpacker.decode(); }), "Bad data: decode failed");
    // The start becomes the next offset the reader's constructor had set, 3 + 1, as decode threw
    // before recording another.
    EXPECT_EQ(unpacker.archive().startOffset, 4u);
    EXPECT_TRUE(unpacker.isScanned());
    EXPECT_EQ(script.live, 1);
    // Still scanned: a retry decodes with the same reader.
    script.calls.clear();
    script.failDecode = false;
    script.nextOffset = 9;
    unpacker.decode();
    // Neither "make" nor "scan" appears, since the failure left the unpacker scanned; the reader
    // goes only after the successful retry.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"decode", "destroy"}));
}

TEST_F(UnpackerTest, ScanAgainRecreatesTheReader) {
    unpacker.open(archive);
    unpacker.scan();
    unpacker.scan();
    // The old reader is destroyed before its successor is made, so two are not alive at once.
    EXPECT_EQ(script.calls, (std::vector<std::string>{"make 0 next 1", "scan", "destroy",
                                                      "make 0 next 1", "scan"}));
    EXPECT_EQ(script.live, 1);
}

TEST_F(UnpackerTest, CloseKeepsReaderAndRecordsAndOnlyClosesOnce) {
    unpacker.close();  // nothing open: nothing happens
    unpacker.open(archive);
    unpacker.scan();
    unpacker.close();
    EXPECT_FALSE(unpacker.isOpen());
    EXPECT_TRUE(unpacker.isScanned());
    EXPECT_EQ(script.live, 1);
    EXPECT_EQ(unpacker.archive().name, archive);
    unpacker.close();
    EXPECT_FALSE(unpacker.isOpen());
}

// Decided only when the reader begins its output, after decodeStarting,
// whose listeners may still hand a destination over (or an empty one).
TEST_F(UnpackerTest, EmptyDestinationBecomesTheArchivesFolderWhenOutputBegins) {
    unpacker.setDestination("");
    unpacker.open(archive);
    unpacker.decode();
    EXPECT_EQ(script.destinationAtDecode, "");
    // The reader saw an empty destination when decode started; beginOutput then put the archive's
    // folder in its place, and that value remains after decode.
    EXPECT_EQ(unpacker.destination(), folder.path());
}

TEST_F(UnpackerTest, DotDestinationStaysAsItIs) {
    unpacker.open(archive);
    unpacker.decode();
    EXPECT_EQ(script.destinationAtDecode, ".");
}

TEST_F(UnpackerTest, PasswordIsACopy) {
    morva5::WipedString secret(std::string("pw"));
    unpacker.setPassword(secret);
    // Clearing zeroes the characters in place, so an unpacker that shared the storage would lose
    // its password here.
    secret.clear();
    EXPECT_EQ(unpacker.password().str(), "pw");
}

TEST_F(UnpackerTest, KindPredicatesFollowTheTables) {
    EXPECT_TRUE(unpacker.isDecodableKind(morva5::kind::kZip));
    // Kind 4 separates the two predicates: it is known, yet cannot be decoded.
    EXPECT_FALSE(unpacker.isDecodableKind(4));
    EXPECT_TRUE(unpacker.isKnownKind(4));
    EXPECT_FALSE(unpacker.isKnownKind(32));
}

// The base class's reading operations belong to no format.
class GenericReader : public morva5::FormatReader {
public:
    using FormatReader::FormatReader;
};

TEST_F(UnpackerTest, GenericReaderOperationsFail) {
    // Set to an unrelated value first, to show that constructing a reader overwrites it with the
    // start plus one, 41. The reader is made directly, without the factory or an open archive.
    unpacker.setNextArchiveOffset(99);
    GenericReader reader(unpacker, 40);
    EXPECT_EQ(unpacker.archive().startOffset, 40u);
    EXPECT_EQ(unpacker.nextArchiveOffset(), 41u);
    io::random::File file;
    // The least that satisfies the input interface; the generic operations are expected to throw
    // whatever the input holds.
    struct NoInput : stream::RandomInput {
        std::int32_t read() override { return -1; }
        std::uint64_t tell() override { return 0; }
        std::uint64_t size() override { return 0; }
        void seek(std::uint64_t) override {}
    } input;
    EXPECT_EQ(failureOf([&] { reader.scan(input, file); }),
              "Unsupported format: attempt to call generic morva5::FormatReader::scan()");
    EXPECT_EQ(failureOf([&] { reader.decode(input, file); }),
              "Unsupported format: attempt to call generic morva5::FormatReader::decode()");
}

}  // namespace
