// algorithm::zip::AesCipher: WinZip's AES encryption of one Zip entry (see
// zip/aes_field.h): AES in counter mode with a little-endian counter from
// 1, and HMAC-SHA1 over the encrypted bytes, keyed from the password and
// the entry's salt.  The primitives are the platform's (file_system/
// crypto.h); this class only lays out the counter blocks and the keys.
//
// One cipher serves one entry: made from the password and the salt, then
// the entry's data passes, decrypted or encrypted, and the authentication
// code of what passed is asked last.  Every key and key stream byte is
// zeroed when the cipher goes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/wiped_string.h"
#include "file_system/crypto.h"
#include "zip/aes_field.h"
#include "zip/cipher.h"

namespace algorithm::zip {

class AesCipher : public Cipher {
public:
    using Verifier = std::array<std::uint8_t, format::zip::kAesVerifierLength>;
    using Code = std::array<std::uint8_t, format::zip::kAesCodeLength>;

    // Derives the entry's keys from the password (its bytes as they are)
    // and the salt of the strength's length.  Throws algorithm::Exception
    // when the system's cryptography fails.
    AesCipher(const morva5::WipedString& password, const std::uint8_t* salt, std::uint8_t strength);
    ~AesCipher() override;
    AesCipher(const AesCipher&) = delete;
    AesCipher& operator=(const AesCipher&) = delete;

    // The password verifier that came with the keys.
    const Verifier& verifier() const { return verifier_; }
    // The code goes over the encrypted bytes: after them on the way in,
    // before them on the way out.
    void encrypt(std::uint8_t* data, std::uint32_t length) override;
    void decrypt(std::uint8_t* data, std::uint32_t length) override;
    // The authentication code of every encrypted byte that passed; once.
    Code authenticationCode();
    // How many bytes have passed.
    std::uint64_t processed() const { return processed_; }

private:
    // Key stream made a batch of counter blocks at a time.
    static constexpr std::size_t kStreamBlocks = 1024;
    static constexpr std::size_t kStreamLength = kStreamBlocks * io::platform::kAesBlockLength;

    // XORs the key stream into data, making more of it as it runs out.
    void applyKeyStream(std::uint8_t* data, std::uint32_t length);
    // The next kStreamBlocks blocks of key stream, from the next counters.
    void makeKeyStream();
    void authenticate(const std::uint8_t* data, std::uint32_t length);

    std::unique_ptr<io::platform::AesEncryption> aes_;  // the AES key's schedule
    std::unique_ptr<io::platform::HmacSha1> hmac_;       // keyed by the HMAC key
    Verifier verifier_{};
    // The counter of the last block made (the first is 1).
    std::uint64_t counter_ = 0;
    // Key stream made and not yet used: from streamUsed_ to its end.
    std::array<std::uint8_t, kStreamLength> stream_{};
    std::size_t streamUsed_ = kStreamLength;
    std::uint64_t processed_ = 0;
};

}  // namespace algorithm::zip
