// The cryptography wrapper against published test vectors, on both sides
// (CNG on Windows, Nettle on Linux): PBKDF2-HMAC-SHA1 (RFC 6070),
// HMAC-SHA1 (RFC 2202), AES (FIPS-197 appendix C).
#include "file_system/crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/from_hex.h"

namespace {

namespace platform = io::platform;
using Bytes = std::vector<std::uint8_t>;
using test::fromHex;

// Takes the characters without a terminating zero, which would otherwise count as part of a
// password, salt or message.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Pbkdf2Vector {
    const char* name;
    Bytes password;
    Bytes salt;
    std::uint32_t iterations;
    // Its size is also the length asked of the derivation, so vectors with shorter or longer keys
    // need no separate field.
    Bytes key;
};

TEST(Crypto, Pbkdf2HmacSha1OfRfc6070) {
    const Pbkdf2Vector vectors[] = {
        {"OneIteration", text("password"), text("salt"), 1, fromHex("0c0420aeb2698345cf5eac70bf2d83c965ad8ee6")},
        {"TwoIterations", text("password"), text("salt"), 2, fromHex("ea600e44311f192490414fa62d3027f05da0c066")},
        {"ManyIterations", text("password"), text("salt"), 4096, fromHex("4b26e5f19ecd8cad1b1bff6b7839d8b12183b633")},
        {"TwoBlocks", text("passwordPASSWORDpassword"), text("saltSALTsaltSALTsaltSALTsaltSALTsalt"), 4096,
         fromHex("3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038")},
        {"ZeroBytes", Bytes{'p', 'a', 's', 's', 0, 'w', 'o', 'r', 'd'}, Bytes{'s', 'a', 0, 'l', 't'}, 4096,
         fromHex("56fa6aa75548099dcc37d7f03425e0c3")},
    };
    for (const Pbkdf2Vector& v : vectors) {
        // SHA-1 yields 20 bytes a block. The 25-byte key of TwoBlocks therefore needs a second
        // block, of which 5 bytes are used, and the 16-byte key of ZeroBytes is a cut first block.
        Bytes key(v.key.size());
        ASSERT_TRUE(platform::pbkdf2HmacSha1(v.password.data(), v.password.size(), v.salt.data(), v.salt.size(),
                                             v.iterations, key.data(), key.size()))
            << v.name;
        EXPECT_EQ(key, v.key) << v.name;
    }
}

// A wrong password of AES entries may be empty: the derivation must
// still give a key (which then fails the verifier), not an error.
TEST(Crypto, Pbkdf2TakesAnEmptyPassword) {
    const Bytes salt = text("salt");
    Bytes key(20);
    // A null pointer with length 0 is the form an empty password takes here, and the wrapper must
    // accept it on both platforms.
    ASSERT_TRUE(platform::pbkdf2HmacSha1(nullptr, 0, salt.data(), salt.size(), 1, key.data(), key.size()));
    // As Python's hashlib.pbkdf2_hmac("sha1", b"", b"salt", 1) gives it.
    EXPECT_EQ(key, fromHex("a33dddc30478185515311f8752895d36ea4363a2"));
}

struct HmacVector {
    const char* name;
    Bytes key;
    Bytes data;
    Bytes code;
};

TEST(Crypto, HmacSha1OfRfc2202) {
    // The last key, 80 bytes, exceeds SHA-1's 64-byte block, so HMAC has to hash it before use;
    // the others fit and are padded.
    const HmacVector vectors[] = {
        {"Case1", Bytes(20, 0x0b), text("Hi There"), fromHex("b617318655057264e28bc0b6fb378c8ef146be00")},
        {"Case2", text("Jefe"), text("what do ya want for nothing?"),
         fromHex("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79")},
        {"Case3", Bytes(20, 0xaa), Bytes(50, 0xdd), fromHex("125d7342b9ac11cd91a39af48aa17b4f63f175d3")},
        {"KeyLongerThanABlock", Bytes(80, 0xaa), text("Test Using Larger Than Block-Size Key - Hash Key First"),
         fromHex("aa4ae5e15272d00e95705637ce8a3b55ed402112")},
    };
    for (const HmacVector& v : vectors) {
        // Whole, and a byte at a time: the code is of all that was given.
        for (std::size_t piece : {v.data.size(), std::size_t{1}}) {
            // A new object for each piece size, so that nothing of the previous, finished
            // computation enters this one.
            auto hmac = platform::makeHmacSha1(v.key.data(), v.key.size());
            ASSERT_NE(hmac, nullptr) << v.name;
            // "Hi There" goes in as one update of 8 bytes, then as 8 updates of one byte; both
            // must give the same code.
            for (std::size_t at = 0; at < v.data.size(); at += piece) {
                ASSERT_TRUE(hmac->update(v.data.data() + at, std::min(piece, v.data.size() - at)));
            }
            std::uint8_t code[platform::kSha1Length];
            ASSERT_TRUE(hmac->finish(code));
            // Comparing whole vectors checks the length too: kSha1Length has to match the 20 bytes
            // of the expected codes.
            EXPECT_EQ(Bytes(code, code + sizeof code), v.code) << v.name << " in pieces of " << piece;
        }
    }
}

struct AesVector {
    const char* name;
    // The length selects the variant: 16, 24 or 32 bytes for AES-128, AES-192 or AES-256.
    Bytes key;
    Bytes cipher;
};

TEST(Crypto, AesOfFips197) {
    const Bytes plain = fromHex("00112233445566778899aabbccddeeff");
    const AesVector vectors[] = {
        {"Aes128", fromHex("000102030405060708090a0b0c0d0e0f"), fromHex("69c4e0d86a7b0430d8cdb78070b4c55a")},
        {"Aes192", fromHex("000102030405060708090a0b0c0d0e0f1011121314151617"),
         fromHex("dda97ca4864cdfe06eaf70a0ec0d7191")},
        {"Aes256", fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"),
         fromHex("8ea2b7ca516745bfeafc49904b496089")},
    };
    for (const AesVector& v : vectors) {
        auto aes = platform::makeAesEncryption(v.key.data(), v.key.size());
        ASSERT_NE(aes, nullptr) << v.name;
        // Three blocks in one call: each is enciphered on its own.
        Bytes blocks;
        // The same plaintext three times over: if blocks were chained, the second and third
        // results would differ from the first.
        for (int i = 0; i < 3; ++i) blocks.insert(blocks.end(), plain.begin(), plain.end());
        Bytes out(blocks.size());
        // The last argument counts blocks of 16 bytes, not bytes, so both buffers must hold 48
        // here.
        ASSERT_TRUE(aes->encryptBlocks(blocks.data(), out.data(), 3));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Bytes(out.begin() + 16 * i, out.begin() + 16 * (i + 1)), v.cipher) << v.name;
        // In place too.
        ASSERT_TRUE(aes->encryptBlocks(blocks.data(), blocks.data(), 1));
        // The first call wrote to a separate buffer, so the block still held plaintext before it
        // was enciphered over itself.
        EXPECT_EQ(Bytes(blocks.begin(), blocks.begin() + 16), v.cipher) << v.name;
    }
}

TEST(Crypto, AesRefusesOtherKeyLengths) {
    // Twenty bytes lie between the valid lengths 16 and 24. Refusal is a null result, so callers
    // must check it before use.
    const Bytes key(20, 1);
    EXPECT_EQ(platform::makeAesEncryption(key.data(), key.size()), nullptr);
}

TEST(Crypto, RandomBytesDiffer) {
    Bytes a(32), b(32);
    ASSERT_TRUE(platform::randomBytes(a.data(), a.size()));
    ASSERT_TRUE(platform::randomBytes(b.data(), b.size()));
    // Two honest draws of 32 bytes could be equal only with a chance of 1 in 2^256, so the test
    // does not fail by luck in practice.
    EXPECT_NE(a, b);
    // The vectors start out zeroed, so this catches a first call that reports success without
    // filling its buffer, even when the second one did fill its own.
    EXPECT_NE(a, Bytes(32, 0));
}

}  // namespace
