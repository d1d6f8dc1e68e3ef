// EntryEncryption: WinZip's AES encryption of one file entry of the
// archive mksfx makes with --encrypt (zip/aes_field.h has the format):
// AES-256, AE-2, a fresh salt from the system's generator for every entry.
// The entry's data becomes
//
//   salt (16 bytes) | password verifier (2) | compressed data, enciphered | code (10)
//
// One object serves one entry, whose compressed data may come in pieces:
// the pieces are one key stream and one authentication code, as a reader
// deciphers the entry's data whole.  The keys are wiped when the object
// goes, at the end of its entry.
#pragma once

#include "engine/wiped_string.h"
#include "zip/aes_cipher.h"
#include "zip/aes_field.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace sfx {

// What the 0x9901 field of every encrypted entry says, beside its method.
inline constexpr std::uint16_t kEncryptionVendorVersion = format::zip::kAesVersion2;
inline constexpr std::uint8_t kEncryptionStrength = format::zip::kAesStrength256;

class EntryEncryption {
public:
    // Draws the salt and derives the keys from the password's bytes (UTF-8,
    // as readers derive them).  Throws un::exception (module "mksfx") when
    // the system gives no random bytes, algorithm::Exception when its
    // cryptography fails.
    explicit EntryEncryption(const morva5::WipedString& password);
    EntryEncryption(const EntryEncryption&) = delete;
    EntryEncryption& operator=(const EntryEncryption&) = delete;

    // The salt and the verifier, which come before the data.
    std::vector<std::uint8_t> header() const;
    // Enciphers the entry's next compressed bytes in place.
    void encrypt(std::uint8_t* data, std::uint64_t length);
    // The authentication code of all the bytes enciphered, which comes
    // after them; asked once, at the end.
    std::vector<std::uint8_t> code();

    // The whole encrypted data of an entry whose compressed data is data.
    static std::vector<std::uint8_t> encryptWhole(const morva5::WipedString& password,
                                                  std::vector<std::uint8_t> data);

private:
    std::vector<std::uint8_t> salt_;
    std::unique_ptr<algorithm::zip::AesCipher> cipher_;
};

}  // namespace sfx
