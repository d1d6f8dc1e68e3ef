// Traditional encryption: the cipher's keys, a known archive's bytes, the
// cipher filters and the encryption header, read and written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/exceptions.h"
#include "file_system/platform.h"
#include "support/failure_text.h"
#include "support/from_hex.h"
#include "support/memory_streams.h"
#include "zip/cipher_input.h"
#include "zip/cipher_output.h"
#include "zip/encryption_header.h"
#include "zip/random_generator.h"
#include "zip/traditional_cipher.h"

namespace {

using algorithm::zip::TraditionalCipher;
using test::Bytes;
using test::MemoryInput;
using test::MemoryOutput;

using test::failureOf;
using test::fromHex;

// The data of a stored entry made by Info-ZIP zip -P secret: the 12-byte
// encryption header, then "Hello, traditional cipher!\n".  The entry has
// general purpose bit 3, so its check byte is the high byte of its DOS
// time 0x8196.
const Bytes kEnciphered = fromHex(
    "6f07d58a9c05a318e3e621b2844065ee3158342f4facfc699cef3895ede55eedbf61a4d5dec79a");
// Has 27 bytes, so behind the 12 header bytes it accounts for all 39 bytes of kEnciphered.
const std::string kPlain = "Hello, traditional cipher!\n";
constexpr std::uint8_t kCheckByte = 0x81;

// The keys move on with the bytes that are processed, so a test that goes over the same data
// again, or compares two paths, takes a second cipher from here. Two calls with one password start
// with equal keys.
TraditionalCipher cipherFor(const std::string& password) {
    TraditionalCipher cipher{morva5::WipedString(password)};
    cipher.reset();
    return cipher;
}

// With no password bytes to mix in, what reset() leaves are the three starting constants of the
// traditional ZIP cipher.
TEST(TraditionalCipher, EmptyPasswordLeavesTheInitialKeys) {
    TraditionalCipher cipher = cipherFor("");
    EXPECT_EQ(cipher.keys(), (std::array<std::uint32_t, 3>{0x12345678, 0x23456789, 0x34567890}));
}

// Header and data are deciphered in one run, because the keys for the data depend on the header
// bytes before it. Byte 11, the header's last, is the one that tells whether the password fits.
TEST(TraditionalCipher, DeciphersAnEntryOfAnotherTool) {
    TraditionalCipher cipher = cipherFor("secret");
    Bytes data = kEnciphered;
    cipher.decrypt(data.data(), static_cast<std::uint32_t>(data.size()));
    EXPECT_EQ(data[11], kCheckByte);
    EXPECT_EQ(std::string(data.begin() + 12, data.end()), kPlain);
}

// The keys that deciphered an entry go with the cipher: the storage it
// leaves holds none of them.
TEST(TraditionalCipher, ItsKeysAreZeroedWhenItGoes) {
    // The object is built in a plain byte array so that its bytes can still be looked at after the
    // destructor has run; placement new needs the array aligned for the type.
    alignas(TraditionalCipher) unsigned char storage[sizeof(TraditionalCipher)];
    auto* cipher = new (storage) TraditionalCipher(morva5::WipedString(std::string("secret")));
    cipher->reset();
    Bytes data = kEnciphered;
    cipher->decrypt(data.data(), static_cast<std::uint32_t>(data.size()));
    // Taken before the destructor runs, as these are the values to look for afterwards.
    // Deciphering has moved them on from those that reset() set.
    const std::array<std::uint32_t, 3> keys = cipher->keys();
    cipher->~TraditionalCipher();
    for (std::uint32_t key : keys) {
        // memcpy gives the key's bytes in the machine's own order, as they would lie in the
        // object.
        unsigned char bytes[sizeof key];
        std::memcpy(bytes, &key, sizeof key);
        // std::search returns the end of the range when nothing matches, so equality with the end
        // means the key is absent. It tries all byte offsets, not just aligned ones.
        EXPECT_EQ(std::search(storage, storage + sizeof storage, bytes, bytes + sizeof bytes), storage + sizeof storage)
            << std::hex << key;
    }
}

// The keys are updated with the plain byte in both directions: encrypt() has to take it before
// replacing it, decrypt() after recovering it. Otherwise the keys would drift apart after the
// first byte.
TEST(TraditionalCipher, EncryptThenDecryptGivesThePlainBytesAndEqualKeys) {
    TraditionalCipher encrypting = cipherFor("pa55");
    TraditionalCipher decrypting = cipherFor("pa55");
    Bytes data = test::bytesOf(kPlain);
    encrypting.encrypt(data.data(), static_cast<std::uint32_t>(data.size()));
    EXPECT_NE(data, test::bytesOf(kPlain));
    decrypting.decrypt(data.data(), static_cast<std::uint32_t>(data.size()));
    EXPECT_EQ(data, test::bytesOf(kPlain));
    EXPECT_EQ(encrypting.keys(), decrypting.keys());
}

// As the key update needs the plain byte, the cipher must know its direction, which process()
// doesn't tell. The base class refuses the call with the same message.
TEST(TraditionalCipher, ProcessIsRefused) {
    TraditionalCipher cipher = cipherFor("x");
    algorithm::Cipher plain;
    std::uint8_t byte = 0;
    const std::string message =
        "algorithm: use encrypt() or decrypt() instead of algorithm::Cipher::process()";
    EXPECT_EQ(failureOf([&] { cipher.process(&byte, 1); }), message);
    EXPECT_EQ(failureOf([&] { plain.process(&byte, 1); }), message);
}

// The parameter is MemoryInput's fragment size: 0 sets no limit, 1 gives single bytes, and 5 does
// not divide the 12-byte header, which then takes reads of 5, 5 and 2 bytes.
class CipherFragments : public ::testing::TestWithParam<std::uint32_t> {};
INSTANTIATE_TEST_SUITE_P(Cipher, CipherFragments, ::testing::Values(0u, 1u, 5u));

TEST_P(CipherFragments, CipherInputDeciphersBlocksAndBytes) {
    MemoryInput inner(kEnciphered, GetParam());
    TraditionalCipher cipher = cipherFor("secret");
    stream::CipherInput input(&inner, &cipher);
    std::uint8_t header[12];
    // A short read is no end of input, so the header is collected until all 12 bytes are there.
    // Each request asks just for what is missing, so no data byte is taken with it.
    std::uint32_t got = 0;
    while (got < 12) got += input.read(header + got, 12 - got);
    EXPECT_EQ(header[11], kCheckByte);
    std::string text;
    // A single-byte read between block reads: both kinds must advance the same cipher, or the text
    // behind the 'H' would come out wrong.
    text.push_back(static_cast<char>(input.read()));
    std::uint8_t rest[64];
    for (std::uint32_t n; (n = input.read(rest, sizeof rest)) != 0;) text.append(rest, rest + n);
    EXPECT_EQ(text, kPlain);
    EXPECT_EQ(input.read(), -1);
}

// Skipped bytes still have to pass through the cipher, since the keys for later bytes depend on
// them. Moving only the inner input would leave the keys behind and garble what follows.
TEST(CipherInput, SkipAdvancesTheCipherAsAReadWould) {
    MemoryInput skippedInner(kEnciphered);
    TraditionalCipher skipping = cipherFor("secret");
    stream::CipherInput skipped(&skippedInner, &skipping);
    EXPECT_EQ(skipped.skip(12), 12u);
    MemoryInput readInner(kEnciphered);
    TraditionalCipher reading = cipherFor("secret");
    stream::CipherInput read(&readInner, &reading);
    std::uint8_t header[12];
    read.read(header, 12);
    EXPECT_EQ(skipping.keys(), reading.keys());
    EXPECT_EQ(skipped.read(), 'H');
    // Fewer bytes are left than asked for: 27 less the 'H' just read gives 26, and skip() returns
    // that count, not 1000.
    EXPECT_EQ(skipped.skip(1000), kPlain.size() - 1);
}

TEST(CipherInput, CopyMovesDecipheredBytes) {
    MemoryInput inner(kEnciphered);
    TraditionalCipher cipher = cipherFor("secret");
    stream::CipherInput input(&inner, &cipher);
    // Passes the encryption header and brings the keys to the first data byte, so the copy starts
    // with the text.
    input.skip(12);
    MemoryOutput output;
    EXPECT_EQ(input.copy(output, stream::kEverything), kPlain.size());
    EXPECT_EQ(output.bytes, test::bytesOf(kPlain));
}

// encrypt() works in place, so the output has to encipher a copy of what it is given. The header
// is compared with its earlier state to show that the caller's buffer stayed plain.
TEST(CipherOutput, EnciphersWithoutTouchingTheCallersData) {
    TraditionalCipher cipher = cipherFor("secret");
    MemoryOutput inner;
    stream::CipherOutput output(&inner, &cipher);
    Bytes header(kEnciphered.begin(), kEnciphered.begin() + 12);
    TraditionalCipher decipher = cipherFor("secret");
    decipher.decrypt(header.data(), 12);  // the plain header of the fixture
    const Bytes plainHeader = header;
    output.write(header.data(), 12);
    EXPECT_EQ(header, plainHeader);
    // The data goes out as one byte and then a block of 26, and must continue the key stream of
    // the header: 12 + 1 + 26 bytes give the 39 of the fixture.
    output.write(static_cast<std::uint8_t>(kPlain[0]));
    Bytes rest = test::bytesOf(kPlain.substr(1));
    output.write(rest.data(), static_cast<std::uint32_t>(rest.size()));
    EXPECT_EQ(inner.bytes, kEnciphered);
}

// Two ciphers with the same password start alike, so the same plain bytes must give the same
// output whether they come from fill, copy and resize or one at a time.
TEST(CipherOutput, FillCopyAndResizeAreEnciphered) {
    TraditionalCipher a = cipherFor("k");
    TraditionalCipher b = cipherFor("k");
    MemoryOutput viaFill, viaBytes;
    stream::CipherOutput fill(&viaFill, &a);
    stream::CipherOutput bytes(&viaBytes, &b);
    fill.fill(3, 7);
    MemoryInput source(Bytes{1, 2});
    fill.copy(source, stream::kEverything);
    // Three sevens and the two copied bytes make 5, so growing to 8 adds three zeros. They are
    // enciphered too, not written as raw zeros.
    fill.resize(8);
    for (std::uint8_t v : {7, 7, 7, 1, 2, 0, 0, 0}) bytes.write(v);
    EXPECT_EQ(viaFill.bytes, viaBytes.bytes);
    EXPECT_EQ(viaFill.bytes.size(), 8u);
}

// The encryption header.
TEST(EncryptionHeader, MatchingCheckBytePasses) {
    MemoryInput input(kEnciphered);
    TraditionalCipher cipher = cipherFor("secret");
    format::zip::EncryptionHeader header(&cipher);
    // Must be set before read(), which compares it with the last deciphered header byte; the
    // second argument of read() asks for a failure when they differ.
    header.setCheckByte(kCheckByte);
    header.read(input, true);
    EXPECT_TRUE(header.isValid());
    EXPECT_EQ(input.tell(), 12u);
    // Takes the same cipher, whose keys the header has brought to the start of the data. The input
    // stands at 12, so the header read has taken nothing beyond its own bytes.
    stream::CipherInput data(&input, &cipher);
    EXPECT_EQ(data.read(), 'H');
}

// The password differs only in the case of one letter. One check byte lets about one wrong
// password in 256 through, but with fixed data and a fixed password the outcome here is always the
// same.
TEST(EncryptionHeader, WrongPasswordFailsTheCheck) {
    MemoryInput input(kEnciphered);
    TraditionalCipher cipher = cipherFor("Secret");
    format::zip::EncryptionHeader header(&cipher);
    header.setCheckByte(kCheckByte);
    EXPECT_EQ(failureOf([&] { header.read(input, true); }),
              "format: bad password in format::zip::EncryptionHeader::read()");
}

TEST(EncryptionHeader, WithoutTheTestOrWithoutACheckByteNeverFails) {
    // The first round asks for the test but sets no check byte, so there is nothing to compare and
    // the header counts as valid. The second sets one but asks for no test: the mismatch shows
    // only in isValid().
    for (bool withCheckByte : {false, true}) {
        MemoryInput input(kEnciphered);
        TraditionalCipher cipher = cipherFor("wrong");
        format::zip::EncryptionHeader header(&cipher);
        if (withCheckByte) header.setCheckByte(kCheckByte);
        EXPECT_NO_THROW(header.read(input, !withCheckByte));
        EXPECT_EQ(header.isValid(), !withCheckByte);
    }
}

TEST(EncryptionHeader, InputEndingInsideTheHeaderFailsTheCheck) {
    // Even when the missing bytes would otherwise match a zero check byte.
    for (std::uint8_t check : {std::uint8_t{0}, kCheckByte}) {
        // One byte short, and the missing one is the very byte that is compared.
        MemoryInput input(Bytes(kEnciphered.begin(), kEnciphered.begin() + 11));
        TraditionalCipher cipher = cipherFor("secret");
        format::zip::EncryptionHeader header(&cipher);
        header.setCheckByte(check);
        EXPECT_EQ(failureOf([&] { header.read(input, true); }),
                  "format: bad password in format::zip::EncryptionHeader::read()");
    }
}

TEST(EncryptionHeader, WriteWithoutACheckByteWritesNothing) {
    TraditionalCipher cipher = cipherFor("secret");
    format::zip::EncryptionHeader header(&cipher);
    MemoryOutput output;
    EXPECT_EQ(failureOf([&] { header.write(output); }),
              "format: must have an expect value in format::zip::EncryptionHeader::write()");
    EXPECT_TRUE(output.bytes.empty());
    // Keys equal to a fresh cipher's show that write() fails before it enciphers anything.
    EXPECT_EQ(cipher.keys(), cipherFor("secret").keys());
}

TEST(EncryptionHeader, WrittenHeaderReadsBack) {
    TraditionalCipher writing = cipherFor("secret");
    format::zip::EncryptionHeader written(&writing);
    written.setCheckByte(0x5A);
    MemoryOutput output;
    written.write(output);
    ASSERT_EQ(output.bytes.size(), 12u);
    // bytes() holds the plain header, with the check byte last; the output got the enciphered one.
    EXPECT_EQ(written.bytes()[11], 0x5A);

    MemoryInput input(output.bytes);
    TraditionalCipher reading = cipherFor("secret");
    format::zip::EncryptionHeader read(&reading);
    read.setCheckByte(0x5A);
    read.read(input, true);
    EXPECT_EQ(read.bytes(), written.bytes());
    // Equal keys on both sides mean that data written behind the header could be deciphered by the
    // reader.
    EXPECT_EQ(reading.keys(), writing.keys());
}

TEST(EncryptionHeader, RandomBytesComeFromTheTickCount) {
    // Writes until one header was written within a single tick, then
    // compares with the generator seeded by that tick.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::uint32_t before = io::platform::tickCount();
        TraditionalCipher cipher = cipherFor("secret");
        format::zip::EncryptionHeader header(&cipher);
        header.setCheckByte(1);
        MemoryOutput output;
        header.write(output);
        // An unchanged count after the write means that a reading taken in between gave the same
        // value, which is then the seed. Otherwise the seed is unknown and the attempt is dropped.
        if (io::platform::tickCount() != before) continue;
        algorithm::RandomGenerator random(before);
        // Only the first 11 bytes are random, each the low byte of one nextInt(); the twelfth is
        // the check byte.
        for (int i = 0; i < 11; ++i)
            EXPECT_EQ(header.bytes()[i], static_cast<std::uint8_t>(random.nextInt())) << i;
        return;
    }
    FAIL() << "the tick count never stood still for one header";
}

// The generator of the random header bytes.
TEST(RandomGenerator, IsTheDrand48Recurrence) {
    algorithm::RandomGenerator random(0);
    // state 1 = 11; state 2 = 11 * 0x5DEECE66D + 11
    EXPECT_EQ(random.next(48 - 32 + 16), 0u);  // 11 >> 16
    // The state is kept to 48 bits, and nextInt() gives its upper 32. Here the state is
    // 277,363,943,098, which shifted right by 16 gives 4,232,237.
    std::uint64_t state = (11ull * 0x5DEECE66Dull + 11) & ((1ull << 48) - 1);
    EXPECT_EQ(random.nextInt(), static_cast<std::uint32_t>(state >> 16));
}

TEST(RandomGenerator, SetSeedScramblesAndNextBytesTakesLowBytesFirst) {
    algorithm::RandomGenerator seeded(0);
    seeded.setSeed(0x12345678, 0x9ABC);
    // setSeed() joins the low 32 and high 16 bits and XORs them with the multiplier, while the
    // constructor takes its argument as the state itself. So this generator starts where the
    // seeded one does.
    algorithm::RandomGenerator plain((0x9ABC12345678ull ^ 0x5DEECE66Dull));
    std::uint32_t value = plain.nextInt();
    std::uint8_t bytes[5];
    seeded.nextBytes(bytes, 5);
    EXPECT_EQ(bytes[0], static_cast<std::uint8_t>(value));
    EXPECT_EQ(bytes[3], static_cast<std::uint8_t>(value >> 24));
    // One value fills four bytes, lowest first, so the fifth byte takes the low byte of a second
    // value.
    EXPECT_EQ(bytes[4], static_cast<std::uint8_t>(plain.nextInt()));
}

}  // namespace
