// WinZip's AES encryption of Zip entries (AE-1 and AE-2): the 0x9901 extra
// field and the layout of an entry's data.
//
// An AES entry has method 99 and needs version 5.1; its 0x9901 field says
// the rest (7 bytes of data):
//
//   offset  size  field
//        0     2  vendor version: 1 (AE-1) or 2 (AE-2)
//        2     2  vendor ID, "AE"
//        4     1  strength: 1, 2, 3 for AES-128, -192, -256
//        5     2  the compression method of the data
//
// Its data, which the compressed size counts whole, is
//
//   salt                  8, 12 or 16 bytes (by the strength)
//   password verifier     2 bytes
//   the encrypted data    the compressed data, AES in counter mode
//   authentication code   10 bytes: HMAC-SHA1 of the encrypted data, cut
//
// The keys come from the password and the salt by PBKDF2-HMAC-SHA1 with
// 1,000 iterations: the AES key, the HMAC key (each as long as the key of
// the strength), then the verifier.  AE-1 keeps the entry's CRC-32; AE-2
// stores 0 there (a CRC of small files tells much of their contents), and
// only the authentication code checks the data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace format::zip {

inline constexpr std::uint16_t kAesTag = 0x9901;
inline constexpr std::uint32_t kAesFieldLength = 7;
inline constexpr std::uint16_t kAesVersion1 = 1;  // AE-1: the CRC-32 is kept
inline constexpr std::uint16_t kAesVersion2 = 2;  // AE-2: the CRC-32 is 0
inline constexpr std::uint16_t kAesVendorId = 0x4541;  // "AE", little-endian
inline constexpr std::uint8_t kAesStrength128 = 1;
inline constexpr std::uint8_t kAesStrength256 = 3;
inline constexpr std::uint32_t kAesVerifierLength = 2;
inline constexpr std::uint32_t kAesCodeLength = 10;
inline constexpr std::uint32_t kAesIterations = 1000;

// The key and salt lengths of the strengths 1, 2 and 3: 16, 24 or 32, and
// 8, 12 or 16 bytes.
inline constexpr std::uint32_t aesKeyLength(std::uint8_t strength) { return 8u + 8u * strength; }
inline constexpr std::uint32_t aesSaltLength(std::uint8_t strength) { return 4u + 4u * strength; }

// What an entry's 0x9901 field holds; length is the field's data size, and
// the values past it are 0.
struct AesField {
    std::uint32_t length = 0;
    std::uint16_t vendorVersion = 0;
    std::uint16_t vendorId = 0;
    std::uint8_t strength = 0;
    std::uint16_t method = 0;

    std::uint32_t saltLength() const { return aesSaltLength(strength); }
    // The bytes of the entry's data around its encrypted data.
    std::uint32_t overhead() const { return saltLength() + kAesVerifierLength + kAesCodeLength; }
    // "AES-256" and so on, for listings.
    std::string name() const;
};

// The entry's 0x9901 field, or nothing when it has none.
std::optional<AesField> findAesField(const std::string& extraField);

// Refuses an AES entry this reader cannot extract: a missing or short
// field, an unknown vendor version, vendor or strength, a compression
// method it cannot decode, or a compressed size too small to hold the salt,
// verifier and code.  Throws vellox5::exception::BadData or
// UnsupportedMethod.
void checkAesEntry(const std::optional<AesField>& field, std::uint64_t compressedSize);

}  // namespace format::zip
