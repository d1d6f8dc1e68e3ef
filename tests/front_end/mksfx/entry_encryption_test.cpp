// Archives mksfx encrypts, read back by the engine with the password:
// stored and deflated data, an empty file, a file in pieces (one key
// stream and one code over all of them), every file entry's headers as
// WinZip AES AE-2 gives them, a fresh salt for every entry, and a wrong
// password refused.
#include "front_end/mksfx/archive_builder.h"

#include "engine/exceptions.h"
#include "engine/unpacker.h"
#include "file_system/temporary_folder.h"
#include "front_end/mksfx/entry_encryption.h"
#include "support/memory_streams.h"
#include "zip/aes_field.h"
#include "zip/central_header.h"
#include "zip/end_header.h"
#include "zip/extra_field.h"
#include "zip/local_header.h"
#include "zip/piece_index_field.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

namespace {

using test::Bytes;

// The wrong password further down differs from this one in a single letter, the one outside ASCII.
const morva5::WipedString kPassword("s3cret pässword");

constexpr std::uint32_t kSaltLength = format::zip::aesSaltLength(format::zip::kAesStrength256);

std::string text(std::size_t size) {
    std::string rows;
    for (int i = 0; rows.size() < size; ++i) rows += "row " + std::to_string(i) + " of the log\n";
    return rows.substr(0, size);
}

// The fixed seed gives the same bytes in every run. They have no pattern for Deflate to use,
// unlike the rows of text().
std::string noise(std::size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

// The files of every case, by stored name; "sub/" is a folder.
const std::map<std::string, std::string>& files() {
    // Built once and kept, so the references the tests take to the contents stay valid. large.log
    // is longer than the piece threshold, which is what sends it through the pieced path.
    static const std::map<std::string, std::string> kFiles = {
        {"sub/empty.txt", ""},
        {"sub/small.txt", text(5000)},
        {"sub/noise.bin", noise(70000)},
        {"sub/large.log", text(sfx::kPieceThreshold + 300001)},
    };
    return kFiles;
}

// The archive lies inside `folder`, so a Built has to stay alive for as long as its archive is
// being extracted. `bytes` is a copy for the tests that look at headers.
struct Built {
    io::test::TemporaryFolder folder;
    std::string archive;
    Bytes bytes;
};

// substr(4) drops "sub/" from the stored name to get the file's name on disk. Scanning the folder
// "sub" puts that prefix back, so the entries' names match the keys of files() again.
void build(Built& built, int level, const morva5::WipedString* password) {
    for (const auto& [name, data] : files()) {
        std::filesystem::create_directories(io::test::fileSystemPath(built.folder / "src|sub"));
        built.folder.writeFile(built.folder / ("src|sub|" + name.substr(4)), data);
    }
    // The folder "sub" itself, then its files: scanInputs' order.
    const std::vector<sfx::SourceEntry> entries =
        sfx::scanInputs({built.folder / "src|sub"}, {}, [](const std::string&) {});
    sfx::BuildSettings settings;
    settings.level = level;
    settings.workers = 3;
    // Only the pointer is kept in the settings, so the password must outlive the call to
    // writeArchive.
    settings.password = password;
    built.archive = built.folder / "out.zip";
    io::random::File file;
    file.create(built.archive);
    sfx::writeArchive(entries, settings, file);
    // Closed before the file is read back through a second stream, which could otherwise miss data
    // not yet written out.
    file.close();
    std::ifstream in(io::test::fileSystemPath(built.archive), std::ios::binary);
    built.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Works for archives without a comment, where the end header is exactly the last bytes. The
// directory offset is used as a position in the file, which holds because nothing is written in
// front of the archive.
std::vector<format::zip::CentralHeader> centralHeaders(const Bytes& bytes) {
    format::zip::EndHeader end;
    test::MemoryInput tail(Bytes(bytes.end() - format::zip::kEndFixedLength, bytes.end()));
    end.read(tail, true);
    test::MemoryInput directory(Bytes(bytes.begin() + end.directoryOffset, bytes.end()));
    std::vector<format::zip::CentralHeader> headers(end.totalRecords);
    // Each read leaves the stream at the next header, so the headers must be read in order from
    // this one stream.
    for (auto& header : headers) header.read(directory, true);
    return headers;
}

format::zip::LocalHeader localHeaderOf(const Bytes& bytes, const format::zip::CentralHeader& central) {
    test::MemoryInput input(Bytes(bytes.begin() + central.localHeaderOffset, bytes.end()));
    format::zip::LocalHeader local;
    local.read(input, true);
    return local;
}

// The password is set before the archive is opened. Exceptions pass through to the caller, which
// the test of the wrong password relies on.
void extract(const std::string& archive, const std::string& destination, const morva5::WipedString& password) {
    morva5::Unpacker unpacker;
    unpacker.setDestination(destination);
    unpacker.setPassword(password);
    unpacker.open(archive);
    unpacker.decode();
    unpacker.close();
}

struct LevelCase {
    const char* name;
    int level;
    // Headers of encrypted entries give AES as their method, so the real one is looked up in the
    // AES extra field.
    std::uint16_t largeMethod;  // the method of the pieced file's data
};

class EncryptedArchive : public testing::TestWithParam<LevelCase> {};

TEST_P(EncryptedArchive, ReadsBackWithThePassword) {
    Built built;
    build(built, GetParam().level, &kPassword);
    io::test::TemporaryFolder out;
    extract(built.archive, out.path(), kPassword);
    for (const auto& [name, data] : files())
        EXPECT_EQ(out.readFile(out / ("sub|" + name.substr(4))), data) << name;
}

TEST_P(EncryptedArchive, GivesEveryFileEntryTheHeadersOfAe2) {
    Built built;
    build(built, GetParam().level, &kPassword);
    const std::vector<format::zip::CentralHeader> headers = centralHeaders(built.bytes);
    // Four files and the entry for the folder "sub/" make five headers.
    ASSERT_EQ(headers.size(), files().size() + 1);
    for (const format::zip::CentralHeader& central : headers) {
        SCOPED_TRACE(central.fileName);
        const format::zip::LocalHeader local = localHeaderOf(built.bytes, central);
        // A folder has no data to encipher, so it stays a plain stored entry without flag or AES
        // field.
        if (central.fileName == "sub/") {
            EXPECT_EQ(central.method, format::zip::kMethodStored);
            EXPECT_EQ(central.flags & format::zip::kFlagEncrypted, 0);
            EXPECT_FALSE(format::zip::findAesField(central.extraField));
            continue;
        }
        const std::string& data = files().at(central.fileName);
        // The central and the local header go through the same checks, since a reader may rely on
        // either of them.
        for (const auto& [method, flags, version, crc32, extra] :
             {std::tuple(central.method, central.flags, central.versionNeeded, central.crc32, central.extraField),
              std::tuple(local.method, local.flags, local.versionNeeded, local.crc32, local.extraField)}) {
            EXPECT_EQ(method, format::zip::kMethodAes);
            EXPECT_NE(flags & format::zip::kFlagEncrypted, 0);
            EXPECT_EQ(version, format::zip::kAesVersionNeeded);
            // AE-2 leaves the CRC-32 at zero, because a checksum of the plain data would tell
            // something about it. The authentication code vouches for the data in its place.
            EXPECT_EQ(crc32, 0u);
            const std::optional<format::zip::AesField> field = format::zip::findAesField(extra);
            ASSERT_TRUE(field);
            EXPECT_EQ(field->length, format::zip::kAesFieldLength);
            EXPECT_EQ(field->vendorVersion, format::zip::kAesVersion2);
            EXPECT_EQ(field->vendorId, format::zip::kAesVendorId);
            EXPECT_EQ(field->strength, format::zip::kAesStrength256);
            if (central.fileName == "sub/large.log") {
                EXPECT_EQ(field->method, GetParam().largeMethod);
            }
            // Empty data cannot shrink, so this entry is stored at level 6 as well. It is
            // encrypted all the same and has an AES field.
            if (central.fileName == "sub/empty.txt") {
                EXPECT_EQ(field->method, format::zip::kMethodStored);
            }
        }
        // This matters most for the pieced file, whose compressed size is known only after its
        // last piece, when the local header is already in front of the data.
        EXPECT_EQ(local.compressedSize, central.compressedSize);
        EXPECT_EQ(central.uncompressedSize, data.size());
        // Salt, verifier and code around the data.
        EXPECT_GE(central.compressedSize, kSaltLength + format::zip::kAesVerifierLength + format::zip::kAesCodeLength);
        // A reader cannot decipher pieces apart: no index.
        EXPECT_FALSE(format::zip::findExtraBlock(central.extraField, format::zip::kPieceIndexTag));
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, EncryptedArchive,
                         testing::Values(LevelCase{"stored", 0, format::zip::kMethodStored},
                                         LevelCase{"deflated", 6, format::zip::kMethodDeflated}),
                         [](const testing::TestParamInfo<LevelCase>& info) { return info.param.name; });

// Both archives come from the same files, settings and password, so nothing but the salts' own
// randomness can make them differ.
TEST(EncryptedArchive, DrawsAFreshSaltForEveryEntry) {
    Built first, second;
    build(first, 6, &kPassword);
    build(second, 6, &kPassword);
    std::set<Bytes> salts;
    for (const Built* built : {&first, &second}) {
        for (const format::zip::CentralHeader& central : centralHeaders(built->bytes)) {
            if (central.fileName == "sub/") continue;
            const format::zip::LocalHeader local = localHeaderOf(built->bytes, central);
            // The salt is the first thing behind the local header, whose size varies with the name
            // and extra field and so is taken from the header read.
            const std::size_t data = central.localHeaderOffset + local.size();
            salts.insert(Bytes(built->bytes.begin() + data, built->bytes.begin() + data + kSaltLength));
        }
    }
    // A set drops duplicates: two archives of four files must leave eight salts, and one used
    // twice, within an archive or across both, would leave seven.
    EXPECT_EQ(salts.size(), 2 * files().size());
}

// The salts are new in each run, and the verifier derived from them changes too. Which of the two
// checks catches the password can therefore differ between runs, and both messages are accepted.
TEST(EncryptedArchive, RefusesAWrongPassword) {
    Built built;
    build(built, 6, &kPassword);
    io::test::TemporaryFolder out;
    try {
        extract(built.archive, out.path(), morva5::WipedString("s3cret password"));
        ADD_FAILURE() << "a wrong password extracted";
    } catch (const un::exception& failure) {
        // The verifier lets one wrong password in 65,536 through to the code.
        const std::string& message = failure.message();
        EXPECT_TRUE(message.find("bad password") == 0 || message.find("authentication failed") == 0) << message;
    }
}

}  // namespace
