// WinZip's AES cipher against answers worked out independently (Python's
// hashlib and hmac, OpenSSL's AES of the little-endian counter blocks):
// the verifier, the key stream across the cipher's batches of counter
// blocks, and the authentication code, whatever the pieces the data comes
// in; and encrypting then decrypting gives the data back.
#include "zip/aes_cipher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/from_hex.h"

namespace {

using algorithm::zip::AesCipher;
using Bytes = std::vector<std::uint8_t>;
using test::fromHex;

Bytes plain(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + 7) % 256);
    return bytes;
}

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

Bytes bytesOf(const AesCipher::Code& code) { return Bytes(code.begin(), code.end()); }

const morva5::WipedString kPassword(std::string("password"));

// 40,000 bytes of AES-256 under salt 00..0f: more than the cipher makes
// of its key stream at once (16 KiB), cut into pieces of every size.
TEST(AesCipher, Aes256MatchesTheIndependentAnswer) {
    const Bytes salt = fromHex("000102030405060708090a0b0c0d0e0f");
    for (std::size_t piece : {std::size_t{40000}, std::size_t{1}, std::size_t{4093}, std::size_t{16384}}) {
        AesCipher cipher(kPassword, salt.data(), 3);
        EXPECT_EQ(Bytes(cipher.verifier().begin(), cipher.verifier().end()), fromHex("256b"));
        Bytes data = plain(40000);
        for (std::size_t at = 0; at < data.size(); at += piece) {
            cipher.encrypt(data.data() + at, static_cast<std::uint32_t>(std::min(piece, data.size() - at)));
        }
        EXPECT_EQ(slice(data, 0, 16), fromHex("8cf28f3f5b935643b259a9dcc03f819e")) << piece;
        EXPECT_EQ(slice(data, 16376, 16), fromHex("82d145a12a3f0ea98a57e0d59a7e95a6")) << piece;
        EXPECT_EQ(slice(data, data.size() - 16, 16), fromHex("138cc9e555d09271c4a1711e0033f6e7")) << piece;
        EXPECT_EQ(bytesOf(cipher.authenticationCode()), fromHex("812f8efd9b4b6494e1ba")) << piece;
        EXPECT_EQ(cipher.processed(), 40000u);
    }
}

TEST(AesCipher, Aes128MatchesTheIndependentAnswer) {
    const Bytes salt = fromHex("0001020304050607");
    AesCipher cipher(kPassword, salt.data(), 1);
    EXPECT_EQ(Bytes(cipher.verifier().begin(), cipher.verifier().end()), fromHex("b51c"));
    Bytes data = plain(100);
    cipher.encrypt(data.data(), 100);
    EXPECT_EQ(slice(data, 0, 16), fromHex("e008cdc72ff7d9c976fb00a28608d6e4"));
    EXPECT_EQ(bytesOf(cipher.authenticationCode()), fromHex("082577a35cc494bcb874"));
}

// The code is of the encrypted bytes on both ways, so a decrypting cipher
// ends with the code the encrypting one gave.
TEST(AesCipher, DecryptingGivesTheDataAndTheCodeBack) {
    for (std::uint8_t strength : {1, 2, 3}) {
        const Bytes salt = fromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
        AesCipher out(kPassword, salt.data(), strength);
        AesCipher in(kPassword, salt.data(), strength);
        Bytes data = plain(20000);
        out.encrypt(data.data(), static_cast<std::uint32_t>(data.size()));
        EXPECT_NE(data, plain(20000));
        in.decrypt(data.data(), 7);
        in.decrypt(data.data() + 7, static_cast<std::uint32_t>(data.size() - 7));
        EXPECT_EQ(data, plain(20000)) << int{strength};
        EXPECT_EQ(bytesOf(in.authenticationCode()), bytesOf(out.authenticationCode())) << int{strength};
    }
}

TEST(AesCipher, AnotherPasswordGivesAnotherVerifier) {
    const Bytes salt = fromHex("000102030405060708090a0b0c0d0e0f");
    AesCipher right(kPassword, salt.data(), 3);
    AesCipher wrong(morva5::WipedString(std::string("Password")), salt.data(), 3);
    EXPECT_NE(right.verifier(), wrong.verifier());
}

}  // namespace
